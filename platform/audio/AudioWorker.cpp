#include "platform/audio/AudioWorker.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#if defined(Q_OS_LINUX)
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform {

AudioWorker::AudioWorker(AudioMixer& mixer, DeviceUse use)
    : _mixer(mixer), _use(use), _block(MAX_BLOCK_FRAMES * PcmBuffer::CHANNELS),
      _bytes(MAX_BLOCK_FRAMES * PcmBuffer::CHANNELS * sizeof(float)) {}

AudioWorker::~AudioWorker() = default;

QString AudioWorker::start() {
    _timer = new QTimer(this);
    _timer->setTimerType(Qt::PreciseTimer);
    _timer->setInterval(TICK_MS);
    connect(_timer, &QTimer::timeout, this, &AudioWorker::tick);
    const bool device = _use != DeviceUse::Never && openDevice();
    if (!device)
        startNull();
    _retry = _use == DeviceUse::Always;
    _timer->start();
    return device ? QStringLiteral("device") : QStringLiteral("null");
}

void AudioWorker::setRealTime(bool realTime) {
#if defined(Q_OS_LINUX)
    sched_param param{};
    param.sched_priority = realTime ? sched_get_priority_min(SCHED_FIFO) + 10 : 0;
    pthread_setschedparam(pthread_self(), realTime ? SCHED_FIFO : SCHED_OTHER, &param);
#else
    Q_UNUSED(realTime);
#endif
}

bool AudioWorker::openDevice() {
    // Real-time scheduling where the system grants it (QThread's priorities do not reach SCHED_FIFO),
    // set before the sink is opened so the sound system's own thread, started from here, has it too: a
    // busy machine then cannot hold them back long enough to empty the sink's buffer. The null output has
    // nothing to run dry and keeps the ordinary policy.
    setRealTime(true);
    if (!openSink()) {
        setRealTime(false);
        return false;
    }
    _pendingStart = _pendingEnd = 0;
    _deviceOpen.store(true, std::memory_order_relaxed);
    return true;
}

bool AudioWorker::openSink() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(PcmBuffer::SAMPLE_RATE);
    format.setChannelCount(PcmBuffer::CHANNELS);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            return false;
    }
    _floatSamples = format.sampleFormat() == QAudioFormat::Float;
    _sink = new QAudioSink(device, format, this);
    // The sink keeps about three quarters of what is asked. The stream starts only once its buffer has been
    // filled, so every tick fills it up.
    _sink->setBufferSize(format.bytesForDuration(BUFFER_US));
    _io = _sink->start();
    if (_io == nullptr || _sink->error() != QAudio::NoError) {
        delete _sink;
        _sink = nullptr;
        _io = nullptr;
        return false;
    }
    return true;
}

void AudioWorker::startNull() {
    _clock.start();
    _framesPaced = 0;
    _sinceReopen.start();
}

void AudioWorker::closeSink() {
    _deviceOpen.store(false, std::memory_order_relaxed);
    if (_sink != nullptr) {
        _sink->stop();
        delete _sink;
        _sink = nullptr;
        _io = nullptr;
    }
    _pendingStart = _pendingEnd = 0;
}

void AudioWorker::shutdown() {
    if (_timer != nullptr)
        _timer->stop();
    closeSink();
}

void AudioWorker::tryReopen() {
    if (_sinceReopen.elapsed() < REOPEN_MS)
        return;
    _sinceReopen.start();
    if (openDevice())
        std::fprintf(stderr, "sound output: the sound device is back\n");
}

void AudioWorker::mixBlock(std::size_t frames) {
    _mixer.mix(_block.data(), frames);
    if (BlockObserver observer = _observer.load(std::memory_order_acquire))
        observer(_block.data(), frames, _observerContext.load(std::memory_order_relaxed));
}

void AudioWorker::tick() {
    if (_sink != nullptr) {
        const QAudio::Error error = _sink->error();
        if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError) {
            // The device went away (the sound server stopped): keep time without it, so playbacks still
            // end, and open it again once it is back.
            closeSink();
            setRealTime(false);
            startNull();
            _retry = true;
            std::fprintf(stderr,
                         "sound output: the sound device failed; silent until it can be opened again\n");
            return;
        }
        // Bytes the sink did not take last time go first: a mixed frame is never dropped.
        if (_pendingEnd > _pendingStart) {
            const qint64 written =
                _io->write(_bytes.data() + _pendingStart, static_cast<qint64>(_pendingEnd - _pendingStart));
            _pendingStart += static_cast<std::size_t>(std::max<qint64>(written, 0));
            if (_pendingStart < _pendingEnd)
                return;
        }
        const int bytesPerFrame = _sink->format().bytesPerFrame();
        const std::size_t freeFrames = static_cast<std::size_t>(_sink->bytesFree() / bytesPerFrame);
        const std::size_t capacity = static_cast<std::size_t>(_sink->bufferSize() / bytesPerFrame);
        const std::size_t queued = capacity - std::min(capacity, freeFrames);
        _queuedFrames.store(static_cast<int>(queued), std::memory_order_relaxed);
        const std::size_t frames = std::min(freeFrames, MAX_BLOCK_FRAMES);
        if (frames == 0)
            return;
        mixBlock(frames);
        const std::size_t samples = frames * PcmBuffer::CHANNELS;
        if (_floatSamples) {
            std::memcpy(_bytes.data(), _block.data(), samples * sizeof(float));
        } else {
            auto* out = reinterpret_cast<std::int16_t*>(_bytes.data());
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = static_cast<std::int16_t>(std::lrint(_block[i] * 32767.0f));
        }
        _pendingEnd = samples * (_floatSamples ? sizeof(float) : sizeof(std::int16_t));
        const qint64 written = _io->write(_bytes.data(), static_cast<qint64>(_pendingEnd));
        _pendingStart = static_cast<std::size_t>(std::max<qint64>(written, 0));
        return;
    }
    if (_retry) {
        tryReopen();
        if (_sink != nullptr)
            return;
    }
    const auto due =
        static_cast<std::uint64_t>(_clock.nsecsElapsed() * PcmBuffer::SAMPLE_RATE / 1000000000LL);
    while (_framesPaced < due) {
        const std::size_t frames =
            static_cast<std::size_t>(std::min<std::uint64_t>(due - _framesPaced, MAX_BLOCK_FRAMES));
        mixBlock(frames);
        _framesPaced += frames;
    }
}

} // namespace platform
