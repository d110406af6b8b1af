/*
 * Checks that a version record converts consistently between its five numbers, its text and its
 * packed integer. The tests drive text parsing and printing, validated construction from numbers,
 * and packing to an integer and back, and compare the outcome field by field through one shared
 * helper. Refused input is looked at from two sides: the calls on an existing record must return
 * false and leave it as it was, and the static factories must return an empty optional.
 */
#include "engine/musicprocessor/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr std::uint32_t A = VersionInfo::DEVELOPMENT_STAGE_ALPHA;
constexpr std::uint32_t B = VersionInfo::DEVELOPMENT_STAGE_BETA;
constexpr std::uint32_t RC = VersionInfo::DEVELOPMENT_STAGE_CANDIDATE;
constexpr std::uint32_t FINAL = VersionInfo::DEVELOPMENT_STAGE_FINAL;

// Filled by position, so the order of the fields matters: {1, 2, 3, RC, 42} stands for 1.2.3rc42.
struct Expected {
    std::uint32_t major, minor, bugFix, stage, stageVersion;
};

// The checks are non-fatal, so one run reports every field that differs. The context names the
// input, since most callers loop over a table and the failing line alone would not tell which row
// it was.
void expectVersion(const VersionInfo& version, const Expected& expected, const std::string& context) {
    EXPECT_EQ(version.getMajorVersion(), expected.major) << context;
    EXPECT_EQ(version.getMinorVersion(), expected.minor) << context;
    EXPECT_EQ(version.getBugFixVersion(), expected.bugFix) << context;
    EXPECT_EQ(version.getDevelopmentStage(), expected.stage) << context;
    EXPECT_EQ(version.getStageVersion(), expected.stageVersion) << context;
}

} // namespace

TEST(VersionInfoTest, NewRecordIsOnePointZeroFinal) {
    VersionInfo version;
    expectVersion(version, {1, 0, 0, FINAL, 1}, "new");
    EXPECT_EQ(version.toString(), "1.0");
    // Read from the right, the integer holds two digits of stage version (01), one of stage (3),
    // two of bug fix (00), two of minor (00), and then the major (1).
    EXPECT_EQ(version.getAsUint(), 10000301u);
    EXPECT_EQ(version.getDevelopmentStageString(), "");
}

TEST(VersionInfoTest, ReferencePairsParseAndPrintTheSameText) {
    struct Case {
        const char* text;
        Expected version;
    };
    // These texts are already in their shortest form, which is why they print back unchanged: a
    // bug fix of 0 and a stage version of 1 are left out. So "1.2a" reads as {1, 2, 0, A, 1},
    // while the 42 in "1.2a42" has to be printed.
    const std::vector<Case> cases = {
        {"1.2", {1, 2, 0, FINAL, 1}},
        {"1.2.3", {1, 2, 3, FINAL, 1}},
        {"1.2.3a", {1, 2, 3, A, 1}},
        {"1.2.3b", {1, 2, 3, B, 1}},
        {"1.2.3rc", {1, 2, 3, RC, 1}},
        {"1.2a", {1, 2, 0, A, 1}},
        {"1.2b", {1, 2, 0, B, 1}},
        {"1.2rc", {1, 2, 0, RC, 1}},
        {"1.2.3a42", {1, 2, 3, A, 42}},
        {"1.2.3b42", {1, 2, 3, B, 42}},
        {"1.2.3rc42", {1, 2, 3, RC, 42}},
        {"1.2a42", {1, 2, 0, A, 42}},
        {"1.2b42", {1, 2, 0, B, 42}},
        {"1.2rc42", {1, 2, 0, RC, 42}},
        {"99.99.99", {99, 99, 99, FINAL, 1}},
    };
    for (const auto& c : cases) {
        VersionInfo version;
        ASSERT_TRUE(version.setFromString(c.text)) << c.text;
        expectVersion(version, c.version, c.text);
        EXPECT_EQ(version.toString(), c.text);
    }
}

TEST(VersionInfoTest, ParsingFindsTheFirstMatchAnywhere) {
    struct Case {
        const char* text;
        const char* printed;
        Expected version;
    };
    // A number takes at most two digits and the search may start inside a longer run: "123.4"
    // matches from the 2 and gives 23.4. The dot before the bug fix can be absent, so "1.234"
    // splits into 1, 23 and 4. Text after the match is ignored, as in "1.2.3a100", where the stage
    // version stops at 10.
    const std::vector<Case> cases = {
        {"1.0a1", "1.0a", {1, 0, 0, A, 1}},
        {"1.2.0", "1.2", {1, 2, 0, FINAL, 1}},
        {"01.02", "1.2", {1, 2, 0, FINAL, 1}},
        {"v1.2", "1.2", {1, 2, 0, FINAL, 1}},
        {"version 1.2 of the clock", "1.2", {1, 2, 0, FINAL, 1}},
        {"1.2.3.4", "1.2.3", {1, 2, 3, FINAL, 1}},
        {"1.2.3alpha", "1.2.3a", {1, 2, 3, A, 1}},
        {"1.234", "1.23.4", {1, 23, 4, FINAL, 1}},
        {"123.4", "23.4", {23, 4, 0, FINAL, 1}},
        {"1.2.3a100", "1.2.3a10", {1, 2, 3, A, 10}},
        {"1.2.a", "1.2a", {1, 2, 0, A, 1}},
        {"x.1.5rc07", "1.5rc7", {1, 5, 0, RC, 7}},
    };
    for (const auto& c : cases) {
        VersionInfo version;
        ASSERT_TRUE(version.setFromString(c.text)) << c.text;
        expectVersion(version, c.version, c.text);
        EXPECT_EQ(version.toString(), c.printed) << c.text;
    }
}

