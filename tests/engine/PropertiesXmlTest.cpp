// The XML form of the properties records and their normalizers, written and read back.
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/LinearParameterNormalizer.h"
#include "engine/musicprocessor/parameters/LogarithmicParameterNormalizer.h"
#include "engine/musicprocessor/parameters/ParameterPropertiesFactory.h"
#include "engine/musicprocessor/parameters/PowerParameterNormalizer.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/parameters/StringParameterProperties.h"
#include "engine/util/XmlUtils.h"

#include "tests/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

using enginetest::childNames;
using enginetest::readError;

// The marker keeps an absent child apart from one that is present but empty, which the tests need
// because unset texts are written as empty elements.
std::string childText(const XmlElement& element, const std::string& name) {
    const XmlElement* child = element.findChild(name);
    return child != nullptr ? child->getText() : "<missing>";
}

// These names are compared as a sequence, so their order is part of the expected format and not
// only their presence.
const std::vector<std::string> COMMON = {
    "type", "id",           "name",        "shortName",     "description",       "shortDescription",
    "unit", "realTimeFlag", "ioDirection", "smoothingFlag", "randomizationFlag", "normalizationFlag"};

// Works on a copy, so the shared list stays unchanged between tests.
std::vector<std::string> commonAnd(const std::vector<std::string>& more) {
    std::vector<std::string> names = COMMON;
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// The common part of a record whose children are all present, with the kind's children appended.
std::string recordDocument(const std::string& type, const std::string& kindChildren) {
    // Most values differ from a fresh record's defaults, so a child that the reader skipped would
    // show. The smoothing flag is in capitals on purpose, to test how such a text is read. The
    // kind's children are inserted as raw markup and must already be well formed.
    return "<ParameterProperties><type>" + type +
           "</type><id>/read/</id><name>Read</name><shortName>R</shortName><description>d</description>"
           "<shortDescription>sd</shortDescription><unit>u</unit><realTimeFlag>true</realTimeFlag>"
           "<ioDirection>2</ioDirection><smoothingFlag>TRUE</smoothingFlag><randomizationFlag>true"
           "</randomizationFlag><normalizationFlag>false</normalizationFlag>" +
           kindChildren + "</ParameterProperties>";
}

} // namespace

// The minimum is set to 50 while the maximum is still 1, which works only because setters check
// nothing. Numbers appear here in short form, "50", and not with the 21 digits that
// convertToString writes. The short name stays empty since setName does not fill it.
TEST(PropertiesXmlTest, TheTempoRecordIsWrittenWithEveryFieldInOrder) {
    RealParameterProperties tempo("/tempo/");
    tempo.setName("Tempo")
        .setUnit("bpm")
        .setMinimumValue(50)
        .setMaximumValue(200)
        .setDefaultValue(100)
        .setInitialValue(100);
    const XmlElement element = tempo.serializeToXML();

    EXPECT_EQ(element.getName(), "ParameterProperties");
    EXPECT_EQ(childNames(element), commonAnd({"minimumValue", "maximumValue", "defaultValue", "initialValue",
                                              "ParameterNormalizer"}));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"type", "Real"},
        {"id", "/tempo/"},
        {"name", "Tempo"},
        {"shortName", ""},
        {"description", ""},
        {"shortDescription", ""},
        {"unit", "bpm"},
        {"realTimeFlag", "false"},
        {"ioDirection", "0"},
        {"smoothingFlag", "false"},
        {"randomizationFlag", "false"},
        {"normalizationFlag", "true"},
        {"minimumValue", "50"},
        {"maximumValue", "200"},
        {"defaultValue", "100"},
        {"initialValue", "100"},
    };
    for (const auto& [name, text] : expected) {
        EXPECT_EQ(childText(element, name), text) << name;
    }
    // The normalizer's element comes last among the children. A linear one has no settings of its
    // own, so it holds its type and nothing more.
    const XmlElement& normalizer = element.getChildren().back();
    EXPECT_EQ(childNames(normalizer), std::vector<std::string>{"type"});
    EXPECT_EQ(childText(normalizer, "type"), "LinearParameterNormalizer");
    // An empty text is still written as an element, with a space before the slash. The reader
    // needs it, because a missing child is an error while an empty one is not.
    EXPECT_NE(XmlUtils::writeDocument(element).find("<shortName />"), std::string::npos);
}

