/*
 * Keeps a position in bars and turns tempo, signature and loop settings into one time record per
 * block. The constructor creates the parameters and keeps pointers to them, and process() reads
 * them afresh in each block. A changed position sets a flag through onParameterChange(), and the
 * next process() call turns that flag into a position change at frame 0. The record describes the
 * block's first frame, so the position is advanced only after the record has been filled.
 */
#include "engine/musicprocessor/processors/Clock.h"

#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/parameters/IODirection.h"
#include "engine/musicprocessor/utils/WallClock.h"

#include <limits>

namespace engine {
namespace {

// Upper bound for values in bars: the parameters' range test accepts finite values from 0 up, but
// refuses infinity and not-a-number.
constexpr double LARGEST = std::numeric_limits<double>::max();

} // namespace

Clock::Clock() {
    setVendor("Vexilo");
    setName("Clock");
    setNumberOfAudioInputs(0);
    setNumberOfAudioOutputs(0);
    setNumberOfEventInputs(0);
    setNumberOfEventOutputs(0);
    providesTimeInfo();
    // Every record keeps an empty short name; none is real-time, smoothed or randomised.
    _loopStart = &addRealParameter(
        {.id = P_LOOP_START(), .name = "Loop start", .unit = "bars", .minimum = 0, .maximum = LARGEST});
    _loopEnd = &addRealParameter({.id = P_LOOP_END(),
                                  .name = "Loop end",
                                  .unit = "bars",
                                  .minimum = 0,
                                  .maximum = LARGEST,
                                  .initial = 1,
                                  .defaultValue = 1});
    _loop = &addBoolParameter({.id = P_LOOPING(),
                               .name = "Loop",
                               .initial = true,
                               .defaultValue = true,
                               .trueText = "on",
                               .falseText = "off"});
    // The minimum also keeps the division by tempo in process() away from zero.
    _tempo = &addRealParameter({.id = P_TEMPO(),
                                .name = "Tempo",
                                .unit = "bpm",
                                .minimum = 50,
                                .maximum = 200,
                                .initial = 100,
                                .defaultValue = 100});
    _playing = &addBoolParameter({.id = P_PLAYING(),
                                  .name = "Transport",
                                  .initial = true,
                                  .defaultValue = true,
                                  .trueText = "play",
                                  .falseText = "pauze",
                                  .save = false});
    _position = &addRealParameter({.id = P_POSITION(),
                                   .name = "Position",
                                   .unit = "bars",
                                   .minimum = 0,
                                   .maximum = LARGEST,
                                   .ioDirection = IODirection::INPUT_AND_OUTPUT});
    // The four signature parts share one range. Its minimum of 1 matters because process() divides
    // by both denominators and by the reference fraction.
    const auto signature = [this](const std::string& id, const std::string& name, std::int32_t value) {
        return &addIntegerParameter(
            {.id = id, .name = name, .minimum = 1, .maximum = 32, .initial = value, .defaultValue = value});
    };
    _numerator = signature(P_NUMERATOR(), "Numerator", 4);
    _denominator = signature(P_DENOMINATOR(), "Denominator", 4);
    _numeratorReference = signature(P_NUMERATOR_REFERENCE(), "Numerator reference", 1);
    _denominatorReference = signature(P_DENOMINATOR_REFERENCE(), "Denominator reference", 4);
    _positionHasChanged = false;
}

void Clock::onParameterChange(Parameter& parameter) {
    // The clock's own advance at the end of process() also goes through setValue(), so a seek from
    // outside and normal playing are reported the same way.
    if (&parameter == _position)
        _positionHasChanged = true;
}

void Clock::process(MultiChannelAudioBuffer&, MultiChannelAudioBuffer&, MultiChannelEventBuffer&,
                    MultiChannelEventBuffer&) {
    const double tempo = _tempo->getValue();
    // Held as doubles so that the divisions below keep their fractions; with integers, 1 / 4 would
    // give 0.
    const double numerator = _numerator->getValue(), denominator = _denominator->getValue();
    const double numeratorReference = _numeratorReference->getValue(),
                 denominatorReference = _denominatorReference->getValue();
    // With the initial values, (4 / 4) / (1 / 4) gives 4 reference notes per bar. At 100 bpm that
    // is 4 * 60 / 100 = 2.4 seconds per bar, or 115200 frames at a sample rate of 48000.
    const double referenceNotesPerBar =
        (numerator / denominator) / (numeratorReference / denominatorReference);
    const double secondsPerBar = referenceNotesPerBar * 60 / tempo;
    const double framesPerBar = secondsPerBar * double(getAudioSampleRate());
    const double barsPerBlock = double(getAudioBlockSize()) / framesPerBar;
    const double position = _position->getValue();

    TimeInfo& record = *_timeInfo;
    record.bpm = tempo;
    record.numerator = std::uint32_t(_numerator->getValue());
    record.denominator = std::uint32_t(_denominator->getValue());
    record.numeratorReference = std::uint32_t(_numeratorReference->getValue());
    record.denominatorReference = std::uint32_t(_denominatorReference->getValue());
    record.secondsPerBar = secondsPerBar;
    record.wallClock = WallClock::getTime();
    record.barPosition = position;
    // Last block's position changes go back to the event pool, from which the next ones come.
    record.events.clear();

    // This change has time 0 and goes in before a possible loop wrap, which keeps the list in time
    // order. The flag is cleared here, ahead of the setValue() call at the end, so that the change
    // made there stays noted for the next block.
    if (_positionHasChanged) {
        record.events.pushTail(MusicEventTypes::makePositionChange(0, position));
        _positionHasChanged = false;
    }
    // A stopped transport still publishes a pending position change, so consumers can follow a
    // seek while paused, but the position itself stays put.
    if (!_playing->getValue()) {
        record.transport = TimeInfo::TRANSPORT_STOPPED;
        return;
    }
    record.transport = TimeInfo::TRANSPORT_PLAYING;
    double next = position + barsPerBlock;
    // The overshoot past the loop's end is carried over to its start. With a loop from 0 to 1,
    // position 0.75, 1000 frames per bar and a block of 500 frames, next is 1.25 and becomes 0.25,
    // and the wrap falls on frame 250. If next lands exactly on the end, the wrap's time equals
    // the block size.
    if (_loop->getValue() && next >= _loopEnd->getValue()) {
        const double loopStart = _loopStart->getValue(), loopEnd = _loopEnd->getValue();
        next = loopStart + (next - loopEnd);
        const double wrapFrame = (loopEnd - position) * framesPerBar;
        // A block that starts past the loop's end wraps before its first frame: the wrap (with its negative
        // time) then stands for the whole jump and replaces the change to the old position, which the
        // event list could not hold after it.
        if (wrapFrame < 0)
            // Last block's position changes go back to the event pool, from which the next ones come.
            record.events.clear();
        record.events.pushTail(MusicEventTypes::makePositionChange(wrapFrame, loopStart));
    }
    _position->setValue(next);
}

} // namespace engine