TEST(VersionInfoTest, RejectedTextsChangeNothing) {
    // A stage version written as 0 is refused and does not fall back to the 1 used when none is
    // written.
    for (const char* text : {"0.0a0", "0.0.0", "0.a0", "1.2.345", "1.2.3a0", "1.2.3rc0", "100.0", "", "1.",
                             ".5", "abc", "1,2"}) {
        VersionInfo version;
        // Every field differs from those of a new record, so both a partial write and a reset to
        // 1.0 would show up below.
        ASSERT_TRUE(version.init(7, 8, 9, B, 3));
        EXPECT_FALSE(version.setFromString(text)) << text;
        expectVersion(version, {7, 8, 9, B, 3}, text);
        EXPECT_FALSE(VersionInfo::createFromString(text).has_value()) << text;
    }
}

TEST(VersionInfoTest, InitValidatesEveryField) {
    struct Case {
        Expected numbers;
        bool valid;
    };
    // The rows sit on the limits: major 1 to 99, minor and bug fix 0 to 99, stage version 1 to 99.
    // A final version accepts only stage version 1, and stage 4 lies just past FINAL.
    const std::vector<Case> cases = {
        {{1, 0, 0, FINAL, 1}, true},    {{99, 99, 99, FINAL, 1}, true}, {{1, 0, 0, A, 99}, true},
        {{0, 1, 0, FINAL, 1}, false},   {{100, 0, 0, FINAL, 1}, false}, {{1, 100, 0, FINAL, 1}, false},
        {{1, 0, 100, FINAL, 1}, false}, {{1, 0, 0, FINAL, 2}, false},   {{1, 0, 0, FINAL, 0}, false},
        {{1, 0, 0, A, 0}, false},       {{1, 0, 0, RC, 100}, false},    {{1, 0, 0, 4, 1}, false},
    };
    for (const auto& c : cases) {
        const auto& n = c.numbers;
        const std::string context = std::to_string(n.major) + "/" + std::to_string(n.minor) + "/" +
                                    std::to_string(n.bugFix) + "/" + std::to_string(n.stage) + "/" +
                                    std::to_string(n.stageVersion);
        auto made = VersionInfo::createFromInts(n.major, n.minor, n.bugFix, n.stage, n.stageVersion);
        EXPECT_EQ(made.has_value(), c.valid) << context;
        VersionInfo version;
        EXPECT_EQ(version.init(n.major, n.minor, n.bugFix, n.stage, n.stageVersion), c.valid) << context;
        // A refused init has to leave the new record at its initial 1.0 final.
        expectVersion(version, c.valid ? n : Expected{1, 0, 0, FINAL, 1}, context);
    }
}

TEST(VersionInfoTest, IntegerFormPacksUnpacksAndOrders) {
    // Alpha is stage digit 0, so only the stage version shows in the last three digits: 001.
    EXPECT_EQ(VersionInfo::createFromString("1.0a1")->getAsUint(), 10000001u);
    EXPECT_EQ(VersionInfo::createFromString("99.99.99")->getAsUint(), 999999301u);

    auto candidate = VersionInfo::createFromUint(999999299);
    ASSERT_TRUE(candidate.has_value());
    expectVersion(*candidate, {99, 99, 99, RC, 99}, "999999299");
    // Stage digit 3 is final, which needs stage version 1, but the last two digits here are 00.
    EXPECT_FALSE(VersionInfo::createFromUint(10000300).has_value());
    EXPECT_FALSE(VersionInfo::createFromUint(0).has_value());

    VersionInfo kept;
    EXPECT_FALSE(kept.setFromUint(10000400));
    EXPECT_EQ(kept.getAsUint(), 10000301u);

    // Every valid version of one major survives the round trip, and the order of the integers is the
    // order of versions: alpha < beta < candidate < final, then by stage version.
    std::uint32_t previous = 0;
    for (std::uint32_t minor : {0u, 7u, 99u}) {
        for (std::uint32_t bugFix : {0u, 1u, 99u}) {
            // Relies on the stages being consecutive integers from A to FINAL. The loops run from
            // the most to the least significant field, so each packed value must exceed the one
            // before: 3.0 goes from 30000001 for alpha 1 to 30000301 for final, and 3.0.1 alpha 1
            // follows with 30001001.
            for (std::uint32_t stage = A; stage <= FINAL; ++stage) {
                for (std::uint32_t stageVersion : {1u, 2u, 99u}) {
                    auto version = VersionInfo::createFromInts(3, minor, bugFix, stage, stageVersion);
                    // Final with stage version 2 or 99 is not a valid version, so those
                    // combinations are skipped.
                    if (!version) {
                        continue;
                    }
                    auto unpacked = VersionInfo::createFromUint(version->getAsUint());
                    ASSERT_TRUE(unpacked.has_value());
                    EXPECT_TRUE(*unpacked == *version);
                    EXPECT_EQ(unpacked->toString(), version->toString());
                    EXPECT_GT(version->getAsUint(), previous);
                    previous = version->getAsUint();
                }
            }
        }
    }
}

TEST(VersionInfoTest, StageTexts) {
    EXPECT_EQ(VersionInfo::createFromString("1.0a")->getDevelopmentStageString(), "a");
    EXPECT_EQ(VersionInfo::createFromString("1.0b")->getDevelopmentStageString(), "b");
    EXPECT_EQ(VersionInfo::createFromString("1.0rc")->getDevelopmentStageString(), "rc");
    EXPECT_EQ(VersionInfo::createFromString("1.0")->getDevelopmentStageString(), "");
}
