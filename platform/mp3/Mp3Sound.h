#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

#include "mp3/Mp3Decoder.h"

namespace platform {

/// One recorded sound kept as its MP3 bytes. It never changes; any number of readers can decode it, each with
/// a decoder of its own.
class Mp3Sound {
public:
    /// Keeps `mp3` (shared, not copied). Throws Mp3Error when the bytes are not an MP3.
    explicit Mp3Sound(QByteArray mp3);

    const QByteArray& bytes() const { return _mp3; }

    /// The length in frames (44100 per second) that the file's header records, or -1 when it records none.
    long long frameCount() const { return _frameCount; }

    /// A new decoder that streams the sound from its first frame: the platform sound for one reader of the
    /// sample player. The caller owns it.
    std::unique_ptr<Mp3Decoder> openDecoder() const;

    /// The whole sound as interleaved stereo float frames. Throws Mp3Error when decoding fails.
    std::vector<float> decodeAll() const;

private:
    QByteArray _mp3;
    long long _frameCount = -1;
};

} // namespace platform