// The differences between the kinds are what counts here: a matrix puts its shape before the
// normalizer, a bool has no range but two texts, and a string has neither range nor normalizer.
TEST(PropertiesXmlTest, EachKindWritesItsChildrenInOrder) {
    struct Case {
        std::unique_ptr<ParameterProperties> record;
        std::vector<std::string> names;
    };
    // A plain array initialised in place, because the unique_ptr member makes each case movable
    // but not copyable.
    Case cases[] = {
        {ParameterPropertiesFactory::create("Integer"),
         commonAnd({"minimumValue", "maximumValue", "defaultValue", "initialValue", "ParameterNormalizer"})},
        {ParameterPropertiesFactory::create("IntegerMatrix"),
         commonAnd({"minimumValue", "maximumValue", "defaultValue", "initialValue", "nRows", "nColumns",
                    "ParameterNormalizer"})},
        {ParameterPropertiesFactory::create("Bool"),
         commonAnd({"defaultValue", "initialValue", "trueRepresentation", "falseRepresentation",
                    "ParameterNormalizer"})},
        {ParameterPropertiesFactory::create("String"), commonAnd({"defaultValue", "initialValue"})},
    };
    for (const Case& c : cases) {
        const XmlElement element = c.record->serializeToXML();
        EXPECT_EQ(childNames(element), c.names) << c.record->getType();
        EXPECT_EQ(childText(element, "type"), c.record->getType());
    }
}

