#pragma once

#include "engine/musicprocessor/parameters/Parameter.h"
#include "engine/serialization/ISerializable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// The ordered parameters of one processor, each found by its record's id. The set owns its parameters.
class ParameterSet : public ISerializable {
public:
    ParameterSet() = default;
    ParameterSet(const ParameterSet&) = delete;
    ParameterSet& operator=(const ParameterSet&) = delete;

    /// Forgets (and destroys) every parameter.
    void clear();
    /// Makes a parameter of the record's kind, gives it the record (applying its initial value), adds it
    /// and returns it. A duplicate id fails as addParameter does.
    Parameter& createAndAddParameter(std::unique_ptr<ParameterProperties> properties);
    /// Appends the parameter under its record's id and returns it. An id already in the set raises
    /// MusicProcessorError and leaves the set unchanged.
    Parameter& addParameter(std::unique_ptr<Parameter> parameter);

    uint32_t getNumberOfParameters() const { return uint32_t(_parametersArray.size()); }
    /// The parameter with exactly that id, or nullptr.
    Parameter* getParameter(const std::string& id) const;
    /// The parameter at that place in the order of addition; an index not below the count raises
    /// MusicProcessorError.
    Parameter& getParameterByIndex(uint32_t index) const;

    /// Every parameter to its record's initial value, in order of addition.
    void setToInitialValues();
    /// Every parameter to its record's default value, in order of addition.
    void setToDefaultValues();
    /// Copies, for each own parameter whose record is saved, the value of the other set's parameter with
    /// the same id (a refused value leaves the own one). A saved id that the other set lacks, or a parameter
    /// of another kind there, raises MusicProcessorError; the values copied before it stay.
    void load(const ParameterSet& other);

    /// "Parameterset with parameters: " and the ids in character-code order, joined with ", ".
    std::string toString() const;

    /// The ParameterSet element: one Parameter element per saved parameter, in order of addition.
    XmlElement serializeToXML() const override;
    /// Empties the set, then makes and adds one parameter per child element, by the type of its record.
    /// A failure ends the reading and keeps the parameters added before it.
    void unserializeFromXML(const XmlElement& element) override;

private:
    std::map<std::string, Parameter*> _parametersMap;
    std::vector<std::unique_ptr<Parameter>> _parametersArray;
};

} // namespace engine
