/*
 * Fills a SoundFolder in one of two ways and answers which note indices it holds. The catalogue
 * factories take their sounds from the recordings built into the program. The directory factory
 * first lists the indices that have a file and then hands NoteSounds a callback that opens one
 * index at a time. Both routes end in the same list, which has() searches.
 */
#include "tools/render/SoundFolder.h"

#include "app/assets/mp3/NoteCatalogue.h"
#include "app/assets/mp3/NoteRecordings.h"
#include "engine/musicprocessor/DecodedSound.h"
#include "platform/mp3/Mp3Decoder.h"
#include "tools/render/WavDecoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tools {

namespace {

std::vector<char> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

} // namespace

std::unique_ptr<SoundFolder> SoundFolder::fromCatalogue(const std::vector<std::uint32_t>& indices) {
    std::unique_ptr<SoundFolder> folder(new SoundFolder);
    folder->_sounds = app::NoteRecordings::sounds(indices);
    return folder;
}

std::unique_ptr<SoundFolder> SoundFolder::fromCatalogue() {
    return fromCatalogue(app::NoteCatalogue::indices(false));
}

std::unique_ptr<SoundFolder> SoundFolder::fromDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(dir))
        throw std::runtime_error("sound folder " + dir + " is not a folder");
    // File names carry the plain decimal index without padding, so index 7 with ".mp3" is 7.mp3
    // and not 07.mp3.
    auto fileOf = [&](std::uint32_t index, const char* extension) {
        return fs::path(dir) / (std::to_string(index) + extension);
    };
    // Gaps are allowed: only an index with at least one of the two files is listed, and the
    // callback below relies on that.
    std::vector<std::uint32_t> present;
    for (std::uint32_t index = 0; index < app::NoteCatalogue::NOTE_COUNT; ++index)
        if (fs::exists(fileOf(index, ".mp3")) || fs::exists(fileOf(index, ".wav")))
            present.push_back(index);
    if (present.empty())
        throw std::runtime_error("sound folder " + dir +
                                 " holds none of 0.mp3 ... 36.mp3 or 0.wav ... 36.wav");

    std::unique_ptr<SoundFolder> folder(new SoundFolder);
    folder->_sounds =
        app::NoteSounds(present, [&](std::uint32_t index) -> std::unique_ptr<engine::IPlatformSound> {
            // The MP3 wins when both files exist. Without one, the .wav must have been there when
            // the list was made.
            const fs::path mp3 = fileOf(index, ".mp3");
            if (!fs::exists(mp3))
                return std::make_unique<engine::DecodedSound>(
                    WavDecoder::decodeFile(fileOf(index, ".wav").string()));
            try {
                return std::make_unique<platform::Mp3Decoder>(readFile(mp3));
            } catch (const platform::Mp3Error& e) {
                // The decoder was given only bytes, so the path is added here. WavDecoder puts the
                // path in its own errors.
                throw std::runtime_error(mp3.string() + ": " + e.what());
            }
        });
    return folder;
}

bool SoundFolder::has(std::uint32_t index) const {
    const auto& list = _sounds.list();
    return std::any_of(list.begin(), list.end(),
                       [index](const auto& pair) { return pair.first == static_cast<std::int32_t>(index); });
}

} // namespace tools
