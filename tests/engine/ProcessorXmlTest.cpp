// The XML form of a processor: written with its ID, version and saved parameters, and read back only into a
// processor of the same ID and version, without changing anything when the document is refused.
#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/util/XmlUtils.h"

#include "tests/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

using enginetest::readError;

// A processor with the kinds of parameters a clock has: reals, an integer, a saved and an unsaved flag.
class SettingsProcessor : public MusicProcessor {
public:
    // An empty version leaves the processor's own default in place. Name and version together form
    // the ID that is compared on reading, so these two arguments are enough to build a processor
    // whose document is refused.
    explicit SettingsProcessor(const std::string& name = "Settings", const std::string& version = "") {
        setName(name);
        setVendor("Tests");
        if (!version.empty()) {
            setVersionString(version);
        }
        // The setters return the record itself and can be chained. The record is held in a local
        // pointer until it is complete and is then moved into the processor.
        auto tempo = std::make_unique<RealParameterProperties>("/tempo/");
        tempo->setName("Tempo")
            .setUnit("bpm")
            .setMinimumValue(50)
            .setMaximumValue(200)
            .setDefaultValue(100)
            .setInitialValue(100);
        createAndAddParameter(std::move(tempo));
        createAndAddParameter(std::make_unique<BoolParameterProperties>("/loop/", "Loop", "", "", "", false,
                                                                        IODirection::HIDDEN, true, true,
                                                                        nullptr, false, "on", "off"));
        // Tempo, loop and numerator are added in this order, which is also the order in the
        // written document and in the change notices the tests expect.
        createAndAddParameter(std::make_unique<IntegerParameterProperties>(
            "/numerator/", "Numerator", "", "", "", "", false, IODirection::HIDDEN, 4, 4, 1, 32));
        createAndAddParameter(std::make_unique<BoolParameterProperties>(
            "/transport/", "Transport", "", "", "", false, IODirection::HIDDEN, true, true, nullptr, false,
            "play", "pauze", false));
    }

    // Notes the ID of each parameter that is reported as changed. The list keeps growing, so a
    // test clears it after its own setup and before the read it checks.
    void onParameterChange(Parameter& parameter) override {
        changed.push_back(parameter.getProperties().getID());
    }

    std::vector<std::string> changed;
};

std::string writeOf(const MusicProcessor& processor) {
    return XmlUtils::writeDocument(processor.serializeToXML());
}

// The document with its first occurrence of `from` replaced by `to`.
std::string replaced(std::string document, const std::string& from, const std::string& to) {
    const std::size_t at = document.find(from);
    // Without this check, a pattern that no longer occurs would leave the document as it was, and
    // the case would quietly test something else.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? document : document.replace(at, from.size(), to);
}

} // namespace

TEST(ProcessorXmlTest, AProcessorIsItsIDItsVersionAndItsSavedParameters) {
    SettingsProcessor processor;
    const XmlElement element = processor.serializeToXML();
    EXPECT_EQ(element.getName(), "MusicProcessor");
    // Stops the test on a wrong count, because the children are fetched by position below. The
    // three are the ID, the version and the parameter set.
    ASSERT_EQ(element.getChildren().size(), 3u);
    EXPECT_EQ(element.getChildren()[0].getName(), "ID");
    EXPECT_EQ(element.getChildren()[0].getText(), "Settings 1.0a");
    EXPECT_EQ(element.getChildren()[1].getName(), "version");
    EXPECT_EQ(element.getChildren()[1].getText(), "10000001");
    const XmlElement& set = element.getChildren()[2];
    EXPECT_EQ(set.getName(), "ParameterSet");
    ASSERT_EQ(set.getChildren().size(), 3u) << "the unsaved transport is left out";
    // A real value is written with 21 significant digits, here 3 before the point and 18 after it.
    EXPECT_EQ(set.getChildren()[0].findChild("value")->getText(), "100.000000000000000000");
    EXPECT_EQ(set.getChildren()[1].findChild("value")->getText(), "on");
}

TEST(ProcessorXmlTest, ReadingTakesOverTheSavedValuesAndKeepsTheParameters) {
    SettingsProcessor source;
    // The three saved values are moved away from what a new processor holds: 100, on and 4.
    // Otherwise a read that did nothing would pass. The transport is changed too, to show that it
    // does not travel.
    source.setRealParameterValue("/tempo/", 60);
    source.setBoolParameterValue("/loop/", false);
    source.setIntegerParameterValue("/numerator/", 7);
    source.setBoolParameterValue("/transport/", false);
    const std::string document = writeOf(source);
    EXPECT_NE(document.find("<value>60.0000000000000000000</value>"), std::string::npos);

    SettingsProcessor target;
    // Kept to compare addresses afterwards: code that holds a pointer to a parameter must still be
    // able to use it after loading.
    Parameter* tempo = target.getParameter("/tempo/");
    target.changed.clear();
    EXPECT_EQ(readError(target, document), "no error");
    EXPECT_EQ(target.getRealParameterValue("/tempo/"), 60);
    EXPECT_FALSE(target.getBoolParameterValue("/loop/"));
    EXPECT_EQ(target.getIntegerParameterValue("/numerator/"), 7);
    EXPECT_TRUE(target.getBoolParameterValue("/transport/")) << "not saved, so not loaded";
    EXPECT_EQ(target.getParameter("/tempo/"), tempo) << "the processor keeps its own parameter objects";
    // One notice for each saved parameter, in the order of the document, and none for the
    // transport.
    EXPECT_EQ(target.changed, (std::vector<std::string>{"/tempo/", "/loop/", "/numerator/"}));
    EXPECT_EQ(writeOf(target), document);
}

