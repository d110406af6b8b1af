// The XML form of a processor: its ID, its version and its saved parameters. Reading goes into a fresh set
// and only then into the processor's own parameters, so a refused document changes nothing.
#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/serialization/XmlFields.h"
#include "engine/util/XmlUtils.h"

#include <typeinfo>

namespace engine {

XmlElement MusicProcessor::serializeToXML() const {
    XmlElement element("MusicProcessor");
    element.appendTextChild("ID", _ID)
        .appendTextChild("version", XmlUtils::integerToText(_version.getAsUint()))
        .appendChild(_parameterSet.serializeToXML());
    return element;
}

void MusicProcessor::unserializeFromXML(const XmlElement& element) {
    const std::string& id = XmlFields::text(element, "ID");
    if (id != _ID) {
        throw MusicProcessorError("Trying to XML from processor with ID " + id +
                                  " into a different processor with ID " + _ID);
    }
    const std::optional<VersionInfo> version =
        VersionInfo::createFromUint(XmlFields::uint32(element, "version"));
    ParameterSet saved;
    saved.unserializeFromXML(XmlFields::child(element, "ParameterSet"));
    loadParameterSet(saved, version);
}

void MusicProcessor::loadParameterSet(const ParameterSet& set, const std::optional<VersionInfo>& version) {
    if (!version || version->getAsUint() != _version.getAsUint()) {
        throw MusicProcessorError("Trying to automatically load parameter set into a different version!");
    }
    // Every saved parameter must find its counterpart before any value is copied, so that a set that lacks
    // one, or holds it as another kind, fails without leaving some values loaded and others not.
    for (std::uint32_t i = 0; i < _parameterSet.getNumberOfParameters(); ++i) {
        const Parameter& own = _parameterSet.getParameterByIndex(i);
        if (!own.getProperties().getSave()) {
            continue;
        }
        const Parameter* other = set.getParameter(own.getProperties().getID());
        if (other == nullptr || typeid(*other) != typeid(own)) {
            throw MusicProcessorError("Trying to copy a value from a parameter of a different type.");
        }
    }
    _parameterSet.load(set);
}

} // namespace engine
