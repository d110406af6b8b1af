/*
 * Keeps the shared count of head bytes within its bound without a lock; a failed exchange reloads
 * the count, so each try judges the bound afresh.
 */
#include "server/HeadMemory.h"

namespace server {

bool HeadMemory::change(std::size_t from, std::size_t to) {
    if (to <= from) {
        _held.fetch_sub(from - to, std::memory_order_relaxed);
        return true;
    }
    const std::size_t more = to - from;
    std::size_t held = _held.load(std::memory_order_relaxed);
    do {
        if (held + more > _limit && to > ALLOWANCE)
            return false;
    } while (!_held.compare_exchange_weak(held, held + more, std::memory_order_relaxed));
    return true;
}

} // namespace server
