#pragma once

#include "engine/musicprocessor/parameters/IODirection.h"
#include "engine/serialization/ISerializable.h"

#include <cstdint>
#include <string>

namespace engine {

/// Describes one parameter: its id, display texts, descriptive flags and whether it is saved. One concrete
/// class per parameter kind adds the range, default and initial value and the text conversions.
/// Setters return the record for chaining and check nothing. A record is bound to by its normalizer and
/// by its parameter, so it is neither copied nor moved.
class ParameterProperties : public ISerializable {
public:
    virtual ~ParameterProperties() = default;
    ParameterProperties(const ParameterProperties&) = delete;
    ParameterProperties& operator=(const ParameterProperties&) = delete;

    /// The kind's type name: "Real", "Integer", "IntegerMatrix", "Bool" or "String".
    virtual std::string getType() const = 0;

    /// The key of the parameter in its set; never empty.
    const std::string& getID() const { return _id; }

    const std::string& getName() const { return _name; }
    ParameterProperties& setName(const std::string& name);
    const std::string& getShortName() const { return _shortName; }
    ParameterProperties& setShortName(const std::string& shortName);
    const std::string& getDescription() const { return _description; }
    ParameterProperties& setDescription(const std::string& description);
    const std::string& getShortDescription() const { return _shortDescription; }
    ParameterProperties& setShortDescription(const std::string& shortDescription);
    const std::string& getUnit() const { return _unit; }
    ParameterProperties& setUnit(const std::string& unit);

    bool getRealTimeFlag() const { return _realTimeFlag; }
    ParameterProperties& setRealTimeFlag(bool realTimeFlag);
    bool getNormalizationFlag() const { return _normalizationFlag; }
    ParameterProperties& setNormalizationFlag(bool normalizationFlag);
    /// One of the IODirection values (stored as given, not checked).
    int32_t getIODirection() const { return _ioDirection; }
    ParameterProperties& setIODirection(int32_t ioDirection);
    bool getSmoothingFlag() const { return _smoothingFlag; }
    ParameterProperties& setSmoothingFlag(bool smoothingFlag);
    bool getRandomizationFlag() const { return _randomizationFlag; }
    ParameterProperties& setRandomizationFlag(bool randomizationFlag);

    /// Whether the parameter is written to XML and copied by ParameterSet::load.
    bool getSave() const { return _save; }
    ParameterProperties& setSave(bool save);

    /// The common part of the XML form; null while the save flag is off. Reading skips the common part
    /// while the save flag is off.
    XmlElement serializeToXML() const override;
    void unserializeFromXML(const XmlElement& element) override;

protected:
    /// Raises MusicProcessorError for an empty id. An empty short name takes the name and an empty short
    /// description the description (here only; the setters store what they get).
    explicit ParameterProperties(const std::string& id, const std::string& name = "",
                                 const std::string& shortName = "", const std::string& description = "",
                                 const std::string& shortDescription = "", const std::string& unit = "",
                                 bool realTimeFlag = false, int32_t ioDirection = IODirection::HIDDEN,
                                 bool normalizationFlag = false, bool smoothingFlag = false,
                                 bool randomizationFlag = false, bool save = true);

private:
    std::string _id;
    bool _save;
    std::string _name;
    std::string _shortName;
    std::string _description;
    std::string _shortDescription;
    std::string _unit;
    bool _realTimeFlag;
    bool _normalizationFlag;
    int32_t _ioDirection;
    bool _smoothingFlag;
    bool _randomizationFlag;
};

} // namespace engine
