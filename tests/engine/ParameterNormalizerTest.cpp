/*
 * Covers the mapping between a parameter's value and a position from 0 to 1. A record such as
 * RealParameterProperties holds a normalizer bound to it, and the normalizer reads minimum and
 * maximum from that record at each conversion. Linear, power and logarithmic curves are checked
 * with worked numbers, and the edge cases include values outside the range, equal ends and
 * formulas that have no result. The remaining tests take normalizers on their own: unbound, bound
 * by hand, and made by name through ParameterNormalizerFactory.
 */
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/parameters/BoolParameterProperties.h"
#include "engine/musicprocessor/parameters/IntegerParameterProperties.h"
#include "engine/musicprocessor/parameters/LinearParameterNormalizer.h"
#include "engine/musicprocessor/parameters/LogarithmicParameterNormalizer.h"
#include "engine/musicprocessor/parameters/ParameterNormalizerFactory.h"
#include "engine/musicprocessor/parameters/PowerParameterNormalizer.h"
#include "engine/musicprocessor/parameters/RealParameter.h"
#include "engine/musicprocessor/parameters/RealParameterProperties.h"
#include "engine/musicprocessor/parameters/StringParameterProperties.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Uses the minimum as initial and default value too, so the constructor's range checks pass
// whenever minimum <= maximum. The record takes over the normalizer; with none given it uses a
// linear one.
std::unique_ptr<RealParameterProperties>
realRecord(double minimum, double maximum, std::unique_ptr<ParameterNormalizer> normalizer = nullptr) {
    return std::make_unique<RealParameterProperties>("/r/", "", "", "", "", "", false, 0, minimum, minimum,
                                                     minimum, maximum, std::move(normalizer));
}

std::unique_ptr<IntegerParameterProperties>
integerRecord(int32_t minimum, int32_t maximum, std::unique_ptr<ParameterNormalizer> normalizer = nullptr) {
    return std::make_unique<IntegerParameterProperties>("/i/", "", "", "", "", "", false, 0, minimum, minimum,
                                                        minimum, maximum, std::move(normalizer));
}

} // namespace

struct RealCase {
    double in;
    double out;
};

TEST(LinearParameterNormalizerTest, MapsRealRangeBothWaysAndClamps) {
    const auto record = realRecord(50.0, 200.0);
    const ParameterNormalizer& n = record->getNormalizer();
    // (125 - 50) / (200 - 50) is 0.5; 40 and 250 lie outside and are held to the ends. NaN is
    // neither below nor above anything, and the expected answer for it is the upper end.
    for (const RealCase& c : {RealCase{125, 0.5}, {40, 0}, {250, 1}, {50, 0}, {200, 1}, {NaN, 1}}) {
        EXPECT_DOUBLE_EQ(n.convertRealTo01(c.in), c.out) << "value " << c.in;
    }
    for (const RealCase& c : {RealCase{0.5, 125}, {-1, 50}, {2, 200}, {0, 50}, {1, 200}, {NaN, 200}}) {
        EXPECT_DOUBLE_EQ(n.convert01ToReal(c.in), c.out) << "position " << c.in;
    }
}

TEST(LinearParameterNormalizerTest, IntegerPositionsRoundHalvesUp) {
    const auto positive = integerRecord(0, 10);
    // 0.25 * 10 is 2.5 and becomes 3, 0.05 * 10 is 0.5 and becomes 1, but 0.04 * 10 is 0.4 and
    // becomes 0.
    EXPECT_EQ(positive->getNormalizer().convert01ToInteger(0.25), 3);
    EXPECT_EQ(positive->getNormalizer().convert01ToInteger(0.05), 1);
    EXPECT_EQ(positive->getNormalizer().convert01ToInteger(0.04), 0);
    EXPECT_DOUBLE_EQ(positive->getNormalizer().convertIntegerTo01(5), 0.5);
    EXPECT_DOUBLE_EQ(positive->getNormalizer().convertIntegerTo01(-3), 0.0);
    const auto negative = integerRecord(-10, 0);
    // -10 + 0.25 * 10 is -7.5 and becomes -7. Halves go towards positive infinity, whereas
    // std::round, which goes away from zero, would give -8.
    EXPECT_EQ(negative->getNormalizer().convert01ToInteger(0.25), -7);
    EXPECT_EQ(negative->getNormalizer().convert01ToInteger(0.75), -2); // -2.5 goes up
}

