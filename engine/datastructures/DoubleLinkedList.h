#pragma once

#include "engine/datastructures/DoubleLinkedListNode.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace engine {

/// A doubly linked list of values of any kind. The list owns its nodes but not what the values refer to
/// (a list of pointers borrows the objects). Nodes that leave the list are kept as spares and reused by
/// the next pushes, so a list that has once held n values holds n again without allocating; `reserve`
/// makes the spares up front, before a run that must not allocate.
template <typename T> class DoubleLinkedList {
public:
    using Node = DoubleLinkedListNode<T>;

    DoubleLinkedList() = default;
    ~DoubleLinkedList() {
        deleteChain(_head);
        deleteChain(_spare);
    }
    DoubleLinkedList(DoubleLinkedList&& other) noexcept { takeFrom(other); }
    DoubleLinkedList& operator=(DoubleLinkedList&& other) noexcept {
        if (this != &other) {
            deleteChain(_head);
            deleteChain(_spare);
            takeFrom(other);
        }
        return *this;
    }
    DoubleLinkedList(const DoubleLinkedList&) = delete;
    DoubleLinkedList& operator=(const DoubleLinkedList&) = delete;

    /// Empties the list: no head, no tail, count 0.
    void clear() {
        while (_head != nullptr) {
            pop(*_head);
        }
    }

    Node* getHead() const { return _head; }
    Node* getTail() const { return _tail; }
    std::uint32_t getNumNodes() const { return _numNodes; }
    bool empty() const { return _head == nullptr; }

    /// Wraps the value in a node and links it in front.
    void pushHead(T value) {
        Node* node = makeNode(std::move(value));
        node->next = _head;
        if (_head != nullptr) {
            _head->previous = node;
        } else {
            _tail = node;
        }
        _head = node;
        ++_numNodes;
    }

    /// Wraps the value in a node and links it at the back.
    void pushTail(T value) {
        Node* node = makeNode(std::move(value));
        node->previous = _tail;
        if (_tail != nullptr) {
            _tail->next = node;
        } else {
            _head = node;
        }
        _tail = node;
        ++_numNodes;
    }

    /// Unlinks a node of this list (the caller guarantees it is one) and gives the node that followed it,
    /// or nullptr, so a caller can remove nodes while walking forward. The node must not be used after.
    Node* pop(Node& node) {
        Node* following = node.next;
        if (node.previous != nullptr) {
            node.previous->next = node.next;
        } else {
            _head = node.next;
        }
        if (node.next != nullptr) {
            node.next->previous = node.previous;
        } else {
            _tail = node.previous;
        }
        --_numNodes;
        keepSpare(node);
        return following;
    }

    /// Removes the first node and gives its value, or none when the list is empty.
    std::optional<T> popHead() {
        if (_head == nullptr) {
            return std::nullopt;
        }
        std::optional<T> value(std::move(_head->data));
        pop(*_head);
        return value;
    }

    /// Removes the last node and gives its value, or none when the list is empty.
    std::optional<T> popTail() {
        if (_tail == nullptr) {
            return std::nullopt;
        }
        std::optional<T> value(std::move(_tail->data));
        pop(*_tail);
        return value;
    }

    /// Makes spare nodes until the list and its spares together can hold `count` values without
    /// allocating. Only for value types that can be made empty (default-constructible).
    void reserve(std::uint32_t count) {
        std::uint32_t available = _numNodes + _numSpare;
        for (; available < count; ++available) {
            Node* node = new Node(T{});
            node->next = _spare;
            _spare = node;
            ++_numSpare;
        }
    }

private:
    Node* makeNode(T&& value) {
        if (_spare == nullptr) {
            return new Node(std::move(value));
        }
        Node* node = _spare;
        _spare = node->next;
        --_numSpare;
        node->data = std::move(value);
        node->next = nullptr;
        node->previous = nullptr;
        return node;
    }

    void keepSpare(Node& node) {
        if constexpr (std::is_default_constructible_v<T>) {
            node.data = T{}; // a spare holds on to nothing
        }
        node.previous = nullptr;
        node.next = _spare;
        _spare = &node;
        ++_numSpare;
    }

    static void deleteChain(Node* node) {
        while (node != nullptr) {
            Node* following = node->next;
            delete node;
            node = following;
        }
    }

    void takeFrom(DoubleLinkedList& other) {
        _head = std::exchange(other._head, nullptr);
        _tail = std::exchange(other._tail, nullptr);
        _numNodes = std::exchange(other._numNodes, 0);
        _spare = std::exchange(other._spare, nullptr);
        _numSpare = std::exchange(other._numSpare, 0);
    }

    Node* _head = nullptr;
    Node* _tail = nullptr;
    std::uint32_t _numNodes = 0;
    Node* _spare = nullptr; // unlinked nodes kept for reuse, chained by `next`
    std::uint32_t _numSpare = 0;
};

} // namespace engine
