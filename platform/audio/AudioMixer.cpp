#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool AudioMixer::play(std::uint64_t id, const PcmBuffer* buffer, float volume) noexcept {
    if (_unreported >= MAX_UNREPORTED)
        return false;
    _commands.push({Command::Kind::Play, id, buffer, std::clamp(volume, 0.0f, 1.0f)});
    ++_unreported;
    return true;
}

void AudioMixer::stop(std::uint64_t id) noexcept {
    _commands.push({Command::Kind::Stop, id, nullptr, 0});
}

std::optional<AudioMixer::Released> AudioMixer::nextReleased() noexcept {
    auto released = _released.pop();
    if (released)
        --_unreported;
    return released;
}

void AudioMixer::release(Voice& voice, Release reason) noexcept {
    voice.active = false;
    voice.buffer = nullptr;
    _released.push({voice.id, reason});
    _activeCount.fetch_sub(1, std::memory_order_relaxed);
}

void AudioMixer::startVoice(const Command& command) noexcept {
    // A free slot, or else the oldest playback makes room.
    Voice* slot = nullptr;
    for (Voice& voice : _voices) {
        if (!voice.active) {
            slot = &voice;
            break;
        }
    }
    if (slot == nullptr) {
        slot = &_voices.front();
        for (Voice& voice : _voices)
            if (voice.startOrder < slot->startOrder)
                slot = &voice;
        release(*slot, Release::Stolen);
    }
    *slot = Voice{command.id, command.buffer, 0, command.volume, ++_startCounter, true};
    _activeCount.fetch_add(1, std::memory_order_relaxed);
}

void AudioMixer::mix(float* out, std::size_t frames) noexcept {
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
    _limiter.process(out, frames);
}

} // namespace platform
