// The XML form of parameters and parameter sets, written and read back.
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/ParameterFactory.h"
#include "engine/musicprocessor/parameters/ParameterSet.h"
#include "engine/musicprocessor/parameters/PowerParameterNormalizer.h"
#include "engine/musicprocessor/parameters/RealParameter.h"
#include "engine/musicprocessor/parameters/StringParameter.h"
#include "engine/util/XmlUtils.h"

#include "tests/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

using enginetest::childNames;
using enginetest::readError;

// One saved parameter of each kind with values away from their defaults, and one that is not saved.
void fillWithEveryKind(ParameterSet& set) {
    // Casting to a reference throws std::bad_cast when the set built another kind of parameter
    // than the record asks for, so a wrong mapping stops the test here. The same holds for the
    // casts below.
    auto& real =
        dynamic_cast<RealParameter&>(set.createAndAddParameter(std::make_unique<RealParameterProperties>(
            "/real/", "Real", "", "", "", "s", false, IODirection::HIDDEN, 0.5, 0.25, -1, 1e300,
            std::make_unique<PowerParameterNormalizer>(3))));
    // 0.1 has no exact binary form, so its text form and the exact comparison after reading both
    // show whether digits are lost on the way.
    real.setValue(0.1);
    auto& integer = dynamic_cast<IntegerParameter&>(
        set.createAndAddParameter(std::make_unique<IntegerParameterProperties>(
            "/integer/", "Integer", "", "", "", "", true, IODirection::INPUT_ONLY, 1, 2, -9, 9)));
    integer.setValue(-7);
    set.createAndAddParameter(std::make_unique<BoolParameterProperties>(
        "/loop/", "Loop", "", "", "", false, IODirection::HIDDEN, true, true, nullptr, false, "on", "off"));
    auto& text = dynamic_cast<StringParameter&>(
        set.createAndAddParameter(std::make_unique<StringParameterProperties>("/text/", "Text")));
    // The text holds markup characters, quotes, a carriage return with its line feed and a
    // trailing space. An XML parser turns a raw CR LF into a single LF, so this value survives
    // only if the writer escapes the carriage return.
    text.setValue("a <tagged> & \"quoted\"\r\ntext ");
    auto& matrix = dynamic_cast<IntegerMatrixParameter&>(
        set.createAndAddParameter(std::make_unique<IntegerMatrixParameterProperties>(
            "/matrix/", "Matrix", "", "", "", "", false, IODirection::HIDDEN, 0, 0, -5, 5, 2, 3)));
    // The matrix has 2 rows and 3 columns, and its text lists the cells row by row. Cell (0, 1) is
    // therefore entry 0 * 3 + 1 = 1 and cell (1, 2) is entry 1 * 3 + 2 = 5, which gives
    // "0,-5,0,0,0,4".
    matrix.setValue(0, 1, -5);
    matrix.setValue(1, 2, 4);
    // The last argument turns saving off. This parameter is added last, so the five saved ones
    // have the indices 0 to 4 both here and in a set read back from the document.
    set.createAndAddParameter(std::make_unique<BoolParameterProperties>(
        "/transport/", "Transport", "", "", "", false, IODirection::HIDDEN, true, true, nullptr, false,
        "play", "pauze", false));
}

} // namespace

// Reads the written elements directly, without going through document text. The real value has 21
// significant digits, more than the 17 that a double needs to come back unchanged.
TEST(ParameterXmlTest, AParameterIsItsRecordAndItsValueAsText) {
    ParameterSet set;
    fillWithEveryKind(set);
    const std::vector<std::pair<std::string, std::string>> values = {
        {"/real/", "0.100000000000000005551"},
        {"/integer/", "-7"},
        {"/loop/", "on"},
        {"/text/", "a <tagged> & \"quoted\"\r\ntext "},
        {"/matrix/", "0,-5,0,0,0,4"}};
    for (const auto& [id, value] : values) {
        const XmlElement element = set.getParameter(id)->serializeToXML();
        EXPECT_EQ(element.getName(), "Parameter");
        EXPECT_EQ(childNames(element), (std::vector<std::string>{"ParameterProperties", "value"})) << id;
        EXPECT_EQ(element.getChildren()[1].getText(), value) << id;
    }
    // The boolean record writes its own values as flags, while the value uses the record's texts.
    const XmlElement loop = set.getParameter("/loop/")->serializeToXML();
    // The record says "true" although its text for true is "on". Only the value child, checked in
    // the loop above, uses "on".
    EXPECT_EQ(loop.getChildren()[0].findChild("defaultValue")->getText(), "true");
    EXPECT_TRUE(set.getParameter("/transport/")->serializeToXML().isNull());
}

