#pragma once

#include "platform/audio/AudioMixer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct pa_mainloop_api;
struct timeval;

namespace platform {

/// The audio thread: PulseAudio's threaded main loop drives the mixer. With a sound server it mixes inside
/// the playback stream's write requests, a few milliseconds ahead of the ear; without one (none there,
/// gone, or a device that stopped taking frames) it mixes at the clock's pace into nothing, so playbacks
/// still end on time. A lost server, stream or sink is asked for again every quarter second, so sound
/// returns within one retry of the server being back; each loss and each return prints one line on stderr.
///
/// Only the constructor and the destructor wait for the audio thread (the constructor at most about a
/// second, for the first connection); every other member answers at once from any thread. The mixer's
/// audio side is called on the audio thread only.
class PulseOutput {
public:
    using BlockObserver = void (*)(const float* interleaved, std::size_t frames, void* context);

    /// Whether to use the sound server: never; the one there is at the start (and again after losing it);
    /// or always, also waiting for one that is not there at the start.
    enum class DeviceUse { Never, IfPresent, Always };

    /// Starts the audio thread and, unless `use` is Never, connects to the default sound server and opens
    /// a stream on its default sink. Throws std::runtime_error if the audio thread cannot be started.
    PulseOutput(AudioMixer& mixer, DeviceUse use);
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    /// Whether the first connection reached a sound device: "device", else "null".
    const std::string& startedAs() const { return _startedAs; }
    /// Whether a sound device takes the frames now.
    bool deviceOpen() const { return _deviceOpen.load(std::memory_order_relaxed); }
    /// Frames the device held ahead of the listener at the last write (0 without a device).
    int queuedFrames() const { return _queuedFrames.load(std::memory_order_relaxed); }
    /// How many times the device ran dry since the start (each a gap in what was heard).
    std::uint64_t underruns() const { return _underruns.load(std::memory_order_relaxed); }
    /// Called on the audio thread after each mixed block, whether it is heard or not.
    void setObserver(BlockObserver observer, void* context) {
        _observerContext.store(context, std::memory_order_relaxed);
        _observer.store(observer, std::memory_order_release);
    }

    /// What the stream asks of the server: the whole latency, in microseconds, and how much it may ask
    /// for at once (so how often the mixer runs). Measured in bench_instrument: see PulseOutput.cpp.
    static constexpr unsigned TARGET_LATENCY_US = 6000;
    static constexpr unsigned REQUEST_US = 1000;

private:
    // Every function below runs on the audio thread (or with its loop locked).
    void connect();
    void openStream();
    void dropStream();
    void dropContext();
    void lost(const char* why);
    void becameReady();
    void mixInto(float* out, std::size_t frames);
    void keepTime();
    void write(std::size_t bytes);
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onTick(pa_mainloop_api* api, pa_time_event* event, const timeval* when, void* self);

    static constexpr int TICK_US = 2000;
    static constexpr int RETRY_US = 250000;
    // The server asks every millisecond while it plays; this long without a request is a stall.
    static constexpr std::int64_t STALL_NS = 40000000;
    static constexpr std::size_t MAX_BLOCK_FRAMES = 4096;

    AudioMixer& _mixer;
    DeviceUse _use;
    std::string _startedAs = "null";
    pa_threaded_mainloop* _loop = nullptr;
    pa_context* _context = nullptr;
    pa_stream* _stream = nullptr;
    pa_time_event* _tick = nullptr;
    bool _firstTick = true;
    bool _retry = false;
    // Whether the loss of sound has been said (and its return is still to be).
    bool _saidLost = false;
    bool _settled = false;
    std::int64_t _nextRetryNs = 0;
    // The clock's pace: frames mixed since _clockStartNs while no device takes them.
    std::int64_t _clockStartNs = 0;
    std::uint64_t _framesPaced = 0;
    std::int64_t _lastRequestNs = 0;
    bool _stalled = false;
    std::size_t _targetBytes = 0;
    float _block[MAX_BLOCK_FRAMES * PcmBuffer::CHANNELS] = {};
    std::atomic<int> _queuedFrames{0};
    std::atomic<std::uint64_t> _underruns{0};
    std::atomic<bool> _deviceOpen{false};
    std::atomic<BlockObserver> _observer{nullptr};
    std::atomic<void*> _observerContext{nullptr};
};

} // namespace platform
