/*
 * Wraps the common setters so that they return the concrete record type instead of the base type.
 * Each setter runs the base version first and then passes through chain(), which casts this object
 * to Derived. The cast is resolved at compile time and needs Derived to be the very class that
 * inherits from this template, as StringParameterProperties does.
 */
#pragma once

#include "engine/musicprocessor/parameters/ParameterProperties.h"

namespace engine {

/// The common setters again, answering the concrete record, so a chain of setters may mix common and
/// kind-specific ones in any order: RealParameterProperties(id).setName("Tempo").setMinimumValue(50).
template <typename Derived> class TypedParameterProperties : public ParameterProperties {
public:
    Derived& setName(const std::string& v) { return chain(ParameterProperties::setName(v)); }
    Derived& setShortName(const std::string& v) { return chain(ParameterProperties::setShortName(v)); }
    Derived& setDescription(const std::string& v) { return chain(ParameterProperties::setDescription(v)); }
    Derived& setShortDescription(const std::string& v) {
        return chain(ParameterProperties::setShortDescription(v));
    }
    Derived& setUnit(const std::string& v) { return chain(ParameterProperties::setUnit(v)); }
    Derived& setRealTimeFlag(bool v) { return chain(ParameterProperties::setRealTimeFlag(v)); }
    Derived& setNormalizationFlag(bool v) { return chain(ParameterProperties::setNormalizationFlag(v)); }
    Derived& setIODirection(int32_t v) { return chain(ParameterProperties::setIODirection(v)); }
    Derived& setSmoothingFlag(bool v) { return chain(ParameterProperties::setSmoothingFlag(v)); }
    Derived& setRandomizationFlag(bool v) { return chain(ParameterProperties::setRandomizationFlag(v)); }
    Derived& setSave(bool v) { return chain(ParameterProperties::setSave(v)); }

protected:
    using ParameterProperties::ParameterProperties;

private:
    // The argument is ignored: it is there so that the base setter runs, as the argument's
    // evaluation, before the cast result is returned.
    Derived& chain(ParameterProperties&) { return static_cast<Derived&>(*this); }
};

} // namespace engine