// Covers documents refused at different stages: on parsing, on the ID and version, on building the
// parameters, and on matching them with the processor's own.
TEST(ProcessorXmlTest, ARefusedDocumentChangesNothing) {
    SettingsProcessor source;
    source.setRealParameterValue("/tempo/", 60);
    // The saved tempo is 60 while a new target has 100, so a tempo loaded before a later failure
    // would show up.
    const std::string document = writeOf(source);

    struct Case {
        std::string document;
        std::string message;
    };
    // Messages given in full, or as the start of one for documents that are not well-formed.
    const Case cases[] = {
        {writeOf(SettingsProcessor("Other")),
         "Trying to XML from processor with ID Other 1.0a into a different processor with ID Settings 1.0a"},
        {writeOf(SettingsProcessor("Settings", "1.2.3rc42")),
         "Trying to XML from processor with ID Settings 1.2.3rc42 into a different processor with ID "
         "Settings 1.0a"},
        {replaced(document, "<version>10000001</version>", "<version>10000002</version>"),
         "Trying to automatically load parameter set into a different version!"},
        {replaced(document, "<version>10000001</version>", "<version>10000300</version>"),
         "Trying to automatically load parameter set into a different version!"},
        {replaced(document, "<version>10000001</version>", "<version>one</version>"),
         "Trying to automatically load parameter set into a different version!"},
        {replaced(document, "<ID>Settings 1.0a</ID>", ""), "Failed finding xml value"},
        {replaced(document, "<version>10000001</version>", ""), "Failed finding xml value"},
        {replaced(replaced(document, "<ParameterSet>", "<Parameters>"), "</ParameterSet>", "</Parameters>"),
         "Failed finding xml value"},
        {document.substr(0, document.size() / 2), "XML document is not well-formed: "},
        {replaced(document, "<value>4</value>", "<value>4</valeu>"), "XML document is not well-formed: "},
        {replaced(document, "<type>Integer</type>", "<type>Complex</type>"),
         "Illegal type specified in ParameterPropertiesFactory.create"},
        {replaced(document, "<type>LinearParameterNormalizer</type>", "<type>Cubic</type>"),
         "Illegal type specified in ParameterNormalizerFactory.create"},
        {replaced(document, "<id>/loop/</id>", "<id>/tempo/</id>"),
         "parameter with ID /tempo/ already exists in ParameterSet.addParameter"},
        // The saved numerator is missing, or comes as another kind: the tempo before it is not loaded either.
        {replaced(document, "<id>/numerator/</id>", "<id>/denominator/</id>"),
         "Trying to copy a value from a parameter of a different type."},
        {replaced(replaced(document, "<type>Integer</type>", "<type>Real</type>"), "<value>4</value>",
                  "<value>4.0</value>"),
         "Trying to copy a value from a parameter of a different type."},
    };
    // In the case with "/denominator/", the tempo of 60 and the loop come first in the document
    // and are valid, and the numerator is then not found. The target must still write 100, so the
    // saved parameters have to be matched before the first value is copied.
    for (const Case& c : cases) {
        SettingsProcessor target;
        // Moves the transport away from its initial value, so that a read that resets it would be
        // noticed. It does not appear in the written text, which is why it is checked separately
        // at the end of the loop.
        target.setBoolParameterValue("/transport/", false);
        const std::string before = writeOf(target);
        target.changed.clear();
        // Compares only as many characters as the expected message has, so parser details after
        // the colon do not matter. A shorter actual message still fails.
        EXPECT_EQ(readError(target, c.document).substr(0, c.message.size()), c.message) << c.document;
        EXPECT_EQ(writeOf(target), before) << c.message;
        // Not even a change notice may go out: restoring the old values after a partial load would
        // pass the check above but not this one.
        EXPECT_TRUE(target.changed.empty()) << c.message;
        EXPECT_FALSE(target.getBoolParameterValue("/transport/"));
    }
}

TEST(ProcessorXmlTest, ASavedValueOutsideTheOwnRangeLeavesTheOwnValue) {
    SettingsProcessor source;
    // The inner call raises the saved maximum to 1000, so that 300 is valid for the record in the
    // document. It is then the processor's own range of 50 to 200 that turns it down. The source
    // keeps its tempo of 100, because the outer call searches for exactly that text.
    const std::string document = replaced(
        replaced(writeOf(source), "<maximumValue>200</maximumValue>", "<maximumValue>1000</maximumValue>"),
        "<value>100.000000000000000000</value>", "<value>300</value>");
    SettingsProcessor target;
    // 120 differs from the initial 100 and from the saved 300, so the check can tell a kept value
    // from a reset or a loaded one.
    target.setRealParameterValue("/tempo/", 120);
    EXPECT_EQ(readError(target, document), "no error");
    EXPECT_EQ(target.getRealParameterValue("/tempo/"), 120);
    // The cast is unchecked and relies on the constructor above creating "/tempo/" from a real
    // record.
    auto& tempo = static_cast<RealParameterProperties&>(target.getParameter("/tempo/")->getProperties());
    EXPECT_EQ(tempo.getMaximumValue(), 200) << "the processor keeps its own records";
}