// The values are picked to be hard to carry through XML: markup characters and quotes, leading and
// trailing blanks, a line break with a carriage return, numbers in exponent form, and the ends of
// the number ranges. Empty short texts are filled by the constructors, so the records are written
// with the filled ones.
TEST(PropertiesXmlTest, EveryKindComesBackFromItsElement) {
    auto real = std::make_unique<RealParameterProperties>(
        "/real/", "Real <one>", "R&1", "a \"described\" value", "", "m/s", true, IODirection::INPUT_ONLY,
        -0.5, 1e-7, -std::numeric_limits<double>::max(), 1e22,
        std::make_unique<PowerParameterNormalizer>(2.5), true, false);
    // The smallest 32-bit value is written as a subtraction because the literal 2147483648 does
    // not fit in an int, and the minus sign would apply only afterwards.
    auto integer = std::make_unique<IntegerParameterProperties>(
        "/integer/", "Integer", "", "", "", "", false, IODirection::OUTPUT_ONLY, -7, 3, -2147483647 - 1,
        2147483647, std::make_unique<LogarithmicParameterNormalizer>(), false, true);
    auto matrix = std::make_unique<IntegerMatrixParameterProperties>(
        "/matrix/", "Matrix", "M", "", "", "cells", false, IODirection::INPUT_AND_OUTPUT, 1, 2, -3, 9, 2, 3);
    auto boolean = std::make_unique<BoolParameterProperties>(
        "/bool/", "Bool", "", "", "", true, IODirection::HIDDEN, true, false, nullptr, true, "on", "off");
    // XML parsers turn a literal CR LF into a single LF, so the carriage return survives only if
    // the writer escapes it. If it were lost, the second written text would differ from the first.
    auto text = std::make_unique<StringParameterProperties>("/text/", "Text", "", "  spaced  ", "", false,
                                                            IODirection::HIDDEN, "line one\r\nline two", "");
    std::vector<std::unique_ptr<ParameterProperties>> records;
    records.push_back(std::move(real));
    records.push_back(std::move(integer));
    records.push_back(std::move(matrix));
    records.push_back(std::move(boolean));
    records.push_back(std::move(text));

    for (const auto& record : records) {
        const std::string written = XmlUtils::writeDocument(record->serializeToXML());
        // The new record starts from the factory's defaults, so what it holds after reading beyond
        // those defaults must come from the XML.
        std::unique_ptr<ParameterProperties> read = ParameterPropertiesFactory::create(record->getType());
        read->unserializeFromXML(XmlUtils::parseDocument(written));
        // Comparing the two written texts covers the written fields at once, without a getter for
        // each. It can't notice a field that the writer leaves out, since both texts would lack
        // it; the tests on child names cover that.
        EXPECT_EQ(XmlUtils::writeDocument(read->serializeToXML()), written) << written;
        EXPECT_EQ(read->getID(), record->getID());
        EXPECT_EQ(read->getShortDescription(), record->getShortDescription());
        EXPECT_EQ(read->getIODirection(), record->getIODirection());
        // The save flag has no element of its own. It is true here because the factory's record
        // starts that way.
        EXPECT_TRUE(read->getSave());
    }
    // Reads straight from the element, without the step through text, and checks the doubles for
    // exact equality. The records were moved into the vector, so the real one is reached by index
    // 0.
    RealParameterProperties readReal("/x/");
    readReal.unserializeFromXML(records[0]->serializeToXML());
    EXPECT_EQ(readReal.getMinimumValue(), -std::numeric_limits<double>::max());
    EXPECT_EQ(readReal.getMaximumValue(), 1e22);
    EXPECT_EQ(readReal.getDefaultValue(), 1e-7);
    EXPECT_EQ(readReal.getInitialValue(), -0.5);
    const auto* power = dynamic_cast<const PowerParameterNormalizer*>(&readReal.getNormalizer());
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->getExponent(), 2.5);
    // The normalizer that was read must point to the reading record. Pointing to the source would
    // tie it to another record's range and lifetime.
    EXPECT_EQ(power->getParameterProperties(), &readReal);
}

// Unlike the constructor, reading accepts the reversed range 10 to -1, a default of NaN from
// "abc", and 0 from an empty text. Code that uses a record after reading can't assume that minimum
// <= maximum or that the default lies between them.
TEST(PropertiesXmlTest, ReadValuesAreStoredWithoutTheConstructorChecks) {
    RealParameterProperties real("/r/");
    EXPECT_EQ(readError(real, recordDocument("ignored", "<minimumValue>10</minimumValue><maximumValue>-1"
                                                        "</maximumValue><defaultValue>abc</defaultValue>"
                                                        "<initialValue></initialValue>")),
              "no error");
    EXPECT_EQ(real.getID(), "/read/");
    EXPECT_EQ(real.getName(), "Read");
    EXPECT_EQ(real.getShortName(), "R");
    EXPECT_EQ(real.getUnit(), "u");
    EXPECT_TRUE(real.getRealTimeFlag());
    EXPECT_FALSE(real.getSmoothingFlag()) << "a flag in capitals reads as false";
    EXPECT_TRUE(real.getRandomizationFlag());
    EXPECT_FALSE(real.getNormalizationFlag());
    EXPECT_EQ(real.getIODirection(), 2);
    EXPECT_EQ(real.getMinimumValue(), 10);
    EXPECT_EQ(real.getMaximumValue(), -1);
    EXPECT_TRUE(std::isnan(real.getDefaultValue()));
    EXPECT_EQ(real.getInitialValue(), 0);
    EXPECT_EQ(real.getType(), "Real") << "the type child does not change the kind";

    IntegerMatrixParameterProperties matrix("/m/");
    // Whole numbers follow other rules here than in convertFromString. Fractions are cut towards
    // zero, so -2.9 gives -2; 4294967297 wraps to 1; and 12abc gives 0, where convertFromString
    // would give 12. Zero rows are taken too, although the constructor refuses them.
    EXPECT_EQ(readError(matrix, recordDocument("IntegerMatrix",
                                               "<minimumValue>2.9</minimumValue><maximumValue>-2.9"
                                               "</maximumValue><defaultValue>4294967297</defaultValue>"
                                               "<initialValue>12abc</initialValue><nRows>0</nRows>"
                                               "<nColumns>7.9</nColumns>")),
              "no error");
    EXPECT_EQ(matrix.getMinimumValue(), 2);
    EXPECT_EQ(matrix.getMaximumValue(), -2);
    EXPECT_EQ(matrix.getDefaultValue(), 1);
    EXPECT_EQ(matrix.getInitialValue(), 0);
    EXPECT_EQ(matrix.getNumberRows(), 0u);
    EXPECT_EQ(matrix.getNumberColumns(), 7u);
}