TEST(LinearParameterNormalizerTest, EqualEndsGiveZeroAndTheMinimum) {
    // With both ends at 3 the width is 0 and dividing by it gives nothing usable, so even 100 maps
    // to 0, and a position maps to the minimum.
    const auto record = realRecord(3.0, 3.0);
    EXPECT_EQ(record->getNormalizer().convertRealTo01(3.0), 0.0);
    EXPECT_EQ(record->getNormalizer().convertRealTo01(100.0), 0.0);
    EXPECT_EQ(record->getNormalizer().convert01ToReal(0.7), 3.0);
    const auto integer = integerRecord(4, 4);
    EXPECT_EQ(integer->getNormalizer().convertIntegerTo01(9), 0.0);
    EXPECT_EQ(integer->getNormalizer().convert01ToInteger(1.0), 4);
}

TEST(PowerParameterNormalizerTest, ExponentTwoOnZeroToHundred) {
    const auto record = realRecord(0.0, 100.0, std::make_unique<PowerParameterNormalizer>(2.0));
    const ParameterNormalizer& n = record->getNormalizer();
    // 100 * 0.5^2 is 25, and the inverse is the root, (25 / 100)^(1 / 2) = 0.5.
    EXPECT_DOUBLE_EQ(n.convert01ToReal(0.5), 25.0);
    EXPECT_DOUBLE_EQ(n.convertRealTo01(25.0), 0.5);
    EXPECT_EQ(n.convertRealTo01(0.0), 0.0);
    EXPECT_EQ(n.convertRealTo01(100.0), 1.0);
    // Holding the value to the range matters here: std::pow returns NaN for a negative base with
    // the exponent 1/2.
    EXPECT_EQ(n.convertRealTo01(-5.0), 0.0);
    const auto integer = integerRecord(0, 100, std::make_unique<PowerParameterNormalizer>(2.0));
    EXPECT_EQ(integer->getNormalizer().convert01ToInteger(0.5), 25);
    EXPECT_DOUBLE_EQ(integer->getNormalizer().convertIntegerTo01(25), 0.5);
}

TEST(PowerParameterNormalizerTest, EqualEndsGiveTheMinimumItself) {
    const auto record = realRecord(7.0, 7.0, std::make_unique<PowerParameterNormalizer>(2.0));
    // The result is the minimum itself, not a position between 0 and 1; the linear and logarithmic
    // kinds give 0 when the ends are equal.
    for (double value : {0.0, 7.0, 50.0}) {
        EXPECT_EQ(record->getNormalizer().convertRealTo01(value), 7.0);
    }
}

TEST(PowerParameterNormalizerTest, NegativeExponentIsRefusedAndZeroIsKept) {
    EXPECT_THAT([] { PowerParameterNormalizer(-0.5); },
                ThrowsMessage<MusicProcessorError>(
                    StrEq("Trying to create a PowerParameterNormalizer with negative exponent.")));
    PowerParameterNormalizer normalizer(3.0);
    EXPECT_THROW(normalizer.setExponent(-1.0), MusicProcessorError);
    EXPECT_EQ(normalizer.getExponent(), 3.0);
    normalizer.setExponent(0.0);
    EXPECT_EQ(normalizer.getExponent(), 0.0);

    // Exponent 0: every position gives the maximum; the maximum is position 1, everything below it 0.
    const auto record = realRecord(0.0, 10.0, std::make_unique<PowerParameterNormalizer>(0.0));
    // 0^0 counts as 1, so even position 0 gives 0 + 1 * 10. Backwards, the exponent 1 / 0 is
    // infinite: 1 stays 1, while 0.5 shrinks to 0.
    EXPECT_EQ(record->getNormalizer().convert01ToReal(0.0), 10.0);
    EXPECT_EQ(record->getNormalizer().convertRealTo01(10.0), 1.0);
    EXPECT_EQ(record->getNormalizer().convertRealTo01(5.0), 0.0);
}

