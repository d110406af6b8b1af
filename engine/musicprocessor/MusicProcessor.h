#pragma once

#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MultiChannelEventBuffer.h"
#include "engine/musicprocessor/ParameterNameMapping.h"
#include "engine/musicprocessor/Pin.h"
#include "engine/musicprocessor/TimeInfo.h"
#include "engine/musicprocessor/VersionInfo.h"
#include "engine/musicprocessor/parameters/IParameterChangeListener.h"
#include "engine/musicprocessor/parameters/Parameter.h"
#include "engine/musicprocessor/parameters/ParameterDescription.h"
#include "engine/musicprocessor/parameters/ParameterProperties.h"
#include "engine/musicprocessor/parameters/ParameterSet.h"
#include "engine/serialization/ISerializable.h"
#include "engine/util/SampleRate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class BoolParameter;
class IntegerParameter;
class RealParameter;

/// The base of every processor: identity (name, vendor, version, ID), numbered pins, the audio format
/// (fixed while initialized), the role in musical timekeeping, and the processor's parameters, which it
/// owns and listens to. A concrete processor sets all of this up in its constructor and overrides
/// `process` (and `onParameterChange` where it reacts to its own parameters). Every failure raises
/// MusicProcessorError and leaves the processor as it was.
class MusicProcessor : public IParameterChangeListener, public ISerializable {
public:
    ~MusicProcessor() override = default;
    MusicProcessor(const MusicProcessor&) = delete;
    MusicProcessor& operator=(const MusicProcessor&) = delete;

    // Identity

    const std::string& getName() const { return _name; }
    const std::string& getVendor() const { return _vendor; }
    /// The name, one blank and the version text ("Clock 1.0a"); the vendor is not part of it.
    const std::string& getID() const { return _ID; }
    const VersionInfo& getVersion() const { return _version; }
    /// The version's text form, e.g. "1.0a" for "1.0a1".
    const std::string& getVersionString() const { return _versionString; }
    /// Latency in frames that the processor reports; nothing in the engine reads it.
    std::int32_t getLatency() const { return static_cast<std::int32_t>(_latency); }

    // Pins

    std::uint32_t getNumberOfAudioInputs() const { return _numOfAudioInputs; }
    std::uint32_t getNumberOfAudioOutputs() const { return _numOfAudioOutputs; }
    std::uint32_t getNumberOfEventInputs() const { return _numOfEventInputs; }
    std::uint32_t getNumberOfEventOutputs() const { return _numOfEventOutputs; }

    /// The pin with that index; an index not below the count raises "Trying to get a nonexisting audio
    /// input pin" (and likewise for the other three kinds).
    Pin& getAudioInputPin(std::uint32_t index) const;
    Pin& getAudioOutputPin(std::uint32_t index) const;
    Pin& getEventInputPin(std::uint32_t index) const;
    Pin& getEventOutputPin(std::uint32_t index) const;

    /// The pins of that kind in index order.
    std::vector<Pin*> getAudioInputPins() const { return pinsOf(_audioInputPins); }
    std::vector<Pin*> getAudioOutputPins() const { return pinsOf(_audioOutputPins); }
    std::vector<Pin*> getEventInputPins() const { return pinsOf(_eventInputPins); }
    std::vector<Pin*> getEventOutputPins() const { return pinsOf(_eventOutputPins); }

    // Audio format and life cycle

    /// Raises "Setting audio sample rate after initialization." while initialized.
    void setAudioSampleRate(std::uint32_t framesPerSecond);
    /// Raises "Setting audio block size after initialization." while initialized.
    void setAudioBlockSize(std::uint32_t frames);
    std::int32_t getAudioSampleRate() const { return static_cast<std::int32_t>(_audioSampleRate); }
    std::int32_t getAudioBlockSize() const { return static_cast<std::int32_t>(_audioBlockSize); }
    /// True between `initialize` and `uninitialize`.
    bool isInitialized() const { return _initializedFlag; }

