/*
 * Checks how a music event starts out, is copied and is printed, and which fields each factory
 * fills. An event carries numbered slots for reals, integers, flags and texts, and its type
 * decides which of them matter. Both ways of copying carry the content over but leave the links to
 * neighbouring events alone. Parameter changes choose the slot from the C++ type of the value and
 * raise an error when no slot fits.
 */
#include "engine/musicprocessor/MusicEvent.h"
#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/MusicProcessorError.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

// Other tests here build events from a time alone and rely on these defaults, above all on null
// links and empty texts.
TEST(MusicEventTest, EventMadeWithTimeAloneIsEmptyNoteOn) {
    MusicEvent event(1.5);
    EXPECT_EQ(event.time, 1.5);
    EXPECT_EQ(event.type, MusicEventTypes::NOTE_ON);
    EXPECT_EQ(event.int0, 0);
    EXPECT_EQ(event.number0, 0);
    EXPECT_EQ(event.next, nullptr);
    EXPECT_EQ(event.previous, nullptr);
    EXPECT_EQ(event.target, "");
}

// A clone belongs to no chain yet, so its links must be null; copied links would point at
// neighbours that do not point back.
TEST(MusicEventTest, CloneCopiesEveryFieldButTheLinks) {
    MusicEvent neighbour(0);
    MusicEvent event(2.25);
    event.next = &neighbour;
    event.previous = &neighbour;
    // The slots get different values, such as 7 in int1 and -9 in int3, so a clone that mixed up
    // two slots would be noticed.
    event.type = MusicEventTypes::PARAMETER_CHANGE;
    event.target = "/tempo/";
    event.number0 = 0.5;
    event.number3 = -3;
    event.int1 = 7;
    event.int3 = -9;
    event.boolean2 = true;
    event.string0 = "zero";
    event.string3 = "three";

    auto copy = event.clone();
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->previous, nullptr);
    EXPECT_EQ(copy->time, 2.25);
    EXPECT_EQ(copy->type, MusicEventTypes::PARAMETER_CHANGE);
    EXPECT_EQ(copy->target, "/tempo/");
    EXPECT_EQ(copy->number0, 0.5);
    EXPECT_EQ(copy->number3, -3);
    EXPECT_EQ(copy->int1, 7);
    EXPECT_EQ(copy->int3, -9);
    EXPECT_TRUE(copy->boolean2);
    // boolean0 was never set, so this catches a flag copied into the wrong slot.
    EXPECT_FALSE(copy->boolean0);
    EXPECT_EQ(copy->string0, "zero");
    EXPECT_EQ(copy->string3, "three");
}

// Copying must replace texts completely: later changes to the source do not reach the copy, and
// copying from an event without texts clears what was there.
TEST(MusicEventTest, TextsAreCopiedNotSharedAndAnEmptiedOneReadsEmpty) {
    MusicEvent source(0);
    source.string1 = "first";
    MusicEvent copy(1);
    copy.copyContentFrom(source);
    source.string1 = "changed";
    EXPECT_EQ(copy.string1, "first") << "the copy owns its own text";
    // The copy still holds "first" at this point, so a copy that skipped empty texts would leave
    // it behind.
    copy.copyContentFrom(MusicEvent(2));
    EXPECT_TRUE(copy.string1.empty());
    EXPECT_EQ(copy.string1, "");
    copy.string1 = std::string(100, 'x');
    EXPECT_EQ(copy.string1.size(), 100u);
    EXPECT_EQ(std::string_view(copy.string1), std::string(100, 'x'));
}

// copyContentFrom can overwrite an event that sits in a chain: the time and the other content
// change, while its place in the chain stays.
TEST(MusicEventTest, CopyContentKeepsOwnLinks) {
    MusicEvent neighbour(0);
    MusicEvent kept(9);
    kept.next = &neighbour;
    auto source = MusicEventTypes::makeNoteOn(0.75, 12, 0.8, 0);
    kept.copyContentFrom(*source);
    EXPECT_EQ(kept.next, &neighbour);
    // The time counts as content, so the 9 given at construction is replaced.
    EXPECT_EQ(kept.time, 0.75);
    EXPECT_EQ(kept.int0, 12);
    EXPECT_EQ(kept.number0, 0.8);
}

// The text shows the time and int0, with the time in its shortest form: 2.0 is written as 2 and
// 0.1 keeps one decimal. An event that never had an index shows 0.
TEST(MusicEventTest, ToStringWritesTimeAndIndexShortest) {
    EXPECT_EQ(MusicEventTypes::makeNoteOn(0.25, 3, 1, 0)->toString(), "event:(0.25,3)");
    EXPECT_EQ(MusicEventTypes::makeNoteOn(2, 0, 1, 0)->toString(), "event:(2,0)");
    EXPECT_EQ(MusicEvent(0.1).toString(), "event:(0.1,0)");
}

