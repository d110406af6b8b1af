/*
 * Checks the list of timed events: order by time, links in both directions, who owns an event, and
 * that a refused push changes nothing. eventAt makes events that carry a tag in int0, and
 * checkedTags walks a list, tests its structure and returns the tags, so one comparison covers
 * both content and links. The list owns what is pushed, and a pop hands ownership back as a
 * unique_ptr. Where times are equal, push and merge have order rules of their own, which the tests
 * pin by tag.
 */
#include "engine/musicprocessor/SortedEventList.h"
#include "engine/musicprocessor/MusicEventTypes.h"
#include "engine/musicprocessor/SortedEventListError.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

std::unique_ptr<MusicEvent> eventAt(double time, std::int32_t tag = 0) {
    auto event = std::make_unique<MusicEvent>(time);
    event->int0 = tag;
    return event;
}

// Walks the list both ways and checks every link, the count and the order; gives the tags head to tail.
std::vector<std::int32_t> checkedTags(const SortedEventList& list) {
    std::vector<std::int32_t> tags;
    const MusicEvent* previous = nullptr;
    for (const MusicEvent* event = list.getHead(); event != nullptr; event = event->next) {
        // Only EXPECT forms work here: the ASSERT forms return from the function without a value
        // and so need a void one.
        EXPECT_EQ(event->previous, previous);
        if (previous != nullptr) {
            EXPECT_LE(previous->time, event->time);
        }
        tags.push_back(event->int0);
        previous = event;
    }
    // After the loop previous is the last event, or null for an empty list, so this checks the
    // tail in both cases.
    EXPECT_EQ(list.getTail(), previous);
    EXPECT_EQ(list.getNumNodes(), tags.size());
    EXPECT_EQ(list.empty(), tags.empty());
    return tags;
}

} // namespace

TEST(SortedEventListTest, PushIntoEmptyListMakesHeadAndTail) {
    SortedEventList list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.getHead(), nullptr);
    EXPECT_EQ(list.getTail(), nullptr);
    list.push(eventAt(3, 1));
    EXPECT_EQ(list.getHead(), list.getTail());
    EXPECT_EQ(checkedTags(list), std::vector<std::int32_t>{1});
}

TEST(SortedEventListTest, PushInsertsInFrontOfEqualTimes) {
    SortedEventList list;
    list.push(eventAt(2, 2));
    list.push(eventAt(1, 'A'));
    // Goes in front of 'A', so among equal times the last one pushed comes first.
    list.push(eventAt(1, 'B'));
    list.push(eventAt(5, 5));
    list.push(eventAt(3, 3));
    list.push(eventAt(0, 0));
    EXPECT_EQ(checkedTags(list), (std::vector<std::int32_t>{0, 'B', 'A', 2, 3, 5}));
}

