#pragma once

#include <utility>

namespace engine {

/// One node of a `DoubleLinkedList`: the value it holds and its two links.
template <typename T> class DoubleLinkedListNode {
public:
    explicit DoubleLinkedListNode(T value) : data(std::move(value)) {}

    DoubleLinkedListNode(const DoubleLinkedListNode&) = delete;
    DoubleLinkedListNode& operator=(const DoubleLinkedListNode&) = delete;

    T data;
    DoubleLinkedListNode* next = nullptr;
    DoubleLinkedListNode* previous = nullptr;
};

} // namespace engine
