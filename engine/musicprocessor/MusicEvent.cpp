/*
 * Copies events field by field, routes their memory through the per-thread pool, and gives them a
 * short text form. A clone takes its block from the pool too, as `make_unique` calls the class's
 * own `operator new`.
 */
#include "engine/musicprocessor/MusicEvent.h"

#include "engine/musicprocessor/MusicEventPool.h"
#include "engine/util/NumberText.h"

namespace engine {

std::unique_ptr<MusicEvent> MusicEvent::clone() const {
    auto copy = std::make_unique<MusicEvent>(time);
    copy->copyContentFrom(*this);
    return copy;
}

void MusicEvent::copyContentFrom(const MusicEvent& other) {
    // Copying onto itself would change nothing, so the field work is skipped.
    if (&other == this) {
        return;
    }
    time = other.time;
    type = other.type;
    target = other.target;
    number0 = other.number0;
    number1 = other.number1;
    number2 = other.number2;
    number3 = other.number3;
    int0 = other.int0;
    int1 = other.int1;
    int2 = other.int2;
    int3 = other.int3;
    boolean0 = other.boolean0;
    boolean1 = other.boolean1;
    boolean2 = other.boolean2;
    boolean3 = other.boolean3;
    string0 = other.string0;
    string1 = other.string1;
    string2 = other.string2;
    string3 = other.string3;
}

void* MusicEvent::operator new(std::size_t size) {
    // A request of another size goes to the heap, because pool blocks fit exactly one event.
    return size == sizeof(MusicEvent) ? MusicEventPool::take() : ::operator new(size);
}

// The size test mirrors `operator new`, so a block returns to the allocator it came from.
void MusicEvent::operator delete(void* block, std::size_t size) noexcept {
    if (size == sizeof(MusicEvent))
        MusicEventPool::give(block);
    else
        ::operator delete(block);
}

std::string MusicEvent::toString() const {
    return "event:(" + formatReal(time, RealTextForm::ShortestUnsignedZero) + "," + std::to_string(int0) +
           ")";
}

} // namespace engine
