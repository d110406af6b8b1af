#pragma once

#include "app/assets/mp3/NoteCatalogue.h"
#include "app/assets/mp3/NoteSounds.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace app {

/// The note recordings built into a program that has no Qt resources (the headless renderer, the render
/// benchmark): the same MP3 files the app embeds, found by catalogue index.
class NoteRecordings {
public:
    /// The MP3 bytes of the note with this catalogue index. Throws std::out_of_range for an index the
    /// catalogue does not have.
    static std::span<const std::uint8_t> bytes(std::uint32_t index);

    /// Each note in `indices` (by default the whole catalogue) decoded whole, the notes side by side on the
    /// machine's cores. Throws platform::Mp3Error when a recording does not decode.
    static NoteSounds sounds(const std::vector<std::uint32_t>& indices = NoteCatalogue::indices(false));

    /// The built-in file named `file` ("G#1 MF STAC.mp3"); empty when there is none.
    static std::span<const std::uint8_t> file(std::string_view file);
};

} // namespace app
