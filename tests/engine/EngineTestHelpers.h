#pragma once

// Checks the engine tests share: the message an engine error carries, and what an XML reader refuses.

#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/util/XmlElement.h"
#include "engine/util/XmlUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {

/// Expects `call` to raise an engine error with exactly `message`; a test failure names what it got.
template <typename Call> void expectError(Call&& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no error raised, expected: " << message;
    } catch (const engine::MusicProcessorError& error) {
        EXPECT_EQ(error.what(), message);
    }
}

/// The message of the engine error `f` raises, or "no failure".
template <typename Call> std::string failureOf(Call&& f) {
    try {
        f();
    } catch (const engine::MusicProcessorError& e) {
        return e.what();
    }
    return "no failure";
}

/// Reads `document` into `reader` (a parameter, a record or a processor) and gives the error's message,
/// or "no error".
template <typename Reader> std::string readError(Reader& reader, const std::string& document) {
    try {
        reader.unserializeFromXML(engine::XmlUtils::parseDocument(document));
    } catch (const engine::MusicProcessorError& error) {
        return error.what();
    }
    return "no error";
}

/// The names of the element's children, in order.
inline std::vector<std::string> childNames(const engine::XmlElement& element) {
    std::vector<std::string> names;
    for (const engine::XmlElement& child : element.getChildren())
        names.push_back(child.getName());
    return names;
}

} // namespace enginetest