TEST(ParameterXmlTest, ASetComesBackWithTheSameParametersInTheSameOrder) {
    ParameterSet written;
    fillWithEveryKind(written);
    const XmlElement element = written.serializeToXML();
    EXPECT_EQ(element.getName(), "ParameterSet");
    EXPECT_EQ(element.getChildren().size(), 5u) << "the unsaved transport is left out";

    ParameterSet read;
    // The element is turned into document text and parsed again, so escaping and parsing are part
    // of the round trip and not just the element tree.
    read.unserializeFromXML(XmlUtils::parseDocument(XmlUtils::writeDocument(element)));
    // This must stop the test on a mismatch, because the lines after the loop fetch parameters by
    // position and by ID.
    ASSERT_EQ(read.getNumberOfParameters(), 5u);
    for (uint32_t i = 0; i < read.getNumberOfParameters(); ++i) {
        const Parameter& original = written.getParameterByIndex(i);
        const Parameter& copy = read.getParameterByIndex(i);
        EXPECT_EQ(copy.getProperties().getID(), original.getProperties().getID());
        // Both names are references to a polymorphic type, so typeid gives the kind of the object
        // itself. It tells an integer from a real even where their texts would agree.
        EXPECT_EQ(typeid(copy), typeid(original));
        EXPECT_EQ(copy.getValueAsString(), original.getValueAsString());
        // Comparing the written elements covers the fields not compared one by one here, such as
        // the range, the unit and the normalizer with its exponent.
        EXPECT_EQ(XmlUtils::writeDocument(copy.serializeToXML()),
                  XmlUtils::writeDocument(original.serializeToXML()));
        EXPECT_TRUE(copy.getProperties().getSave());
    }
    // The comparison is exact on purpose: the value must come back as the same double, not just as
    // a close one.
    EXPECT_EQ(dynamic_cast<const RealParameter&>(read.getParameterByIndex(0)).getValue(), 0.1);
    EXPECT_EQ(dynamic_cast<const IntegerMatrixParameter&>(*read.getParameter("/matrix/")).getValue(1, 2), 4);
    EXPECT_EQ(read.getParameter("/transport/"), nullptr);
}

