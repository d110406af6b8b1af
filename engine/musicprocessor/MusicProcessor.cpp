/*
 * Keeps a processor's identity, pins, audio format, time-info links and parameters consistent,
 * mostly by testing a request first and changing state only after it passed. Setup runs from the
 * derived constructor: names, pins and parameters are declared, then the format may change until
 * `initialize` sets the flag that locks it. Parameter calls look the id up in the set, check the
 * kind where an accessor is typed, and leave the work to the parameter. Each parameter added here
 * also gets this processor as a listener, so later value changes come back through
 * `onParameterChange`.
 */
#include "engine/musicprocessor/MusicProcessor.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/RealParameter.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/parameters/StringParameter.h"

namespace engine {

// The ID is built last because it joins the name, set by its member initializer, with the version
// text set just above. The result is "unnamed processor 1.0a", as the version's text form leaves
// out the final 1.
MusicProcessor::MusicProcessor() {
    _version.setFromString("1.0a1");
    _versionString = _version.toString();
    rebuildID();
}

// Identity

void MusicProcessor::setName(const std::string& name) {
    // The test comes before the assignment, so a refused name leaves both the old name and the old
    // ID in place.
    if (name.empty()) {
        throw MusicProcessorError("Must supply a name in setProcessorName");
    }
    _name = name;
    rebuildID();
}

void MusicProcessor::setVendor(const std::string& vendor) {
    if (vendor.empty()) {
        throw MusicProcessorError("Must supply a name in setProcessorVendor");
    }
    _vendor = vendor;
    rebuildID();
}

void MusicProcessor::setVersionString(const std::string& text) {
    // Parsing goes into a local value, so text that holds no version cannot disturb the current
    // one.
    auto version = VersionInfo::createFromString(text);
    if (!version) {
        throw MusicProcessorError("Failed to set processor version string");
    }
    _version = *version;
    // The stored text is made from the parsed version, not taken from the caller: "1.0a1" reads
    // back as "1.0a", and the ID uses that form.
    _versionString = _version.toString();
    rebuildID();
}

// Must run after each change of the name or version text, since the ID is a stored copy and not
// computed on reading.
void MusicProcessor::rebuildID() {
    _ID = _name + " " + _versionString;
}

// Pins

std::vector<Pin*> MusicProcessor::pinsOf(const PinList& pins) {
    std::vector<Pin*> result;
    result.reserve(pins.size());
    for (const auto& pin : pins) {
        result.push_back(pin.get());
    }
    return result;
}

// One bounds check serves all four kinds, with the caller supplying the message. With two pins,
// indexes 0 and 1 pass and 2 raises; with none, every index raises.
Pin& MusicProcessor::pinAt(const PinList& pins, std::uint32_t index, const char* message) {
    if (index >= pins.size()) {
        throw MusicProcessorError(message);
    }
    return *pins[index];
}

Pin& MusicProcessor::getAudioInputPin(std::uint32_t index) const {
    return pinAt(_audioInputPins, index, "Trying to get a nonexisting audio input pin");
}

Pin& MusicProcessor::getAudioOutputPin(std::uint32_t index) const {
    return pinAt(_audioOutputPins, index, "Trying to get a nonexisting audio output pin");
}

Pin& MusicProcessor::getEventInputPin(std::uint32_t index) const {
    return pinAt(_eventInputPins, index, "Trying to get a nonexisting event input pin");
}

Pin& MusicProcessor::getEventOutputPin(std::uint32_t index) const {
    return pinAt(_eventOutputPins, index, "Trying to get a nonexisting event output pin");
}

void MusicProcessor::replacePins(PinList& pins, std::uint32_t& count, std::uint32_t n, std::uint32_t type,
                                 bool isInput) {
    // All pins are checked before anything is built, so a single connected pin stops the whole
    // replacement, even when n equals the present count.
    for (const auto& pin : pins) {
        if (pin->isConnected()) {
            throw MusicProcessorError("Trying to replace pins which are connected.");
        }
    }
    // The new pins are made in a separate list, so an exception while making them leaves the old
    // pins and count intact.
    PinList made;
    made.reserve(n);
    for (std::uint32_t index = 0; index < n; ++index) {
        made.push_back(std::make_unique<Pin>(*this, index, type, isInput));
    }
    // The old pins are destroyed here, so references and pointers to them obtained earlier become
    // invalid. The count is stored separately and has to change together with the list.
    pins = std::move(made);
    count = n;
}

void MusicProcessor::setNumberOfAudioInputs(std::uint32_t n) {
    replacePins(_audioInputPins, _numOfAudioInputs, n, Pin::AUDIO_PIN, true);
}

void MusicProcessor::setNumberOfAudioOutputs(std::uint32_t n) {
    replacePins(_audioOutputPins, _numOfAudioOutputs, n, Pin::AUDIO_PIN, false);
}

void MusicProcessor::setNumberOfEventInputs(std::uint32_t n) {
    replacePins(_eventInputPins, _numOfEventInputs, n, Pin::EVENT_PIN, true);
}

void MusicProcessor::setNumberOfEventOutputs(std::uint32_t n) {
    replacePins(_eventOutputPins, _numOfEventOutputs, n, Pin::EVENT_PIN, false);
}

// Audio format and life cycle

void MusicProcessor::setAudioSampleRate(std::uint32_t framesPerSecond) {
    // The flag is the only guard: to change the rate, call `uninitialize` first, then set it and
    // initialize again.
    if (_initializedFlag) {
        throw MusicProcessorError("Setting audio sample rate after initialization.");
    }
    _audioSampleRate = framesPerSecond;
}

void MusicProcessor::setAudioBlockSize(std::uint32_t frames) {
    if (_initializedFlag) {
        throw MusicProcessorError("Setting audio block size after initialization.");
    }
    _audioBlockSize = frames;
}

bool MusicProcessor::initialize() {
    // The flag is private and set only here, so an override has to call this base method or the
    // format setters stay open and `isInitialized` stays false.
    _initializedFlag = true;
    return true;
}

void MusicProcessor::startProcessing() {}

void MusicProcessor::process(MultiChannelAudioBuffer&, MultiChannelAudioBuffer&, MultiChannelEventBuffer&,
                             MultiChannelEventBuffer&) {}

void MusicProcessor::stopProcessing() {}

// Only the flag is cleared; sample rate and block size keep their values until a setter changes
// them. An override has to call this for the format to become changeable again.
void MusicProcessor::uninitialize() {
    _initializedFlag = false;
}

// Time info

void MusicProcessor::providesTimeInfo() {
    // Flag and record are set together, which lets `setTimeInfoProvider` test the flag alone. A
    // second call replaces the record, so pointers to the earlier one become invalid.
    _isTimeInfoProvider = true;
    _timeInfo = std::make_unique<TimeInfo>();
}

void MusicProcessor::consumesTimeInfo() {
    _isTimeInfoConsumer = true;
}

// The consumer test comes first and applies to nullptr too, so a processor that is not a consumer
// cannot even clear its provider. A refused provider leaves the previous one in use.
void MusicProcessor::setTimeInfoProvider(MusicProcessor* provider) {
    if (!_isTimeInfoConsumer) {
        throw MusicProcessorError("Trying to give time info to a processor which does not need it.");
    }
    if (provider != nullptr && !provider->_isTimeInfoProvider) {
        throw MusicProcessorError(
            "Trying to use a processor to provide time info, but it isn't a time info provider.");
    }
    _timeInfoProvider = provider;
}

TimeInfo* MusicProcessor::getTimeInfo() const {
    if (!_isTimeInfoConsumer) {
        throw MusicProcessorError("Processors which are not time info consumers may not use time info.");
    }
    // The record is looked up through the provider on each call, so a consumer that asks again
    // gets the provider's current record.
    return _timeInfoProvider == nullptr ? nullptr : _timeInfoProvider->_timeInfo.get();
}

// Parameters

Parameter& MusicProcessor::createAndAddParameter(std::unique_ptr<ParameterProperties> properties) {
    // Ownership moves into the set before the listener is added. If the set raises, for instance
    // for an id already present, there is no parameter left to listen to.
    Parameter& parameter = _parameterSet.createAndAddParameter(std::move(properties));
    parameter.addListener(*this);
    return parameter;
}

namespace {

// The constructors fill an empty short name and short description from the name and description; a
// description's texts stand as given.
template <typename Record, typename Description>
std::unique_ptr<Record> withTextsAsGiven(std::unique_ptr<Record> record, const Description& description) {
    record->setShortName(description.shortName);
    record->setShortDescription(description.shortDescription);
    return record;
}

} // namespace

RealParameter& MusicProcessor::addRealParameter(const RealParameterDescription& d) {
    auto record = std::make_unique<RealParameterProperties>(
        d.id, d.name, d.shortName, d.description, d.shortDescription, d.unit, false, d.ioDirection, d.initial,
        d.defaultValue, d.minimum, d.maximum, nullptr, false, false, d.save);
    // The texts are restored before the record moves into the set, while it is still reachable
    // here. The cast is unchecked and relies on the set making a `RealParameter` for a
    // `RealParameterProperties` record; the two methods below rely on the same pairing.
    return static_cast<RealParameter&>(createAndAddParameter(withTextsAsGiven(std::move(record), d)));
}

IntegerParameter& MusicProcessor::addIntegerParameter(const IntegerParameterDescription& d) {
    auto record = std::make_unique<IntegerParameterProperties>(
        d.id, d.name, d.shortName, d.description, d.shortDescription, d.unit, false, d.ioDirection, d.initial,
        d.defaultValue, d.minimum, d.maximum, nullptr, false, false, d.save);
    return static_cast<IntegerParameter&>(createAndAddParameter(withTextsAsGiven(std::move(record), d)));
}

// A Bool record takes no unit or range, but carries the texts for true and false instead.
BoolParameter& MusicProcessor::addBoolParameter(const BoolParameterDescription& d) {
    auto record = std::make_unique<BoolParameterProperties>(
        d.id, d.name, d.shortName, d.description, d.shortDescription, false, d.ioDirection, d.initial,
        d.defaultValue, nullptr, false, d.trueText, d.falseText, d.save);
    return static_cast<BoolParameter&>(createAndAddParameter(withTextsAsGiven(std::move(record), d)));
}

void MusicProcessor::addParameter(std::unique_ptr<Parameter> parameter) {
    // The listener is added through the reference the set returns, because `parameter` is empty
    // once it has been moved from.
    _parameterSet.addParameter(std::move(parameter)).addListener(*this);
}

void MusicProcessor::setParametersToDefaults() {
    _parameterSet.setToDefaultValues();
}

// Turns the set's nullptr for an unknown id into an error that names the id, so the callers below
// can use the result without a test.
Parameter& MusicProcessor::existingParameter(const std::string& id) const {
    Parameter* parameter = _parameterSet.getParameter(id);
    if (parameter == nullptr) {
        throw MusicProcessorError("Trying to use a parameter which does not exist: " + id);
    }
    return *parameter;
}

// An unknown id raises before the kind is looked at. The pointer form of `dynamic_cast` then gives
// nullptr for another kind, which becomes an error naming the actual type, the id and the
// accessors used. No conversion between kinds takes place: an Integer parameter read through the
// Real accessor raises.
template <typename Kind>
Kind& MusicProcessor::parameterOfKind(const std::string& id, const char* kindName) const {
    Parameter& parameter = existingParameter(id);
    auto* typed = dynamic_cast<Kind*>(&parameter);
    if (typed == nullptr) {
        throw MusicProcessorError("Trying to use the " + parameter.getProperties().getType() + " parameter " +
                                  id + " with the " + kindName + " accessors.");
    }
    return *typed;
}

bool MusicProcessor::getBoolParameterValue(const std::string& id) const {
    return parameterOfKind<BoolParameter>(id, "Bool").getValue();
}

std::int32_t MusicProcessor::getIntegerParameterValue(const std::string& id) const {
    return parameterOfKind<IntegerParameter>(id, "Integer").getValue();
}

double MusicProcessor::getRealParameterValue(const std::string& id) const {
    return parameterOfKind<RealParameter>(id, "Real").getValue();
}

// The text is returned by value, so the caller's copy is unaffected by later changes of the
// parameter.
std::string MusicProcessor::getStringParameterValue(const std::string& id) const {
    return parameterOfKind<StringParameter>(id, "String").getValue();
}

double MusicProcessor::getBoolParameterValueNormalized(const std::string& id) const {
    return parameterOfKind<BoolParameter>(id, "Bool").getValueNormalized();
}

double MusicProcessor::getIntegerParameterValueNormalized(const std::string& id) const {
    return parameterOfKind<IntegerParameter>(id, "Integer").getValueNormalized();
}

double MusicProcessor::getRealParameterValueNormalized(const std::string& id) const {
    return parameterOfKind<RealParameter>(id, "Real").getValueNormalized();
}

// False means the parameter refused the value, while a wrong id or kind raises, so callers have
// two kinds of failure to handle.
bool MusicProcessor::setBoolParameterValue(const std::string& id, bool value) {
    return parameterOfKind<BoolParameter>(id, "Bool").setValue(value);
}

bool MusicProcessor::setIntegerParameterValue(const std::string& id, std::int32_t value) {
    return parameterOfKind<IntegerParameter>(id, "Integer").setValue(value);
}

bool MusicProcessor::setRealParameterValue(const std::string& id, double value) {
    return parameterOfKind<RealParameter>(id, "Real").setValue(value);
}

bool MusicProcessor::setStringParameterValue(const std::string& id, const std::string& value) {
    return parameterOfKind<StringParameter>(id, "String").setValue(value);
}

bool MusicProcessor::setBoolParameterValueNormalized(const std::string& id, double value) {
    return parameterOfKind<BoolParameter>(id, "Bool").setValueNormalized(value);
}

bool MusicProcessor::setIntegerParameterValueNormalized(const std::string& id, double value) {
    return parameterOfKind<IntegerParameter>(id, "Integer").setValueNormalized(value);
}

bool MusicProcessor::setRealParameterValueNormalized(const std::string& id, double value) {
    return parameterOfKind<RealParameter>(id, "Real").setValueNormalized(value);
}

// No kind check is needed here, since the parameter itself interprets the text by its own rules.
bool MusicProcessor::setParameterFromString(const std::string& id, const std::string& text) {
    return existingParameter(id).setValueFromString(text);
}

// The set keeps no ownership of the listener, so it has to be removed before it is destroyed if
// the parameter lives on.
void MusicProcessor::addParameterListener(const std::string& id, IParameterChangeListener& listener) {
    existingParameter(id).addListener(listener);
}

void MusicProcessor::removeParameterListener(const std::string& id, IParameterChangeListener& listener) {
    existingParameter(id).removeListener(listener);
}

// An override that sets one of this processor's parameters from here is called again for that
// change, so it needs a point where values stop changing.
void MusicProcessor::onParameterChange(Parameter&) {}

// The view is copied into a string of its own, so the pattern need not be null-terminated.
ParameterNameMapping MusicProcessor::createParameterNameMapping(std::string_view pattern) {
    return ParameterNameMapping(std::string(pattern));
}

} // namespace engine
