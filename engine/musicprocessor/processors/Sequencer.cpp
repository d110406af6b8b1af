/*
 * Plays stored events as note-ons by following the bar position in the time record. process() cuts
 * the block at each position change, and processSlice() plays the stretch between two cuts. Both
 * rely on _currentEvent, a pointer into the stored list at the next event to play. setPosition()
 * moves it on a seek and processSlice() moves it past each event it has played.
 */
#include "engine/musicprocessor/processors/Sequencer.h"

#include "engine/musicprocessor/MultiChannelEventBuffer.h"
#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/TimeInfo.h"

#include <algorithm>

namespace engine {

Sequencer::Sequencer() : _events(std::make_unique<SortedEventList>()) {
    setVendor("Vexilo");
    setName("Sequencer");
    setVersionString("1.0a1");
    setNumberOfAudioInputs(0);
    setNumberOfAudioOutputs(0);
    setNumberOfEventInputs(0);
    setNumberOfEventOutputs(1);
    consumesTimeInfo();
    setPosition(0);
}

void Sequencer::setEvents(std::unique_ptr<SortedEventList> events) {
    // The time is read before the list is replaced, because _currentEvent points into the old
    // list. It is then cleared so that setPosition() cannot take its shortcut through an event
    // that is gone. A null list becomes an empty one, which keeps _events dereferenceable.
    const bool resume = _currentEvent != nullptr;
    const double resumeAt = resume ? _currentEvent->time : 0;
    _currentEvent = nullptr;
    _events = events ? std::move(events) : std::make_unique<SortedEventList>();
    setPosition(resumeAt);
}

void Sequencer::setPosition(double position) {
    // Nearly every block re-seeks to where the sequence already stands; that answer needs no walk.
    if (_currentEvent && _currentEvent->time >= position &&
        (!_currentEvent->previous || _currentEvent->previous->time < position))
        return;
    // The walk starts at the head because a seek may go backwards. It stops at the first event at
    // or after the position, so of several events with equal times the first is chosen, and past
    // the last event the result is null.
    _currentEvent = _events->getHead();
    while (_currentEvent && _currentEvent->time < position)
        _currentEvent = _currentEvent->next;
}

void Sequencer::process(MultiChannelAudioBuffer&, MultiChannelAudioBuffer&, MultiChannelEventBuffer&,
                        MultiChannelEventBuffer& eventOutputs) {
    const TimeInfo* timeInfo = getTimeInfo();
    if (!timeInfo || eventOutputs.getNumChannels() == 0 || !eventOutputs.channels[0])
        return;
    SortedEventList& output = *eventOutputs.channels[0];

    // While stopped, seeks are followed but no notes go out, so playing later resumes from the
    // right event.
    if (timeInfo->transport == TimeInfo::TRANSPORT_STOPPED) {
        for (const MusicEvent* e = timeInfo->events.getHead(); e; e = e->next)
            if (e->type == MusicEventTypes::POSITION_CHANGE)
                setPosition(e->number0);
        return;
    }

    const auto blockSize = std::int32_t(getAudioBlockSize());
    const double framesPerBar = timeInfo->secondsPerBar * double(getAudioSampleRate());
    std::int32_t offset = 0;
    double position = timeInfo->barPosition;
    for (const MusicEvent* e = timeInfo->events.getHead(); e; e = e->next) {
        if (e->type != MusicEventTypes::POSITION_CHANGE)
            continue;
        const double ahead = e->time - offset;
        // The part before the change is played first, with the old position. For a change at 64.5
        // in a block of 128 frames, 64 frames are played and the other 64 start at the new
        // position. The cap handles a change at or beyond the block's end, such as a wrap at 128.
        // A change less than one frame ahead applies at the current frame.
        if (ahead >= 1) {
            const auto frames = std::int32_t(std::min(ahead, double(blockSize - offset)));
            processSlice(offset, frames, position, framesPerBar, output);
            offset += frames;
            position = e->number0;
        } else if (ahead >= 0) {
            position = e->number0;
        } else {
            // A jump that lies before the current frame (the loop wrap of a block that starts past the
            // loop's end) takes effect here, at the position it implies for this frame.
            position = e->number0 - ahead / framesPerBar;
        }
        setPosition(position);
    }
    if (blockSize - offset > 0)
        processSlice(offset, blockSize - offset, position, framesPerBar, output);
}

void Sequencer::processSlice(std::int32_t startFrame, std::int32_t frameCount, double barPosition,
                             double framesPerBar, SortedEventList& output) {
    // The slice covers its start but not its end, so an event exactly on the end is left for the
    // next slice and does not sound twice.
    const double end = barPosition + double(frameCount) / framesPerBar;
    while (_currentEvent && barPosition <= _currentEvent->time && _currentEvent->time < end) {
        // With 1000 frames per bar, an event 0.01 bar into a slice that starts at frame 64 lands
        // on frame 74. The cap keeps rounding from pushing a note beyond the slice's last frame.
        const auto offset =
            std::min(startFrame + std::int32_t((_currentEvent->time - barPosition) * framesPerBar),
                     startFrame + frameCount - 1);
        auto note = MusicEventTypes::makeNoteOn(double(offset), std::uint32_t(_currentEvent->int0),
                                                _currentEvent->number0, 0, 0);
        // Several producers may share one event list: append when in order, insert in order otherwise.
        if (output.empty() || output.getTail()->time <= note->time)
            output.pushTail(std::move(note));
        else
            output.push(std::move(note));
        _currentEvent = _currentEvent->next;
    }
}

} // namespace engine
