// engine-xml run as a user runs it: the clock's XML form written, read back, and refused when it belongs to
// another processor or version or is not XML at all.
#include "engine/util/XmlUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using engine::XmlElement;
using engine::XmlUtils;

namespace {

// The two output streams are kept apart because the tests check that a document goes to one and
// messages to the other. The exit code is -1 when the tool did not exit normally.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Returns the bytes unchanged, and an empty string for an empty file or one that cannot be opened.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs engine-xml with the arguments, feeding `input` on standard input.
ToolRun engineXml(const std::string& arguments, const std::string& input = "") {
    // A folder of its own per run: ctest runs the tests of this program in parallel.
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "engine-xml-XXXXXX").string();
    // mkdtemp() overwrites the XXXXXX in place, so from here on `pattern` holds the name of the
    // folder it made.
    const char* made = mkdtemp(pattern.data());
    // An ASSERT would not compile here, because it returns without a value from a function that
    // must return a ToolRun.
    EXPECT_NE(made, nullptr);
    const std::filesystem::path dir = pattern;
    // The temporary stream closes at the end of the statement, so the input is complete before the
    // shell opens it.
    std::ofstream(dir / "in.xml", std::ios::binary) << input;
    // The arguments are left unquoted so that the shell splits "read clock" into two words; the
    // paths are quoted to survive spaces.
    const std::string command = std::string("'") + ENGINE_XML_PATH + "' " + arguments + " < '" +
                                (dir / "in.xml").string() + "' > '" + (dir / "out").string() + "' 2> '" +
                                (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    // The output files have to be read before the folder is removed below.
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out"), slurp(dir / "err")};
    std::filesystem::remove_all(dir);
    return run;
}

// Replaces the first match. A missing match is recorded as a failure and the text comes back
// unchanged, so a test cannot quietly pass on a document it did not alter.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Finds a parameter by the id inside its ParameterProperties record, skipping children without
// one, and returns null when none matches. The result points into the parsed document, so the
// caller keeps the root alive while using it.
const XmlElement* parameterWithId(const XmlElement& set, const std::string& id) {
    for (const XmlElement& parameter : set.getChildren()) {
        const XmlElement* properties = parameter.findChild("ParameterProperties");
        if (properties != nullptr && properties->findChild("id") != nullptr &&
            properties->findChild("id")->getText() == id) {
            return &parameter;
        }
    }
    return nullptr;
}

} // namespace

TEST(EngineXmlTest, WritesTheClockWithNineSavedParametersAndTheTempoRecord) {
    const ToolRun run = engineXml("write clock");
    // A fatal check, since the lines below parse the output and would make no sense of a failed
    // run.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const XmlElement root = XmlUtils::parseDocument(run.out);
    EXPECT_EQ(root.getName(), "MusicProcessor");
    EXPECT_EQ(root.findChild("ID")->getText(), "Clock 1.0a");
    EXPECT_EQ(root.findChild("version")->getText(), "10000001");
    const XmlElement& set = *root.findChild("ParameterSet");
    EXPECT_EQ(set.getChildren().size(), 9u);
    EXPECT_EQ(parameterWithId(set, "/transport/"), nullptr) << "the transport is not saved";

    const XmlElement* tempo = parameterWithId(set, "/tempo/");
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->findChild("value")->getText(), "100.000000000000000000");
    const XmlElement& record = *tempo->findChild("ParameterProperties");
    // The limits and defaults in the record are printed in short form, 50 or 100, unlike the long
    // decimal form of the current value above.
    const std::vector<std::pair<std::string, std::string>> fields = {{"type", "Real"},
                                                                     {"name", "Tempo"},
                                                                     {"shortName", ""},
                                                                     {"unit", "bpm"},
                                                                     {"realTimeFlag", "false"},
                                                                     {"ioDirection", "0"},
                                                                     {"smoothingFlag", "false"},
                                                                     {"randomizationFlag", "false"},
                                                                     {"normalizationFlag", "true"},
                                                                     {"minimumValue", "50"},
                                                                     {"maximumValue", "200"},
                                                                     {"defaultValue", "100"},
                                                                     {"initialValue", "100"}};
    for (const auto& [name, text] : fields) {
        // Fatal, because the next line dereferences the field that was looked up.
        ASSERT_NE(record.findChild(name), nullptr) << name;
        EXPECT_EQ(record.findChild(name)->getText(), text) << name;
    }
    EXPECT_EQ(record.findChild("ParameterNormalizer")->findChild("type")->getText(),
              "LinearParameterNormalizer");
    EXPECT_EQ(parameterWithId(set, "/loop/")->findChild("value")->getText(), "on");
    // The largest finite double stands as the upper limit, so this also checks that such a number
    // is printed with enough digits to read back exactly.
    EXPECT_EQ(parameterWithId(set, "/loop/end/")
                  ->findChild("ParameterProperties")
                  ->findChild("maximumValue")
                  ->getText(),
              "1.7976931348623157e+308");
}