TEST(SortedEventListTest, PushTailAcceptsEqualTimeAndRefusesEarlierOne) {
    SortedEventList list;
    list.pushTail(eventAt(1, 1));
    list.pushTail(eventAt(4, 2));
    list.pushTail(eventAt(4, 3));
    auto late = eventAt(2, 4); // later than the head, earlier than the tail
    MusicEvent* raw = late.get();
    try {
        // std::move is just a cast; the event changes owner when the list takes it. A push that
        // throws before that leaves late filled, which a parameter taken by value could not do.
        list.pushTail(std::move(late));
        FAIL() << "no error raised";
    } catch (const SortedEventListError& error) {
        EXPECT_STREQ(error.what(),
                     "Trying to push an event in back of the list but its time is not in order.");
    }
    // Has to stop the test on failure, as the next lines dereference late. The null links show
    // that the event was not half linked before the refusal.
    ASSERT_EQ(late.get(), raw) << "a failed push leaves the event with the caller";
    EXPECT_EQ(late->next, nullptr);
    EXPECT_EQ(late->previous, nullptr);
    EXPECT_EQ(checkedTags(list), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(SortedEventListTest, PushHeadAcceptsAnyTimeWhenEmptyAndRefusesLaterOne) {
    SortedEventList list;
    list.pushHead(eventAt(10, 1));
    list.pushHead(eventAt(10, 2));
    list.pushHead(eventAt(-3, 3));
    // Later than the head at -3 but earlier than the events at 10, so it takes a comparison with
    // the head to refuse it.
    auto later = eventAt(-2, 4);
    try {
        list.pushHead(std::move(later));
        FAIL() << "no error raised";
    } catch (const SortedEventListError& error) {
        EXPECT_STREQ(error.what(),
                     "Trying to push an event in front of the list but its time is not in order.");
    }
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(checkedTags(list), (std::vector<std::int32_t>{3, 2, 1}));
}

TEST(SortedEventListTest, PopsUnlinkAndHandBack) {
    SortedEventList list;
    // Popping an empty list gives null instead of an error, and the count must stay 0 rather than
    // step below it.
    EXPECT_EQ(list.popHead(), nullptr);
    EXPECT_EQ(list.popTail(), nullptr);
    EXPECT_EQ(list.getNumNodes(), 0u);

    for (int tag = 1; tag <= 4; ++tag) {
        list.pushTail(eventAt(tag, tag));
    }
    auto head = list.popHead();
    EXPECT_EQ(head->int0, 1);
    EXPECT_EQ(head->next, nullptr);
    auto tail = list.popTail();
    EXPECT_EQ(tail->int0, 4);
    EXPECT_EQ(tail->previous, nullptr);
    EXPECT_EQ(checkedTags(list), (std::vector<std::int32_t>{2, 3}));

    // Tags 2 and 3 are left, so this takes the head through pop, and the next pop takes the last
    // remaining event, after which both ends have to be null.
    auto middle = list.pop(*list.getHead());
    EXPECT_EQ(middle->int0, 2);
    EXPECT_EQ(checkedTags(list), std::vector<std::int32_t>{3});
    auto last = list.pop(*list.getTail());
    EXPECT_EQ(last->int0, 3);
    EXPECT_EQ(list.getHead(), nullptr);
    EXPECT_EQ(list.getTail(), nullptr);
    EXPECT_EQ(checkedTags(list), std::vector<std::int32_t>{});
}

TEST(SortedEventListTest, PopFromTheMiddleRelinksNeighbours) {
    SortedEventList list;
    for (int tag = 1; tag <= 3; ++tag) {
        list.pushTail(eventAt(tag, tag));
    }
    // Event 2 has a neighbour on both sides: afterwards 1 and 3 must point at each other and the
    // popped event's own links must be null. It can then be pushed again and finds its place
    // between them.
    auto middle = list.pop(*list.getHead()->next);
    EXPECT_EQ(middle->int0, 2);
    EXPECT_EQ(middle->next, nullptr);
    EXPECT_EQ(middle->previous, nullptr);
    EXPECT_EQ(checkedTags(list), (std::vector<std::int32_t>{1, 3}));
    list.push(std::move(middle));
    EXPECT_EQ(checkedTags(list), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(SortedEventListTest, MergeClonesBothInTimeOrderSecondListFirstOnTies) {
    SortedEventList a;
    a.pushTail(eventAt(1, 'a'));
    a.pushTail(eventAt(3, 'a'));
    SortedEventList b;
    b.pushTail(eventAt(1, 'b'));
    b.pushTail(eventAt(2, 'b'));

    SortedEventList merged = SortedEventList::merge(a, b);
    // Both lists have an event at time 1 and b's comes first; then b's 2 goes before a's 3.
    EXPECT_EQ(checkedTags(merged), (std::vector<std::int32_t>{'b', 'a', 'b', 'a'}));
    EXPECT_EQ(merged.toString(), "1, 1, 2, 3");
    // Each input has two events, so its head and tail are all of it. No event may be shared, or
    // two lists would own and delete the same one.
    for (const MusicEvent* event = merged.getHead(); event != nullptr; event = event->next) {
        EXPECT_NE(event, a.getHead());
        EXPECT_NE(event, a.getTail());
        EXPECT_NE(event, b.getHead());
        EXPECT_NE(event, b.getTail());
    }
    EXPECT_EQ(a.toString(), "1, 3");
    EXPECT_EQ(b.toString(), "1, 2");

    SortedEventList empty;
    EXPECT_EQ(SortedEventList::merge(empty, a).toString(), "1, 3");
    EXPECT_TRUE(SortedEventList::merge(empty, empty).empty());
}

TEST(SortedEventListTest, ToStringJoinsTimes) {
    SortedEventList list;
    EXPECT_EQ(list.toString(), "");
    list.push(eventAt(2));
    list.push(eventAt(0.5));
    EXPECT_EQ(list.toString(), "0.5, 2");
}

// Deleting what the list owns is checked by the sanitizer build, which fails on any leaked event.
TEST(SortedEventListTest, ClearEmptiesAndMoveHandsOverTheEvents) {
    SortedEventList list;
    for (int i = 0; i < 3; ++i) {
        list.push(eventAt(i, i));
    }
    list.clear();
    EXPECT_EQ(checkedTags(list), std::vector<std::int32_t>{});
    list.push(eventAt(1, 1));
    list.push(eventAt(2, 2));
    auto kept = list.popHead();
    SortedEventList moved = std::move(list);
    // The moved-from list is read deliberately: it must be left empty and consistent, not merely
    // destructible.
    EXPECT_EQ(checkedTags(list), std::vector<std::int32_t>{});
    EXPECT_EQ(checkedTags(moved), std::vector<std::int32_t>{2});
    SortedEventList target;
    target.push(eventAt(7, 7));
    // Assigning replaces event 7 instead of joining the two lists. Event 1 was popped before the
    // moves, so it belongs to kept and is not touched by them.
    target = std::move(moved);
    EXPECT_EQ(checkedTags(target), std::vector<std::int32_t>{2});
    EXPECT_EQ(kept->int0, 1);
}

TEST(SortedEventListTest, EveryPushRefusesATimeThatIsNotANumber) {
    // A not-a-number time compares false with everything: once in, 1, NaN, 2 read back as 2, NaN, 1.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    using Push = void (*)(SortedEventList&, std::unique_ptr<MusicEvent> &&);
    // Each entry passes the caller's unique_ptr on by rvalue reference, so nothing is taken from
    // it until the list itself does. The lambdas capture nothing, which lets them convert to a
    // plain function pointer.
    const std::pair<const char*, Push> pushes[] = {
        {"push",
         [](SortedEventList& list, std::unique_ptr<MusicEvent>&& event) { list.push(std::move(event)); }},
        {"pushHead",
         [](SortedEventList& list, std::unique_ptr<MusicEvent>&& event) { list.pushHead(std::move(event)); }},
        {"pushTail",
         [](SortedEventList& list, std::unique_ptr<MusicEvent>&& event) { list.pushTail(std::move(event)); }},
    };
    for (const auto& [name, push] : pushes) {
        // An empty list has no neighbour to compare with, so an order check alone would let the
        // time in; both cases are tried.
        for (bool startEmpty : {true, false}) {
            SortedEventList list;
            if (!startEmpty) {
                list.push(eventAt(1, 1));
            }
            auto event = eventAt(NaN, 9);
            MusicEvent* raw = event.get();
            try {
                push(list, std::move(event));
                ADD_FAILURE() << name << " took a time that is not a number";
            } catch (const SortedEventListError& error) {
                EXPECT_STREQ(error.what(), "Trying to push an event whose time is not a number.") << name;
            }
            EXPECT_EQ(event.get(), raw) << name << ": a refused event stays with the caller";
            EXPECT_EQ(checkedTags(list),
                      startEmpty ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{1})
                << name;
        }
    }

    SortedEventList list;
    list.push(eventAt(1, 1));
    // Here the event is a temporary that ends with the refused call; the list stays usable and the
    // next push lands behind 1.
    EXPECT_THROW(list.push(eventAt(NaN, 9)), SortedEventListError);
    list.push(eventAt(2, 2));
    EXPECT_EQ(list.toString(), "1, 2");
}
