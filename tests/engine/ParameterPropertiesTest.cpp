/*
 * Checks how the parameter records validate their constructor arguments, store what setters give
 * them, and turn values into text and back. Most tests build a record, then compare its getters,
 * its converted texts or the exact message of the error it raises. Two helpers carry the
 * conversion tests: one builds a real record for a given range, the other turns a raised
 * MusicProcessorError into an empty optional, so accepted and refused texts fit in one table. The
 * order of checks matters to the expected results: constructors test range, default and initial
 * value in turn, and integer texts wrap to 32 bits before the range is applied.
 */
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerMatrixParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/ParameterPropertiesFactory.h"
#include "engine/musicprocessor/parameters/PowerParameterNormalizer.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/parameters/StringParameterProperties.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace engine;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Every ordered comparison with NaN is false, so these cases show whether a range check accepts a
// value only when the comparison holds.
const double NaN = std::numeric_limits<double>::quiet_NaN();
// A range from -LARGEST to LARGEST admits every finite double but neither infinity, which is what
// separates it from -INF to INF in the overflow test.
const double LARGEST = std::numeric_limits<double>::max();
const double INF = std::numeric_limits<double>::infinity();

// The minimum doubles as initial and default value, so the constructor's checks pass for each
// range with minimum <= maximum. With a fixed 0 instead, a range such as 50 to 200 could not be
// built.
std::unique_ptr<RealParameterProperties> realRecord(double minimum, double maximum) {
    return std::make_unique<RealParameterProperties>("/r/", "", "", "", "", "", false, 0, minimum, minimum,
                                                     minimum, maximum);
}

/// The conversion's result, or nothing when it raised its error.
template <typename Record>
auto converted(const Record& record, const std::string& text)
    -> std::optional<decltype(record.convertFromString(text))> {
    // Only this error type becomes an empty result. Another exception passes through and fails the
    // test, so nullopt in an expectation means a refused text and nothing else.
    try {
        return record.convertFromString(text);
    } catch (const MusicProcessorError&) {
        return std::nullopt;
    }
}

} // namespace

TEST(ParameterPropertiesTest, RealRecordWithIdAloneHasTheDefaults) {
    RealParameterProperties record("/tempo/");
    EXPECT_EQ(record.getID(), "/tempo/");
    EXPECT_EQ(record.getType(), "Real");
    EXPECT_EQ(RealParameterProperties::getTypeStatic(), "Real");
    EXPECT_EQ(record.getMinimumValue(), 0.0);
    EXPECT_EQ(record.getMaximumValue(), 1.0);
    EXPECT_EQ(record.getDefaultValue(), 0.0);
    EXPECT_EQ(record.getInitialValue(), 0.0);
    EXPECT_EQ(record.getNormalizer().getType(), "LinearParameterNormalizer");
    // Compared by address: the normalizer takes its range from the record it points to, so it must
    // point to this very object and not to an equal one.
    EXPECT_EQ(record.getNormalizer().getParameterProperties(), &record);
    EXPECT_TRUE(record.getNormalizationFlag());
    EXPECT_TRUE(record.getSave());
    EXPECT_FALSE(record.getRealTimeFlag());
    EXPECT_FALSE(record.getSmoothingFlag());
    EXPECT_FALSE(record.getRandomizationFlag());
    EXPECT_EQ(record.getIODirection(), IODirection::HIDDEN);
    EXPECT_EQ(record.getUnit(), "");
}