TEST(ParameterXmlTest, AValueOutsideTheRangeJustReadKeepsTheValueOfBefore) {
    // Builds a document with all common children of the record present, mostly empty, since a
    // missing one would fail the read. The children that depend on the kind go at the end of the
    // record, before the value.
    const auto document = [](const std::string& type, const std::string& kindChildren,
                             const std::string& value) {
        return "<Parameter><ParameterProperties><type>" + type +
               "</type><id>/p/</id><name/><shortName/><description/><shortDescription/><unit/>"
               "<realTimeFlag/><ioDirection/><smoothingFlag/><randomizationFlag/><normalizationFlag/>" +
               kindChildren + "</ParameterProperties><value>" + value + "</value></Parameter>";
    };
    const std::string range = "<minimumValue>5</minimumValue><maximumValue>10</maximumValue>"
                              "<defaultValue>7</defaultValue><initialValue>8</initialValue>";
    struct Case {
        std::string type;
        std::string kindChildren;
        std::string value;
        std::string after;
    };
    // Each row is read into a new parameter, whose value starts as zero, off or empty. The range 5
    // to 10 comes from the same document: 4.5 and 11 fall outside and leave 0, although 0 is
    // outside too and a default of 7 and an initial value of 8 were read. In "6,12" the 12 is too
    // large, and the valid 6 is dropped with it. The boolean accepts its own text "on", so "true"
    // leaves it off.
    const Case cases[] = {
        {"Real", range, "4.5", "0.00000000000000000000"},
        {"Real", range, "ten", "0.00000000000000000000"},
        {"Real", range, "9.5", "9.50000000000000000000"},
        {"Integer", range, "11", "0"},
        {"Integer", range, "9", "9"},
        {"IntegerMatrix", range + "<nRows>1</nRows><nColumns>2</nColumns>", "6,12", "0,0"},
        {"IntegerMatrix", range + "<nRows>1</nRows><nColumns>2</nColumns>", "6,7", "6,7"},
        {"Bool",
         "<defaultValue>true</defaultValue><initialValue>true</initialValue><trueRepresentation>on"
         "</trueRepresentation><falseRepresentation>off</falseRepresentation>",
         "true", "off"},
        {"String", "<defaultValue>d</defaultValue><initialValue>i</initialValue>", "", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Parameter> parameter = ParameterFactory::create(c.type);
        // A refused value is not an error: the read ends normally, and only the value text below
        // shows that nothing was taken over.
        EXPECT_EQ(readError(*parameter, document(c.type, c.kindChildren, c.value)), "no error");
        EXPECT_EQ(parameter->getValueAsString(), c.after) << c.type << " " << c.value;
        EXPECT_EQ(parameter->getProperties().getID(), "/p/");
    }
}

TEST(ParameterXmlTest, AParameterNeedsItsRecordAndValueChildrenUnlessItIsNotSaved) {
    std::unique_ptr<Parameter> real = ParameterFactory::create("Real");
    // The value is there but the record is not, so the read fails with the same message as for a
    // missing value.
    EXPECT_EQ(readError(*real, "<Parameter><value>0.5</value></Parameter>"), "Failed finding xml value");

    ParameterSet set;
    fillWithEveryKind(set);
    const std::string withoutValue = XmlUtils::writeDocument(set.getParameter("/integer/")->serializeToXML());
    XmlElement element = XmlUtils::parseDocument(withoutValue);
    // The document parsed above still has both children. The value is dropped here, by copying
    // only child 0, the record, into a new element.
    XmlElement cut(element.getName());
    cut.appendChild(element.getChildren()[0]);
    std::unique_ptr<Parameter> integer = ParameterFactory::create("Integer");
    EXPECT_EQ(readError(*integer, XmlUtils::writeDocument(cut)), "Failed finding xml value");
    EXPECT_EQ(integer->getProperties().getID(), "/integer/") << "the record was read before the value";
    // The value is still that of a new parameter and not the -7 of the source, because the read
    // failed before reaching it.
    EXPECT_EQ(integer->getValueAsString(), "0");

    Parameter& transport = *set.getParameter("/transport/");
    // Neither child is present, yet the read succeeds: a parameter that is not saved skips them
    // and keeps its value.
    EXPECT_EQ(readError(transport, "<Parameter/>"), "no error");
    EXPECT_EQ(transport.getValueAsString(), "play");
}

TEST(ParameterXmlTest, ReadingASetFailsOnTypesAndDuplicatesAndKeepsWhatCameBefore) {
    ParameterSet source;
    fillWithEveryKind(source);
    const XmlElement written = source.serializeToXML();
    // Takes the children by value, so moving them into the element empties only these copies. The
    // elements in `written` can then be used again in the next case.
    const auto setOf = [&](std::vector<XmlElement> children) {
        XmlElement element("ParameterSet");
        for (XmlElement& child : children) {
            element.appendChild(std::move(child));
        }
        return XmlUtils::writeDocument(element);
    };
    // These refer to elements inside `written`, which therefore has to outlive them and stay
    // unchanged.
    const XmlElement& real = written.getChildren()[0];
    const XmlElement& integer = written.getChildren()[1];

    struct Case {
        std::string document;
        std::string message;
        // The number of parameters in the set after the read, whether it failed or not.
        uint32_t kept;
    };
    XmlElement untyped("Parameter");
    // Here the record exists but has no type child, and the value is placed inside the record. The
    // next element has a value and no record at all. Both end in the same error about the type.
    untyped.appendChild(XmlElement("ParameterProperties")).appendTextChild("value", "1");
    XmlElement noRecord("Parameter");
    noRecord.appendTextChild("value", "1");
    // Children are added one at a time until one fails. With real, untyped and integer, the real
    // is added, the second fails and the integer is not reached, so 1 is kept. With real, integer
    // and real again, the third has an ID already in the set, so 2 are kept.
    const Case cases[] = {
        {setOf({real, integer}), "no error", 2},
        {setOf({}), "no error", 0},
        {setOf({real, untyped, integer}), "Illegal type specified in ParameterPropertiesFactory.create", 1},
        {setOf({real, noRecord}), "Illegal type specified in ParameterPropertiesFactory.create", 1},
        {setOf({real, integer, real}), "parameter with ID /real/ already exists in ParameterSet.addParameter",
         2},
    };
    for (const Case& c : cases) {
        ParameterSet set;
        // The target starts with six parameters, so the counts also show that reading drops the
        // old ones: an empty set element leaves 0, and a failed read leaves just those read before
        // the failure.
        fillWithEveryKind(set);
        EXPECT_EQ(readError(set, c.document), c.message);
        EXPECT_EQ(set.getNumberOfParameters(), c.kept) << c.document;
    }

    // The name of a parameter's element does not matter.
    XmlElement anyName("Whatever");
    for (const XmlElement& child : real.getChildren()) {
        anyName.appendChild(child);
    }
    ParameterSet set;
    EXPECT_EQ(readError(set, setOf({anyName})), "no error");
    ASSERT_EQ(set.getNumberOfParameters(), 1u);
    EXPECT_EQ(set.getParameterByIndex(0).getProperties().getID(), "/real/");
}
