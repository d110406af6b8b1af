#pragma once

#include "platform/audio/PcmBuffer.h"
#include "platform/audio/StreamedSound.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace platform {

/// What the app needs of live sound: start a decoded buffer at a volume, stop it, and hear when it has
/// played to its end. SoundOutput is the real one; tests script their own.
class ISoundOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Starts `buffer` from its first frame at `volume` (0 to 1). Returns the playback's id (never 0), or 0
    /// if it could not be started; errorString() then says why.
    virtual std::uint64_t play(SharedPcm buffer, float volume) = 0;
    /// The same for a long sound that decodes while it plays (a saved recording).
    virtual std::uint64_t play(SharedStream sound, float volume) = 0;
    /// Stops a playback; it then reports no finished(). Unknown or finished ids are ignored.
    virtual void stop(std::uint64_t id) = 0;
    /// True from play() until the playback has ended or been stopped.
    virtual bool isPlaying(std::uint64_t id) const = 0;
    /// Why the last play() returned 0.
    virtual QString errorString() const = 0;

signals:
    /// A playback reached its last frame.
    void finished(std::uint64_t id);
};

} // namespace platform