TEST(ParameterPropertiesTest, FixedFieldsOfTheBoolStringAndMatrixKinds) {
    // The initial value (true) and default value (false) differ on purpose, as do the two texts,
    // so swapped constructor arguments would show. The nullptr is the normalizer argument; the
    // last check of this block shows that a bound normalizer exists all the same.
    BoolParameterProperties flag("/loop/", "Loop", "", "", "", true, IODirection::INPUT_AND_OUTPUT, true,
                                 false, nullptr, true, "on", "off", false);
    EXPECT_EQ(flag.getType(), "Bool");
    EXPECT_TRUE(flag.getRealTimeFlag());
    EXPECT_EQ(flag.getIODirection(), 3);
    EXPECT_TRUE(flag.getInitialValue());
    EXPECT_FALSE(flag.getDefaultValue());
    EXPECT_TRUE(flag.getRandomizationFlag());
    EXPECT_FALSE(flag.getSmoothingFlag());
    EXPECT_TRUE(flag.getNormalizationFlag());
    EXPECT_EQ(flag.getTrueRepresentation(), "on");
    EXPECT_EQ(flag.getFalseRepresentation(), "off");
    EXPECT_FALSE(flag.getSave());
    // The constructor takes no range for this kind: false and true act as the fixed lower and
    // upper ends.
    EXPECT_FALSE(flag.getMinimumValue());
    EXPECT_TRUE(flag.getMaximumValue());
    EXPECT_EQ(flag.getNormalizer().getParameterProperties(), &flag);

    // The initial value comes before the default value in the argument list, and the distinct
    // texts pin that order.
    StringParameterProperties text("/t/", "", "", "", "", false, 0, "start", "fallback");
    EXPECT_EQ(text.getType(), "String");
    EXPECT_EQ(text.getInitialValue(), "start");
    EXPECT_EQ(text.getDefaultValue(), "fallback");
    EXPECT_TRUE(text.getNormalizationFlag());
    EXPECT_FALSE(text.getRandomizationFlag());

    IntegerMatrixParameterProperties matrix("/m/");
    EXPECT_EQ(matrix.getType(), "IntegerMatrix");
    EXPECT_EQ(matrix.getNumberRows(), 1u);
    EXPECT_EQ(matrix.getNumberColumns(), 1u);
    EXPECT_EQ(matrix.getMaximumValue(), 1);
}

// One matcher serves five kinds because the message names no kind. Each lambda only builds a
// temporary, so the error has to come from the constructor itself.
TEST(ParameterPropertiesTest, EmptyIdIsRefusedByEveryKind) {
    const auto message = ThrowsMessage<MusicProcessorError>(StrEq("Empty ID used for parameter properties"));
    EXPECT_THAT([] { RealParameterProperties(""); }, message);
    EXPECT_THAT([] { IntegerParameterProperties(""); }, message);
    EXPECT_THAT([] { IntegerMatrixParameterProperties(""); }, message);
    EXPECT_THAT([] { BoolParameterProperties(""); }, message);
    EXPECT_THAT([] { StringParameterProperties(""); }, message);
}

// An empty short text is filled from its long text once, while the record is being built. The
// setters do no such filling, so a record made with an id alone and named later keeps an empty
// short name.
TEST(ParameterPropertiesTest, ShortTextsFollowTheLongOnesAtConstructionOnly) {
    RealParameterProperties record("/tempo/", "Tempo", "", "How fast", "");
    EXPECT_EQ(record.getShortName(), "Tempo");
    EXPECT_EQ(record.getShortDescription(), "How fast");
    // Clearing the short name does not bring "Tempo" back, and the later setName does not fill the
    // gap with "Speed" either.
    record.setShortName("");
    EXPECT_EQ(record.getShortName(), "");
    record.setName("Speed");
    EXPECT_EQ(record.getShortName(), "");
    RealParameterProperties own("/x/", "Tempo", "T");
    EXPECT_EQ(own.getShortName(), "T");
}

struct RangeCase {
    // The fields follow the order of the constructor's last numeric arguments: initial, default,
    // minimum, maximum.
    double initial, defaultValue, minimum, maximum;
    const char* error; // nullptr when the record is made
};

