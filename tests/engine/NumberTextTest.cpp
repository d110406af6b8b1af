/*
 * Checks the conversions between numbers and text in both directions. Tables pin the written
 * forms, the accepted spellings and the rounding at hard spots such as exact ties and the ends of
 * the range. Where the standard library offers floating-point to_chars and from_chars, a generated
 * set of difficult doubles is also written and read by both implementations and compared. That set
 * comes from one function, which feeds the general comparison and the one on midpoints.
 */
#include "engine/util/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::formatReal;
using engine::InfinityWord;
using engine::readReal;
using engine::RealTextForm;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The two shortest forms must agree on each of these values; they differ only in how they write
// negative zero, which is checked after the loop.
TEST(NumberTextTest, ShortestFormsWriteFewestDigitsPositionalOrWithExponent) {
    struct Case {
        double value;
        const char* shortest;
    };
    // 9007199254740993 is 2^53 + 1, which no double can hold, so the literal is already
    // 9007199254740992 before it is formatted. The switch to an exponent is pinned on both sides:
    // 1e20 against 1e21, and 0.000001 against 1e-7.
    const std::vector<Case> cases = {
        {3, "3"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {176400, "176400"},
        {1e20, "100000000000000000000"},
        {123456789012345678901.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-8, "1.5e-8"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {9007199254740993.0, "9007199254740992"},
        {NaN, "NaN"},
        {INF, "Infinity"},
        {-INF, "-Infinity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatReal(c.value, RealTextForm::Shortest), c.shortest);
        EXPECT_EQ(formatReal(c.value, RealTextForm::ShortestUnsignedZero), c.shortest);
    }
    EXPECT_EQ(formatReal(0.0, RealTextForm::Shortest), "0");
    // Shortest keeps the sign of zero, so the text reads back to the same bits;
    // ShortestUnsignedZero gives that up for a plain 0.
    EXPECT_EQ(formatReal(-0.0, RealTextForm::Shortest), "-0");
    EXPECT_EQ(formatReal(0.0, RealTextForm::ShortestUnsignedZero), "0");
    EXPECT_EQ(formatReal(-0.0, RealTextForm::ShortestUnsignedZero), "0");
}

TEST(NumberTextTest, TwentyOneDigitsRoundHalfToEven) {
    // 2^-9 times an odd number has exactly 22 significant digits ending in 5 here: a tie at 21 digits.
    EXPECT_EQ(formatReal(std::ldexp(1000000000000001.0, -9), RealTextForm::SignificantDigits21),
              "1953125000000.00195312");
    // 1000000000000003 / 512 is 1953125000000.005859375, 22 digits long. Cutting the last 5 is a
    // tie after an odd 7, so it rounds up to 8. In the case above the digit before the tie is an
    // even 2, which stays.
    EXPECT_EQ(formatReal(std::ldexp(1000000000000003.0, -9), RealTextForm::SignificantDigits21),
              "1953125000000.00585938");
    // Zero is 0, a point and twenty zeros, whatever its sign.
    EXPECT_EQ(formatReal(0.0, RealTextForm::SignificantDigits21), "0.00000000000000000000");
    EXPECT_EQ(formatReal(-0.0, RealTextForm::SignificantDigits21), "0.00000000000000000000");
    // From 1e21 on this form uses an exponent too, with one digit before the point and twenty
    // after. The extra digits show the exact double, which lies a little below or above the short
    // literal.
    EXPECT_EQ(formatReal(9.999999999999999e22, RealTextForm::SignificantDigits21),
              "9.99999999999999916114e+22");
}

// Each text is read in both modes, and an empty optional means that the text is not a number. The
// mode affects just the exact word Infinity with an optional sign; other spellings are refused
// either way.
TEST(NumberTextTest, ReadsDecimalHexadecimalAndOptionallyTheInfinityWord) {
    struct Case {
        const char* text;
        std::optional<double> refused;  // with InfinityWord::Refused
        std::optional<double> accepted; // with InfinityWord::Accepted
    };
    // Blank text reads as 0. Hexadecimal takes neither a sign nor an exponent. 1e400 gives
    // infinity even where the word is refused, because it is a decimal number that overflows and
    // not the word.
    const Case cases[] = {
        {"", 0.0, 0.0},
        {" \t\n\v\f\r", 0.0, 0.0},
        {" -12.5e1 ", -125.0, -125.0},
        {"0x1f", 31.0, 31.0},
        {"0X10", 16.0, 16.0},
        {"Infinity", {}, INF},
        {"-Infinity", {}, -INF},
        {"+Infinity", {}, INF},
        {"infinity", {}, {}},
        {"inf", {}, {}},
        {"NaN", {}, {}},
        {"0x", {}, {}},
        {"0x1p3", {}, {}},
        {"-0x1", {}, {}},
        {"1e400", INF, INF},
        {"-1e400", -INF, -INF},
        {"5.", 5.0, 5.0},
        {".5", 0.5, 0.5},
        {"1E2", 100.0, 100.0},
        {"--5", {}, {}},
        {"+-5", {}, {}},
        {"-+5", {}, {}},
        {"nan", {}, {}},
        {"-inf", {}, {}},
        {".", {}, {}},
        {"-.", {}, {}},
        {"e5", {}, {}},
        {"1e+", {}, {}},
        {"1e5.5", {}, {}},
        {"1 2", {}, {}},
        {"1,5", {}, {}},
        {"0x1g", {}, {}},
        {"Infinity5", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readReal(c.text, InfinityWord::Refused), c.refused) << '"' << c.text << '"';
        EXPECT_EQ(readReal(c.text, InfinityWord::Accepted), c.accepted) << '"' << c.text << '"';
    }
    const std::optional<double> negativeZero = readReal("-1e-400", InfinityWord::Refused);
    // Stops before the optional is dereferenced, which would be undefined if it were empty.
    ASSERT_TRUE(negativeZero.has_value());
    EXPECT_EQ(*negativeZero, 0.0);
    // A negative number too small for a double becomes zero but keeps its sign, and comparing with
    // 0.0 cannot show that.
    EXPECT_TRUE(std::signbit(*negativeZero));
    // 300 hexadecimal digits f make a number near 2^1200, beyond the largest double, so it reads
    // as infinity.
    EXPECT_EQ(readReal("0x" + std::string(300, 'f'), InfinityWord::Refused), INF);
    // Leading zeros must not count toward the size: what is left is 2a, which is 42.
    EXPECT_EQ(readReal("0x" + std::string(1000, '0') + "2a", InfinityWord::Refused), 42.0);
    // Hexadecimal whole numbers round half to even, every digit counting however far it is.
    EXPECT_EQ(readReal("0x20000000000001", InfinityWord::Refused), 9007199254740992.0);
    // This is 2^53 + 3, halfway between the neighbours ending in 994 and 996, and the even
    // significand belongs to 996. The line above is 2^53 + 1, where the lower neighbour is the
    // even one.
    EXPECT_EQ(readReal("0x20000000000003", InfinityWord::Refused), 9007199254740996.0);
    EXPECT_EQ(readReal("0x10000000000000800", InfinityWord::Refused), std::ldexp(1.0, 64));
    // Doubles at 2^64 are 4096 apart, so adding 0x800, or 2048, is a tie that goes down to 2^64.
    // One more unit is past the tie and rounds up by 4096.
    EXPECT_EQ(readReal("0x10000000000000801", InfinityWord::Refused), std::ldexp(1.0, 64) + 4096);
    // The leading digits are 2^60 + 128, a tie between neighbours 256 apart. The 1 that follows
    // 200 zeros breaks it upward, and the 201 extra digits shift the result by 804 bits.
    EXPECT_EQ(readReal("0x1000000000000080" + std::string(200, '0') + "1", InfinityWord::Refused),
              std::ldexp(std::ldexp(1.0, 60) + 256, 804));
}

// A reader that kept a fixed number of digits would fail here, because the digit that decides the
// rounding can lie thousands of places to the right.
TEST(NumberTextTest, LongTextsRoundOnEveryDigit) {
    // 1 + 2^-53 lies exactly halfway between 1 and the next double and reads as 1 (half to even); any
    // non-zero digit after it, however far, tips it up.
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    EXPECT_EQ(readReal(halfway, InfinityWord::Refused), 1.0);
    EXPECT_EQ(readReal(halfway + std::string(2000, '0') + "1", InfinityWord::Refused),
              std::nextafter(1.0, 2.0));
    // The same length without the final 1 is still an exact tie, so it is the digit and not the
    // length that tips the result.
    EXPECT_EQ(readReal(halfway + std::string(2000, '0'), InfinityWord::Refused), 1.0);
    // Leading zeros and the exponent both count, however long the text.
    EXPECT_EQ(readReal("0." + std::string(5000, '0') + "15e5001", InfinityWord::Refused), 1.5);
    EXPECT_EQ(readReal(std::string(5000, '0') + "2e-1", InfinityWord::Refused), 0.2);
    // The digits alone are 1e400, beyond the range, yet the exponent brings the value back to 1.
    // Overflow can be judged only after the two are combined.
    EXPECT_EQ(readReal("1" + std::string(400, '0') + "e-400", InfinityWord::Refused), 1.0);
    // The exponent is too large for a 32-bit integer, so it must end in zero or infinity and not
    // wrap around to some ordinary value.
    EXPECT_EQ(readReal("1e-99999999999999999999", InfinityWord::Refused), 0.0);
    EXPECT_EQ(readReal("1e99999999999999999999", InfinityWord::Refused), INF);
    // The smallest subnormal and the rounding at both ends of the range.
    EXPECT_EQ(readReal("2.4703282292062328e-324", InfinityWord::Refused), 5e-324);
    // Half of the smallest subnormal is about 2.47032822920623272e-324. The text above lies just
    // over it and rounds up; this one lies just under it and becomes 0.
    EXPECT_EQ(readReal("2.4703282292062327e-324", InfinityWord::Refused), 0.0);
    EXPECT_EQ(readReal("1.7976931348623158e308", InfinityWord::Refused), std::numeric_limits<double>::max());
    // The point where rounding passes the largest double is about 1.79769313486231581e308, so a
    // last digit of 8 stays finite and 9 overflows.
    EXPECT_EQ(readReal("1.7976931348623159e308", InfinityWord::Refused), INF);
}

// Reads an integer at the start of the text and ignores what follows it. Unlike readReal, it
// accepts a sign before 0x, and it gives an empty optional when no digit follows the sign or
// prefix.
TEST(NumberTextTest, ReadsTheLeadingIntegerWrappedInto32Bits) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Values wrap modulo 2^32: 4294967297 gives 1, and -2147483649 is one below the lowest int32
    // and comes out as the highest. In "- 1" the blank after the sign ends the attempt.
    const Case cases[] = {
        {"42", 42},
        {"  -7xyz", -7},
        {"+0x1F", 31},
        {"0XfF", 255},
        {"0x", {}},
        {"0xg", {}},
        {"4294967297", 1},
        {"2147483648", -2147483647 - 1},
        {"-2147483649", 2147483647},
        {"", {}},
        {"- 1", {}},
        {"x1", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::readLeadingInt32(c.text), c.value) << '"' << c.text << '"';
    }
}

#if defined(__cpp_lib_to_chars)
// Where the standard library has the floating-point conversions, every form must give its digits and every
// reading its value: random bit patterns, powers of two (where the gap below is half the gap above), ties at
// 21 digits, and the exact midpoints between neighbouring doubles.
std::string significandDigits(std::string_view text) {
    // Reduces a number text to its bare significant digits, so that positional and scientific
    // notation can be compared: 0.00015 and 1.5e-04 both give 15. Sign and magnitude are lost, so
    // callers check those by reading the text back.
    std::string digits;
    for (char c : text.substr(0, text.find('e'))) {
        if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) {
            digits += c;
        }
    }
    // Trailing zeros depend on the notation: 1e20 written in full has twenty of them, while the
    // scientific form has none.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    // A zero leaves no digits at all, because leading zeros are skipped, so it is given back as 0.
    return digits.empty() ? "0" : digits;
}

// Writes scientific notation through the standard library: the shortest text that reads back when
// no precision is given, otherwise that many digits after the point.
std::string standardText(double value, std::optional<int> precision) {
    char buffer[64];
    const auto result =
        precision
            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, *precision)
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // to_chars writes no terminating NUL, so the end of the text comes from result.ptr.
    return std::string(buffer, result.ptr);
}

