#pragma once

#include "engine/musicprocessor/parameters/IParameterChangeListener.h"
#include "engine/musicprocessor/parameters/ParameterProperties.h"
#include "engine/serialization/ISerializable.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

/// A typed value checked against the properties record the parameter owns, with listeners told of every
/// change. The five kinds are BoolParameter, IntegerParameter, RealParameter, StringParameter and
/// IntegerMatrixParameter.
class Parameter : public ISerializable {
public:
    virtual ~Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    /// The parameter's own record: changes made through its setters apply to the parameter's checks at once.
    virtual ParameterProperties& getProperties() = 0;
    virtual const ParameterProperties& getProperties() const = 0;
    /// Takes the record, which must be of the kind's own properties class (otherwise MusicProcessorError
    /// and the parameter is unchanged), and applies its initial value.
    virtual void setProperties(std::unique_ptr<ParameterProperties> properties) = 0;
    /// Sets the record's default value through the checked setter; returns the parameter.
    virtual Parameter& setToDefaultValue() = 0;
    /// Sets the record's initial value through the checked setter; returns the parameter.
    virtual Parameter& setToInitialValue() = 0;
    /// The value as the record writes it.
    virtual std::string getValueAsString() const = 0;
    /// Sets the value of another parameter of exactly the same class through the checked setter and answers
    /// its result; any other parameter, or nullptr, raises MusicProcessorError.
    virtual bool copyValueFrom(const Parameter* other) = 0;
    /// Sets the value the record reads from the text; false when the text does not convert or the value is
    /// refused.
    virtual bool setValueFromString(const std::string& text) = 0;

    /// Appends a listener; the parameter does not own it, and the same listener may be added more than once.
    virtual void addListener(IParameterChangeListener& listener);
    /// Removes the first occurrence of the listener, if there is one.
    virtual void removeListener(IParameterChangeListener& listener);
    virtual void removeAllListeners();
    /// Tells each listener, in the order of the list. Listeners added during a notification are first told
    /// of the next change; listeners removed during it are not called any more, in this round either.
    virtual void notifyListeners();

    /// The Parameter element: the record's element and the value as text; null while the record is not
    /// saved. Reading sets the record from its element and the value from its text (a value that does not
    /// convert or is refused leaves the value as it was); an unsaved parameter reads nothing.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

protected:
    Parameter() = default;

private:
    std::vector<IParameterChangeListener*> _listeners;
    // While notifying, removed listeners are only blanked, so the running loop's places stay valid.
    unsigned _notificationDepth = 0;
};

} // namespace engine
