#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

/// One element of an XML tree: a name, its text, its attributes and its child elements, in document order.
/// An element with an empty name is the null element: what a serializer writes when there is nothing to save.
/// The tree is plain data, so the engine's headers need no XML library; XmlUtils turns it into text and back.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(std::string name, std::string text = {})
        : _name(std::move(name)), _text(std::move(text)) {}

    bool isNull() const { return _name.empty(); }
    const std::string& getName() const { return _name; }
    /// The element's own text: its text and CDATA content joined, without that of its child elements.
    const std::string& getText() const { return _text; }
    XmlElement& setText(std::string text) {
        _text = std::move(text);
        return *this;
    }

    const std::vector<XmlElement>& getChildren() const { return _children; }
    /// Appends a child and returns this element; a null child is left out, so unsaved parts vanish.
    XmlElement& appendChild(XmlElement child);
    /// Appends a child holding only text and returns this element, so calls can be chained.
    XmlElement& appendTextChild(std::string name, std::string text);
    /// The first child element with that name, or nullptr.
    const XmlElement* findChild(std::string_view name) const;

    const std::vector<std::pair<std::string, std::string>>& getAttributes() const { return _attributes; }
    XmlElement& appendAttribute(std::string name, std::string value) {
        _attributes.emplace_back(std::move(name), std::move(value));
        return *this;
    }

    bool operator==(const XmlElement&) const = default;

private:
    std::string _name;
    std::string _text;
    std::vector<std::pair<std::string, std::string>> _attributes;
    std::vector<XmlElement> _children;
};

} // namespace engine
