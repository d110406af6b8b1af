#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace server {

/// One MPEG audio frame header (MPEG 1, 2 or 2.5, layers I to III), as far as the check needs it.
struct MpegFrameHeader {
    int version = 0;     ///< 1 for MPEG 1, 2 for MPEG 2, 25 for MPEG 2.5
    int layer = 0;       ///< 1, 2 or 3
    int sampleRate = 0;  ///< in frames per second
    int bitrateKbps = 0; ///< in kilobits per second
    std::size_t frameBytes = 0;
};

/// Tells whether a file's bytes are MP3 audio, from the bytes alone (never from a name or a content type
/// a client sent).
class Mp3Sniffer {
public:
    /// Reads up to `length` bytes at `offset` of the file; fewer at its end.
    using ByteReader = std::function<std::string(std::uint64_t offset, std::size_t length)>;

    /// True when the file is MPEG audio to its end: an optional ID3v2 tag (and zero padding) at the start,
    /// then whole frames with valid headers of one version, layer and sample rate, up to an optional
    /// APEv2 and ID3v1 tag at the end. Anything else anywhere (another file appended, random bytes, a frame
    /// cut short) makes it false.
    static bool looksLikeMp3(std::uint64_t fileSize, const ByteReader& read);
    /// Why the file is refused, as one sentence for the person uploading it, or nothing when it is MPEG
    /// audio as looksLikeMp3 says. Its tags must describe the recording and nothing else: an ID3v2 tag of
    /// frames of known kinds (texts, links, comments, a picture, small binary frames), no larger than
    /// 128 KiB nor, past 16 KiB, than the audio; an APEv2 tag of at most 64 KiB; neither holding the
    /// signature of an archive, a program, a document or markup. The audio is walked frame by frame, not
    /// decoded.
    static std::optional<std::string> problem(std::uint64_t fileSize, const ByteReader& read);

    /// The header at the start of `bytes`, if it is a valid one (free-format frames are not accepted).
    static std::optional<MpegFrameHeader> parseFrameHeader(std::string_view bytes);
};

} // namespace server