// The slots have no names of their own, so these checks fix which argument goes where; code that
// reads an event back depends on the same layout.
TEST(MusicEventTypesTest, FactoriesFillTheirFields) {
    auto on = MusicEventTypes::makeNoteOn(1.5, 4, 0.7, 11);
    EXPECT_EQ(on->type, MusicEventTypes::NOTE_ON);
    EXPECT_EQ(on->time, 1.5);
    EXPECT_EQ(on->int0, 4);
    EXPECT_EQ(on->number0, 0.7);
    EXPECT_EQ(on->int1, 11);
    EXPECT_EQ(on->int2, 0);
    // The optional fifth argument of makeNoteOn goes to int2, which stays 0 when the argument is
    // left out.
    EXPECT_EQ(MusicEventTypes::makeNoteOn(0, 1, 1, 2, 3)->int2, 3);

    auto off = MusicEventTypes::makeNoteOff(2, 5, 0.25);
    EXPECT_EQ(off->type, MusicEventTypes::NOTE_OFF);
    EXPECT_EQ(off->int0, 5);
    EXPECT_EQ(off->number0, 0.25);

    auto signature = MusicEventTypes::makeSignatureChangeEvent(3, 6, 8);
    EXPECT_EQ(signature->type, MusicEventTypes::SIGNATURE_CHANGE);
    EXPECT_EQ(signature->int0, 6);
    EXPECT_EQ(signature->int1, 8);

    auto position = MusicEventTypes::makePositionChange(100, 2.5);
    EXPECT_EQ(position->type, MusicEventTypes::POSITION_CHANGE);
    EXPECT_EQ(position->time, 100);
    EXPECT_EQ(position->number0, 2.5);
    EXPECT_EQ(position->int0, 0);
}

// The slot follows the type and not the value: 60.5 goes to number0 and 3 to int0. The slots that
// were not chosen must keep their defaults.
TEST(MusicEventTypesTest, ParameterChangeStoresValueByKind) {
    auto real = MusicEventTypes::makeParameterChange(1, "/tempo/", 60.5);
    EXPECT_EQ(real->type, MusicEventTypes::PARAMETER_CHANGE);
    EXPECT_EQ(real->target, "/tempo/");
    EXPECT_EQ(real->number0, 60.5);
    EXPECT_EQ(real->int0, 0);

    auto integer = MusicEventTypes::makeParameterChange(1, "/numerator/", 3);
    EXPECT_EQ(integer->int0, 3);
    EXPECT_EQ(integer->number0, 0);

    auto flag = MusicEventTypes::makeParameterChange(1, "/loop/", true);
    EXPECT_TRUE(flag->boolean0);
    // A bool converts silently to an integer in C++, so this makes sure the flag did not land in
    // int0 as 1.
    EXPECT_EQ(flag->int0, 0);

    auto text = MusicEventTypes::makeParameterChange(1, "/name/", "piano");
    EXPECT_EQ(text->string0, "piano");
    // A string literal is a pointer and would convert to true, so the text must be recognised
    // before any conversion to bool.
    EXPECT_FALSE(text->boolean0);
    EXPECT_EQ(MusicEventTypes::makeParameterChange(1, "/name/", std::string("tack"))->string0, "tack");

    // A value inside std::any is sorted by the type it holds, with the same result as passing that
    // value directly.
    EXPECT_EQ(MusicEventTypes::makeParameterChange(1, "/x/", std::any(2.5))->number0, 2.5);
    EXPECT_EQ(MusicEventTypes::makeParameterChange(1, "/x/", std::any(std::int32_t{-4}))->int0, -4);
    EXPECT_TRUE(MusicEventTypes::makeParameterChange(1, "/x/", std::any(true))->boolean0);
    EXPECT_EQ(MusicEventTypes::makeParameterChange(1, "/x/", std::any(std::string("s")))->string0, "s");
}

// Refusal must work alike for a type without a slot, for such a type wrapped in std::any, and for
// an empty std::any.
TEST(MusicEventTypesTest, ParameterChangeOfUnknownKindFails) {
    const std::string message = "Trying to create a parameter change with an unknown type";
    // Runs one factory call and requires the exact message; a call that returns normally is
    // recorded as a failure.
    auto expectFailure = [&](auto&& make) {
        try {
            make();
            ADD_FAILURE() << "no error raised";
        } catch (const MusicProcessorError& error) {
            EXPECT_EQ(error.what(), message);
        }
    };
    expectFailure([] { MusicEventTypes::makeParameterChange(0, "/x/", std::vector<int>{1, 2}); });
    expectFailure([] { MusicEventTypes::makeParameterChange(0, "/x/", std::any(std::vector<int>{})); });
    expectFailure([] { MusicEventTypes::makeParameterChange(0, "/x/", std::any()); });
    // An integer that int0 cannot hold is refused rather than silently cut.
    expectFailure([] { MusicEventTypes::makeParameterChange(0, "/x/", std::int64_t{1} << 40); });
}
