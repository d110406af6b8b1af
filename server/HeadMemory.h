#pragma once

#include <atomic>
#include <cstddef>

namespace server {

/// The bytes all connections hold for request heads that are not complete yet, against a bound for the
/// whole server. Safe from any thread.
class HeadMemory {
public:
    explicit HeadMemory(std::size_t limit) : _limit(limit) {}
    /// Changes what one connection holds from `from` to `to` bytes; false (and nothing changed) when growing
    /// past the bound.
    bool change(std::size_t from, std::size_t to);
    /// What a connection may always hold, whatever the others hold: a real client's whole head, nearly
    /// always, so that an attack that fills the bound does not shut real clients out.
    static constexpr std::size_t ALLOWANCE = 4 * 1024;
    std::size_t held() const { return _held.load(std::memory_order_relaxed); }
    std::size_t limit() const { return _limit; }

private:
    const std::size_t _limit;
    std::atomic<std::size_t> _held{0};
};

} // namespace server
