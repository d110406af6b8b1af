#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace platform {

/// A bounded queue between exactly one producer thread and one consumer thread. Neither side locks or
/// allocates, so the audio thread can use it. Capacity must be a power of two; one slot stays empty.
template <typename T, std::size_t Capacity> class SpscQueue {
    static_assert((Capacity & (Capacity - 1)) == 0 && Capacity >= 2, "capacity must be a power of two");

public:
    /// The most values the queue holds at once.
    static constexpr std::size_t USABLE = Capacity - 1;

    /// Producer side. Returns false, leaving the queue as it was, when the queue is full.
    bool push(const T& value) noexcept {
        const std::size_t head = _head.load(std::memory_order_relaxed);
        const std::size_t next = (head + 1) & (Capacity - 1);
        if (next == _tail.load(std::memory_order_acquire))
            return false;
        _slots[head] = value;
        _head.store(next, std::memory_order_release);
        return true;
    }

    /// Consumer side. Returns the oldest value, or nothing when the queue is empty.
    std::optional<T> pop() noexcept {
        const std::size_t tail = _tail.load(std::memory_order_relaxed);
        if (tail == _head.load(std::memory_order_acquire))
            return std::nullopt;
        T value = _slots[tail];
        _tail.store((tail + 1) & (Capacity - 1), std::memory_order_release);
        return value;
    }

private:
    std::array<T, Capacity> _slots{};
    alignas(64) std::atomic<std::size_t> _head{0};
    alignas(64) std::atomic<std::size_t> _tail{0};
};

} // namespace platform
