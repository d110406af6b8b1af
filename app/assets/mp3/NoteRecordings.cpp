/*
 * Turns catalogue indices into built-in MP3 bytes and those into decoded sounds, with a failed
 * lookup ending in an exception instead of an empty span.
 */
#include "app/assets/mp3/NoteRecordings.h"

#include "engine/musicprocessor/DecodedSound.h"
#include "platform/mp3/Mp3Decoder.h"

#include <stdexcept>
#include <string>

namespace app {

std::span<const std::uint8_t> NoteRecordings::bytes(std::uint32_t index) {
    if (index >= NoteCatalogue::rows().size())
        throw std::out_of_range("the catalogue has no note " + std::to_string(index));
    const char* name = NoteCatalogue::rows()[index].file;
    const auto found = file(name);
    if (found.empty())
        throw std::out_of_range(std::string("the note recording \"") + name + "\" is not built in");
    return found;
}

NoteSounds NoteRecordings::sounds(const std::vector<std::uint32_t>& indices) {
    return NoteSounds(indices, [](std::uint32_t index) {
        // The decoding happens inside the opener, so NoteSounds spreads it over several threads
        // along with the lookup.
        return std::make_unique<engine::DecodedSound>(platform::Mp3Decoder::decodeAll(bytes(index)));
    });
}

} // namespace app
