#pragma once

#include "engine/util/XmlElement.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// The readers' view of an element's children: each lookup gives the first child of that name and fails with
/// MusicProcessorError "Failed finding xml value" when there is none. Texts are read by the rules of the XML
/// form (XmlUtils): flags are true only for "true", integers wrap into 32 bits, reals may be not-a-number.
class XmlFields {
public:
    static const XmlElement& child(const XmlElement& element, std::string_view name);
    static const std::string& text(const XmlElement& element, std::string_view name);
    static bool flag(const XmlElement& element, std::string_view name);
    static std::int32_t int32(const XmlElement& element, std::string_view name);
    static std::uint32_t uint32(const XmlElement& element, std::string_view name);
    static double real(const XmlElement& element, std::string_view name);
};

} // namespace engine