// Several rows break more than one rule, and the expected message shows which check comes first.
// With 5, 5, 0, -1 the default is also out of range, yet the range error wins; with -1, -1, 0, 10
// the default is reported before the initial value. Both ends are inclusive, so 3, 3, 3, 3 makes a
// valid one-value range. A NaN bound counts as a reversed range, so a check written as "maximum <
// minimum" would let it through.
TEST(ParameterPropertiesTest, RealConstructorChecksRangeThenDefaultThenInitial) {
    const RangeCase cases[] = {
        {5, 5, 0, 10, nullptr},
        {0, 10, 0, 10, nullptr},
        {3, 3, 3, 3, nullptr},
        {5, 5, 0, -1,
         "Maximum value is smaller than minimum value in RealParameterProperties.RealParameterProperties"},
        {5, 11, 0, 10,
         "Default value is not in parameter range in RealParameterProperties.RealParameterProperties"},
        {-1, -1, 0, 10,
         "Default value is not in parameter range in RealParameterProperties.RealParameterProperties"},
        {11, 5, 0, 10,
         "Initial value is not in parameter range in RealParameterProperties.RealParameterProperties"},
        {0, 0, NaN, 1,
         "Maximum value is smaller than minimum value in RealParameterProperties.RealParameterProperties"},
        {0, 0, 0, NaN,
         "Maximum value is smaller than minimum value in RealParameterProperties.RealParameterProperties"},
        {0, NaN, 0, 1,
         "Default value is not in parameter range in RealParameterProperties.RealParameterProperties"},
        {NaN, 0, 0, 1,
         "Initial value is not in parameter range in RealParameterProperties.RealParameterProperties"},
    };
    for (const RangeCase& c : cases) {
        // Construction is wrapped in a callable because ThrowsMessage has to run it itself to
        // catch the error. The record is a temporary and is gone when the call ends.
        const auto make = [&] {
            RealParameterProperties("/r/", "", "", "", "", "", false, 0, c.initial, c.defaultValue, c.minimum,
                                    c.maximum);
        };
        if (c.error) {
            EXPECT_THAT(make, ThrowsMessage<MusicProcessorError>(StrEq(c.error)))
                << c.initial << " " << c.defaultValue << " " << c.minimum << " " << c.maximum;
        } else {
            EXPECT_NO_THROW(make());
        }
    }
}

// The matrix kind raises its errors under the integer class's name, so one location string serves
// both. Code that matches on the text can't tell the two kinds apart.
TEST(ParameterPropertiesTest, IntegerAndMatrixConstructorsUseTheIntegerMessages) {
    const std::string where = "IntegerParameterProperties.IntegerParameterProperties";
    EXPECT_THAT(
        [] { IntegerParameterProperties("/i/", "", "", "", "", "", false, 0, 0, 0, 0, -1); },
        ThrowsMessage<MusicProcessorError>(StrEq("Maximum value is smaller than minimum value in " + where)));
    EXPECT_THAT(
        [] { IntegerParameterProperties("/i/", "", "", "", "", "", false, 0, 0, 2, 0, 1); },
        ThrowsMessage<MusicProcessorError>(StrEq("Default value is not in parameter range in " + where)));
    // Initial value 2 lies outside 0 to 1 while default value 0 is inside, so the default check
    // passes and the initial check is reached.
    EXPECT_THAT(
        [] { IntegerMatrixParameterProperties("/m/", "", "", "", "", "", false, 0, 2, 0, 0, 1); },
        ThrowsMessage<MusicProcessorError>(StrEq("Initial value is not in parameter range in " + where)));
    // Zero rows and zero columns give the same message, so it does not tell which count was wrong.
    // The value range in both calls is valid, which leaves the shape as the only cause.
    const auto noCells = ThrowsMessage<MusicProcessorError>(StrEq("Columns or rows is not valid " + where));
    EXPECT_THAT(
        [] { IntegerMatrixParameterProperties("/m/", "", "", "", "", "", false, 0, 0, 0, 0, 1, 0, 3); },
        noCells);
    EXPECT_THAT(
        [] { IntegerMatrixParameterProperties("/m/", "", "", "", "", "", false, 0, 0, 0, 0, 1, 3, 0); },
        noCells);
}

