#include "tools/render/SoundFolder.h"

#include "app/assets/mp3/SoundLib.h"
#include "platform/mp3/Mp3Decoder.h"
#include "tools/render/MemorySound.h"
#include "tools/render/WavDecoder.h"

#include <QByteArray>
#include <QFile>

#include <filesystem>
#include <stdexcept>

namespace tools {

SoundFolder::~SoundFolder() = default;

std::unique_ptr<SoundFolder> SoundFolder::fromCatalogue() {
    std::unique_ptr<SoundFolder> folder(new SoundFolder);
    folder->_catalogue = std::make_unique<app::SoundLib>();
    for (const app::SoundVo* entry : folder->_catalogue->soundLibTablet())
        folder->_sounds[std::int32_t(entry->index())] = entry->soundAsset()->openDecoder();
    return folder;
}

std::unique_ptr<SoundFolder> SoundFolder::fromDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(dir))
        throw std::runtime_error("sound folder " + dir + " is not a folder");
    std::unique_ptr<SoundFolder> folder(new SoundFolder);
    for (int index = 0; index <= 36; ++index) {
        const fs::path mp3 = fs::path(dir) / (std::to_string(index) + ".mp3");
        const fs::path wav = fs::path(dir) / (std::to_string(index) + ".wav");
        if (fs::exists(mp3)) {
            QFile file(QString::fromStdString(mp3.string()));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot open " + mp3.string());
            try {
                folder->_sounds[index] = std::make_unique<platform::Mp3Decoder>(file.readAll());
            } catch (const platform::Mp3Error& e) {
                throw std::runtime_error(mp3.string() + ": " + e.what());
            }
        } else if (fs::exists(wav)) {
            folder->_sounds[index] = std::make_unique<MemorySound>(WavDecoder::decodeFile(wav.string()));
        }
    }
    if (folder->_sounds.empty())
        throw std::runtime_error("sound folder " + dir +
                                 " holds none of 0.mp3 ... 36.mp3 or 0.wav ... 36.wav");
    return folder;
}

engine::SoundList SoundFolder::soundList() const {
    engine::SoundList list;
    for (const auto& [index, sound] : _sounds)
        list.emplace_back(index, sound.get());
    return list;
}

} // namespace tools
