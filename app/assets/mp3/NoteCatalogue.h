#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace app {

/// The instrument's 37 notes as a table: for each catalogue index, the entry's name, its recording's file,
/// its place in the scale and its display data, and whether the phone grid deals it. Everything that needs
/// the catalogue without Qt (the renderer's tools and benchmarks) reads it here; SoundLib makes its entries
/// from it.
class NoteCatalogue {
public:
    static constexpr int NOTE_COUNT = 37;

    struct Row {
        /// The entry's name ("Gs1"): raised notes spelt as sharps.
        const char* entry;
        /// The recording's file name in the note folder ("G#1 MF STAC.mp3").
        const char* file;
        /// Octave number, 1 to 7.
        std::int32_t octave;
        /// Pitch class counted from C = 1 to B = 12.
        std::int32_t noteInOctave;
        /// Display name; may spell a raised note as a flat ("Ab3").
        const char* name;
        /// Name of the entry's picture; empty where it has none.
        const char* imageName;
        /// Whether the phone's 20-note list holds it.
        bool onPhone;
    };

    /// Every row, in catalogue index order.
    static const std::array<Row, NOTE_COUNT>& rows();
    /// The catalogue index of the entry named `entry` ("Gs1"), or -1.
    static int indexOf(std::string_view entry);
    /// The catalogue indices of the tablet grid (all 37) or of the phone grid (20), in index order.
    static std::vector<std::uint32_t> indices(bool phone);
};

} // namespace app