TEST(LogarithmicParameterNormalizerTest, OneToHundredAndZeroToHundred) {
    const auto record = realRecord(1.0, 100.0, std::make_unique<LogarithmicParameterNormalizer>());
    const ParameterNormalizer& n = record->getNormalizer();
    // 1 * (100 / 1)^0.5 is 10, and back, ln 10 / ln 100 is 0.5.
    EXPECT_DOUBLE_EQ(n.convert01ToReal(0.5), 10.0);
    EXPECT_DOUBLE_EQ(n.convertRealTo01(10.0), 0.5);
    EXPECT_EQ(n.convertRealTo01(1.0), 0.0);
    EXPECT_DOUBLE_EQ(n.convertRealTo01(100.0), 1.0);
    EXPECT_DOUBLE_EQ(n.convert01ToReal(1.0), 100.0);

    // A minimum of 0 has no finite logarithm, so the curve runs from 1 instead: position 0.5 gives
    // 10, and position 0 gives 1 rather than the record's minimum.
    const auto fromZero = realRecord(0.0, 100.0, std::make_unique<LogarithmicParameterNormalizer>());
    EXPECT_DOUBLE_EQ(fromZero->getNormalizer().convert01ToReal(0.5), 10.0);
    EXPECT_EQ(fromZero->getNormalizer().convert01ToReal(0.0), 1.0);
    EXPECT_EQ(fromZero->getNormalizer().convertRealTo01(0.0), 0.0); // ln 0 / ln 100 is -infinity
}

// 35 x (162 / 35)^1 rounds to 162.00000000000003, outside the range: the position's value is held to the
// range, or the parameter would refuse its own top position.
TEST(LogarithmicParameterNormalizerTest, TheTopPositionGivesTheMaximumDespiteRounding) {
    // Guards the premise: if the plain formula did not overshoot here, the checks below would
    // prove nothing about holding the value to the range.
    ASSERT_GT(35.0 * std::pow(162.0 / 35.0, 1.0), 162.0);
    RealParameter parameter(realRecord(35.0, 162.0, std::make_unique<LogarithmicParameterNormalizer>()));
    EXPECT_EQ(parameter.getProperties().getNormalizer().convert01ToReal(1.0), 162.0);
    EXPECT_TRUE(parameter.setValueNormalized(1.0));
    EXPECT_EQ(parameter.getValue(), 162.0);
    EXPECT_TRUE(parameter.setValueNormalized(0.0));
    EXPECT_EQ(parameter.getValue(), 35.0);
}

TEST(LogarithmicParameterNormalizerTest, UndefinedFormulasStayOnTheScale) {
    // ln(5 / 5) / ln(5 / 5) is 0 / 0, so position 0 is expected instead of NaN.
    const auto equalEnds = realRecord(5.0, 5.0, std::make_unique<LogarithmicParameterNormalizer>());
    EXPECT_EQ(equalEnds->getNormalizer().convertRealTo01(5.0), 0.0);
    EXPECT_EQ(equalEnds->getNormalizer().convert01ToReal(0.5), 5.0);

    // 100 / -10 is negative and has no real logarithm or square root, so each direction falls back
    // to its lower end.
    const auto acrossZero = realRecord(-10.0, 100.0, std::make_unique<LogarithmicParameterNormalizer>());
    EXPECT_EQ(acrossZero->getNormalizer().convertRealTo01(50.0), 0.0);
    EXPECT_EQ(acrossZero->getNormalizer().convert01ToReal(0.5), -10.0);

    // A minimum of 0 counts as 1 on this curve, so the range 0 to 1 shrinks to a point and the
    // formula is 0 / 0 again.
    const auto smallMaximum = integerRecord(0, 1, std::make_unique<LogarithmicParameterNormalizer>());
    EXPECT_EQ(smallMaximum->getNormalizer().convertIntegerTo01(1), 0.0);
    EXPECT_EQ(smallMaximum->getNormalizer().convert01ToInteger(0.5), 1);
}