// Children are read in a fixed order and stored one at a time, with no rollback. After an error
// the record is a mix of new and old values, so a caller that needs the old state has to keep its
// own copy.
TEST(PropertiesXmlTest, AMissingChildFailsAndKeepsWhatWasReadBeforeIt) {
    IntegerParameterProperties integer("/i/", "Old name", "", "", "", "old unit");
    // The type is missing as well, but the id is still read, so a missing type raises no error.
    // The first child found lacking is the unit. The real-time flag is present in the document but
    // comes after the unit in reading order, so it keeps its old value.
    const std::string withoutUnit =
        "<ParameterProperties><id>/new/</id><name>New name</name><shortName/><description/>"
        "<shortDescription/><realTimeFlag>true</realTimeFlag></ParameterProperties>";
    EXPECT_EQ(readError(integer, withoutUnit), "Failed finding xml value");
    EXPECT_EQ(integer.getID(), "/new/");
    EXPECT_EQ(integer.getName(), "New name");
    EXPECT_EQ(integer.getUnit(), "old unit");
    EXPECT_FALSE(integer.getRealTimeFlag());

    // The same rule inside the kind's own part: the minimum -5 is stored, then the missing maximum
    // stops the reading and leaves the default of 1.
    IntegerParameterProperties rangeCut("/i/");
    EXPECT_EQ(readError(rangeCut, recordDocument("Integer", "<minimumValue>-5</minimumValue>")),
              "Failed finding xml value");
    EXPECT_EQ(rangeCut.getMinimumValue(), -5);
    EXPECT_EQ(rangeCut.getMaximumValue(), 1);

    // The second text is missing, so the record ends up with "yes" from the document next to its
    // built-in "false".
    BoolParameterProperties boolean("/b/");
    EXPECT_EQ(readError(boolean, recordDocument("Bool", "<defaultValue>true</defaultValue><initialValue>true"
                                                        "</initialValue><trueRepresentation>yes"
                                                        "</trueRepresentation>")),
              "Failed finding xml value");
    EXPECT_EQ(boolean.getTrueRepresentation(), "yes");
    EXPECT_EQ(boolean.getFalseRepresentation(), "false");
}

// With the save flag off, writing gives a null element. Reading then skips the common children,
// which is why this document may lack them without an error, but still takes the kind's own
// values. The id, the name and the flag itself stay as they were.
TEST(PropertiesXmlTest, ARecordThatIsNotSavedWritesNothingAndReadsOnlyItsKindPart) {
    StringParameterProperties text("/t/", "Name", "", "", "", false, IODirection::HIDDEN, "initial",
                                   "default", false);
    EXPECT_TRUE(text.serializeToXML().isNull());
    EXPECT_EQ(readError(text, "<ParameterProperties><defaultValue>d2</defaultValue><initialValue>i2"
                              "</initialValue></ParameterProperties>"),
              "no error");
    EXPECT_EQ(text.getID(), "/t/");
    EXPECT_EQ(text.getName(), "Name");
    EXPECT_EQ(text.getDefaultValue(), "d2");
    EXPECT_EQ(text.getInitialValue(), "i2");
    EXPECT_FALSE(text.getSave());
}

