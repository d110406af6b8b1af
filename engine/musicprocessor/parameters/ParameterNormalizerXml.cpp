// The XML form of the normalizers: a ParameterNormalizer element with the type name, and for the power kind
// its exponent.
#include "engine/musicprocessor/parameters/ParameterNormalizer.h"
#include "engine/musicprocessor/parameters/ParameterNormalizerFactory.h"
#include "engine/musicprocessor/parameters/PowerParameterNormalizer.h"
#include "engine/serialization/XmlFields.h"
#include "engine/util/XmlUtils.h"

namespace engine {

std::unique_ptr<ParameterNormalizer> ParameterNormalizer::createFromXml(const XmlElement* element) {
    const XmlElement* type = element != nullptr ? element->findChild("type") : nullptr;
    if (type == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ParameterNormalizer> normalizer = ParameterNormalizerFactory::create(type->getText());
    normalizer->unserializeFromXML(*element);
    return normalizer;
}

XmlElement ParameterNormalizer::serializeToXML() const {
    XmlElement element("ParameterNormalizer");
    element.appendTextChild("type", getType());
    return element;
}

void ParameterNormalizer::unserializeFromXML(const XmlElement&) {}

XmlElement PowerParameterNormalizer::serializeToXML() const {
    XmlElement element = ParameterNormalizer::serializeToXML();
    element.appendTextChild("exponent", XmlUtils::realToText(_exponent));
    return element;
}

void PowerParameterNormalizer::unserializeFromXML(const XmlElement& element) {
    // Stored as read: a saved exponent is not checked again, even when negative.
    _exponent = XmlFields::real(element, "exponent");
}

} // namespace engine
