/*
 * Carries playbacks between two threads and sums their sound into stereo blocks. The control side
 * pushes plays and stops into one queue; mix() drains it at the start of a block, turns plays into
 * voices, adds the active voices' samples to the output and limits the sum. A voice that ends, is
 * stopped or loses its slot is reported through a second queue, which the control side must keep
 * draining with nextReleased(), or further plays are refused.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool AudioMixer::queuePlay(const Command& command) noexcept {
    // Counted up here and down in nextReleased(), both on the control side, so the count needs no
    // atomic.
    if (_unreported >= MAX_UNREPORTED)
        return false;
    _commands.push(command);
    ++_unreported;
    return true;
}

bool AudioMixer::play(std::uint64_t id, const PcmBuffer* buffer, float volume) noexcept {
    return queuePlay({Command::Kind::Play, id, buffer, nullptr, std::clamp(volume, 0.0f, 1.0f)});
}

bool AudioMixer::play(std::uint64_t id, PcmStream* stream, float volume) noexcept {
    return queuePlay({Command::Kind::Play, id, nullptr, stream, std::clamp(volume, 0.0f, 1.0f)});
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
    voice.stream = nullptr;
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
        // Released before the slot is overwritten, because the report takes its id from the old
        // voice; the active count drops to 63 here and returns to 64 below.
        release(*slot, Release::Stolen);
    }
    *slot = Voice{command.id, command.buffer, command.stream, 0, command.volume, ++_startCounter, true};
    _activeCount.fetch_add(1, std::memory_order_relaxed);
}

void AudioMixer::mixBuffer(Voice& voice, float* out, std::size_t frames) noexcept {
    const std::size_t total = voice.buffer->frames();
    // The inner min keeps the unsigned subtraction from wrapping. With total 1000, position 900
    // and frames 256, 100 frames are mixed and the voice ends in this block.
    const std::size_t count = std::min(frames, total - std::min(total, voice.position));
    const float* source = voice.buffer->interleaved.data() + voice.position * PcmBuffer::CHANNELS;
    const float gain = voice.volume;
    for (std::size_t i = 0; i < count * PcmBuffer::CHANNELS; ++i)
        out[i] += source[i] * gain;
    voice.position += count;
    if (voice.position >= total)
        release(voice, Release::Ended);
}

void AudioMixer::mixStream(Voice& voice, float* out, std::size_t frames) noexcept {
    // Asked first: once it has finished, everything it will ever hold is readable below.
    const bool finished = voice.stream->finished();
    const float gain = voice.volume;
    const std::size_t count =
        voice.stream->read(frames, [&](const float* source, std::size_t run, std::size_t at) {
            float* into = out + at * PcmBuffer::CHANNELS;
            for (std::size_t i = 0; i < run * PcmBuffer::CHANNELS; ++i)
                into[i] += source[i] * gain;
        });
    voice.position += count;
    // A full block does not end the voice, even when the stream finished exactly there: a later
    // short read releases it.
    if (count == frames)
        return;
    if (finished)
        release(voice, Release::Ended);
    else
        voice.stream->countUnderrun();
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

    // Voices add to what the block holds, so it must start as silence.
    std::memset(out, 0, frames * PcmBuffer::CHANNELS * sizeof(float));
    for (Voice& voice : _voices) {
        if (voice.active && voice.stream != nullptr)
            mixStream(voice, out, frames);
        else if (voice.active)
            mixBuffer(voice, out, frames);
    }
    // Two samples of 0.8 sum to 1.6, so limiting has to follow the whole sum.
    _limiter.process(out, frames);
}

} // namespace platform
