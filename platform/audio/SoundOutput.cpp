/*
 * Hands sounds from the owner's thread to the mixer and keeps their memory alive until the mixer
 * reports it has let them go. Both play() overloads go through start(), which picks an id, queues
 * the sound and records its holder under that id. The device's audio thread, or advance() when
 * there is no device, then does the mixing. collectReleased() drains the mixer's reports, drops
 * the holders and emits finished(), so the maps and sets keyed by id stay on the owner's side and
 * need no lock.
 */
#include "platform/audio/SoundOutput.h"

#include "platform/audio/PulseOutput.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace platform {

SoundOutput::SoundOutput(Backend backend, QObject* parent) : ISoundOutput(parent) {
    _collectTimer.setTimerType(Qt::PreciseTimer);
    _collectTimer.setInterval(2);
    connect(&_collectTimer, &QTimer::timeout, this, &SoundOutput::collectReleased);
    if (backend == Backend::Manual) {
        _backendName = QStringLiteral("manual");
        return;
    }
    const auto use = backend == Backend::Null     ? PulseOutput::DeviceUse::Never
                     : backend == Backend::Device ? PulseOutput::DeviceUse::Always
                                                  : PulseOutput::DeviceUse::IfPresent;
    _device = std::make_unique<PulseOutput>(_mixer, use);
    _backendName = QString::fromStdString(_device->startedAs());
}

// Defined here because the header only forward-declares PulseOutput. Members die in reverse order,
// so _device joins its audio thread before _playing and _mixer, which that thread uses, are
// destroyed.
SoundOutput::~SoundOutput() = default;

std::uint64_t SoundOutput::play(SharedPcm buffer, float volume) {
    // Taken before the move below empties `buffer`.
    const PcmBuffer* frames = buffer.get();
    return start(std::move(buffer), [&](std::uint64_t id) { return _mixer.play(id, frames, volume); });
}

std::uint64_t SoundOutput::play(SharedStream sound, float volume) {
    StreamedSound* raw = sound.get();
    const std::uint64_t id =
        start(std::move(sound), [&](std::uint64_t id) { return _mixer.play(id, &raw->stream(), volume); });
    // The raw pointer stays valid because _playing holds the owner under the same id, and both
    // entries are erased together.
    if (id != 0)
        _streams.emplace(id, raw);
    return id;
}

template <typename Queue> std::uint64_t SoundOutput::start(std::shared_ptr<const void> holder, Queue queue) {
    if (!holder) {
        _error = QStringLiteral("There is no sound to play.");
        return 0;
    }
    const std::uint64_t id = _nextId++;
    // Mixing may begin before the holder is stored below, but a release is only collected on this
    // thread, so the entry is there by then.
    if (!queue(id)) {
        _error = QStringLiteral("Too many sounds were started at once.");
        return 0;
    }
    _playing.emplace(id, std::move(holder));
    if (_device != nullptr && !_collectTimer.isActive())
        _collectTimer.start();
    return id;
}

void SoundOutput::stop(std::uint64_t id) {
    // A second stop() of the same id fails the insert and sends the mixer nothing.
    if (_playing.count(id) == 0 || !_stopped.insert(id).second)
        return;
    // The buffer stays held until the audio side confirms it let go; only finished() is suppressed.
    _mixer.stop(id);
}

bool SoundOutput::deviceOpen() const {
    return _device != nullptr && _device->deviceOpen();
}

int SoundOutput::queuedFramesAtLastWrite() const {
    return _device != nullptr ? _device->queuedFrames() : 0;
}

std::uint64_t SoundOutput::deviceUnderruns() const {
    return _device != nullptr ? _device->underruns() : 0;
}

void SoundOutput::setBlockObserver(BlockObserver observer, void* context) {
    if (_device != nullptr)
        _device->setObserver(observer, context);
    else
        _manualObserver = {observer, context};
}

const std::vector<float>& SoundOutput::advance(std::size_t frames) {
    if (_device == nullptr) {
        constexpr std::size_t CHUNK = 4096;
        _manualBlock.resize(frames * PcmBuffer::CHANNELS);
        for (std::size_t done = 0; done < frames;) {
            // For example, 10000 frames are mixed as 4096, 4096 and 1808.
            const std::size_t chunk = std::min(frames - done, CHUNK);
            // Time passes only here, so a sound still decoding is given the moment it needs to be ahead of
            // the playback, as it is in real time.
            for (const auto& [id, sound] : _streams) {
                // After five seconds the chunk is mixed with whatever has arrived, so a stuck
                // decoder cannot hang the caller.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!sound->stream().finished() && sound->stream().readable() < chunk &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            _mixer.mix(_manualBlock.data() + done * PcmBuffer::CHANNELS, chunk);
            done += chunk;
        }
        if (_manualObserver.first != nullptr)
            _manualObserver.first(_manualBlock.data(), frames, _manualObserver.second);
        collectReleased();
    }
    return _manualBlock;
}

void SoundOutput::collectReleased() {
    while (auto released = _mixer.nextReleased()) {
        // Erased before the signal, so a slot already sees isPlaying() as false.
        _playing.erase(released->id);
        _streams.erase(released->id);
        const bool wasStopped = _stopped.erase(released->id) != 0;
        // A stolen playback has ended for its listener too: it will not sound any further.
        if (!wasStopped)
            emit finished(released->id);
    }
    // Checked after the loop, so a sound started by a finished() slot keeps the timer running.
    if (_playing.empty())
        _collectTimer.stop();
}

} // namespace platform
