#pragma once

#include "engine/serialization/ISerializable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class ParameterProperties;

/// Maps a parameter's value to a position from 0 to 1 and back, using the range of the record it is bound
/// to. The record owns its normalizer; the normalizer only borrows the record.
class ParameterNormalizer : public ISerializable {
public:
    virtual ~ParameterNormalizer() = default;

    /// A new normalizer read from a ParameterNormalizer element, or nullptr when there is no element or it
    /// has no type. An unknown type name raises MusicProcessorError.
    static std::unique_ptr<ParameterNormalizer> createFromXml(const XmlElement* element);

    /// The type name, such as "LinearParameterNormalizer".
    virtual std::string getType() const = 0;

    /// Binds the normalizer to a record: from now on it reads that record's range.
    void setParameterProperties(ParameterProperties& properties);

    /// The record the normalizer is bound to, or nullptr while it is unbound.
    ParameterProperties* getParameterProperties() const { return _properties; }

    /// 1 for true, 0 for false.
    virtual double convertBoolTo01(bool value) const;
    /// The position of an integer value; values outside the range count as its nearest end.
    virtual double convertIntegerTo01(int32_t value) const = 0;
    /// The position of a real value; values outside the range count as its nearest end, not-a-number as
    /// the maximum.
    virtual double convertRealTo01(double value) const = 0;
    /// True from position 0.5 up.
    virtual bool convert01ToBool(double position) const;
    /// The integer at a position, halves rounded toward positive infinity; positions are clamped to 0..1.
    virtual int32_t convert01ToInteger(double position) const = 0;
    /// The real value at a position; positions are clamped to 0..1, not-a-number counts as 1.
    virtual double convert01ToReal(double position) const = 0;

    /// The ParameterNormalizer element: the type name; the base kind reads nothing.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

protected:
    ParameterNormalizer() = default;
    ParameterNormalizer(const ParameterNormalizer&) = default;
    ParameterNormalizer& operator=(const ParameterNormalizer&) = default;

    struct Range {
        double minimum;
        double maximum;
    };

    /// The minimum and maximum of the bound record as reals. Raises MusicProcessorError while the
    /// normalizer is unbound or bound to a record without a range (a text record).
    Range range() const;
    /// The value clamped into the range: below the minimum gives the minimum, anything not below the
    /// maximum (not-a-number too) gives the maximum.
    static double clampValue(double value, const Range& range);
    /// The position clamped into 0..1, not-a-number giving 1.
    static double clampPosition(double position);
    /// The nearest integer, halves toward positive infinity, saturated to the 32-bit range
    /// (not-a-number gives 0).
    static int32_t nearestInteger(double value);

private:
    ParameterProperties* _properties = nullptr;
};

} // namespace engine
