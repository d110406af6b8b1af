#pragma once

#include <QByteArray>

#include <memory>
#include <span>
#include <vector>

#include "engine/musicprocessor/IPlatformSound.h"
#include "platform/audio/PcmBuffer.h"
#include "platform/mp3/Mp3Decoder.h"

namespace platform {

/// One recorded sound kept as its MP3 bytes, and once decoded() has been asked, as its decoded frames too:
/// the one copy that live playback and the sample player share (the player reads it through
/// decodedFrames()).
///
/// It is itself the platform sound of one reader (the sample player's wrapper), which reads the decoded
/// copy in place or, where the sound cannot be decoded whole, streams it with decodeFrames() from its first
/// frame to where the damage is. Anyone else who wants the frames opens a decoder of their own with
/// openDecoder(), or decodes the whole sound anew with decodeAll(); neither disturbs the sound's own stream.
class Mp3Sound final : public engine::IPlatformSound {
public:
    /// Keeps `mp3` (shared, not copied). Throws Mp3Error when the bytes are not an MP3.
    explicit Mp3Sound(QByteArray mp3);

    const QByteArray& bytes() const { return _mp3; }

    /// The length in frames (44100 per second) that the file's header records, or -1 when it records none.
    long long frameCount() const { return _frameCount; }

    /// The sound's own stream, for its one reader: the next up to maxFrames frames (see Mp3Decoder).
    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) override;

    /// A new decoder that streams the sound from its first frame, for a reader of its own. The caller owns
    /// it.
    std::unique_ptr<Mp3Decoder> openDecoder() const;

    /// The whole sound as interleaved stereo float frames. Throws Mp3Error when decoding fails.
    std::vector<float> decodeAll() const;

    /// The sound decoded whole: made at the first call and kept as long as this sound lives. Throws
    /// Mp3Error when the sound does not decode, keeping nothing. Different sounds may be decoded on
    /// different threads at once; one sound is decoded from one thread at a time.
    SharedPcm decoded() const;

    /// The kept copy's frames (decoding them first if need be), or nothing when the sound does not decode.
    std::span<const float> decodedFrames() override;

private:
    QByteArray _mp3;
    mutable SharedPcm _decoded;
    long long _frameCount = -1;
    std::unique_ptr<Mp3Decoder> _stream;
};

} // namespace platform
