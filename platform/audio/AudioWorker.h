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

/// Lives on the audio thread and drives the mixer there: every 5 ms it mixes as many frames as the
/// output needs, into a QAudioSink (kept full: 18 ms queued at most, 13 ms after each 5 ms tick) or, without
/// a device, into nothing at the pace of the clock.
class AudioWorker : public QObject {
    Q_OBJECT
public:
    using BlockObserver = void (*)(const float* interleaved, std::size_t frames, void* context);

    AudioWorker(AudioMixer& mixer, bool allowDevice);
    ~AudioWorker() override;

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
    void setRealTime(bool realTime);
    void startNull();
    void mixBlock(std::size_t frames);

    static constexpr int TICK_MS = 5;
    static constexpr std::size_t MAX_BLOCK_FRAMES = 4096;

    AudioMixer& _mixer;
    bool _allowDevice;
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
    std::atomic<BlockObserver> _observer{nullptr};
    std::atomic<void*> _observerContext{nullptr};
};

} // namespace platform
