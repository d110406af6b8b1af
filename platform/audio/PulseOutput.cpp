#include "platform/audio/PulseOutput.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace platform {

namespace {

constexpr std::size_t BYTES_PER_FRAME = PcmBuffer::CHANNELS * sizeof(float);
constexpr pa_sample_spec SAMPLE_FORMAT{PA_SAMPLE_FLOAT32LE, PcmBuffer::SAMPLE_RATE, PcmBuffer::CHANNELS};

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

timeval after(int microseconds) {
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(microseconds));
    return when;
}

// Real-time scheduling where the system grants it: a busy machine then cannot hold the mixer back long
// enough to empty the stream's few milliseconds. Refused quietly where it is not granted.
void becomeRealTime() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

} // namespace

// Measured with bench_instrument through a private PulseAudio null sink (touch to the note's onset in the
// sink's monitor, the recorder's own 2 ms included): see the README's sound section for the figures of 5 ms
// asked in 1 ms requests against the alternatives.

PulseOutput::PulseOutput(AudioMixer& mixer, DeviceUse use) : _mixer(mixer), _use(use) {
    _loop = pa_threaded_mainloop_new();
    if (_loop == nullptr)
        throw std::runtime_error("The sound output's thread could not be made.");
    pa_threaded_mainloop_set_name(_loop, "audio");
    _clockStartNs = nowNs();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(_loop);
    const timeval first = after(TICK_US);
    _tick = api->time_new(api, &first, &PulseOutput::onTick, this);
    _retry = use == DeviceUse::Always;
    if (use != DeviceUse::Never)
        connect();
    else
        _settled = true;
    if (pa_threaded_mainloop_start(_loop) < 0) {
        dropStream();
        dropContext();
        api->time_free(_tick);
        pa_threaded_mainloop_free(_loop);
        throw std::runtime_error("The sound output's thread could not be started.");
    }
    // The first answer of the server (a device, or none) decides what the output starts as; a server that
    // does not answer within a second is taken for none, and keeps being waited for in the background.
    const std::int64_t deadline = nowNs() + 1000000000;
    for (;;) {
        pa_threaded_mainloop_lock(_loop);
        const bool settled = _settled;
        if (settled || nowNs() > deadline) {
            _startedAs = _deviceOpen.load(std::memory_order_relaxed) ? "device" : "null";
            if (_startedAs == "null" && use != DeviceUse::Never) {
                // Said once; the return of a device is said too when it is waited for.
                _saidLost = use == DeviceUse::Always;
                _retry = use == DeviceUse::Always;
                std::fprintf(stderr,
                             use == DeviceUse::Always
                                 ? "sound output: no sound device could be opened; silent until one can be\n"
                                 : "sound output: no sound device; silent, keeping time\n");
            }
            pa_threaded_mainloop_unlock(_loop);
            break;
        }
        pa_threaded_mainloop_unlock(_loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

PulseOutput::~PulseOutput() {
    pa_threaded_mainloop_lock(_loop);
    _retry = false;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(_loop);
    api->time_free(_tick);
    _tick = nullptr;
    dropStream();
    dropContext();
    pa_threaded_mainloop_unlock(_loop);
    pa_threaded_mainloop_stop(_loop);
    pa_threaded_mainloop_free(_loop);
}

void PulseOutput::connect() {
    _context = pa_context_new(pa_threaded_mainloop_get_api(_loop), "TackPiano");
    if (_context == nullptr) {
        lost("the sound server could not be reached");
        return;
    }
    pa_context_set_state_callback(_context, &PulseOutput::onContextState, this);
    // Never start a sound server of our own: the user's comes back by itself, or is not wanted.
    if (pa_context_connect(_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        lost("the sound server could not be reached");
    }
}

void PulseOutput::openStream() {
    _stream = pa_stream_new(_context, "TackPiano", &SAMPLE_FORMAT, nullptr);
    if (_stream == nullptr) {
        lost("the sound device could not be opened");
        return;
    }
    pa_stream_set_state_callback(_stream, &PulseOutput::onStreamState, this);
    pa_stream_set_write_callback(_stream, &PulseOutput::onWrite, this);
    pa_stream_set_underflow_callback(_stream, &PulseOutput::onUnderflow, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(TARGET_LATENCY_US, &SAMPLE_FORMAT));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(REQUEST_US, &SAMPLE_FORMAT));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // No device named: the stream plays on the default sink and follows it when it changes.
    const auto flags = PA_STREAM_ADJUST_LATENCY;
    if (pa_stream_connect_playback(_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        dropStream();
        lost("the sound device could not be opened");
    }
}

void PulseOutput::dropStream() {
    if (_stream == nullptr)
        return;
    pa_stream_set_state_callback(_stream, nullptr, nullptr);
    pa_stream_set_write_callback(_stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(_stream, nullptr, nullptr);
    pa_stream_disconnect(_stream);
    pa_stream_unref(_stream);
    _stream = nullptr;
}

void PulseOutput::dropContext() {
    if (_context == nullptr)
        return;
    pa_context_set_state_callback(_context, nullptr, nullptr);
    pa_context_disconnect(_context);
    pa_context_unref(_context);
    _context = nullptr;
}

void PulseOutput::lost(const char* why) {
    const bool wasOpen = _deviceOpen.exchange(false, std::memory_order_relaxed);
    _queuedFrames.store(0, std::memory_order_relaxed);
    _settled = true;
    const std::int64_t now = nowNs();
    if (wasOpen) {
        // Time goes on from here without the device; what it held is lost with it.
        _clockStartNs = _stalled ? _clockStartNs : now;
        _framesPaced = _stalled ? _framesPaced : 0;
        _retry = _retry || _use != DeviceUse::Never;
        if (!_saidLost)
            std::fprintf(stderr, "sound output: %s; silent until it is back\n", why);
        _saidLost = true;
    }
    _stalled = false;
    _nextRetryNs = now + static_cast<std::int64_t>(RETRY_US) * 1000;
}

void PulseOutput::becameReady() {
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(_stream);
    _targetBytes = attr != nullptr ? attr->tlength : pa_usec_to_bytes(TARGET_LATENCY_US, &SAMPLE_FORMAT);
    _lastRequestNs = nowNs();
    _stalled = false;
    _settled = true;
    _deviceOpen.store(true, std::memory_order_relaxed);
    if (_saidLost)
        std::fprintf(stderr, "sound output: the sound device is back\n");
    _saidLost = false;
}

void PulseOutput::onContextState(pa_context* context, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        output->openStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        output->dropStream();
        output->dropContext();
        output->lost("the sound server went away");
        break;
    default:
        break;
    }
}

void PulseOutput::onStreamState(pa_stream* stream, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        output->becameReady();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The sink went away with no other to move to (the server itself is told by the context).
        output->dropStream();
        output->lost("the sound device went away");
        break;
    default:
        break;
    }
}

void PulseOutput::onWrite(pa_stream*, std::size_t bytes, void* self) {
    static_cast<PulseOutput*>(self)->write(bytes);
}

void PulseOutput::onUnderflow(pa_stream*, void* self) {
    static_cast<PulseOutput*>(self)->_underruns.fetch_add(1, std::memory_order_relaxed);
}

void PulseOutput::mixInto(float* out, std::size_t frames) {
    _mixer.mix(out, frames);
    if (BlockObserver observer = _observer.load(std::memory_order_acquire))
        observer(out, frames, _observerContext.load(std::memory_order_relaxed));
}

void PulseOutput::write(std::size_t bytes) {
    if (!_deviceOpen.load(std::memory_order_relaxed))
        return;
    _lastRequestNs = nowNs();
    if (_stalled) {
        _stalled = false;
        std::fprintf(stderr, "sound output: the sound device takes sound again\n");
    }
    _queuedFrames.store(static_cast<int>((_targetBytes - std::min(_targetBytes, bytes)) / BYTES_PER_FRAME),
                        std::memory_order_relaxed);
    while (bytes >= BYTES_PER_FRAME) {
        void* data = nullptr;
        std::size_t size = std::min(bytes, MAX_BLOCK_FRAMES * BYTES_PER_FRAME);
        if (pa_stream_begin_write(_stream, &data, &size) < 0 || data == nullptr) {
            data = _block;
            size = std::min(bytes, MAX_BLOCK_FRAMES * BYTES_PER_FRAME);
        }
        const std::size_t frames = std::min(size, bytes) / BYTES_PER_FRAME;
        if (frames == 0) {
            pa_stream_cancel_write(_stream);
            return;
        }
        mixInto(static_cast<float*>(data), frames);
        if (pa_stream_write(_stream, data, frames * BYTES_PER_FRAME, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return; // the stream is failing; its state callback follows
        bytes -= frames * BYTES_PER_FRAME;
    }
}

void PulseOutput::keepTime() {
    const std::int64_t now = nowNs();
    if (_deviceOpen.load(std::memory_order_relaxed) && !_stalled) {
        if (now - _lastRequestNs < STALL_NS)
            return;
        // The server stopped asking (frozen, or its sink stuck): keep time from the last request, so
        // playbacks still end, until it asks again.
        _stalled = true;
        _clockStartNs = _lastRequestNs;
        _framesPaced = 0;
        std::fprintf(stderr,
                     "sound output: the sound device stopped taking sound; keeping time without it\n");
    }
    const auto due =
        static_cast<std::uint64_t>((now - _clockStartNs) * PcmBuffer::SAMPLE_RATE / 1000000000LL);
    while (_framesPaced < due) {
        const auto frames =
            static_cast<std::size_t>(std::min<std::uint64_t>(due - _framesPaced, MAX_BLOCK_FRAMES));
        mixInto(_block, frames);
        _framesPaced += frames;
    }
    if (_retry && !_deviceOpen.load(std::memory_order_relaxed) && now >= _nextRetryNs) {
        _nextRetryNs = now + static_cast<std::int64_t>(RETRY_US) * 1000;
        if (_context == nullptr)
            connect();
        else if (_stream == nullptr && pa_context_get_state(_context) == PA_CONTEXT_READY)
            openStream();
    }
}

void PulseOutput::onTick(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (output->_firstTick) {
        output->_firstTick = false;
        if (output->_use != DeviceUse::Never)
            becomeRealTime();
    }
    output->keepTime();
    // While a device takes the frames the tick only watches for a stall.
    const bool device = output->_deviceOpen.load(std::memory_order_relaxed) && !output->_stalled;
    const timeval next = after(device ? 10000 : TICK_US);
    api->time_restart(event, &next);
}

} // namespace platform
