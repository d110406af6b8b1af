#pragma once

#include <cstddef>

namespace engine {

/// The memory behind every `MusicEvent`: a free list of event-sized blocks, one per thread. Deleting an
/// event puts its block on the list and making one takes a block from it, so once a render has warmed the
/// list up, the note-ons that a sequencer makes for every block and the graph deletes at the next block
/// cost no heap allocation. Ownership does not change: lists and `std::unique_ptr` still own and delete
/// events as before; only where the bytes come from and go to does. The list keeps at most MAX_SPARE blocks
/// and gives any beyond that back to the heap, so a very long sequence does not pin its memory for good.
class MusicEventPool {
public:
    /// The most blocks a thread keeps for reuse: far more than a block's events, about half a megabyte.
    static constexpr std::size_t MAX_SPARE = 4096;

    /// A block for one event: a spare one of this thread when there is one, else a new one from the heap.
    /// Throws std::bad_alloc when the heap has none.
    static void* take();

    /// Takes back a block that `take` gave (on any thread): kept for reuse up to MAX_SPARE, else freed.
    static void give(void* block) noexcept;

    /// How many blocks this thread keeps for reuse now.
    static std::size_t spareCount() noexcept;

    /// Frees every block this thread keeps for reuse.
    static void releaseSpare() noexcept;
};

} // namespace engine
