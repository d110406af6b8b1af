/*
 * Keeps parameters in a vector that owns them in order of addition, and in a map of plain pointers
 * that finds them by id. The two must always change together, which addParameter and clear see to.
 * Bulk operations walk the vector, so they run in order of addition.
 */
#include "engine/musicprocessor/parameters/ParameterSet.h"

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/ParameterFactory.h"

namespace engine {

void ParameterSet::clear() {
    // The map goes first because its pointers refer to objects the vector destroys.
    _parametersMap.clear();
    _parametersArray.clear();
}

Parameter& ParameterSet::createAndAddParameter(std::unique_ptr<ParameterProperties> properties) {
    // The type must be read before the record is moved away on the next line.
    std::unique_ptr<Parameter> parameter = ParameterFactory::create(properties->getType());
    parameter->setProperties(std::move(properties));
    return addParameter(std::move(parameter));
}

Parameter& ParameterSet::addParameter(std::unique_ptr<Parameter> parameter) {
    // The map copies the id as it is now; changing it in the record later does not move the entry.
    const std::string& id = parameter->getProperties().getID();
    if (_parametersMap.contains(id)) {
        throw MusicProcessorError("parameter with ID " + id + " already exists in ParameterSet.addParameter");
    }
    Parameter& added = *parameter;
    // Room is made first so that push_back cannot fail by reallocating after the map has its
    // entry, which would leave a dangling pointer there.
    _parametersArray.reserve(_parametersArray.size() + 1);
    _parametersMap.emplace(id, &added);
    _parametersArray.push_back(std::move(parameter));
    return added;
}

Parameter* ParameterSet::getParameter(const std::string& id) const {
    const auto found = _parametersMap.find(id);
    return found == _parametersMap.end() ? nullptr : found->second;
}

Parameter& ParameterSet::getParameterByIndex(uint32_t index) const {
    if (index >= _parametersArray.size()) {
        throw MusicProcessorError("illegal index used in PaameterSet.getParameterByIndex");
    }
    return *_parametersArray[index];
}

void ParameterSet::setToInitialValues() {
    for (const auto& parameter : _parametersArray) {
        parameter->setToInitialValue();
    }
}

void ParameterSet::setToDefaultValues() {
    for (const auto& parameter : _parametersArray) {
        parameter->setToDefaultValue();
    }
}

void ParameterSet::load(const ParameterSet& other) {
    for (const auto& parameter : _parametersArray) {
        if (parameter->getProperties().getSave()) {
            parameter->copyValueFrom(other.getParameter(parameter->getProperties().getID()));
        }
    }
}

std::string ParameterSet::toString() const {
    std::string text = "Parameterset with parameters: ";
    bool first = true;
    // Adding "b" and then "a" gives "Parameterset with parameters: a, b"; an empty set gives just
    // the prefix.
    for (const auto& [id, parameter] : _parametersMap) {
        if (!first) {
            text += ", ";
        }
        text += id;
        first = false;
    }
    return text;
}

} // namespace engine
