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

    /// The header at the start of `bytes`, if it is a valid one (free-format frames are not accepted).
    static std::optional<MpegFrameHeader> parseFrameHeader(std::string_view bytes);
};

} // namespace server
