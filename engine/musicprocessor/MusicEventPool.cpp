#include "engine/musicprocessor/MusicEventPool.h"

#include "engine/musicprocessor/MusicEvent.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TP_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TP_POOL_POISONS 1
#endif
#endif

#ifdef TP_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace engine {
namespace {

// A spare block holds nothing but the link to the next spare one.
struct SpareBlock {
    SpareBlock* next;
};
static_assert(sizeof(MusicEvent) >= sizeof(SpareBlock));

constexpr std::size_t BLOCK_SIZE = sizeof(MusicEvent);

// Under AddressSanitizer a spare block is poisoned, so an event used after its deletion is still reported
// although its memory has not gone back to the heap.
void poison(void* block) noexcept {
#ifdef TP_POOL_POISONS
    ASAN_POISON_MEMORY_REGION(block, BLOCK_SIZE);
#else
    (void)block;
#endif
}

void unpoison(void* block) noexcept {
#ifdef TP_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(block, BLOCK_SIZE);
#else
    (void)block;
#endif
}

struct SpareList {
    SpareBlock* head = nullptr;
    std::size_t count = 0;

    void release() noexcept {
        while (head != nullptr) {
            unpoison(head);
            SpareBlock* following = head->next;
            ::operator delete(head);
            head = following;
        }
        count = 0;
    }
    ~SpareList();
};

// Trivially destructible, so it can still be read while and after this thread's list is destroyed: events
// deleted then (by static or thread-local objects that outlive the list) go straight back to the heap.
thread_local bool t_listGone = false;

SpareList::~SpareList() {
    release();
    t_listGone = true;
}

// Made on a thread's first use, destroyed when the thread ends.
SpareList* spareList() noexcept {
    if (t_listGone)
        return nullptr;
    thread_local SpareList list;
    return &list;
}

} // namespace

void* MusicEventPool::take() {
    SpareList* list = spareList();
    if (list == nullptr || list->head == nullptr)
        return ::operator new(BLOCK_SIZE);
    SpareBlock* block = list->head;
    unpoison(block);
    list->head = block->next;
    --list->count;
    return block;
}

void MusicEventPool::give(void* block) noexcept {
    if (block == nullptr)
        return;
    SpareList* list = spareList();
    if (list == nullptr || list->count >= MAX_SPARE) {
        ::operator delete(block);
        return;
    }
    auto* spare = new (block) SpareBlock{list->head};
    poison(spare);
    list->head = spare;
    ++list->count;
}

std::size_t MusicEventPool::spareCount() noexcept {
    const SpareList* list = spareList();
    return list == nullptr ? 0 : list->count;
}

void MusicEventPool::releaseSpare() noexcept {
    if (SpareList* list = spareList())
        list->release();
}

} // namespace engine