// Because setters check nothing, a record can pass through states its constructor would refuse:
// here the minimum is 50 while the maximum is still 1, then the maximum becomes 20. A check in a
// setter would make callers depend on the order of calls.
TEST(ParameterPropertiesTest, SettersChainInAnyOrderAndCheckNothing) {
    RealParameterProperties record("/tempo/");
    RealParameterProperties& same = record.setName("Tempo")
                                        .setMinimumValue(50)
                                        .setUnit("bpm")
                                        .setMaximumValue(20)
                                        .setDefaultValue(100)
                                        .setInitialValue(-3)
                                        .setSave(false)
                                        .setIODirection(IODirection::OUTPUT_ONLY);
    // Equal addresses prove that the chain worked on the record itself. Had a setter returned a
    // copy, the later values would have been lost with it.
    EXPECT_EQ(&same, &record);
    EXPECT_EQ(record.getMinimumValue(), 50);
    EXPECT_EQ(record.getMaximumValue(), 20);
    EXPECT_EQ(record.getInitialValue(), -3);
    EXPECT_EQ(record.getUnit(), "bpm");
    EXPECT_FALSE(record.getSave());
    EXPECT_EQ(record.getIODirection(), 2);

    IntegerMatrixParameterProperties matrix("/m/");
    // Zero rows are refused by the constructor but accepted here, so code that uses the shape
    // can't rely on it being at least 1 by 1.
    matrix.setNumberRows(0).setNumberColumns(7).setName("Grid");
    EXPECT_EQ(matrix.getNumberRows(), 0u);
    EXPECT_EQ(matrix.getNumberColumns(), 7u);
}

TEST(ParameterPropertiesTest, SetNormalizerBindsItAndNoneMeansLinear) {
    IntegerParameterProperties record("/i/", "", "", "", "", "", false, 0, 0, 0, 0, 100,
                                      std::make_unique<PowerParameterNormalizer>(2.0));
    EXPECT_EQ(record.getNormalizer().getType(), "PowerParameterNormalizer");
    EXPECT_EQ(record.getNormalizer().getParameterProperties(), &record);
    // Passing nullptr does not leave the record without a normalizer. A linear one takes its place
    // and is bound to the record's range, so 0.5 maps to 50 in 0 to 100.
    record.setNormalizer(nullptr);
    EXPECT_EQ(record.getNormalizer().getType(), "LinearParameterNormalizer");
    EXPECT_EQ(record.getNormalizer().convert01ToInteger(0.5), 50);
}

struct RealTextCase {
    double value;
    const char* text;
};

// The digits count from the first non-zero one, so 100 gets 18 decimals and 0.5 gets 21. Fixed
// notation holds for decimal exponents from -6 to 20, and others use an exponent. The double
// nearest to 1e-6 lies slightly below it, so its exponent is -7 and it is written as 9.99...e-7,
// while 2e-6 stays fixed. The digits are those of the stored binary value, hence the tail 5551
// after 0.1.
TEST(RealParameterPropertiesTest, WritesTwentyOneSignificantDigits) {
    const RealParameterProperties record("/r/");
    const RealTextCase cases[] = {
        {0.0, "0.00000000000000000000"},
        {100.0, "100.000000000000000000"},
        {0.5, "0.500000000000000000000"},
        {-0.5, "-0.500000000000000000000"},
        {60.0, "60.0000000000000000000"},
        {0.1, "0.100000000000000005551"},
        {1.0 / 3.0, "0.333333333333333314830"},
        {1e20, "100000000000000000000"},
        {123456789012345678901.0, "123456789012345683968"},
        {1e21, "1.00000000000000000000e+21"},
        {2e-6, "0.00000199999999999999990950"},
        {1e-6, "9.99999999999999954748e-7"},
        {1e-7, "9.99999999999999954748e-8"},
        {-2.5e-300, "-2.49999999999999997976e-300"},
        {LARGEST, "1.79769313486231570815e+308"},
        {5e-324, "4.94065645841246544177e-324"},
        {NaN, "NaN"},
        {INF, "Infinity"},
        {-INF, "-Infinity"},
    };
    for (const RealTextCase& c : cases) {
        EXPECT_EQ(record.convertToString(c.value), c.text) << c.value;
    }
}

