#include "engine/musicprocessor/processors/Clock.h"

#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IODirection.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/utils/WallClock.h"

#include <limits>

namespace engine {
namespace {

// The clock's records keep an empty short name; the constructor would fill it from the name, so the
// setter clears it again.
constexpr double LARGEST = std::numeric_limits<double>::max();

std::unique_ptr<ParameterProperties> real(const std::string& id, const std::string& name, double minimum,
                                          double maximum, double value, const std::string& unit,
                                          std::int32_t io = IODirection::HIDDEN) {
    auto record = std::make_unique<RealParameterProperties>(id, name, "", "", "", unit, false, io, value,
                                                            value, minimum, maximum);
    record->setShortName("");
    return record;
}

std::unique_ptr<ParameterProperties> integer(const std::string& id, const std::string& name,
                                             std::int32_t value) {
    auto record = std::make_unique<IntegerParameterProperties>(id, name, "", "", "", "", false,
                                                               IODirection::HIDDEN, value, value, 1, 32);
    record->setShortName("");
    return record;
}

std::unique_ptr<ParameterProperties> boolean(const std::string& id, const std::string& name, bool value,
                                             const std::string& onText, const std::string& offText,
                                             bool save) {
    auto record =
        std::make_unique<BoolParameterProperties>(id, name, "", "", "", false, IODirection::HIDDEN, value,
                                                  value, nullptr, false, onText, offText, save);
    record->setShortName("");
    return record;
}

} // namespace

Clock::Clock() {
    setVendor("Vexilo");
    setName("Clock");
    setNumberOfAudioInputs(0);
    setNumberOfAudioOutputs(0);
    setNumberOfEventInputs(0);
    setNumberOfEventOutputs(0);
    providesTimeInfo();
    _loopStart = &static_cast<RealParameter&>(
        createAndAddParameter(real(P_LOOP_START(), "Loop start", 0, LARGEST, 0, "bars")));
    _loopEnd = &static_cast<RealParameter&>(
        createAndAddParameter(real(P_LOOP_END(), "Loop end", 0, LARGEST, 1, "bars")));
    _loop = &static_cast<BoolParameter&>(
        createAndAddParameter(boolean(P_LOOPING(), "Loop", true, "on", "off", true)));
    _tempo =
        &static_cast<RealParameter&>(createAndAddParameter(real(P_TEMPO(), "Tempo", 50, 200, 100, "bpm")));
    _playing = &static_cast<BoolParameter&>(
        createAndAddParameter(boolean(P_PLAYING(), "Transport", true, "play", "pauze", false)));
    _position = &static_cast<RealParameter&>(createAndAddParameter(
        real(P_POSITION(), "Position", 0, LARGEST, 0, "bars", IODirection::INPUT_AND_OUTPUT)));
    _numerator =
        &static_cast<IntegerParameter&>(createAndAddParameter(integer(P_NUMERATOR(), "Numerator", 4)));
    _denominator =
        &static_cast<IntegerParameter&>(createAndAddParameter(integer(P_DENOMINATOR(), "Denominator", 4)));
    _numeratorReference = &static_cast<IntegerParameter&>(
        createAndAddParameter(integer(P_NUMERATOR_REFERENCE(), "Numerator reference", 1)));
    _denominatorReference = &static_cast<IntegerParameter&>(
        createAndAddParameter(integer(P_DENOMINATOR_REFERENCE(), "Denominator reference", 4)));
    _positionHasChanged = false;
    _spareEvents.reserve(4);
}

void Clock::onParameterChange(Parameter& parameter) {
    if (&parameter == _position)
        _positionHasChanged = true;
}

void Clock::recycleEvents() {
    TimeInfo& record = *_timeInfo;
    while (auto event = record.events.popHead())
        if (_spareEvents.size() < _spareEvents.capacity())
            _spareEvents.push_back(std::move(event));
}

void Clock::appendPositionChange(double frame, double position) {
    std::unique_ptr<MusicEvent> event;
    if (_spareEvents.empty()) {
        event = MusicEventTypes::makePositionChange(frame, position);
    } else {
        event = std::move(_spareEvents.back());
        _spareEvents.pop_back();
        event->time = frame;
        event->type = MusicEventTypes::POSITION_CHANGE;
        event->number0 = position;
    }
    _timeInfo->events.pushTail(std::move(event));
}

void Clock::process(MultiChannelAudioBuffer&, MultiChannelAudioBuffer&, MultiChannelEventBuffer&,
                    MultiChannelEventBuffer&) {
    const double tempo = _tempo->getValue();
    const double numerator = _numerator->getValue(), denominator = _denominator->getValue();
    const double numeratorReference = _numeratorReference->getValue(),
                 denominatorReference = _denominatorReference->getValue();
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
    recycleEvents();

    if (_positionHasChanged) {
        appendPositionChange(0, position);
        _positionHasChanged = false;
    }
    if (!_playing->getValue()) {
        record.transport = TimeInfo::TRANSPORT_STOPPED;
        return;
    }
    record.transport = TimeInfo::TRANSPORT_PLAYING;
    double next = position + barsPerBlock;
    if (_loop->getValue() && next >= _loopEnd->getValue()) {
        const double loopStart = _loopStart->getValue(), loopEnd = _loopEnd->getValue();
        next = loopStart + (next - loopEnd);
        const double wrapFrame = (loopEnd - position) * framesPerBar;
        // A block that starts past the loop's end wraps before its first frame: the wrap (with its negative
        // time) then stands for the whole jump and replaces the change to the old position, which the
        // event list could not hold after it.
        if (wrapFrame < 0)
            recycleEvents();
        appendPositionChange(wrapFrame, loopStart);
    }
    _position->setValue(next);
}

} // namespace engine