// A missing element and an element without a type both lead to a linear normalizer, even when an
// exponent is given. An unknown type, or a power type without its exponent, is an error. Type
// names are compared exactly, including case.
TEST(PropertiesXmlTest, TheNormalizerElementDecidesTheNormalizer) {
    struct Case {
        const char* normalizer; // the ParameterNormalizer element, or nothing
        const char* type;       // the normalizer's type after reading, or the error's message
    };
    const Case cases[] = {
        {"", "LinearParameterNormalizer"},
        {"<ParameterNormalizer/>", "LinearParameterNormalizer"},
        {"<ParameterNormalizer><exponent>3</exponent></ParameterNormalizer>", "LinearParameterNormalizer"},
        {"<ParameterNormalizer><type>LogarithmicParameterNormalizer</type></ParameterNormalizer>",
         "LogarithmicParameterNormalizer"},
        {"<ParameterNormalizer><type>PowerParameterNormalizer</type><exponent>3</exponent></"
         "ParameterNormalizer>",
         "PowerParameterNormalizer"},
        {"<ParameterNormalizer><type>PowerParameterNormalizer</type></ParameterNormalizer>",
         "Failed finding xml value"},
        {"<ParameterNormalizer><type>CubicParameterNormalizer</type></ParameterNormalizer>",
         "Illegal type specified in ParameterNormalizerFactory.create"},
        {"<ParameterNormalizer><type>linearParameterNormalizer</type></ParameterNormalizer>",
         "Illegal type specified in ParameterNormalizerFactory.create"},
    };
    for (const Case& c : cases) {
        // Starts with a power normalizer and the range 0 to 10, neither of which the document
        // repeats in full. A linear result therefore has to come from the reading, and a kept
        // normalizer can be told from a new one.
        IntegerParameterProperties record("/i/", "", "", "", "", "", false, IODirection::HIDDEN, 0, 0, 0, 10,
                                          std::make_unique<PowerParameterNormalizer>(7));
        const std::string message = readError(
            record, recordDocument("Integer", std::string("<minimumValue>0</minimumValue><maximumValue>100"
                                                          "</maximumValue><defaultValue>0</defaultValue>"
                                                          "<initialValue>0</initialValue>") +
                                                  c.normalizer));
        // Folds both outcomes into one text, so a single column of the table can hold either a
        // normalizer type or an error message.
        const std::string result = message == "no error" ? record.getNormalizer().getType() : message;
        EXPECT_EQ(result, c.type) << c.normalizer;
        if (message == "no error") {
            EXPECT_EQ(record.getNormalizer().getParameterProperties(), &record);
            // The document sets the maximum to 100, so 100 maps to 1.0 only if the normalizer
            // works with the range just read and not with the earlier 0 to 10.
            EXPECT_EQ(record.getNormalizer().convertIntegerTo01(100), 1.0) << "bound to the record read";
        } else {
            EXPECT_EQ(record.getNormalizer().getType(), "PowerParameterNormalizer") << "kept on failure";
            EXPECT_EQ(record.getMaximumValue(), 100) << "the range before the normalizer stays read";
        }
    }
}

