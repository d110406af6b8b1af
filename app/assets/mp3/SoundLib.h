#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

#include "app/assets/mp3/NoteCatalogue.h"
#include "app/vo/SoundVo.h"
#include "platform/mp3/Mp3Sound.h"

namespace app {

/// The instrument's 37 notes. Creating it loads every note recording embedded in the app and makes one
/// SoundVo per note, plus the two lists the home screen deals its tiles from. Everything lives as long as the
/// SoundLib and never changes.
///
/// Per note (entry name `Gs1`, file "G#1 MF STAC.mp3") it holds the embedded sample under
/// "Gs1_MF_STAC_Class", the sound made from it under "Gs1_MF_STAC" and the entry under "Gs1".
class SoundLib : public QObject {
    Q_OBJECT

public:
    static constexpr int NOTE_COUNT = NoteCatalogue::NOTE_COUNT;
    /// Where the note recordings are embedded (Qt resources), as a file path for QFile. As a URL the '#' of
    /// the file names must be escaped ("qrc:/qt/qml/TackPiano/assets/mp3/G%231%20MF%20STAC.mp3").
    static constexpr const char* ASSET_FOLDER = ":/qt/qml/TackPiano/assets/mp3/";

    /// Throws std::runtime_error (platform::Mp3Error where a file is not an MP3) naming the file when a note
    /// recording is missing or unreadable.
    explicit SoundLib(QObject* parent = nullptr);

    /// All 37 entries in index order (the tablet grid).
    const QList<SoundVo*>& soundLibTablet() const { return _soundLibTablet; }
    /// The 20 entries of the phone grid, in index order: 0, 1 and the even indices 2 to 36.
    const QList<SoundVo*>& soundLibPhone() const { return _soundLibPhone; }

    /// The entry named `name` ("Gs1"), or nullptr.
    SoundVo* entry(const QString& name) const;
    /// The sound named `name` ("Gs1_MF_STAC"), or nullptr.
    platform::Mp3Sound* sound(const QString& name) const;
    /// The embedded MP3 bytes named `name` ("Gs1_MF_STAC_Class"); empty when there is none.
    QByteArray sample(const QString& name) const;

    /// The sample file of the entry named `entryName` ("Gs1" -> "G#1 MF STAC.mp3"), or an empty text.
    static QString sampleFileName(const QString& entryName);

private:
    QHash<QString, QByteArray> _samples;
    std::map<QString, std::unique_ptr<platform::Mp3Sound>> _sounds;
    QHash<QString, SoundVo*> _entries;
    QList<SoundVo*> _soundLibTablet;
    QList<SoundVo*> _soundLibPhone;
};

} // namespace app
