#pragma once

namespace engine {

class Parameter;

/// Told when a parameter's value has just changed.
class IParameterChangeListener {
public:
    virtual ~IParameterChangeListener() = default;

    /// Called inside the setter, after the new value is stored: reading the parameter gives the new value.
    virtual void onParameterChange(Parameter& parameter) = 0;

protected:
    IParameterChangeListener() = default;
    IParameterChangeListener(const IParameterChangeListener&) = default;
    IParameterChangeListener& operator=(const IParameterChangeListener&) = default;
};

} // namespace engine