// The shortest text that identifies the double is written, so 0.1 stays "0.1" and does not become
// 0.100000000000000005551.
TEST(PropertiesXmlTest, APowerExponentIsWrittenShortestAndReadUnchecked) {
    PowerParameterNormalizer power(0.1);
    const XmlElement element = power.serializeToXML();
    EXPECT_EQ(childNames(element), (std::vector<std::string>{"type", "exponent"}));
    EXPECT_EQ(childText(element, "exponent"), "0.1");

    const XmlElement negative =
        XmlUtils::parseDocument("<ParameterNormalizer><type>PowerParameterNormalizer</type><exponent>-0.5</"
                                "exponent></ParameterNormalizer>");
    // The element is passed by pointer so that "no element" can be expressed: a null pointer gives
    // a null normalizer. The exponent -0.5 is stored as it stands, so users of the normalizer may
    // meet negative exponents.
    std::unique_ptr<ParameterNormalizer> read = ParameterNormalizer::createFromXml(&negative);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dynamic_cast<PowerParameterNormalizer&>(*read).getExponent(), -0.5);
    EXPECT_EQ(ParameterNormalizer::createFromXml(nullptr), nullptr);

    LinearParameterNormalizer linear;
    EXPECT_EQ(childNames(linear.serializeToXML()), std::vector<std::string>{"type"});
}

// Reading is the one place besides the constructor where the shape is checked, and here only
// against an upper limit of 1048576 cells, which is 1024 by 1024. A refused shape must leave both
// counts at 2 and 3, so they can't be stored before the check has passed.
TEST(PropertiesXmlTest, AMatrixClaimingMoreCellsThanMemoryHoldsIsRefusedUnchanged) {
    IntegerMatrixParameterProperties original("/matrix/", "Matrix", "", "", "", "", false,
                                              IODirection::HIDDEN, 0, 0, 0, 9, 2, 3);
    const std::string written = XmlUtils::writeDocument(original.serializeToXML());
    // The lengths 16 and 22 are those of the two searched elements. If the writer's format
    // changed, find would return npos and replace would throw, so the test can't go on with an
    // unchanged shape.
    const auto withShape = [&](const std::string& rows, const std::string& columns) {
        std::string text = written;
        text.replace(text.find("<nRows>2</nRows>"), 16, "<nRows>" + rows + "</nRows>");
        text.replace(text.find("<nColumns>3</nColumns>"), 22, "<nColumns>" + columns + "</nColumns>");
        return XmlUtils::parseDocument(text);
    };

    IntegerMatrixParameterProperties read("/read/", "Read", "", "", "", "", false, IODirection::HIDDEN, 0, 0,
                                          0, 9, 2, 3);
    // A dimension of 0 does not make the other one free (billions of empty rows, or a row of billions of
    // cells laid out for none), and "-1" wraps to the largest count.
    const std::pair<const char*, const char*> refused[] = {
        {"4294967295", "4294967295"}, {"1025", "1024"}, {"4294967295", "0"},
        {"0", "4294967295"},          {"-1", "1"},      {"0", "-1"},
        {"0", "300000000"},           {"1048577", "0"},
    };
    for (const auto& [rows, columns] : refused) {
        // The message shows the counts after conversion, so "-1" appears as 4294967295. The
        // expected text uses the same conversion instead of repeating the input.
        EXPECT_EQ(readError(read, XmlUtils::writeDocument(withShape(rows, columns))),
                  "IntegerMatrix parameter properties with more than 1048576 cells in xml (" +
                      std::to_string(XmlUtils::textToUint32(rows)) + " by " +
                      std::to_string(XmlUtils::textToUint32(columns)) + ")")
            << rows << " by " << columns;
        EXPECT_EQ(read.getNumberRows(), 2u);
        EXPECT_EQ(read.getNumberColumns(), 3u);
    }

    // These shapes sit exactly on the limit and must pass, also with one count at zero. Only the
    // first element is spelled as std::pair: it gives the list its element type, and the bare
    // braces after it are converted to that.
    for (const auto& [rows, columns] : {std::pair{"1024", "1024"}, {"0", "1048576"}, {"1048576", "0"}}) {
        read.unserializeFromXML(withShape(rows, columns));
        EXPECT_EQ(read.getNumberRows(), XmlUtils::textToUint32(rows));
        EXPECT_EQ(read.getNumberColumns(), XmlUtils::textToUint32(columns));
    }
}
