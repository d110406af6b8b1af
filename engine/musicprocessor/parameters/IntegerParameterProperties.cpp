#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"

namespace engine {

IntegerParameterProperties::IntegerParameterProperties(
    const std::string& id, const std::string& name, const std::string& shortName,
    const std::string& description, const std::string& shortDescription, const std::string& unit,
    bool realTimeFlag, int32_t ioDirection, int32_t initialValue, int32_t defaultValue, int32_t minimumValue,
    int32_t maximumValue, std::unique_ptr<ParameterNormalizer> normalizer, bool smoothingFlag,
    bool randomizationFlag, bool save)
    : RangedParameterProperties("IntegerParameterProperties", id, name, shortName, description,
                                shortDescription, unit, realTimeFlag, ioDirection, initialValue, defaultValue,
                                minimumValue, maximumValue, std::move(normalizer), smoothingFlag,
                                randomizationFlag, save) {}

std::string IntegerParameterProperties::convertToString(int32_t value) const {
    return std::to_string(value);
}

int32_t IntegerParameterProperties::convertFromString(const std::string& text) const {
    const std::optional<int32_t> value = readInteger(text);
    if (!value || *value < getMinimumValue() || *value > getMaximumValue()) {
        throw MusicProcessorError("IntegerParameterProperties.convertFromString failed");
    }
    return *value;
}

std::optional<int32_t> IntegerParameterProperties::readInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                               text[i] == '\f' || text[i] == '\r')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Unsigned arithmetic wraps, which is exactly the reduction modulo 2^32.
    uint32_t magnitude = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = uint32_t(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = uint32_t(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = uint32_t(c - 'A' + 10);
        } else {
            break;
        }
        magnitude = magnitude * base + digit;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return int32_t(negative ? 0u - magnitude : magnitude);
}

} // namespace engine
