#pragma once

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/Parameter.h"

#include <limits>
#include <type_traits>
#include <typeinfo>

namespace engine {

/// What the four single-value kinds share. Properties is the kind's record class, Value its value type.
/// Numbers are accepted within the record's range (both ends included; a real not-a-number never);
/// booleans and texts always.
template <typename Properties, typename Value> class TypedParameter : public Parameter {
public:
    using ValueType = Value;
    using ValueResult = std::conditional_t<std::is_scalar_v<Value>, Value, const Value&>;

    Properties& getProperties() override { return *_properties; }
    const Properties& getProperties() const override { return *_properties; }

    void setProperties(std::unique_ptr<ParameterProperties> properties) override {
        auto* own = dynamic_cast<Properties*>(properties.get());
        if (own == nullptr) {
            // Each kind is named after its record's type name: "Real" -> RealParameter.
            throw MusicProcessorError("Illegal ParameterProperties supplied to " +
                                      std::string(Properties::TYPE) + "Parameter.setProperties");
        }
        properties.release();
        _properties.reset(own);
        setToInitialValue();
    }

    Parameter& setToDefaultValue() override {
        setValue(_properties->getDefaultValue());
        return *this;
    }

    Parameter& setToInitialValue() override {
        setValue(_properties->getInitialValue());
        return *this;
    }

    std::string getValueAsString() const override { return _properties->convertToString(_value); }

    bool setValueFromString(const std::string& text) override {
        Value value;
        try {
            value = _properties->convertFromString(text);
        } catch (const MusicProcessorError&) {
            return false;
        }
        return setValue(std::move(value));
    }

    bool copyValueFrom(const Parameter* other) override {
        if (other == nullptr || typeid(*other) != typeid(*this)) {
            throw MusicProcessorError("Trying to copy a value from a parameter of a different type.");
        }
        return setValue(static_cast<const TypedParameter&>(*other)._value);
    }

    ValueResult getValue() const { return _value; }

    /// True when the value is accepted. A value that differs from the current one is stored and the
    /// listeners are told before the call returns; an equal one changes nothing and tells nobody. A refused
    /// value (false) is not clamped: the parameter keeps its value.
    bool setValue(Value value) {
        if constexpr (std::is_arithmetic_v<Value> && !std::is_same_v<Value, bool>) {
            if (!(value >= _properties->getMinimumValue() && value <= _properties->getMaximumValue())) {
                return false;
            }
        }
        if (value != _value) { // a current not-a-number differs from everything
            _value = std::move(value);
            notifyListeners();
        }
        return true;
    }

protected:
    explicit TypedParameter(std::unique_ptr<Properties> properties) { setProperties(std::move(properties)); }

private:
    static Value startValue() {
        if constexpr (std::is_floating_point_v<Value>) {
            return std::numeric_limits<Value>::quiet_NaN();
        } else {
            return Value{};
        }
    }

    std::unique_ptr<Properties> _properties;
    Value _value = startValue();
};

} // namespace engine
