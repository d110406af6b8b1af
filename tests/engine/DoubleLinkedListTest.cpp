/*
 * Drives the linked list through its public calls and, after most changes, walks it from head to
 * tail to compare links, ends, node count and values. The walk returns the values as a vector, so
 * one comparison covers both order and integrity. Separate cases cover removal during a walk and
 * the reuse of released nodes.
 */
#include "engine/datastructures/DoubleLinkedList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Each node must point back to the one visited just before it, null for the head. After the loop
// the last node visited must be the tail, so an empty list has to report a null tail.
template <typename T> std::vector<T> checkedValues(const DoubleLinkedList<T>& list) {
    std::vector<T> values;
    const DoubleLinkedListNode<T>* previous = nullptr;
    for (auto* node = list.getHead(); node != nullptr; node = node->next) {
        EXPECT_EQ(node->previous, previous);
        values.push_back(node->data);
        previous = node;
    }
    EXPECT_EQ(list.getTail(), previous);
    EXPECT_EQ(list.getNumNodes(), values.size());
    EXPECT_EQ(list.empty(), values.empty());
    return values;
}

} // namespace

TEST(DoubleLinkedListTest, PushesAtBothEnds) {
    DoubleLinkedList<int> list;
    EXPECT_TRUE(list.empty());
    list.pushTail(2);
    list.pushHead(1);
    list.pushTail(3);
    EXPECT_EQ(checkedValues(list), (std::vector<int>{1, 2, 3}));
}

TEST(DoubleLinkedListTest, PopsGiveValuesOrNone) {
    DoubleLinkedList<std::string> list;
    EXPECT_FALSE(list.popHead().has_value());
    EXPECT_FALSE(list.popTail().has_value());
    list.pushTail("a");
    list.pushTail("b");
    list.pushTail("c");
    EXPECT_EQ(list.popHead(), "a");
    EXPECT_EQ(list.popTail(), "c");
    EXPECT_EQ(list.popTail(), "b");
    EXPECT_EQ(list.getHead(), nullptr);
    EXPECT_EQ(list.getTail(), nullptr);
    EXPECT_EQ(list.getNumNodes(), 0u);
}

TEST(DoubleLinkedListTest, PopGivesFollowingNodeForRemovalWhileWalking) {
    DoubleLinkedList<int> list;
    for (int value = 1; value <= 6; ++value) {
        list.pushTail(value);
    }
    for (auto* node = list.getHead(); node != nullptr;) {
        // A popped node is out of the list, so the walk goes on from the node that pop returns:
        // removing 2 leads to 3.
        node = node->data % 2 == 0 ? list.pop(*node) : node->next;
    }
    EXPECT_EQ(checkedValues(list), (std::vector<int>{1, 3, 5}));
    // The tail has no follower, hence null.
    EXPECT_EQ(list.pop(*list.getTail()), nullptr);
    EXPECT_EQ(checkedValues(list), (std::vector<int>{1, 3}));
    list.clear();
    EXPECT_EQ(checkedValues(list), std::vector<int>{});
}

TEST(DoubleLinkedListTest, ReusesNodesOnceWarm) {
    DoubleLinkedList<int*> list;
    int a = 0;
    int b = 0;
    // Reserved nodes are spares, not members, so the list still counts as empty.
    list.reserve(2);
    EXPECT_TRUE(list.empty());
    list.pushTail(&a);
    auto* first = list.getHead();
    list.pushHead(&b);
    auto* second = list.getHead();
    list.clear();
    // Spares come back most recently released first; no new node is made.
    list.pushTail(&a);
    list.pushTail(&b);
    EXPECT_TRUE((list.getHead() == first && list.getTail() == second) ||
                (list.getHead() == second && list.getTail() == first));
    EXPECT_EQ(checkedValues(list), (std::vector<int*>{&a, &b}));
}
