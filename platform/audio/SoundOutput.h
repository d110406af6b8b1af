#pragma once

#include "platform/audio/AudioMixer.h"
#include "platform/audio/ISoundOutput.h"
#include "platform/audio/PcmBuffer.h"
#include "platform/audio/StreamedSound.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

class PulseOutput;

/// Live sound: one real-time stereo stream at 44100 frames per second, fed by a mixer on its own audio
/// thread. Every call and every signal belongs to the thread that made the object (the GUI thread).
///
/// Backends: "device" plays on the default sink of the sound server (PulseAudio's own asynchronous API, also
/// what PipeWire desktops serve), mixing inside the stream's requests about 6 ms ahead of the ear; "null" (no
/// device, or asked for) throws the frames away at the pace of the clock, so playbacks still end on time;
/// "manual" has no thread at all: nothing sounds until advance() mixes, which lets tests decide exactly when
/// time passes (and a streamed sound is always decoded in time). A server, sink or stream that goes away, or
/// a server that stops asking for frames, is replaced by the clock until it is back (tried every quarter
/// second); Device also keeps trying when there was no device at the start. Each loss and return is one line
/// on stderr.
class SoundOutput : public ISoundOutput {
    Q_OBJECT
public:
    enum class Backend { Auto, Device, Null, Manual };

    /// Opens the backend at once. Auto and Device fall back to Null when there is no usable device; ask
    /// backendName() which one runs.
    explicit SoundOutput(Backend backend = Backend::Auto, QObject* parent = nullptr);
    ~SoundOutput() override;

    /// Starts `buffer` from its first frame at `volume` (0 to 1, clamped). Playbacks of one buffer
    /// overlap. Returns the playback's id (never 0), or 0 if it could not be started (no buffer, or
    /// AudioMixer::MAX_UNREPORTED playbacks whose end this thread has not collected yet); errorString()
    /// then says why.
    std::uint64_t play(SharedPcm buffer, float volume) override;
    /// The same for a sound decoded while it plays: it sounds from its first frame as its frames arrive,
    /// and finishes once its source has ended and its last frame has been mixed.
    std::uint64_t play(SharedStream sound, float volume) override;
    /// Stops a playback; it then reports no finished(). Unknown or finished ids are ignored.
    void stop(std::uint64_t id) override;
    /// True from play() until the audio thread has let the playback go (finished, stopped or stolen).
    bool isPlaying(std::uint64_t id) const override { return _playing.count(id) != 0; }
    /// How many playbacks are sounding (or about to).
    std::size_t playingCount() const { return _playing.size(); }

    /// "device", "null" or "manual": the backend opened at the start (deviceOpen() tells what runs now).
    QString backendName() const { return _backendName; }
    /// Why the last play() returned 0.
    QString errorString() const override { return _error; }
    /// Whether a sound device takes the frames now (false for null and manual, and while a lost device is
    /// being waited for).
    bool deviceOpen() const;
    /// Frames the device holds ahead of what is heard, at the last write (0 without a device).
    int queuedFramesAtLastWrite() const;

    /// How many times the device ran dry since the start: each is a gap in what was heard.
    std::uint64_t deviceUnderruns() const;

    /// Manual backend only: mixes `frames` frames now, on this thread, then reports what ended. Returns
    /// the mixed frames (interleaved stereo), which stay valid until the next call.
    const std::vector<float>& advance(std::size_t frames);

    /// The frames a test hook sees: called on the audio thread after each mixed block (set before any
    /// sound plays; used by latency measurements).
    using BlockObserver = void (*)(const float* interleaved, std::size_t frames, void* context);
    void setBlockObserver(BlockObserver observer, void* context);

    // finished() (ISoundOutput) is emitted on the GUI thread, at most a few milliseconds after the last
    // frame.

private:
    void collectReleased();
    template <typename Queue> std::uint64_t start(std::shared_ptr<const void> holder, Queue queue);

    AudioMixer _mixer;
    // What each playback sounds (a buffer or a stream), held until the audio thread has let it go.
    std::unordered_map<std::uint64_t, std::shared_ptr<const void>> _playing;
    std::uint64_t _nextId = 1;
    QString _backendName;
    QString _error;
    QTimer _collectTimer;
    std::unique_ptr<PulseOutput> _device;
    // The streamed ones among them.
    std::unordered_map<std::uint64_t, StreamedSound*> _streams;
    std::vector<float> _manualBlock;
    std::unordered_set<std::uint64_t> _stopped;
    std::pair<BlockObserver, void*> _manualObserver{nullptr, nullptr};
};

} // namespace platform
