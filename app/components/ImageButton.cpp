/*
 * Tracks a press from down to up and reports a click only when a release follows a press and lands
 * inside. The held flag and the shown picture are separate: leaving restores the idle picture but
 * keeps the press held, so coming back and releasing still clicks.
 */
#include "app/components/ImageButton.h"

namespace app {

ImageButton::ImageButton(QString accessibleName, QObject* parent)
    : QObject(parent), _accessibleName(std::move(accessibleName)) {}

void ImageButton::setUpImage(const QUrl& image) {
    if (image == _upImage)
        return;
    _upImage = image;
    emit upImageChanged();
    // While the selected picture is showing, a new idle picture changes nothing on screen.
    if (!_showSelected)
        emit shownImageChanged();
}

void ImageButton::setSelectedImage(const QUrl& image) {
    if (image == _selectedImage)
        return;
    _selectedImage = image;
    emit selectedImageChanged();
    if (_showSelected)
        emit shownImageChanged();
}

void ImageButton::showSelected(bool selected) {
    if (selected == _showSelected)
        return;
    _showSelected = selected;
    emit shownImageChanged();
}

void ImageButton::press() {
    _held = true;
    showSelected(true);
    emit pressed();
}

void ImageButton::release(bool inside) {
    const bool wasHeld = _held;
    _held = false;
    showSelected(false);
    if (wasHeld && inside)
        emit clicked();
}

void ImageButton::leave() {
    showSelected(false);
}

void ImageButton::activate() {
    press();
    release(true);
}

} // namespace app
