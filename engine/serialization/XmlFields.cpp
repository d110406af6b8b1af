/*
 * Looks up a named child and converts its text: the typed readers go through text, and text
 * through child, so a missing element fails the same way in all of them.
 */
#include "engine/serialization/XmlFields.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/util/XmlUtils.h"

#include <stdexcept>

namespace engine {

const XmlElement& XmlFields::child(const XmlElement& element, std::string_view name) {
    try {
        // Calling front on an empty list is undefined, so this relies on getXmlValue throwing when
        // nothing matches.
        return *XmlUtils::getXmlValue(&element, name).front();
    } catch (const std::runtime_error& error) {
        // Keeps the message but changes the type, so callers can catch MusicProcessorError alone
        // for a failed lookup.
        throw MusicProcessorError(error.what());
    }
}

const std::string& XmlFields::text(const XmlElement& element, std::string_view name) {
    return child(element, name).getText();
}

bool XmlFields::flag(const XmlElement& element, std::string_view name) {
    return XmlUtils::textToFlag(text(element, name));
}

std::int32_t XmlFields::int32(const XmlElement& element, std::string_view name) {
    return XmlUtils::textToInt32(text(element, name));
}

std::uint32_t XmlFields::uint32(const XmlElement& element, std::string_view name) {
    return XmlUtils::textToUint32(text(element, name));
}

double XmlFields::real(const XmlElement& element, std::string_view name) {
    return XmlUtils::textToNumber(text(element, name));
}

} // namespace engine
