/*
 * Builds the note library in one pass over the catalogue: each row's file is read, made into a
 * sound and filed under names derived from the entry name, and one SoundVo per row then goes into
 * the entry table and the grid lists. The lookups afterwards only read these tables and answer
 * null or empty for an unknown name.
 */
#include "app/assets/mp3/SoundLib.h"

#include "app/assets/mp3/NoteCatalogue.h"

#include <QFile>

#include <stdexcept>

namespace app {

SoundLib::SoundLib(QObject* parent) : QObject(parent) {
    for (std::uint32_t index = 0; index < NoteCatalogue::rows().size(); ++index) {
        const NoteCatalogue::Row& row = NoteCatalogue::rows()[index];
        const QString entryName = QString::fromLatin1(row.entry);
        const QString path = QString::fromLatin1(ASSET_FOLDER) + QString::fromLatin1(row.file);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("missing note recording \"" + std::string(row.file) + "\"");
        QByteArray bytes = file.readAll();
        auto sound = std::make_unique<platform::Mp3Sound>(bytes);
        // Taken before the map receives ownership, because the SoundVo needs the pointer after
        // `sound` has been moved from.
        platform::Mp3Sound* soundAsset = sound.get();
        _samples.insert(entryName + QStringLiteral("_MF_STAC_Class"), bytes);
        _sounds.emplace(entryName + QStringLiteral("_MF_STAC"), std::move(sound));

        // The SoundLib is the parent and so deletes the entries; the table and the lists hold
        // plain pointers.
        auto* vo = new SoundVo(index, soundAsset, row.octave, row.noteInOctave, QString::fromLatin1(row.name),
                               QString::fromLatin1(row.imageName), this);
        _entries.insert(entryName, vo);
        _soundLibTablet.append(vo);
        if (row.onPhone)
            _soundLibPhone.append(vo);
    }
}

SoundVo* SoundLib::entry(const QString& name) const {
    return _entries.value(name, nullptr);
}

platform::Mp3Sound* SoundLib::sound(const QString& name) const {
    auto it = _sounds.find(name);
    return it == _sounds.end() ? nullptr : it->second.get();
}

QByteArray SoundLib::sample(const QString& name) const {
    return _samples.value(name);
}

QString SoundLib::sampleFileName(const QString& entryName) {
    const int index = NoteCatalogue::indexOf(entryName.toStdString());
    return index < 0 ? QString() : QString::fromLatin1(NoteCatalogue::rows()[std::size_t(index)].file);
}

} // namespace app