// from_chars leaves the variable unchanged when it fails, so a failed reading shows up as 0.
double standardRead(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::vector<double> awkwardDoubles() {
    // The fixed seed gives the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261224);
    std::vector<double> values;
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        // Copying the bytes turns a random 64-bit pattern into a double, which spreads the samples
        // over the whole exponent range instead of a narrow interval.
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaNs have no digits to compare.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    // -1074 is the exponent of the smallest subnormal and 1023 that of the largest finite power of
    // two, both included.
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        values.push_back(std::ldexp(1.0, exponent));
    }
    for (int shift = 1; shift <= 20; ++shift) {
        for (int i = 0; i < 200; ++i) {
            // Shifting by 11 leaves 53 bits, which a double holds exactly, and setting the lowest
            // bit makes the number odd. Divided by 2^shift it then has exactly shift decimals, the
            // last one a 5: with shift 9 and 13 digits before the point that is 22 digits, a tie
            // at 21.
            values.push_back(std::ldexp(static_cast<double>((random() >> 11) | 1), -shift));
        }
    }
    return values;
}

TEST(NumberTextTest, AgreesWithTheStandardLibraryConversions) {
    for (double value : awkwardDoubles()) {
        const std::string shortest = formatReal(value, RealTextForm::Shortest);
        const std::string standardShortest = standardText(value, std::nullopt);
        ASSERT_EQ(significandDigits(shortest), significandDigits(standardShortest)) << standardShortest;
        // Reading the text back covers the sign and exponent, which the comparison of digits
        // leaves out.
        ASSERT_EQ(readReal(shortest, InfinityWord::Refused), value) << shortest;

        const std::string digits21 = formatReal(value, RealTextForm::SignificantDigits21);
        // 20 digits after the point and one before it make the 21 of the other form.
        const std::string standard21 = standardText(value, 20);
        if (value != 0) {
            ASSERT_EQ(significandDigits(digits21), significandDigits(standard21)) << standard21;
        }
        ASSERT_EQ(readReal(standard21, InfinityWord::Refused), standardRead(standard21)) << standard21;
        // The two 21-digit texts may use different notation, but both must read as the same
        // double.
        ASSERT_EQ(readReal(digits21, InfinityWord::Refused), standardRead(standard21)) << digits21;
    }
}

