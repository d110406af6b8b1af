// The XML form of a parameter, the same for every kind: its record's element and its value as text.
#include "engine/musicprocessor/parameters/Parameter.h"
#include "engine/serialization/XmlFields.h"

namespace engine {

XmlElement Parameter::serializeToXML() const {
    const ParameterProperties& properties = getProperties();
    if (!properties.getSave()) {
        return {};
    }
    XmlElement element("Parameter");
    element.appendChild(properties.serializeToXML()).appendTextChild("value", getValueAsString());
    return element;
}

void Parameter::unserializeFromXML(const XmlElement& element) {
    ParameterProperties& properties = getProperties();
    if (!properties.getSave()) {
        return;
    }
    properties.unserializeFromXML(XmlFields::child(element, "ParameterProperties"));
    // A value that does not convert, or lies outside the range just read, leaves the value as it was.
    setValueFromString(XmlFields::text(element, "value"));
}

} // namespace engine
