// Notes are timed by the input event that played them, carried over to the runtime clock.
#include "app/util/InputEventClock.h"

#include <gtest/gtest.h>

using app::InputEventClock;

TEST(InputEventClock, NotesOfOneEventShareItsTimeHoweverLongTheHandlingTakes) {
    InputEventClock clock;
    clock.eventArrived(5000, 1002); // the window system's clock runs 3998 ms ahead, 4 ms of delivery
    EXPECT_EQ(clock.eventTimeMs(1002), 1002);
    EXPECT_EQ(clock.eventTimeMs(1008), 1002) << "the second finger of the same touch, handled 6 ms later";
    // A quicker delivery sets the difference; a slower one does not move the event's time.
    clock.eventArrived(5100, 1101);
    EXPECT_EQ(clock.eventTimeMs(1101), 1101);
    clock.eventArrived(5200, 1230);
    EXPECT_EQ(clock.eventTimeMs(1230), 1201) << "handled 29 ms late, timed when it happened";
}

TEST(InputEventClock, WithoutAnEventOrItsTimeStampTheRuntimeClockTimesTheNote) {
    InputEventClock clock;
    EXPECT_LT(clock.eventTimeMs(10), 0) << "no event yet";
    clock.eventArrived(0, 500);
    EXPECT_EQ(clock.eventTimeMs(501), 500) << "an event with no time stamp of its own";
    EXPECT_LT(clock.eventTimeMs(500 + InputEventClock::MAX_HANDLING_MS + 1), 0)
        << "a press with no event of its own (a screen reader's) is not timed by a long-past one";
}
