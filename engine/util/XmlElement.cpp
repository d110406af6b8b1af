/*
 * Adds children to an element of the XML tree and looks them up by name.
 */
#include "engine/util/XmlElement.h"

namespace engine {

XmlElement& XmlElement::appendChild(XmlElement child) {
    if (!child.isNull()) {
        _children.push_back(std::move(child));
    }
    return *this;
}

XmlElement& XmlElement::appendTextChild(std::string name, std::string text) {
    _children.emplace_back(std::move(name), std::move(text));
    return *this;
}

const XmlElement* XmlElement::findChild(std::string_view name) const {
    for (const XmlElement& child : _children) {
        if (child.getName() == name) {
            // Points into _children, so appending another child to this element may invalidate it.
            return &child;
        }
    }
    return nullptr;
}

} // namespace engine
