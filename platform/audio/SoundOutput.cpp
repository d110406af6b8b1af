#include "platform/audio/SoundOutput.h"

#include "platform/audio/AudioWorker.h"

#include <QThread>

#include <cstdio>

namespace platform {

SoundOutput::SoundOutput(Backend backend, QObject* parent) : ISoundOutput(parent) {
    _collectTimer.setTimerType(Qt::PreciseTimer);
    _collectTimer.setInterval(2);
    connect(&_collectTimer, &QTimer::timeout, this, &SoundOutput::collectReleased);
    if (backend == Backend::Manual) {
        _backendName = QStringLiteral("manual");
        return;
    }
    _thread = new QThread(this);
    _thread->setObjectName(QStringLiteral("audio"));
    const auto use = backend == Backend::Null     ? AudioWorker::DeviceUse::Never
                     : backend == Backend::Device ? AudioWorker::DeviceUse::Always
                                                  : AudioWorker::DeviceUse::IfPresent;
    _worker = new AudioWorker(_mixer, use);
    _worker->moveToThread(_thread);
    connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread->start(QThread::TimeCriticalPriority);
    QMetaObject::invokeMethod(_worker, "start", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(QString, _backendName));
    if (backend == Backend::Device && _backendName != QLatin1String("device"))
        std::fprintf(stderr, "sound output: no sound device could be opened; silent until one can be\n");
}

SoundOutput::~SoundOutput() {
    if (_thread != nullptr) {
        QMetaObject::invokeMethod(_worker, "shutdown", Qt::BlockingQueuedConnection);
        _thread->quit();
        _thread->wait();
    }
}

std::uint64_t SoundOutput::play(SharedPcm buffer, float volume) {
    if (!buffer) {
        _error = QStringLiteral("There is no sound to play.");
        return 0;
    }
    const std::uint64_t id = _nextId++;
    if (!_mixer.play(id, buffer.get(), volume)) {
        _error = QStringLiteral("Too many sounds were started at once.");
        return 0;
    }
    _playing.emplace(id, std::move(buffer));
    if (_thread != nullptr && !_collectTimer.isActive())
        _collectTimer.start();
    return id;
}

void SoundOutput::stop(std::uint64_t id) {
    if (_playing.count(id) == 0 || !_stopped.insert(id).second)
        return;
    // The buffer stays held until the audio side confirms it let go; only finished() is suppressed.
    _mixer.stop(id);
}

bool SoundOutput::deviceOpen() const {
    return _worker != nullptr && _worker->deviceOpen();
}

int SoundOutput::queuedFramesAtLastWrite() const {
    return _worker != nullptr ? _worker->queuedFrames() : 0;
}

void SoundOutput::setBlockObserver(BlockObserver observer, void* context) {
    if (_worker != nullptr)
        _worker->setObserver(observer, context);
    else
        _manualObserver = {observer, context};
}

const std::vector<float>& SoundOutput::advance(std::size_t frames) {
    if (_thread == nullptr) {
        _manualBlock.resize(frames * PcmBuffer::CHANNELS);
        _mixer.mix(_manualBlock.data(), frames);
        if (_manualObserver.first != nullptr)
            _manualObserver.first(_manualBlock.data(), frames, _manualObserver.second);
        collectReleased();
    }
    return _manualBlock;
}

void SoundOutput::collectReleased() {
    while (auto released = _mixer.nextReleased()) {
        _playing.erase(released->id);
        const bool wasStopped = _stopped.erase(released->id) != 0;
        // A stolen playback has ended for its listener too: it will not sound any further.
        if (!wasStopped)
            emit finished(released->id);
    }
    if (_playing.empty())
        _collectTimer.stop();
}

} // namespace platform
