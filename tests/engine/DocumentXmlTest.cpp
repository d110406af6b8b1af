// The element tree, its document text, the lookups and the number and flag texts of the XML form.
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/util/XmlUtils.h"

#include "tests/engine/EngineTestHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

using engine::MusicProcessorError;
using engine::XmlElement;
using engine::XmlUtils;
using enginetest::failureOf;
using ::testing::HasSubstr;

namespace {

// Gives the message of the MusicProcessorError that parsing raises, or "no error" when the
// document is accepted. An exception of another type is not caught here and fails the calling
// test.
std::string parseError(const std::string& document) {
    try {
        // The parsed tree is dropped, because callers of this helper care only whether the
        // document is refused and why.
        XmlUtils::parseDocument(document);
    } catch (const MusicProcessorError& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

// Pins the number format from both sides: each value must give this exact text, and the same text
// must read back as the value. Digits are written out in full from 0.000001 up to just below 1e21,
// and an exponent appears outside that range.
TEST(DocumentXmlTest, RealsAreWrittenInTheirShortestRoundTripForm) {
    struct Case {
        double value;
        const char* text;
    };
    // 123456789012345678901.0 shows the shortest form at work: 17 digits, 12345678901234568, are
    // enough to identify the double, and four zeros fill the remaining places, giving
    // 123456789012345680000.
    const Case cases[] = {
        {0.0, "0"},
        {100.0, "100"},
        {50.0, "50"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1e20, "100000000000000000000"},
        {123456789012345678901.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlUtils::realToText(c.value), c.text);
        // Reads the expected text and not the writer's result, so a fault in the writer cannot
        // hide one in the reader.
        const double back = XmlUtils::textToNumber(c.text);
        // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correct reading.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back)) << c.text;
        } else {
            EXPECT_EQ(back, c.value) << c.text;
        }
    }
}

// The round trip goes through whatever text the writer chooses, so this test constrains the pair
// and not the format. Two of the values are neighbours of the points where the form matters: the
// double just above 1, which needs 17 digits, and the largest double below 1e21, where the
// exponent form begins.
TEST(DocumentXmlTest, EveryRealReadsBackToTheSameBits) {
    // A spread of awkward values: neighbours of powers of ten, subnormals, and the ends of the range.
    const double values[] = {0.1 + 0.2,
                             1.0 / 3.0,
                             2.0 / 3.0 * 1e-300,
                             1e22,
                             9007199254740993.0,
                             4.9e-324,
                             2.2250738585072014e-308,
                             std::nextafter(1.0, 2.0),
                             std::nextafter(1e21, 0.0),
                             -0.0,
                             8192.0 / 176400.0};
    for (double value : values) {
        const double back = XmlUtils::textToNumber(XmlUtils::realToText(value));
        // 0.0 and -0.0 compare equal, so the sign is checked separately; without this line a
        // writer that turned -0.0 into "0" would pass.
        EXPECT_EQ(std::signbit(back), std::signbit(value));
        EXPECT_EQ(back, value) << XmlUtils::realToText(value);
    }
}

// Reads each text both as a real and as a 32-bit integer. A text that is not a number gives NaN as
// a real and 0 as an integer, while an empty or blank text counts as zero in both.
TEST(DocumentXmlTest, NumberTextsReadAsRealsIntegersOrNothing) {
    struct Case {
        const char* text;
        double real; // NAN for "not a number"
        std::int32_t integer;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The integer is the real cut toward zero and then wrapped modulo 2^32. So 3.7 gives 3 and
    // -3.7 gives -3, 4294967297 is 2^32 + 1 and gives 1, and 2147483648 is 2^31 and lands on the
    // lowest int32. Infinite values give 0. A hexadecimal text takes no sign here, so -0x10 is not
    // a number.
    const Case cases[] = {
        {"", 0, 0},
        {"   ", 0, 0},
        {" 12 ", 12, 12},
        {"3.7", 3.7, 3},
        {"-3.7", -3.7, -3},
        {"1e3", 1000, 1000},
        {".5", 0.5, 0},
        {"5.", 5, 5},
        {"+5", 5, 5},
        {"0x1F", 31, 31},
        {"-0x10", nan, 0},
        {"12abc", nan, 0},
        {"abc", nan, 0},
        {"1e", nan, 0},
        {"NaN", nan, 0},
        {"true", nan, 0},
        {"4294967297", 4294967297.0, 1},
        {"2147483648", 2147483648.0, -2147483647 - 1},
        {"-2147483649", -2147483649.0, 2147483647},
        {"1e400", std::numeric_limits<double>::infinity(), 0},
        {"-1e400", -std::numeric_limits<double>::infinity(), 0},
        {"1e-400", 0, 0},
        {"Infinity", std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) {
        const double real = XmlUtils::textToNumber(c.text);
        // A NaN in the table marks a text that must be refused, and it needs its own check because
        // NaN equals nothing.
        if (std::isnan(c.real)) {
            EXPECT_TRUE(std::isnan(real)) << c.text;
        } else {
            EXPECT_EQ(real, c.real) << c.text;
        }
        EXPECT_EQ(XmlUtils::textToInt32(c.text), c.integer) << c.text;
    }
    // The unsigned reading wraps in the same way: -1 becomes 2^32 - 1, and 4294967298, which is
    // 2^32 + 2, becomes 2.
    EXPECT_EQ(XmlUtils::textToUint32("-1"), 4294967295u);
    EXPECT_EQ(XmlUtils::textToUint32("4294967298"), 2u);
    // The lowest int32 has no positive counterpart in 32 bits, so a writer that negated it before
    // taking digits would overflow. It is spelled as a subtraction because the literal 2147483648
    // does not fit an int.
    EXPECT_EQ(XmlUtils::integerToText(-2147483647 - 1), "-2147483648");
}

// A flag is compared with "true" as it stands: other letter case, a leading blank or "1" reads as
// false, and nothing raises an error.
TEST(DocumentXmlTest, OnlyTheExactTextTrueIsTrue) {
    EXPECT_EQ(XmlUtils::flagToText(true), "true");
    EXPECT_EQ(XmlUtils::flagToText(false), "false");
    EXPECT_TRUE(XmlUtils::textToFlag("true"));
    for (const char* text : {"TRUE", "True", " true", "1", "yes", ""}) {
        EXPECT_FALSE(XmlUtils::textToFlag(text)) << text;
    }
}

// The plain lookups raise an error when nothing matches, and the Default forms return the caller's
// fallback. getXmlValue gives the matching children in document order, while getXmlValueDefault
// takes the text of the first match.
TEST(DocumentXmlTest, LookupsFindChildrenOrFailOrGiveTheDefault) {
    // The tree covers the cases the lookups must tell apart: a name that occurs twice, a child
    // without text, and an attribute given twice, of which the first value, x, is the one found.
    const XmlElement root = XmlUtils::parseDocument("<r b='x' b='y'><a>1</a><c/><a>2</a></r>");
    const auto found = XmlUtils::getXmlValue(&root, "a");
    // Stops the test here on a wrong count, since the next lines index into the result.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->getText(), "1");
    EXPECT_EQ(found[1]->getText(), "2");
    EXPECT_EQ(XmlUtils::getXmlValueDefault(&root, "a", "d"), "1");
    // A child that is present but empty gives its own empty text; the default stands in only for a
    // child that is absent.
    EXPECT_EQ(XmlUtils::getXmlValueDefault(&root, "c", "d"), "");
    EXPECT_EQ(XmlUtils::getXmlValueDefault(&root, "z", "d"), "d");
    // A null element counts as having no children, so the default comes back instead of an error.
    EXPECT_EQ(XmlUtils::getXmlValueDefault(nullptr, "a", "d"), "d");
    EXPECT_EQ(XmlUtils::getXmlAttributeValue(&root, "b"), "x");
    EXPECT_EQ(XmlUtils::getXmlAttributeValueDefault(&root, "q", "d"), "d");
    EXPECT_EQ(XmlUtils::getXmlAttributeValueDefault(nullptr, "b", "d"), "d");

    const XmlElement null;
    // A named element without a match, an element made without a name, and a null pointer must all
    // fail with the same message. The cast gives the list one element type, because a bare nullptr
    // would stop the type from being deduced.
    for (const XmlElement* element : {&root, &null, static_cast<const XmlElement*>(nullptr)}) {
        try {
            XmlUtils::getXmlValue(element, "z");
            // ADD_FAILURE records the failure without throwing, so the handler below does not
            // swallow it and the remaining elements are still tried.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Failed finding xml value");
        }
        try {
            XmlUtils::getXmlAttributeValue(element, "z");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Failed finding xml attribute");
        }
    }
}

// Writes a tree and reads it back, with texts chosen because a careless writer or reader would
// alter them: markup characters, mixed line ends, blanks alone, padding and bytes beyond ASCII.
TEST(DocumentXmlTest, TextsSurviveWritingAndReading) {
    XmlElement root("root");
    // XML readers turn a raw carriage return into a line feed, so "\r\n" and "\r" survive only if
    // they are written as character references. The "]]>" is there because that sequence may not
    // stand unescaped in text.
    root.appendTextChild("markup", "a < b && c > d \"quoted\" 'single' ]]>")
        .appendTextChild("lines", "one\r\ntwo\rthree\n\tfour")
        .appendTextChild("blanks", "   ")
        .appendTextChild("padded", "  x  ")
        .appendTextChild("utf8", "pauze \xC3\xA9\xE2\x99\xAA")
        .appendTextChild("empty", "");
    XmlElement nested("nested");
    nested.appendTextChild("inner", "1");
    // An element made without a name is appended as well, and it must not disturb the round trip
    // checked below.
    root.appendChild(nested).appendChild(XmlElement());

    const std::string document = XmlUtils::writeDocument(root);
    EXPECT_THAT(document, HasSubstr("<empty />"));
    // Special characters must be escaped one by one and not wrapped in a CDATA section.
    EXPECT_EQ(document.find("<![CDATA["), std::string::npos);
    EXPECT_EQ(XmlUtils::parseDocument(document), root);
}

// The writer must raise an error instead of producing a document that a parser would reject. Each
// message names the element or attribute at fault, so the expected texts pin the location as well
// as the reason.
TEST(DocumentXmlTest, TreesNoConformingParserWouldReadAreRefused) {
    // Gives the writer's error message, or "no failure" when the tree is written, which then shows
    // up as a mismatch in the loop below.
    const auto written = [](const XmlElement& root) {
        return failureOf([&] { XmlUtils::writeDocument(root); });
    };
    // Puts the text into a child called value, which is why most of the expected messages speak of
    // <value>.
    const auto withText = [](std::string text) {
        XmlElement root("root");
        root.appendTextChild("value", std::move(text));
        return root;
    };
    struct Case {
        XmlElement root;
        const char* failure;
    };
    XmlElement attribute("root");
    attribute.appendAttribute("a", "x\x1fy");
    XmlElement spaced("root");
    spaced.appendTextChild("a b", "1");
    XmlElement digitFirst("root");
    digitFirst.appendTextChild("1st", "1");
    // Text on an element that also has children must be checked too, not only the text of leaves.
    XmlElement mixed("root");
    mixed.setText("\f");
    mixed.appendTextChild("child", "");
    // Byte positions count from 0 and name the start of the bad sequence: in "ab\xFF" that is byte
    // 2, and for the cut-off "\xE2\x99" it is byte 0, where the sequence begins. The bytes EF BF
    // BE are valid UTF-8 but decode to U+FFFE, so that case fails on the character and not on the
    // encoding.
    const Case cases[] = {
        {withText(std::string("bell\x07")),
         "Cannot write XML: the text of <value> holds U+0007, a character XML 1.0 does not allow"},
        {withText(std::string(1, '\0')),
         "Cannot write XML: the text of <value> holds U+0000, a character XML 1.0 does not allow"},
        {withText("\xEF\xBF\xBE"),
         "Cannot write XML: the text of <value> holds U+FFFE, a character XML 1.0 does not allow"},
        {withText("ab\xFF"), "Cannot write XML: the text of <value> is not UTF-8 at byte 2"},
        {withText("\xC0\xAF"), "Cannot write XML: the text of <value> is not UTF-8 at byte 0"}, // overlong
        {withText("\xED\xA0\x80"),
         "Cannot write XML: the text of <value> is not UTF-8 at byte 0"},                       // surrogate
        {withText("\xE2\x99"), "Cannot write XML: the text of <value> is not UTF-8 at byte 0"}, // cut short
        {mixed, "Cannot write XML: the text of <root> holds U+000C, a character XML 1.0 does not allow"},
        {attribute,
         "Cannot write XML: the attribute a of <root> holds U+001F, a character XML 1.0 does not allow"},
        {spaced, "Cannot write XML: \"a b\" is not an XML name"},
        {digitFirst, "Cannot write XML: \"1st\" is not an XML name"},
        {XmlElement(), "Cannot write XML: a document needs a root element"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.root), c.failure);
    }
}

// Writes two lowercase hexadecimal digits for each byte, the same form as Python's bytes.hex(), so
// that the two sides can be compared as text.
std::string hexOf(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // char may be signed, and a byte such as 0xE9 would then be negative and index outside
        // HEX. The cast makes it 233, which gives e and 9.
        out += HEX[static_cast<unsigned char>(c) >> 4];
        out += HEX[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

// Checks the writer against an independent parser, so a mistake shared by this project's writer
// and reader cannot pass unnoticed. The document goes to a temporary file, a python3 process
// parses it, and its printed lines are compared with lines built from the tree. It needs python3
// on the search path.
TEST(DocumentXmlTest, ADocumentWithEveryAllowedKindOfTextPassesAConformingParser) {
    XmlElement root("r\xC3\xA9sum\xC3\xA9");
    // A parser replaces a raw tab, line feed or carriage return in an attribute value with a
    // space, so these come back unchanged only if they are written as references.
    root.appendAttribute("a", "tab\tline\ncr\r<&>\"'");
    root.appendTextChild("markup", "a < b && c > d ]]>")
        .appendTextChild("lines", "one\r\ntwo\rthree\n\tfour")
        .appendTextChild("wide", "\xE2\x99\xAA \xF0\x9F\x8E\xB9 \xEF\xBF\xBD")
        .appendTextChild("empty", "");
    XmlElement mixed("mixed");
    // This element's own text is white space alone, next to a child, so any indentation added
    // inside it would change the text and break the comparison.
    mixed.setText(" \t\r\n");
    mixed.appendTextChild("x", "1");
    root.appendChild(mixed);
    const std::string path = testing::TempDir() + "expat-check.xml";
    {
        // The enclosing block closes the file before the other process opens it; otherwise part of
        // the document could still sit in the stream's buffer. Binary mode keeps line ends as
        // written.
        std::ofstream file(path, std::ios::binary);
        file << XmlUtils::writeDocument(root);
    }
    // Python's expat, a conforming XML 1.0 parser, reads it and prints each element's name, attribute
    // values and own text, as UTF-8 in hexadecimal.
    const std::string script =
        "import sys, xml.parsers.expat\n"
        "p = xml.parsers.expat.ParserCreate()\n"
        "stack, lines = [], []\n"
        "def start(name, attrs):\n"
        "    stack.append([name, ''.join(attrs[k] for k in sorted(attrs)), ''])\n"
        "def end(name):\n"
        "    n, a, t = stack.pop()\n"
        "    lines.append(' '.join(x.encode().hex() for x in (n, a, t)))\n"
        "def text(data):\n"
        "    stack[-1][2] += data\n"
        "p.StartElementHandler, p.EndElementHandler, p.CharacterDataHandler = start, end, text\n"
        "p.ParseFile(open(sys.argv[1], 'rb'))\n"
        "print('\\n'.join(lines))\n";
    std::string output;
    // The script is passed inside double quotes, which is why it uses single quotes itself. Error
    // output is merged into the pipe, so a Python traceback appears in the failure message.
    FILE* pipe = popen(("python3 -c \"" + script + "\" " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    // fread returns 0 at the end of the output, which ends the loop. Reading to the end before
    // pclose keeps the child from blocking on a full pipe.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    // A parse error makes Python exit with a non-zero status, so this line alone proves that the
    // document was accepted.
    ASSERT_EQ(pclose(pipe), 0) << output;
    // Mirrors the script's print format: name, attribute values and text, separated by single
    // spaces. An element without attributes therefore shows two spaces in a row.
    const auto line = [](const XmlElement& element, std::string_view attributes, std::string_view text) {
        return hexOf(element.getName()) + " " + hexOf(attributes) + " " + hexOf(text) + "\n";
    };
    std::string expected;
    // The script records an element when its end tag arrives, so grandchildren come before their
    // parent and the root comes last. Two levels of loops are enough for the tree built above.
    for (const XmlElement& child : root.getChildren()) {
        for (const XmlElement& grandchild : child.getChildren()) {
            expected += line(grandchild, "", grandchild.getText());
        }
        expected += line(child, "", child.getText());
    }
    // The root's own text is the indentation the writer adds around its children.
    expected += hexOf(root.getName()) + " " + hexOf(root.getAttributes()[0].second) + " ";
    // The comparison stops after the root's attribute values, because the exact indentation that
    // follows is not pinned by this test.
    EXPECT_EQ(output.substr(0, expected.size()), expected) << output;
}

// The samples place text before, between and after children, including white space that comes from
// a CDATA section.
TEST(DocumentXmlTest, ElementsWithBothTextAndChildrenSurviveWritingAndReading) {
    // Found by the fuzzer: indenting such an element used to add white space to its text.
    for (const char* document : {"<r>=  <a>1</a>\n  <b/>\n</r>", "<r> <![CDATA[ \t ]]><a><b>x</b></a></r>",
                                 "<r><a/>tail<b>x<c/></b></r>"}) {
        const XmlElement root = XmlUtils::parseDocument(document);
        // Trees are compared and not documents, so the writer may lay the text out differently as
        // long as each element's text and children stay the same.
        EXPECT_EQ(XmlUtils::parseDocument(XmlUtils::writeDocument(root)), root) << document;
    }
}

// An element has one text, joined from its pieces in order, even when a child stands between them.
TEST(DocumentXmlTest, ReadingJoinsTextAndCdataAndIgnoresCommentsAndInstructions) {
    const XmlElement root =
        XmlUtils::parseDocument("<?xml version='1.0' encoding='UTF-8'?>\n<!-- saved -->\n<r>a<![CDATA[<b>]]>"
                                "<!-- c --><?pi x?>&amp;&#65;&#x42;<k/>z</r>\n");
    EXPECT_EQ(root.getName(), "r");
    // The pieces are a, the CDATA content <b>, the references for &, A (65) and B (hexadecimal
    // 42), and the z after <k/>. The <b> stays text, which is why k is the one child found below.
    EXPECT_EQ(root.getText(), "a<b>&ABz");
    ASSERT_EQ(root.getChildren().size(), 1u);
    EXPECT_EQ(root.getChildren()[0].getName(), "k");
}

// Each refusal must carry the common prefix and the specific fault. The cases cover an absent or
// repeated root, text outside it, elements left open, and broken tags, attributes, comments and
// CDATA sections.
TEST(DocumentXmlTest, DocumentsThatAreNotWellFormedAreRefusedWithTheirFault) {
    struct Case {
        const char* document;
        const char* fault;
    };
    // In <a><b></a> byte 8, counted from 0, is the name inside the end tag. Where the document
    // simply ends too early, the message adds that reason to the mismatch.
    const Case cases[] = {
        {"", "no root element"},
        {"<?xml version='1.0'?><!-- only a comment -->", "no root element"},
        {"<a/><b/>", "more than one root element"},
        {"hello <a/>", "text outside the root element"},
        {"<a/>tail", "text outside the root element"},
        {"<a><b></a>", "Start-end tags mismatch at byte 8"},
        {"<a>", "Start-end tags mismatch at byte 2 (the document ends before its elements are closed)"},
        {"<a><b>text", "(the document ends before its elements are closed)"},
        {"<a", "Error parsing start element tag"},
        {"<a x=1/>", "Error parsing element attribute"},
        {"<a><!-- x </a>", "Error parsing comment"},
        {"<a><![CDATA[x</a>", "Error parsing CDATA section"},
        {"<1a/>", "not well-formed"},
    };
    for (const Case& c : cases) {
        const std::string message = parseError(c.document);
        EXPECT_THAT(message, HasSubstr("XML document is not well-formed")) << c.document;
        EXPECT_THAT(message, HasSubstr(c.fault)) << c.document;
    }
}

// Forbidden characters are refused wherever they stand, in text, attribute values or inside a tag.
// A raw one is reported by its byte position, and a reference by its own spelling.
TEST(DocumentXmlTest, CharactersXmlForbidsAreRefusedAsThemselvesAndAsReferences) {
    using namespace std::string_literals;
    // The document is a std::string because some cases hold a NUL byte, at which a plain C string
    // would end.
    struct Case {
        std::string document;
        const char* fault;
    };
    // 1114112 is 0x110000, one past the highest code point, and D800 is a surrogate. The long run
    // of nines tests a number too large for an ordinary integer; its message quotes just the front
    // of the reference.
    const Case cases[] = {
        // pugixml stops at a NUL: this used to read as <a/> alone.
        {"<a/>\0<b/><c"s, "U+0000 at byte 4, a character XML 1.0 does not allow"},
        {"<a>x\0y</a>"s, "U+0000 at byte 4"},
        {"<a>\x01</a>", "U+0001 at byte 3"},
        {"<a b='\x1f'/>", "U+001F at byte 6"},
        {"<a>\xEF\xBF\xBE</a>", "U+FFFE at byte 3"},
        {"<a\x0b/>", "U+000B at byte 2"},
        {"<a>\xC3</a>", "not UTF-8 at byte 3"},
        {"<a>\xED\xA0\x80</a>", "not UTF-8 at byte 3"},
        {"<a>&#0;</a>", "&#0; refers to a character XML 1.0 does not allow"},
        {"<a>x&#1;y</a>", "&#1; refers to a character XML 1.0 does not allow"},
        {"<a>&#x1F;</a>", "&#x1F; refers to"},
        {"<a b='&#0;'/>", "&#0; refers to"},
        {"<a>&#xD800;</a>", "&#xD800; refers to"},
        {"<a>&#xFFFF;</a>", "&#xFFFF; refers to"},
        {"<a>&#1114112;</a>", "&#1114112; refers to"},
        {"<a>&#99999999999999999999;</a>", "&#99999999999999 refers to"},
    };
    for (const Case& c : cases) {
        // 33 is the length of the common prefix, including the blank after the colon.
        EXPECT_EQ(parseError(c.document).substr(0, 33), "XML document is not well-formed: ") << c.document;
        EXPECT_THAT(parseError(c.document), HasSubstr(c.fault)) << c.document;
    }

    // What XML allows reads as before: the five named references, character references to allowed
    // characters in text and attributes, and an "&" that starts neither, as written.
    const XmlElement root = XmlUtils::parseDocument(
        "<r a='&#9;&#10;&#13;&lt;&quot;' b='x&#x10FFFF;'>&lt;&gt;&amp;&apos;&quot;&#13;&#xe9;&#233;"
        "&unknown; &#; &#x; &#12 &#x41<![CDATA[&#1;]]></r>");
    // Written as references, the tab, line feed and carriage return stay themselves and do not
    // become spaces.
    EXPECT_EQ(root.getAttributes()[0].second, "\t\n\r<\"");
    // U+10FFFF is the highest code point and takes four bytes in UTF-8.
    EXPECT_EQ(root.getAttributes()[1].second, "x\xF4\x8F\xBF\xBF");
    // References without digits or without a semicolon stay as written. The &#1; at the end is
    // accepted because it stands in a CDATA section, where references have no meaning.
    EXPECT_EQ(root.getText(), "<>&'\"\r\xC3\xA9\xC3\xA9&unknown; &#; &#x; &#12 &#x41&#1;");
}

// Checks both sides of the depth limit: a document far beyond it gets an ordinary error, and one
// nested exactly to it is read.
TEST(DocumentXmlTest, DeepNestingIsRefusedRatherThanExhaustingTheStack) {
    const int deep = 100000;
    std::string document;
    for (int i = 0; i < deep; ++i) {
        document += "<a>";
    }
    for (int i = 0; i < deep; ++i) {
        document += "</a>";
    }
    // The limit appears here as a literal number while the loops below use the constant, so
    // changing MAX_DOCUMENT_DEPTH means looking at this text too.
    EXPECT_THAT(parseError(document), HasSubstr("deeper than 256 levels"));

    std::string allowed;
    // The limit is inclusive: MAX_DOCUMENT_DEPTH open elements at once are still accepted.
    for (int i = 0; i < XmlUtils::MAX_DOCUMENT_DEPTH; ++i) {
        allowed += "<a>";
    }
    for (int i = 0; i < XmlUtils::MAX_DOCUMENT_DEPTH; ++i) {
        allowed += "</a>";
    }
    EXPECT_EQ(parseError(allowed), "no error");
}
