#pragma once

#include "platform/audio/AudioMixer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <vector>

class QAudioSink;
class QIODevice;

namespace platform {

/// Lives on the audio thread and drives the mixer there: every 2 ms it mixes as many frames as the
/// output needs, into a QAudioSink (kept full: about 9 ms queued at most, 5 to 7 ms after each tick) or,
/// without a device, into nothing at the pace of the clock. A device that fails (the sound server went
/// away) is given up for the clock, and opened again as soon as it can be.
class AudioWorker : public QObject {
    Q_OBJECT
public:
    using BlockObserver = void (*)(const float* interleaved, std::size_t frames, void* context);

    /// Whether to use a sound device: never; the one there is at start (and again after losing it); or
    /// always, trying again every second while none can be opened.
    enum class DeviceUse { Never, IfPresent, Always };

    AudioWorker(AudioMixer& mixer, DeviceUse use);
    ~AudioWorker() override;

    /// Whether a sound device takes the frames now (any thread).
    bool deviceOpen() const { return _deviceOpen.load(std::memory_order_relaxed); }
    /// Frames the device held ahead of the listener at the last write.
    int queuedFrames() const { return _queuedFrames.load(std::memory_order_relaxed); }
    void setObserver(BlockObserver observer, void* context) {
        _observerContext.store(context, std::memory_order_relaxed);
        _observer.store(observer, std::memory_order_release);
    }

public slots:
    /// Opens the output; answers "device" or "null".
    QString start();
    void shutdown();

private:
    void tick();
    bool openDevice();
    bool openSink();
    void closeSink();
    void setRealTime(bool realTime);
    void startNull();
    void tryReopen();
    void mixBlock(std::size_t frames);

    // Measured with the private sound server: 2 ms ticks and a 14 ms buffer bring touch to sound from 13.6
    // to about 10 ms (worst 11-13) with no tone losing a frame, loaded or quiet. 12 ms measured about 9 ms
    // (worst 12) but lost a few frames, also on a quiet machine (one run of four); 1 ms ticks or a 10 ms
    // buffer lose more. A click in a held note costs more than the millisecond.
    static constexpr int TICK_MS = 2;
    static constexpr int BUFFER_US = 14000;
    static constexpr int REOPEN_MS = 1000;
    static constexpr std::size_t MAX_BLOCK_FRAMES = 4096;

    AudioMixer& _mixer;
    DeviceUse _use;
    bool _retry = false;
    QElapsedTimer _sinceReopen;
    QTimer* _timer = nullptr;
    QAudioSink* _sink = nullptr;
    QIODevice* _io = nullptr;
    bool _floatSamples = false;
    QElapsedTimer _clock;
    std::uint64_t _framesPaced = 0;
    std::vector<float> _block;
    std::vector<char> _bytes;
    // The part of _bytes the sink has not taken yet.
    std::size_t _pendingStart = 0;
    std::size_t _pendingEnd = 0;
    std::atomic<int> _queuedFrames{0};
    std::atomic<bool> _deviceOpen{false};
    std::atomic<BlockObserver> _observer{nullptr};
    std::atomic<void*> _observerContext{nullptr};
};

} // namespace platform
