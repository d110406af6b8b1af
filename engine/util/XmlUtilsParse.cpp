// XmlUtils's reading of XML text: the engine's one use of pugixml, in a file of its own so that a build
// without pugixml (the WebAssembly one) leaves just this file out.
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/util/XmlUtils.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace engine {

namespace {

XmlElement fromPugi(const pugi::xml_node& node, int depth) {
    XmlUtils::requireDepth(depth);
    XmlElement element(node.name());
    std::string text;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        element.appendAttribute(attribute.name(), attribute.value());
    }
    for (const pugi::xml_node& child : node.children()) {
        switch (child.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            text += child.value();
            break;
        case pugi::node_element:
            element.appendChild(fromPugi(child, depth + 1));
            break;
        default:
            break;
        }
    }
    element.setText(std::move(text));
    return element;
}

} // namespace

XmlElement XmlUtils::parseDocument(std::string_view text) {
    pugi::xml_document document;
    // As a fragment, text and elements outside the root stay in the tree, so they can be refused below.
    const pugi::xml_parse_result parsed = document.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment,
        pugi::encoding_auto);
    if (!parsed) {
        const bool cutShort = parsed.status == pugi::status_end_element_mismatch &&
                              parsed.offset + 1 >= static_cast<std::ptrdiff_t>(text.size());
        throw MusicProcessorError(std::string("XML document is not well-formed: ") + parsed.description() +
                                  " at byte " + std::to_string(parsed.offset) +
                                  (cutShort ? " (the document ends before its elements are closed)" : ""));
    }
    pugi::xml_node root;
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_element) {
            if (root) {
                throw MusicProcessorError("XML document is not well-formed: more than one root element");
            }
            root = node;
        } else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
                   std::string_view(node.value()).find_first_not_of(" \t\n\r\f\v") !=
                       std::string_view::npos) {
            throw MusicProcessorError("XML document is not well-formed: text outside the root element");
        }
    }
    if (!root) {
        throw MusicProcessorError("XML document is not well-formed: no root element");
    }
    return fromPugi(root, 1);
}

} // namespace engine
