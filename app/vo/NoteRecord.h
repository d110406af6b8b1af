#pragma once

#include <cstdint>
#include <vector>

namespace app {

/// One note of a recorded performance: when it was played, which catalogue entry, and how loud.
struct NoteRecord {
    /// Whole milliseconds after the recording's first note (0 for the first note).
    double offsetMs = 0;
    /// The catalogue index of the note played, 0 to 36.
    std::uint32_t sampleIndex = 0;
    /// The volume the tile played it at: 1, 0.5 or 0.2.
    double volume = 0;

    friend bool operator==(const NoteRecord&, const NoteRecord&) = default;
};

/// A recorded performance: notes in the order they were played, so offsets never decrease.
using NoteSequence = std::vector<NoteRecord>;

} // namespace app