    /// Marks the processor initialized, which fixes sample rate and block size; the base always answers true.
    virtual bool initialize();
    /// Called before a run of `process` calls; the base does nothing.
    virtual void startProcessing();
    /// One block. Each buffer has one slot per pin of that kind, in pin order; a slot holds a channel or
    /// list only while its pin is connected, so a processor skips absent slots. Output channels are zeroed
    /// by the graph before each block and may be shared with other producers: add into them. Append output
    /// events in time order, at whole frame offsets from the block's start. The base does nothing.
    virtual void process(MultiChannelAudioBuffer& audioInputs, MultiChannelAudioBuffer& audioOutputs,
                         MultiChannelEventBuffer& eventInputs, MultiChannelEventBuffer& eventOutputs);
    /// Called after a run of `process` calls; the base does nothing.
    virtual void stopProcessing();
    /// Marks the processor not initialized.
    virtual void uninitialize();

    // Time info

    bool isTimeInfoProvider() const { return _isTimeInfoProvider; }
    bool isTimeInfoConsumer() const { return _isTimeInfoConsumer; }

    /// Gives this consumer the provider whose record it reads (nullptr removes it). Raises "Trying to give
    /// time info to a processor which does not need it." unless this processor is a consumer, and "Trying
    /// to use a processor to provide time info, but it isn't a time info provider." for a processor that is
    /// not a provider. The provider is borrowed and must outlive its use here.
    void setTimeInfoProvider(MusicProcessor* provider = nullptr);

    // Parameters, addressed by id; the results are those of the parameters themselves

    /// Makes a parameter of the record's kind, adds it to the set and listens to it.
    Parameter& createAndAddParameter(std::unique_ptr<ParameterProperties> properties);
    /// Makes the record a description asks for (through the record's own constructor, its texts kept as
    /// given), the parameter on it at its initial value, adds it and listens to it. Fails as
    /// createAndAddParameter does: a range that is empty or misses the values, an id already in the set.
    RealParameter& addRealParameter(const RealParameterDescription& description);
    IntegerParameter& addIntegerParameter(const IntegerParameterDescription& description);
    BoolParameter& addBoolParameter(const BoolParameterDescription& description);
    /// Adds the parameter to the set and listens to it.
    void addParameter(std::unique_ptr<Parameter> parameter);
    std::uint32_t getNumberOfParameters() const { return _parameterSet.getNumberOfParameters(); }
    /// The parameter with that id, or nullptr.
    Parameter* getParameter(const std::string& id) const { return _parameterSet.getParameter(id); }
    /// The parameter at that place in the order of adding; a bad index raises the set's error.
    Parameter& getParameterByIndex(std::uint32_t index) const {
        return _parameterSet.getParameterByIndex(index);
    }
    /// Every parameter to its default value.
    void setParametersToDefaults();

    // The typed accessors need a parameter of their kind under the id. An id that names no parameter raises
    // "Trying to use a parameter which does not exist: " followed by the id; a parameter of another kind
    // raises, for instance, "Trying to use the Real parameter /tempo/ with the Integer accessors." (kinds by
    // type name: "Bool", "Integer", "Real", "String").

    bool getBoolParameterValue(const std::string& id) const;
    std::int32_t getIntegerParameterValue(const std::string& id) const;
    double getRealParameterValue(const std::string& id) const;
    std::string getStringParameterValue(const std::string& id) const;
    /// The value mapped to 0..1 by the parameter's normalizer.
    double getBoolParameterValueNormalized(const std::string& id) const;
    double getIntegerParameterValueNormalized(const std::string& id) const;
    double getRealParameterValueNormalized(const std::string& id) const;

    /// True when the value is accepted (listeners are told only when it changed); false when a number lies
    /// outside the range, and nothing changes.
    bool setBoolParameterValue(const std::string& id, bool value);
    bool setIntegerParameterValue(const std::string& id, std::int32_t value);
    bool setRealParameterValue(const std::string& id, double value);
    bool setStringParameterValue(const std::string& id, const std::string& value);
    /// The same through the parameter's normalizer, from a 0..1 value.
    bool setBoolParameterValueNormalized(const std::string& id, double value);
    bool setIntegerParameterValueNormalized(const std::string& id, double value);
    bool setRealParameterValueNormalized(const std::string& id, double value);
    /// The parameter (of any kind) reads the text; false when it does not convert or is refused.
    bool setParameterFromString(const std::string& id, const std::string& text);

    /// Adds or removes a listener of the parameter with that id (raises as the typed accessors for an
    /// unknown id). The listener is borrowed.
    void addParameterListener(const std::string& id, IParameterChangeListener& listener);
    void removeParameterListener(const std::string& id, IParameterChangeListener& listener);

