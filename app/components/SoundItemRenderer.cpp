/*
 * Turns a press on a tile into a playback and keeps the tile's pressed state in step with it.
 * press() does nothing until setData() has supplied an entry; it then picks volume and opacity
 * from one zone, starts the sound and remembers its id. Two paths lead back to "up": release(),
 * and onPlaybackFinished() for a remembered id. The setters emit only on a real change, so both
 * paths can run for one press with a single stateChanged.
 */
#include "app/components/SoundItemRenderer.h"

#include "app/util/VolumeZones.h"

#include "app/assets/images/icons/Icons.h"
#include "app/shell/LiveSound.h"
#include "app/vo/SoundVo.h"

#include <algorithm>
#include <exception>

namespace app {

SoundItemRenderer::SoundItemRenderer(LiveSound& live, QObject* parent) : QObject(parent), _live(&live) {
    connect(&_live->output(), &platform::SoundOutput::finished, this, &SoundItemRenderer::onPlaybackFinished);
}

void SoundItemRenderer::setData(SoundVo* entry) {
    _soundVo = entry;
    _prepImage = entry != nullptr ? Icons::noteImage(entry->imageName()) : QUrl();
    emit dataChanged();
    setDebugInfo(QStringLiteral("loaded"));
}

QObject* SoundItemRenderer::soundVoObject() const {
    return _soundVo;
}

QString SoundItemRenderer::noteName() const {
    return _soundVo != nullptr ? _soundVo->name() : QString();
}

void SoundItemRenderer::setFontSize(int size) {
    if (size == _fontSize)
        return;
    _fontSize = size;
    emit fontSizeChanged();
}

void SoundItemRenderer::setParentView(QObject* view) {
    if (view == _parentView)
        return;
    _parentView = view;
    emit parentViewChanged();
}

SoundItemRenderer::Zone SoundItemRenderer::zoneFor(double y, double height) {
    const VolumeZones::Zone& zone = VolumeZones::zoneFor(y, height);
    return {zone.volume, zone.velocityAlpha};
}

void SoundItemRenderer::press(double y, double height) {
    if (_pressed || _soundVo == nullptr)
        return;
    setPressed(true);
    const Zone zone = zoneFor(y, height);
    if (zone.velocityAlpha != _velocityAlpha) {
        _velocityAlpha = zone.velocityAlpha;
        emit velocityAlphaChanged();
    }
    try {
        _sc = _live->play(*_soundVo, zone.volume);
        if (_callback)
            _callback(*_soundVo, zone.volume);
        // release() leaves the id here, so pressing again while the first note sounds gives two
        // entries, and whichever ends first returns the tile to "up".
        _watched.push_back(_sc);
    } catch (const std::exception& error) {
        // When play() throws, _sc keeps its earlier value and no id is added; the tile stays
        // pressed until release(), which also clears this text.
        setDebugInfo(QString::fromUtf8(error.what()));
    }
}

void SoundItemRenderer::release() {
    setPressed(false);
    setDebugInfo(QString());
}

void SoundItemRenderer::onPlaybackFinished(std::uint64_t id) {
    const auto found = std::find(_watched.begin(), _watched.end(), id);
    if (id == 0 || found == _watched.end())
        return;
    _watched.erase(found);
    setPressed(false);
}

void SoundItemRenderer::setPressed(bool pressed) {
    if (pressed == _pressed)
        return;
    _pressed = pressed;
    emit stateChanged();
}

void SoundItemRenderer::setDebugInfo(const QString& text) {
    if (text == _debugInfo)
        return;
    _debugInfo = text;
    emit debugInfoChanged();
}

} // namespace app
