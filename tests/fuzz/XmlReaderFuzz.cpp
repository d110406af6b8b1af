// Feeds arbitrary bytes to the XML reader. Any document must either read or fail with MusicProcessorError;
// a document that reads must come back unchanged through writing and reading again.
#include "musicprocessor/MusicProcessorError.h"
#include "util/XmlUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    XmlElement root;
    try {
        root = XmlUtils::parseDocument(document);
    } catch (const MusicProcessorError&) {
        return 0;
    }
    const XmlElement again = XmlUtils::parseDocument(XmlUtils::writeDocument(root));
    if (!(again == root)) {
        std::abort();
    }
    return 0;
}