    /// Called after any of this processor's own parameters changed value, also when the processor changed
    /// it itself; the base does nothing.
    void onParameterChange(Parameter& parameter) override;

    // XML form (MusicProcessorXml.cpp)

    /// The MusicProcessor element: the ID, the version's integer form and the saved parameters.
    XmlElement serializeToXML() const final;
    /// Reads an element written by a processor of the same ID and version into a fresh set, then loads
    /// its values. Another ID or version, or a missing child, raises MusicProcessorError and changes
    /// nothing.
    void unserializeFromXML(const XmlElement& element) final;
    /// Takes over the values of the saved parameters with the same ids from a set saved by the given
    /// version (none when it did not decode). Another version raises "Trying to automatically load
    /// parameter set into a different version!"; a set that lacks a saved id or holds it as another
    /// kind raises ParameterSet::load's error before any value is copied.
    void loadParameterSet(const ParameterSet& set, const std::optional<VersionInfo>& version);

    /// An id maker for a pattern with printf-style placeholders; see ParameterNameMapping.
    static ParameterNameMapping createParameterNameMapping(std::string_view pattern);

protected:
    /// "unnamed processor" by "unnamed vendor", version "1.0a1", no pins, no parameters, 44100 frames per
    /// second in blocks of 512.
    MusicProcessor();

    /// Raises "Must supply a name in setProcessorName" for an empty name.
    void setName(const std::string& name);
    /// Raises "Must supply a name in setProcessorVendor" for an empty vendor.
    void setVendor(const std::string& vendor);
    /// Reads the version from the text; raises "Failed to set processor version string" when it holds
    /// none, keeping the version, its text and the ID.
    void setVersionString(const std::string& text);
    void setLatency(std::uint32_t frames) { _latency = frames; }

    /// Replace that kind's pins by n new unconnected ones with indexes 0 to n-1. Pins are declared in the
    /// constructor; replacing pins while one of them is connected raises "Trying to replace pins which are
    /// connected." because their partners would keep pointing at them.
    void setNumberOfAudioInputs(std::uint32_t n);
    void setNumberOfAudioOutputs(std::uint32_t n);
    void setNumberOfEventInputs(std::uint32_t n);
    void setNumberOfEventOutputs(std::uint32_t n);

    /// Makes this processor a time-info provider with a new record of its own.
    void providesTimeInfo();
    /// Makes this processor a time-info consumer.
    void consumesTimeInfo();
    /// The provider's record itself, or nullptr when no provider is set. Raises "Processors which are not
    /// time info consumers may not use time info." unless this processor is a consumer.
    TimeInfo* getTimeInfo() const;

    ParameterSet& getParameterSet() { return _parameterSet; }
    const ParameterSet& getParameterSet() const { return _parameterSet; }

    /// The record this provider fills every block; nullptr unless `providesTimeInfo` was called.
    std::unique_ptr<TimeInfo> _timeInfo;

private:
    using PinList = std::vector<std::unique_ptr<Pin>>;

    static std::vector<Pin*> pinsOf(const PinList& pins);
    static Pin& pinAt(const PinList& pins, std::uint32_t index, const char* message);
    void replacePins(PinList& pins, std::uint32_t& count, std::uint32_t n, std::uint32_t type, bool isInput);
    void rebuildID();
    template <typename Kind> Kind& parameterOfKind(const std::string& id, const char* kindName) const;
    Parameter& existingParameter(const std::string& id) const;

    std::uint32_t _audioSampleRate = SAMPLE_RATE;
    std::uint32_t _audioBlockSize = 512;
    std::uint32_t _latency = 0;
    VersionInfo _version;
    std::string _versionString;
    std::string _name = "unnamed processor";
    std::string _vendor = "unnamed vendor";
    std::string _ID;
    bool _initializedFlag = false;
    std::uint32_t _numOfAudioInputs = 0;
    PinList _audioInputPins;
    std::uint32_t _numOfAudioOutputs = 0;
    PinList _audioOutputPins;
    std::uint32_t _numOfEventInputs = 0;
    PinList _eventInputPins;
    std::uint32_t _numOfEventOutputs = 0;
    PinList _eventOutputPins;
    bool _isTimeInfoProvider = false;
    bool _isTimeInfoConsumer = false;
    MusicProcessor* _timeInfoProvider = nullptr;
    ParameterSet _parameterSet;
};

} // namespace engine
