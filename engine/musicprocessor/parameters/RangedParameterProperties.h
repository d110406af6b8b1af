#pragma once

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/LinearParameterNormalizer.h"
#include "engine/musicprocessor/parameters/ParameterNormalizer.h"
#include "engine/musicprocessor/parameters/TypedParameterProperties.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// What the real, integer and matrix records share: a range, a default and an initial value, and the
/// normalizer. The constructor checks the range; the setters store anything.
template <typename Derived, typename Value>
class RangedParameterProperties : public TypedParameterProperties<Derived> {
public:
    Value getMinimumValue() const { return _minimumValue; }
    Derived& setMinimumValue(Value value) {
        _minimumValue = value;
        return self();
    }
    Value getMaximumValue() const { return _maximumValue; }
    Derived& setMaximumValue(Value value) {
        _maximumValue = value;
        return self();
    }
    Value getDefaultValue() const { return _defaultValue; }
    Derived& setDefaultValue(Value value) {
        _defaultValue = value;
        return self();
    }
    Value getInitialValue() const { return _initialValue; }
    Derived& setInitialValue(Value value) {
        _initialValue = value;
        return self();
    }

    /// The normalizer of the record; there always is one.
    ParameterNormalizer& getNormalizer() const { return *_normalizer; }
    /// Installs the normalizer (a new linear one for nullptr) and binds it to this record.
    Derived& setNormalizer(std::unique_ptr<ParameterNormalizer> normalizer) {
        installNormalizer(std::move(normalizer));
        return self();
    }

protected:
    /// checkedClass names the class in the constructor's error messages, such as
    /// "RealParameterProperties"; the checks run in the order maximum, default, initial, each failing with
    /// MusicProcessorError, and a value comparison with not-a-number fails.
    RangedParameterProperties(std::string_view checkedClass, const std::string& id, const std::string& name,
                              const std::string& shortName, const std::string& description,
                              const std::string& shortDescription, const std::string& unit, bool realTimeFlag,
                              int32_t ioDirection, Value initialValue, Value defaultValue, Value minimumValue,
                              Value maximumValue, std::unique_ptr<ParameterNormalizer> normalizer,
                              bool smoothingFlag, bool randomizationFlag, bool save)
        : TypedParameterProperties<Derived>(id, name, shortName, description, shortDescription, unit,
                                            realTimeFlag, ioDirection, true, smoothingFlag, randomizationFlag,
                                            save),
          _minimumValue(minimumValue), _maximumValue(maximumValue), _defaultValue(defaultValue),
          _initialValue(initialValue) {
        const std::string where = std::string(checkedClass) + "." + std::string(checkedClass);
        if (!(maximumValue >= minimumValue)) {
            throw MusicProcessorError("Maximum value is smaller than minimum value in " + where);
        }
        if (!(minimumValue <= defaultValue && defaultValue <= maximumValue)) {
            throw MusicProcessorError("Default value is not in parameter range in " + where);
        }
        if (!(minimumValue <= initialValue && initialValue <= maximumValue)) {
            throw MusicProcessorError("Initial value is not in parameter range in " + where);
        }
        // Not setNormalizer: it returns the record as its final class, which is not built yet.
        installNormalizer(std::move(normalizer));
    }

private:
    void installNormalizer(std::unique_ptr<ParameterNormalizer> normalizer) {
        _normalizer = normalizer ? std::move(normalizer) : std::make_unique<LinearParameterNormalizer>();
        _normalizer->setParameterProperties(*this);
    }

    Derived& self() { return static_cast<Derived&>(*this); }

    Value _minimumValue;
    Value _maximumValue;
    Value _defaultValue;
    Value _initialValue;
    std::unique_ptr<ParameterNormalizer> _normalizer;
};

} // namespace engine
