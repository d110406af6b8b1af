#pragma once

#include "engine/datastructures/DoubleLinkedList.h"
#include "engine/musicprocessor/BufferingSoundWrapped.h"
#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/SoundList.h"
#include "engine/musicprocessor/processors/Voice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine {

/// The sample-playback synthesizer: every note-on on event input 0 starts a free voice that plays the
/// sound numbered by the event's `int0` from its first frame, at the event's velocity (`number0`) as gain,
/// into audio outputs 0 (left) and 1 (right), from the event's frame in the block. Voices end when their
/// sound runs out. A note for an unknown sound, with velocity 0 or less, or when all voices sound, is
/// dropped: there is no voice stealing.
class SimpleSynth : public MusicProcessor {
public:
    static constexpr std::uint32_t DEFAULT_VOICES = 32;
    static constexpr std::uint32_t AUDIO_OUTPUTS = 10;

    /// One sound per pair, under its index (a later pair with the same index wins). The platform sounds
    /// are borrowed and must outlive the synthesizer; each is read by this synthesizer alone.
    explicit SimpleSynth(const SoundList& sounds, std::uint32_t numberOfVoices = DEFAULT_VOICES);

    void process(MultiChannelAudioBuffer& audioInputs, MultiChannelAudioBuffer& audioOutputs,
                 MultiChannelEventBuffer& eventInputs, MultiChannelEventBuffer& eventOutputs) override;

    /// Ends every sounding voice at once and frees it, in the order they started; the decoded sounds stay.
    void stopAllVoices();

    /// How many voices sound now.
    std::uint32_t getNumberOfActiveVoices() const { return _activeVoices.getNumNodes(); }
    /// The sounding voices, the most recently started first.
    const DoubleLinkedList<Voice*>& getActiveVoices() const { return _activeVoices; }
    /// The decoded sound under `index`, or nullptr.
    BufferingSoundWrapped* getSound(std::int32_t index) const;

private:
    void processEvent(const MusicEvent& event);
    void processSlice(std::int32_t startFrame, std::int32_t frameCount, MultiChannelAudioBuffer& output);

    // Both voice lists keep spare nodes for every voice, so starting and ending notes never allocates.
    DoubleLinkedList<Voice*> _activeVoices;
    DoubleLinkedList<Voice*> _passiveVoices;
    std::map<std::int32_t, std::unique_ptr<BufferingSoundWrapped>> _sounds;
    std::vector<std::unique_ptr<Voice>> _voices;
};

} // namespace engine
