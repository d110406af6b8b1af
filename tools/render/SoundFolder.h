#pragma once

#include "engine/musicprocessor/SoundList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace app {
class SoundLib;
}

namespace tools {

/// The numbered sounds the headless renderer plays: either the app's own note catalogue or a folder of
/// files named 0.mp3 ... 36.mp3 (or .wav). It owns the decoders the synthesizer reads from.
class SoundFolder {
public:
    /// Every note of the app's catalogue, decoded from the recordings embedded in the app.
    static std::unique_ptr<SoundFolder> fromCatalogue();
    /// The files DIR/i.mp3 or DIR/i.wav for i from 0 to 36 that exist (an index may have none). Throws
    /// std::runtime_error naming the file when one cannot be read, or when the folder holds none.
    static std::unique_ptr<SoundFolder> fromDirectory(const std::string& dir);

    ~SoundFolder();
    bool has(std::uint32_t index) const { return _sounds.count(std::int32_t(index)) != 0; }
    /// The pairs of index and sound for the synthesizer; valid while this folder lives.
    engine::SoundList soundList() const;

private:
    SoundFolder() = default;
    std::map<std::int32_t, std::unique_ptr<engine::IPlatformSound>> _sounds;
    std::unique_ptr<app::SoundLib> _catalogue; // when the sounds come from it
};

} // namespace tools