TEST(ParameterNormalizerTest, BooleansIgnoreTheRecord) {
    LinearParameterNormalizer unbound;
    // No record is needed, because the threshold is fixed: 0.5 itself is true, and NaN fails the
    // comparison and so reads as false.
    EXPECT_TRUE(unbound.convert01ToBool(0.5));
    EXPECT_FALSE(unbound.convert01ToBool(0.4999));
    EXPECT_FALSE(unbound.convert01ToBool(NaN));
    EXPECT_EQ(unbound.convertBoolTo01(true), 1.0);
    EXPECT_EQ(unbound.convertBoolTo01(false), 0.0);
}

TEST(ParameterNormalizerTest, ReadsTheRangeOfTheRecordItIsBoundTo) {
    const auto first = realRecord(0.0, 10.0);
    const auto second = realRecord(0.0, 100.0);
    LinearParameterNormalizer normalizer;
    normalizer.setParameterProperties(*first);
    EXPECT_DOUBLE_EQ(normalizer.convert01ToReal(0.5), 5.0);
    // The range is looked up at each conversion, not copied at binding, so the new maximum moves
    // position 0.5 from 5 to 10 at once.
    first->setMaximumValue(20.0);
    EXPECT_DOUBLE_EQ(normalizer.convert01ToReal(0.5), 10.0);
    normalizer.setParameterProperties(*second);
    EXPECT_DOUBLE_EQ(normalizer.convert01ToReal(0.5), 50.0);
    EXPECT_EQ(normalizer.getParameterProperties(), second.get());
}

TEST(ParameterNormalizerTest, RangeConversionsWithoutARangeFail) {
    LinearParameterNormalizer unbound;
    // Without a record, or with one that has no range such as a string record, a conversion raises
    // an error instead of assuming 0 to 1.
    EXPECT_THROW(unbound.convertRealTo01(0.5), MusicProcessorError);
    StringParameterProperties text("/s/");
    unbound.setParameterProperties(text);
    EXPECT_THROW(unbound.convert01ToInteger(0.5), MusicProcessorError);
    BoolParameterProperties flag("/b/");
    EXPECT_EQ(flag.getNormalizer().convert01ToReal(0.25), 0.25); // a boolean record spans 0 to 1
}

TEST(ParameterNormalizerFactoryTest, MakesEachKindByNameAndRefusesOthers) {
    for (const char* name :
         {"LinearParameterNormalizer", "PowerParameterNormalizer", "LogarithmicParameterNormalizer"}) {
        const auto normalizer = ParameterNormalizerFactory::create(name);
        EXPECT_EQ(normalizer->getType(), name);
        EXPECT_EQ(normalizer->getParameterProperties(), nullptr);
    }
    const auto power = ParameterNormalizerFactory::create("PowerParameterNormalizer");
    // An exponent of 1 makes the power curve the same as the linear one.
    EXPECT_EQ(dynamic_cast<PowerParameterNormalizer&>(*power).getExponent(), 1.0);
    EXPECT_EQ(PowerParameterNormalizer::getTypeStatic(), "PowerParameterNormalizer");
    for (const char* name : {"", "Linear", "linearParameterNormalizer"}) {
        EXPECT_THAT([&] { ParameterNormalizerFactory::create(name); },
                    ThrowsMessage<MusicProcessorError>(
                        StrEq("Illegal type specified in ParameterNormalizerFactory.create")));
    }
}