#if LDBL_MANT_DIG >= 64
// Takes the point exactly between two neighbouring doubles, the hardest input for a reader, since
// the last digit decides which way it rounds.
TEST(NumberTextTest, MidpointsBetweenDoublesReadAsTheStandardLibraryReadsThem) {
    // Large enough for 1100 digits after the point plus the leading digit, the point, the exponent
    // and the terminator.
    std::vector<char> text(1400);
    const std::vector<double> values = awkwardDoubles();
    for (std::size_t i = 0; i < values.size(); i += 7) {
        const double value = std::fabs(values[i]);
        const double next = std::nextafter(value, INF);
        // The largest finite double has infinity as its next neighbour, and there is no midpoint
        // to take.
        if (!std::isfinite(next)) {
            continue;
        }
        // Exact in the 64-bit significand; written with every digit, then cut short.
        const long double midpoint = (static_cast<long double>(value) + next) / 2;
        // 1100 digits write the midpoint out in full and give a true tie. With 25 digits the text
        // usually falls slightly to one side of it, so the reader must choose the nearer double
        // from a very small difference.
        for (int digits : {1100, 25}) {
            std::snprintf(text.data(), text.size(), "%.*Le", digits, midpoint);
            const std::string decimal(text.data());
            ASSERT_EQ(readReal(decimal, InfinityWord::Refused), standardRead(decimal)) << decimal;
        }
    }
}
#endif
#endif

} // namespace
