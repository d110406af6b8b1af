// Feeds arbitrary bytes to the XML readers. Any document must either read or fail with MusicProcessorError;
// what reads must come back the same through writing and reading again.
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameterProperties.h"
#include "engine/musicprocessor/parameters/ParameterSet.h"
#include "engine/musicprocessor/processors/Clock.h"
#include "engine/util/XmlUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace engine;

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The document of a tree, or nothing when the writer refuses the tree. The reader takes no text that XML 1.0
// cannot carry, so the one thing the writer may still refuse is a name pugixml took but XML does not allow.
std::optional<std::string> written(const XmlElement& root) {
    try {
        return XmlUtils::writeDocument(root);
    } catch (const MusicProcessorError& error) {
        const std::string_view what = error.what();
        require(what.starts_with("Cannot write XML: \"") && what.ends_with("\" is not an XML name"),
                "writing failed otherwise");
        return std::nullopt;
    }
}

// A matrix record read from a document may claim up to a million cells, or a million empty rows; writing
// its value lays out every one of them, too slow for each input here, so such sets are read but not written
// back.
bool hasHugeMatrix(const ParameterSet& set) {
    for (std::uint32_t i = 0; i < set.getNumberOfParameters(); ++i) {
        const auto* matrix = dynamic_cast<const IntegerMatrixParameterProperties*>(
            &set.getParameterByIndex(i).getProperties());
        const std::uint64_t limit = 4096;
        if (matrix != nullptr &&
            (matrix->getNumberRows() > limit || matrix->getNumberColumns() > limit ||
             std::uint64_t(matrix->getNumberRows()) * matrix->getNumberColumns() > limit)) {
            return true;
        }
    }
    return false;
}

void checkParameterSet(const XmlElement& root) {
    ParameterSet set;
    try {
        set.unserializeFromXML(root);
    } catch (const MusicProcessorError&) {
        return;
    }
    if (hasHugeMatrix(set)) {
        return;
    }
    const std::optional<std::string> document = written(set.serializeToXML());
    if (!document) {
        return;
    }
    ParameterSet again;
    again.unserializeFromXML(XmlUtils::parseDocument(*document));
    require(again.getNumberOfParameters() == set.getNumberOfParameters(),
            "a set read back has other parameters");
    require(written(again.serializeToXML()) == document, "a set reads back differently");
}

// A document the clock refuses leaves it as it was; one it takes writes back as what it then reads.
void checkClock(const XmlElement& root) {
    Clock clock;
    clock.setRealParameterValue("/tempo/", 60);
    const std::string before = XmlUtils::writeDocument(clock.serializeToXML());
    try {
        clock.unserializeFromXML(root);
    } catch (const MusicProcessorError&) {
        require(XmlUtils::writeDocument(clock.serializeToXML()) == before,
                "a refused document changed the clock");
        return;
    }
    const std::optional<std::string> document = written(clock.serializeToXML());
    require(document.has_value(), "a clock's own texts cannot be written");
    Clock again;
    again.unserializeFromXML(XmlUtils::parseDocument(*document));
    require(written(again.serializeToXML()) == document, "a clock reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    XmlElement root;
    try {
        root = XmlUtils::parseDocument(document);
    } catch (const MusicProcessorError&) {
        return 0;
    }
    const std::optional<std::string> again = written(root);
    if (!again) {
        return 0;
    }
    require(XmlUtils::parseDocument(*again) == root, "a document reads back differently");
    checkParameterSet(root.getName() == "MusicProcessor" && root.findChild("ParameterSet") != nullptr
                          ? *root.findChild("ParameterSet")
                          : root);
    checkClock(root);
    return 0;
}