TEST(EngineXmlTest, ReadingTheWrittenClockPrintsTheSameDocument) {
    const std::string written = engineXml("write clock").out;
    const ToolRun read = engineXml("read clock", written);
    EXPECT_EQ(read.exitCode, 0) << read.err;
    // A byte-for-byte comparison: it catches lost fields as well as changes in order, spacing or
    // number format.
    EXPECT_EQ(read.out, written);

    // A changed value is taken over and printed in the value form of the record.
    const std::string slower =
        replaced(written, "<value>100.000000000000000000</value>", "<value>60</value>");
    // The input says 60 in short form, and the output must show it in the long form. The digit
    // count stays the same, so 60 gets one more zero after the point than 100 does.
    const ToolRun changed = engineXml("read clock", slower);
    EXPECT_EQ(changed.exitCode, 0) << changed.err;
    EXPECT_EQ(changed.out, replaced(written, "<value>100.000000000000000000</value>",
                                    "<value>60.0000000000000000000</value>"));
}

TEST(EngineXmlTest, ARefusedDocumentPrintsItsMessageOnStandardError) {
    const std::string written = engineXml("write clock").out;
    struct Case {
        std::string input;
        std::string message; // the whole message, or its start where it names a place in the document
    };
    // Each row but the empty one damages the written clock in one place, so a single check is
    // responsible for the refusal. Cutting off the last 10 characters breaks into the closing root
    // tag.
    const Case cases[] = {
        {replaced(written, "<ID>Clock 1.0a</ID>", "<ID>Sequencer 1.0a</ID>"),
         "Trying to XML from processor with ID Sequencer 1.0a into a different processor with ID Clock "
         "1.0a\n"},
        {replaced(written, "<version>10000001</version>", "<version>10000002</version>"),
         "Trying to automatically load parameter set into a different version!\n"},
        {written.substr(0, written.size() - 10), "XML document is not well-formed: "},
        {"", "XML document is not well-formed: no root element\n"},
        {replaced(written, "<id>/tempo/</id>", ""), "Failed finding xml value\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = engineXml("read clock", c.input);
        EXPECT_NE(run.exitCode, 0) << c.message;
        // Nothing may reach standard output on a refusal, not even the start of a document.
        EXPECT_EQ(run.out, "") << c.message;
        // Compares just the first part of the error text, as long as the expected message, so that
        // the changing position in a parse error does not matter.
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
    }
}

TEST(EngineXmlTest, UnknownCommandsShowTheUsage) {
    // Covers no command, a missing processor, an unknown processor, an unknown command and one
    // argument too many. The exit code 2 sets these apart from a run that started with a valid
    // command.
    for (const char* arguments : {"", "write", "write piano", "print clock", "read clock extra"}) {
        const ToolRun run = engineXml(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.err.find("usage: engine-xml"), std::string::npos) << arguments;
    }
}
