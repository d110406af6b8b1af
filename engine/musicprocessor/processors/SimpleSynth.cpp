/*
 * Mixes sampled sounds into the audio outputs, starting voices on the frames of incoming events.
 * process() alternates between rendering the sounding voices up to an event and handling that
 * event, then renders the rest of the block. Voices are created once and move between a passive
 * and an active list, while _voices owns them throughout.
 */
#include "engine/musicprocessor/processors/SimpleSynth.h"

#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MultiChannelEventBuffer.h"
#include "engine/musicprocessor/SortedEventList.h"

#include <algorithm>

namespace engine {

SimpleSynth::SimpleSynth(const SoundList& sounds, std::uint32_t numberOfVoices) {
    setVendor("Vexilo");
    setName("SimpleSynth");
    setVersionString("1.0a1");
    setNumberOfAudioInputs(0);
    setNumberOfAudioOutputs(AUDIO_OUTPUTS);
    setNumberOfEventInputs(1);
    setNumberOfEventOutputs(0);
    // Null entries are skipped, so notes for their index find no sound and are dropped.
    for (const auto& [index, sound] : sounds)
        if (sound)
            _sounds[index] = std::make_unique<BufferingSoundWrapped>(*sound);
    _voices.reserve(numberOfVoices);
    _activeVoices.reserve(numberOfVoices);
    _passiveVoices.reserve(numberOfVoices);
    for (std::uint32_t i = 0; i < numberOfVoices; ++i) {
        _voices.push_back(std::make_unique<Voice>());
        // The lists hold raw pointers, which stay valid because each voice is a separate heap
        // object owned by _voices.
        _passiveVoices.pushHead(_voices.back().get());
    }
}

BufferingSoundWrapped* SimpleSynth::getSound(std::int32_t index) const {
    const auto found = _sounds.find(index);
    return found == _sounds.end() ? nullptr : found->second.get();
}

void SimpleSynth::process(MultiChannelAudioBuffer&, MultiChannelAudioBuffer& audioOutputs,
                          MultiChannelEventBuffer& eventInputs, MultiChannelEventBuffer&) {
    if (eventInputs.getNumChannels() == 0 || !eventInputs.channels[0])
        return;
    const auto blockSize = std::int32_t(getAudioBlockSize());
    std::int32_t offset = 0;
    for (const MusicEvent* event = eventInputs.channels[0]->getHead(); event; event = event->next) {
        // Events arrive in order within the block. A time outside it (not-a-number included) has no frame
        // to play on: it plays at the block's first frame, that is, as soon as the events before it allow.
        const double time = event->time >= 0 && event->time <= blockSize ? event->time : 0.0;
        // The fraction is cut off: an event at 64.5 renders 64 frames first. Another at 64.7 then
        // renders none and starts on the same frame. The clamp also keeps an event earlier than
        // the current offset from moving backwards.
        const auto frames = std::int32_t(std::clamp(time - offset, 0.0, double(blockSize - offset)));
        if (frames > 0)
            processSlice(offset, frames, audioOutputs);
        processEvent(*event);
        offset += frames;
    }
    if (blockSize - offset > 0)
        processSlice(offset, blockSize - offset, audioOutputs);
}

void SimpleSynth::processEvent(const MusicEvent& event) {
    const double velocity = event.number0;
    BufferingSoundWrapped* sound = getSound(event.int0);
    // Written as a negated test so that a not-a-number velocity is refused too.
    if (!sound || !(velocity > 0) || _passiveVoices.empty())
        return;
    Voice* voice = *_passiveVoices.popHead();
    voice->reset(event, 1, velocity, sound, 0, 1);
    // Newest goes first; stopAllVoices() relies on this when it takes voices from the tail.
    _activeVoices.pushHead(voice);
}

void SimpleSynth::processSlice(std::int32_t startFrame, std::int32_t frameCount,
                               MultiChannelAudioBuffer& output) {
    for (auto* node = _activeVoices.getHead(); node;) {
        // True means the voice is done, for example because its sound had fewer frames left than
        // the slice asked for. The voice is handed over before its node is popped, and pop()
        // supplies the node to continue with. Returning voices at the tail while notes take them
        // from the head reuses the longest-idle voice first.
        if (node->data->process(startFrame, frameCount, output)) {
            _passiveVoices.pushTail(node->data);
            node = _activeVoices.pop(*node);
        } else {
            node = node->next;
        }
    }
}

void SimpleSynth::stopAllVoices() {
    // Oldest first, as they would have ended by themselves.
    while (auto voice = _activeVoices.popTail()) {
        (*voice)->stop();
        _passiveVoices.pushTail(*voice);
    }
}

} // namespace engine
