#pragma once

#include "platform/audio/PcmBuffer.h"
#include "platform/audio/SoundOutput.h"

#include <QList>
#include <QObject>

#include <cstdint>

namespace platform {
class Mp3Sound;
}

namespace app {

class SoundVo;

/// The notes as they sound now: each catalogue recording decoded once into frames (the recording's own
/// decoded copy, which the renderer reads too), played through the one live sound output of the run.
class LiveSound : public QObject {
    Q_OBJECT
public:
    explicit LiveSound(platform::SoundOutput::Backend backend, QObject* parent = nullptr);

    /// The run's live sound, made at the first call with the backend of the audio setting.
    static LiveSound& instance();

    /// Decodes every entry's recording that is not decoded yet. Throws std::runtime_error (with the
    /// decoder's sentence) when one cannot be decoded.
    void decode(const QList<SoundVo*>& entries);

    /// Starts the entry's note from its beginning at `volume`. Returns the playback id, whose end
    /// output().finished() reports. Throws std::runtime_error with a readable message when it cannot play.
    std::uint64_t play(const SoundVo& entry, double volume);

    platform::SoundOutput& output() { return _output; }
    /// The decoded frames of an entry's recording (decoding it now if needed).
    platform::SharedPcm framesOf(const SoundVo& entry);

private:
    platform::SoundOutput _output;
};

} // namespace app
