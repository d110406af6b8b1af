#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace platform {
class Mp3Sound;
}

namespace app {

/// One note of the catalogue: its sound, its place in the scale and its display data. Made with every value
/// at once and never changed; the properties are there so QML can bind to them.
class SoundVo : public QObject {
    Q_OBJECT
    Q_PROPERTY(int octave READ octave CONSTANT)
    Q_PROPERTY(int noteInOctave READ noteInOctave CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString imageName READ imageName CONSTANT)
    Q_PROPERTY(quint32 index READ index CONSTANT)

public:
    /// `soundAsset` is borrowed: the catalogue that owns it outlives its entries.
    SoundVo(std::uint32_t index, platform::Mp3Sound* soundAsset, std::int32_t octave,
            std::int32_t noteInOctave, QString name, QString imageName, QObject* parent = nullptr);

    /// The note's recording. It is the platform sound the sample player reads (put it in a SoundList): its
    /// decoded() copy, the one live sound plays. For a stream of your own use openDecoder().
    platform::Mp3Sound* soundAsset() const { return _soundAsset; }
    /// Octave number of the note (1 to 7 here).
    std::int32_t octave() const { return _octave; }
    /// Pitch class counted from C = 1 to B = 12.
    std::int32_t noteInOctave() const { return _noteInOctave; }
    /// Display name; may spell a raised note as a flat ("Ab3").
    const QString& name() const { return _name; }
    /// Name of the entry's picture; empty where it has none.
    const QString& imageName() const { return _imageName; }
    /// Catalogue index, 0 to 36: the note's identity in recordings and in the sample player.
    std::uint32_t index() const { return _index; }

private:
    platform::Mp3Sound* _soundAsset;
    std::int32_t _octave;
    std::int32_t _noteInOctave;
    QString _name;
    QString _imageName;
    std::uint32_t _index;
};

} // namespace app
