/*
 * Stores one catalogue entry's values: the strings arrive by value and are moved in, the sound
 * pointer is only copied.
 */
#include "app/vo/SoundVo.h"

namespace app {

SoundVo::SoundVo(std::uint32_t index, platform::Mp3Sound* soundAsset, std::int32_t octave,
                 std::int32_t noteInOctave, QString name, QString imageName, QObject* parent)
    : QObject(parent), _soundAsset(soundAsset), _octave(octave), _noteInOctave(noteInOctave),
      _name(std::move(name)), _imageName(std::move(imageName)), _index(index) {}

} // namespace app
