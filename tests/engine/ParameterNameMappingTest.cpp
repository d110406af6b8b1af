/*
 * Pins how a pattern with printf-like conversions becomes a parameter name.
 * MusicProcessor::createParameterNameMapping turns the pattern into a mapping that knows how many
 * arguments it wants; calling the mapping with plain C++ values, or its make with a vector of
 * FormatArgument, yields the text. The tests follow that path from counting placeholders, through
 * wrong argument counts, to formatting and argument types.
 */
#include "engine/musicprocessor/ParameterNameMapping.h"
#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/PrintfFormatter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

TEST(ParameterNameMappingTest, PlaceholdersAreCountedAfterRunsOfPercentSigns) {
    struct Case {
        const char* pattern;
        std::uint32_t count;
    };
    // A "%" counts when it stands alone and some other character follows. A run of two or more
    // counts nothing, so "%%%d" gives 0, and a "%" at the end of the text counts nothing either.
    // "/%/" counts 1, since no conversion letter is needed.
    const std::vector<Case> cases = {
        {"/tempo/", 0}, {"/voice/%d/", 1}, {"/%s/%d/%f/", 3}, {"/a%%b/", 0},     {"%%", 0},  {"%%%d", 0},
        {"%d%%", 1},    {"100%", 0},       {"%", 0},          {"%5.2f%%x%s", 2}, {"/%/", 1}, {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParameterNameMapping::countPlaceholders(c.pattern), c.count) << c.pattern;
        EXPECT_EQ(MusicProcessor::createParameterNameMapping(c.pattern).getNumberOfArguments(), c.count)
            << c.pattern;
    }
}

TEST(ParameterNameMappingTest, PatternWithoutPlaceholdersComesBackUnchanged) {
    auto tempo = MusicProcessor::createParameterNameMapping("/tempo/");
    EXPECT_EQ(tempo(), "/tempo/");
    // Doubled signs are not folded into one as printf would do, so the name keeps both.
    auto doubled = MusicProcessor::createParameterNameMapping("/gain%%/");
    EXPECT_EQ(doubled(), "/gain%%/");
}

TEST(ParameterNameMappingTest, WrongNumberOfArgumentsFails) {
    auto voice = MusicProcessor::createParameterNameMapping("/voice/%d/");
    // One call has too few arguments and one too many; std::function gives the two lambdas the
    // common type that the list needs.
    for (auto call : {std::function<void()>([&] { voice(); }), std::function<void()>([&] { voice(1, 2); })}) {
        try {
            call();
            ADD_FAILURE() << "no error raised";
        } catch (const MusicProcessorError& error) {
            EXPECT_STREQ(error.what(), "Wrong number of arguments, wanted: 1");
        }
    }
    auto none = MusicProcessor::createParameterNameMapping("/loop/");
    EXPECT_THROW(none(3), MusicProcessorError);
}

TEST(ParameterNameMappingTest, ConversionsFormatLikePrintf) {
    auto voice = MusicProcessor::createParameterNameMapping("/voice/%d/level/");
    EXPECT_EQ(voice(3), "/voice/3/level/");
    EXPECT_EQ(voice(-12), "/voice/-12/level/");

    struct Case {
        const char* pattern;
        std::vector<FormatArgument> arguments;
        const char* text;
    };
    // Halves that are exact in binary go to the even digit, so 0.125 with "%.2f" gives 0.12 and
    // 2.25 with "%5.1f" gives 2.2. A real or a text given to "%d" is written as its own text
    // rather than refused.
    const std::vector<Case> cases = {
        {"/%s/%d/", {std::string("osc"), std::int64_t{2}}, "/osc/2/"},
        {"/%03d/", {std::int64_t{7}}, "/007/"},
        {"/%-4d|", {std::int64_t{7}}, "/7   |"},
        {"/%x/%X/%o/", {std::int64_t{255}, std::int64_t{255}, std::int64_t{8}}, "/ff/FF/10/"},
        {"/%.2f/", {0.125}, "/0.12/"},
        {"/%5.1f/", {2.25}, "/  2.2/"},
        {"/%e/", {1500.0}, "/1.500000e+03/"},
        {"/%g/", {std::int64_t{3}}, "/3/"},        // an integer where a real is wanted
        {"/%d/", {0.5}, "/0.5/"},                  // a real where an integer is wanted: its text
        {"/%d/", {std::string("left")}, "/left/"}, // a text where an integer is wanted
        {"/%4d/", {std::string("ab")}, "/  ab/"},  // padded to the width
        {"/%s/", {0.1}, "/0.1/"},
        {"/%.2s/", {std::string("abcdef")}, "/ab/"},
        {"/%c/", {std::int64_t{'A'}}, "/A/"},
        {"/%ld/%lld/", {std::int64_t{1}, std::int64_t{2}}, "/1/2/"},
        {"/%/", {std::int64_t{9}}, "/9/"}, // no conversion letter: the "%" alone is replaced
        {"/%5q/", {std::int64_t{9}}, "/    9q/"},
        {"%d%%", {std::int64_t{50}}, "50%%"}, // doubled signs stay as they are
        {"%d%", {std::int64_t{50}}, "50%"},
        {"/%#d/%#x/", {std::int64_t{5}, std::int64_t{255}}, "/5/0xff/"},
    };
    for (const auto& c : cases) {
        auto mapping = MusicProcessor::createParameterNameMapping(c.pattern);
        // Stops on a wrong count, so make never runs with a list of another length.
        ASSERT_EQ(mapping.getNumberOfArguments(), c.arguments.size()) << c.pattern;
        EXPECT_EQ(mapping.make(c.arguments), c.text) << c.pattern;
    }
}

TEST(ParameterNameMappingTest, ArgumentsOfEveryKindConvert) {
    auto mapping = MusicProcessor::createParameterNameMapping("%s|%s|%s|%s|%s|%s");
    // The -1 cast to unsigned is 2^64 - 1, and its text shows that large unsigned values do not
    // turn negative; true is written as 1.
    EXPECT_EQ(mapping(1u, 2.5f, "three", std::string("four"), static_cast<unsigned long long>(-1), true),
              "1|2.5|three|four|18446744073709551615|1");
}
