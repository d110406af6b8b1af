#pragma once

#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/SortedEventList.h"

#include <memory>

namespace engine {

/// Plays a stored sequence of events (times in bars) out of event output 0 as note-ons, each at its frame
/// in the block, following the musical position of its time-info provider (the Clock). Position changes in
/// the provider's record re-seek the sequence.
class Sequencer : public MusicProcessor {
public:
    Sequencer();

    /// Takes the list as the stored sequence. If an event of the previous sequence was still to come, the
    /// new one continues from that event's time; otherwise from its start.
    void setEvents(std::unique_ptr<SortedEventList> events);

    /// The stored sequence.
    const SortedEventList& getEvents() const { return *_events; }
    /// The next stored event to be played, or nullptr when none is left from the seek point on.
    const MusicEvent* getCurrentEvent() const { return _currentEvent; }

    void process(MultiChannelAudioBuffer& audioInputs, MultiChannelAudioBuffer& audioOutputs,
                 MultiChannelEventBuffer& eventInputs, MultiChannelEventBuffer& eventOutputs) override;

private:
    void setPosition(double position);
    void processSlice(std::int32_t startFrame, std::int32_t frameCount, double barPosition,
                      double framesPerBar, SortedEventList& output);

    std::unique_ptr<SortedEventList> _events;
    MusicEvent* _currentEvent = nullptr;
};

} // namespace engine
