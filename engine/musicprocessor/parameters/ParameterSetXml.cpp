// The XML form of a parameter set: one Parameter element per saved parameter, in the order of addition.
#include "engine/musicprocessor/parameters/ParameterFactory.h"
#include "engine/musicprocessor/parameters/ParameterSet.h"

namespace engine {

XmlElement ParameterSet::serializeToXML() const {
    XmlElement element("ParameterSet");
    for (const std::unique_ptr<Parameter>& parameter : _parametersArray) {
        element.appendChild(parameter->serializeToXML());
    }
    return element;
}

void ParameterSet::unserializeFromXML(const XmlElement& element) {
    clear();
    for (const XmlElement& child : element.getChildren()) {
        const XmlElement* properties = child.findChild("ParameterProperties");
        const XmlElement* type = properties != nullptr ? properties->findChild("type") : nullptr;
        std::unique_ptr<Parameter> parameter =
            ParameterFactory::create(type != nullptr ? type->getText() : "");
        parameter->unserializeFromXML(child);
        addParameter(std::move(parameter));
    }
}

} // namespace engine