// Seventeen significant digits are enough to identify a double, so 21 must restore each value
// exactly. The list includes the hard ends: the smallest subnormal, the smallest normal number,
// the largest finite value and the direct neighbour of 1.
TEST(RealParameterPropertiesTest, WrittenTextReadsBackToTheSameValue) {
    const auto record = realRecord(-LARGEST, LARGEST);
    for (double value : {0.0, -0.0, 1.0, 0.1, 1.0 / 3.0, 123.456, -9.87654321e-5, 1e-7, 6.02214076e23,
                         LARGEST, -LARGEST, 5e-324, 2.2250738585072014e-308, std::nextafter(1.0, 2.0)}) {
        const std::string text = record->convertToString(value);
        // Goes through the helper so that a refused text fails with the text shown, and ASSERT
        // stops before the empty optional is read.
        const auto back = converted(*record, text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, value) << text;
        // Zero is written without a sign, so a negative zero comes back as zero.
        EXPECT_EQ(std::signbit(*back), value != 0 && std::signbit(value)) << text;
    }
}

struct RealReadCase {
    const char* text;
    // Left empty, as {} in the table, when the text must be refused.
    std::optional<double> value;
};

// Surrounding blanks are ignored, but the rest must be a number as a whole: 12abc fails here,
// although the integer kind reads it as 12. Hexadecimal texts take neither sign nor fraction, and
// a leading zero does not mean octal, so 007 is 7. The range is inclusive, so 1000 passes and
// 1000.5 does not.
TEST(RealParameterPropertiesTest, ReadsDecimalAndHexadecimalTextsWithinTheRange) {
    const auto record = realRecord(-1000.0, 1000.0);
    const RealReadCase cases[] = {
        {"12.5", 12.5},   {"  12.5\t\n", 12.5}, {"", 0.0},        {"   ", 0.0},     {"+3", 3.0},
        {"-0.25", -0.25}, {"1e2", 100.0},       {"2.5E-1", 0.25}, {".5", 0.5},      {"5.", 5.0},
        {"0x1F", 31.0},   {"0X10", 16.0},       {"007", 7.0},     {"1000", 1000.0}, {"-1000", -1000.0},
        {"1000.5", {}},   {"abc", {}},          {"12abc", {}},    {"1.2.3", {}},    {"0x", {}},
        {"0x1G", {}},     {"-0x10", {}},        {"1e", {}},       {"e5", {}},       {".", {}},
        {"Infinity", {}}, {"NaN", {}},          {"1 2", {}},      {"--1", {}},      {"0x1.8", {}},
    };
    for (const RealReadCase& c : cases) {
        EXPECT_EQ(converted(*record, c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_THAT(
        [&] { record->convertFromString("x"); },
        ThrowsMessage<MusicProcessorError>(StrEq("RealParameterProperties.convertFromString failed")));
}

// Empty text is read as 0 and then meets the ordinary range check, so with 50 to 200 it raises the
// error.
TEST(RealParameterPropertiesTest, EmptyTextIsZeroOnlyWhenZeroIsInRange) {
    EXPECT_EQ(converted(*realRecord(0.0, 1.0), ""), 0.0);
    EXPECT_EQ(converted(*realRecord(50.0, 200.0), ""), std::nullopt);
}

// Overflow is not an error in itself. 1e400 becomes infinity, which lies above LARGEST and is
// refused there, but passes when the range itself reaches to infinity. Underflow gives 0, which
// passes in each range that holds 0.
TEST(RealParameterPropertiesTest, NumbersBeyondSixtyFourBitsBecomeInfinityOrZero) {
    EXPECT_EQ(converted(*realRecord(-LARGEST, LARGEST), "1e400"), std::nullopt);
    EXPECT_EQ(converted(*realRecord(-INF, INF), "1e400"), INF);
    EXPECT_EQ(converted(*realRecord(-INF, INF), "-1e400"), -INF);
    EXPECT_EQ(converted(*realRecord(-1.0, 1.0), "1e-400"), 0.0);
    EXPECT_EQ(converted(*realRecord(-1.0, 1.0), "0.000000000000000000001e-390"), 0.0);
}

struct IntegerReadCase {
    const char* text;
    std::optional<int32_t> value;
};

// Reading stops at the first character that is not a digit of the base, so 12.7 gives 12, but at
// least one digit is required. A 0x prefix commits to hexadecimal: 0xg fails instead of giving 0.
// Larger numbers keep their low 32 bits, so 2147483648 turns into the smallest value. The range
// spans all of int32_t, so no row is refused by the range check.
TEST(IntegerParameterPropertiesTest, ReadsLeadingDigitsOfEitherBase) {
    const IntegerParameterProperties record("/i/", "", "", "", "", "", false, 0, 0, 0,
                                            std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max());
    const IntegerReadCase cases[] = {
        {"12", 12},
        {"   12abc", 12},
        {"\t-5", -5},
        {"+7", 7},
        {"12.7", 12},
        {"0x1f", 31},
        {"0X1Fzz", 31},
        {"-0x10", -16},
        {"0", 0},
        {"0xg", {}},
        {"", {}},
        {"   ", {}},
        {"abc", {}},
        {"  -x", {}},
        {"- 5", {}},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<int32_t>::min()},
        {"4294967297", 1},
        {"-4294967295", 1},
        {"0x100000005", 5},
        {"99999999999999999999", 1661992959}, // 10^20 - 1 modulo 2^32
    };
    for (const IntegerReadCase& c : cases) {
        EXPECT_EQ(converted(record, c.text), c.value) << '"' << c.text << '"';
    }
}

// 4294967297 is 2^32 + 1 and wraps to 1, which lies in 1 to 32 and is accepted, so the range check
// does not catch texts that are far too large.
TEST(IntegerParameterPropertiesTest, ReadNumberMustLieInTheRange) {
    const IntegerParameterProperties record("/i/", "", "", "", "", "", false, 0, 1, 1, 1, 32);
    EXPECT_EQ(converted(record, "32"), 32);
    EXPECT_EQ(converted(record, "33"), std::nullopt);
    EXPECT_EQ(converted(record, "0"), std::nullopt);
    EXPECT_EQ(converted(record, "4294967297"), 1); // wrapped before the check
    EXPECT_THAT(
        [&] { record.convertFromString("40"); },
        ThrowsMessage<MusicProcessorError>(StrEq("IntegerParameterProperties.convertFromString failed")));
    // Writing does not apply the range: -42 lies outside 1 to 32 and is converted all the same.
    EXPECT_EQ(record.convertToString(-42), "-42");
    EXPECT_EQ(record.convertToString(std::numeric_limits<int32_t>::min()), "-2147483648");
}

TEST(BoolParameterPropertiesTest, ConvertsWithItsOwnTexts) {
    BoolParameterProperties record("/loop/");
    EXPECT_EQ(record.convertToString(true), "true");
    EXPECT_EQ(record.convertToString(false), "false");
    // The new texts replace the old ones for reading as well, so "true" is refused from here on.
    // The match is exact, including case.
    record.setTrueRepresentation("on").setFalseRepresentation("off");
    EXPECT_EQ(record.convertToString(true), "on");
    EXPECT_EQ(converted(record, "on"), true);
    EXPECT_EQ(converted(record, "off"), false);
    EXPECT_EQ(converted(record, "On"), std::nullopt);
    EXPECT_EQ(converted(record, "true"), std::nullopt);
    EXPECT_THAT(
        [&] { record.convertFromString(""); },
        ThrowsMessage<MusicProcessorError>(StrEq("BoolParameterProperties.convertFromString failed")));
    // With the same text for both values, the true text is matched first, so false can be written
    // but no longer read back.
    record.setFalseRepresentation("on");
    EXPECT_EQ(converted(record, "on"), true);
}

TEST(StringParameterPropertiesTest, ConversionsKeepTheText) {
    const StringParameterProperties record("/s/");
    EXPECT_EQ(record.convertToString(" a,b "), " a,b ");
    EXPECT_EQ(record.convertFromString(""), "");
}

// The shape is 2 rows by 3 columns, and the cells are listed one full row after another. Each cell
// follows the integer rules, so " 1", "2x" and "0x3" read as 1, 2 and 3.
TEST(IntegerMatrixParameterPropertiesTest, WritesAndReadsCellsRowByRow) {
    const IntegerMatrixParameterProperties record("/m/", "", "", "", "", "", false, 0, 0, 0, -10, 10, 2, 3);
    EXPECT_EQ(record.convertToString({{1, 2, 3}, {-4, 5, 6}}), "1,2,3,-4,5,6");
    EXPECT_EQ(converted(record, "1,2,3,-4,5,6"), (IntegerMatrix{{1, 2, 3}, {-4, 5, 6}}));
    EXPECT_EQ(converted(record, " 1,2x,0x3,4,5, 6"), (IntegerMatrix{{1, 2, 3}, {4, 5, 6}}));
    // The bad texts cover too few and too many cells, a cell outside -10 to 10, an empty cell, no
    // text and a wrong separator. A faulty cell is reported with the matrix's message, not with
    // the integer kind's.
    for (const char* bad : {"1,2,3,4,5", "1,2,3,4,5,6,7", "1,2,3,4,5,11", "1,2,,4,5,6", "", "1;2;3;4;5;6"}) {
        EXPECT_THAT([&] { record.convertFromString(bad); },
                    ThrowsMessage<MusicProcessorError>(
                        StrEq("IntegermatrixParameterProperties.convertFromString failed")))
            << bad;
    }
}

// The id is a placeholder, since an empty id would be refused by the constructors. Callers give
// the record its real id afterwards, for instance by reading it from XML.
TEST(ParameterPropertiesFactoryTest, MakesDefaultRecordsByTypeName) {
    for (const char* type : {"Bool", "Integer", "Real", "String", "IntegerMatrix"}) {
        const auto record = ParameterPropertiesFactory::create(type);
        EXPECT_EQ(record->getType(), type);
        EXPECT_EQ(record->getID(), "empty");
        EXPECT_TRUE(record->getSave());
    }
    const auto integer = ParameterPropertiesFactory::create("Integer");
    // A cast to a reference throws when the type does not fit, so a wrong class fails the test
    // here instead of giving a null pointer.
    const auto& typed = dynamic_cast<const IntegerParameterProperties&>(*integer);
    EXPECT_EQ(typed.getMinimumValue(), 0);
    EXPECT_EQ(typed.getMaximumValue(), 1);
    EXPECT_EQ(typed.getInitialValue(), 0);
    // Names must match exactly: "real" differs only in case and is refused, and "Matrix" is no
    // short form of "IntegerMatrix".
    for (const char* type : {"", "real", "Float", "Matrix"}) {
        EXPECT_THAT([&] { ParameterPropertiesFactory::create(type); },
                    ThrowsMessage<MusicProcessorError>(
                        StrEq("Illegal type specified in ParameterPropertiesFactory.create")));
    }
}
