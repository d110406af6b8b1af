#pragma once

#include "engine/util/XmlElement.h"

namespace engine {

/// An object that can be written to an XML element tree and read back from one.
class ISerializable {
public:
    virtual ~ISerializable() = default;

    /// The object's state as an element; the null element when the object is not to be saved.
    virtual XmlElement serializeToXML() const = 0;
    /// Reads the object's state from an element. Fails with MusicProcessorError when a required part is
    /// missing; what was read before the failure stays.
    virtual void unserializeFromXML(const XmlElement& element) = 0;

protected:
    ISerializable() = default;
    ISerializable(const ISerializable&) = default;
    ISerializable& operator=(const ISerializable&) = default;
};

} // namespace engine
