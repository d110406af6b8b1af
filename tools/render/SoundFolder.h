#pragma once

#include "app/assets/mp3/NoteSounds.h"
#include "engine/musicprocessor/SoundList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tools {

/// The numbered sounds the headless renderer plays: either the app's own note catalogue or a folder of
/// files named 0.mp3 ... 36.mp3 (or .wav). It owns the decoders the synthesizer reads from.
class SoundFolder {
public:
    /// The notes of the app's catalogue with these indices (by default all), decoded whole from the
    /// recordings built into the program.
    static std::unique_ptr<SoundFolder> fromCatalogue(const std::vector<std::uint32_t>& indices);
    static std::unique_ptr<SoundFolder> fromCatalogue();
    /// The files DIR/i.mp3 or DIR/i.wav for i from 0 to 36 that exist (an index may have none). Throws
    /// std::runtime_error naming the file when one cannot be read, or when the folder holds none.
    static std::unique_ptr<SoundFolder> fromDirectory(const std::string& dir);

    bool has(std::uint32_t index) const;
    /// The pairs of index and sound for the synthesizer; valid while this folder lives.
    const engine::SoundList& soundList() const { return _sounds.list(); }

private:
    SoundFolder() = default;
    app::NoteSounds _sounds;
};

} // namespace tools
