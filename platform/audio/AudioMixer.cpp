#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool AudioMixer::play(std::uint64_t id, const PcmBuffer* buffer, float volume) noexcept {
    return _commands.push({Command::Kind::Play, id, buffer, std::clamp(volume, 0.0f, 1.0f)});
}

bool AudioMixer::stop(std::uint64_t id) noexcept {
    return _commands.push({Command::Kind::Stop, id, nullptr, 0});
}

void AudioMixer::release(Voice& voice, Release reason) noexcept {
    voice.active = false;
    voice.reason = reason;
    voice.pendingRelease = !_released.push({voice.id, reason});
    _anyPending = _anyPending || voice.pendingRelease;
    if (!voice.pendingRelease)
        voice.buffer = nullptr;
    --_activeCount;
}

void AudioMixer::retryPendingReleases() noexcept {
    _anyPending = false;
    for (Voice& voice : _voices) {
        if (!voice.pendingRelease)
            continue;
        if (_released.push({voice.id, voice.reason})) {
            voice.pendingRelease = false;
            voice.buffer = nullptr;
        } else {
            _anyPending = true;
        }
    }
}

void AudioMixer::startVoice(const Command& command) noexcept {
    // A free slot, or else the oldest playback makes room (a slot still waiting to report is not free).
    Voice* slot = nullptr;
    for (Voice& voice : _voices) {
        if (!voice.active && !voice.pendingRelease) {
            slot = &voice;
            break;
        }
    }
    if (slot == nullptr) {
        for (Voice& voice : _voices)
            if (voice.active && (slot == nullptr || voice.startOrder < slot->startOrder))
                slot = &voice;
        if (slot == nullptr) {
            // Every slot waits to report: refuse this one by reporting it at once, as soon as there is room.
            _released.push({command.id, Release::Stolen});
            return;
        }
        release(*slot, Release::Stolen);
        if (slot->pendingRelease) {
            _released.push({command.id, Release::Stolen});
            return;
        }
    }
    *slot =
        Voice{command.id, command.buffer, 0, command.volume, ++_startCounter, true, false, Release::Ended};
    ++_activeCount;
}

void AudioMixer::mix(float* out, std::size_t frames) noexcept {
    if (_anyPending)
        retryPendingReleases();
    while (auto command = _commands.pop()) {
        if (command->kind == Command::Kind::Play) {
            startVoice(*command);
        } else {
            for (Voice& voice : _voices)
                if (voice.active && voice.id == command->id)
                    release(voice, Release::Stopped);
        }
    }

    std::memset(out, 0, frames * PcmBuffer::CHANNELS * sizeof(float));
    for (Voice& voice : _voices) {
        if (!voice.active)
            continue;
        const std::size_t total = voice.buffer->frames();
        const std::size_t count = std::min(frames, total - std::min(total, voice.position));
        const float* source = voice.buffer->interleaved.data() + voice.position * PcmBuffer::CHANNELS;
        const float gain = voice.volume;
        for (std::size_t i = 0; i < count * PcmBuffer::CHANNELS; ++i)
            out[i] += source[i] * gain;
        voice.position += count;
        if (voice.position >= total)
            release(voice, Release::Ended);
    }
    for (std::size_t i = 0; i < frames * PcmBuffer::CHANNELS; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace platform
