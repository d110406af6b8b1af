#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace app {

/// A push button drawn as a picture: `upImage` when idle, `selectedImage` while pressed. It does nothing
/// itself; its owner listens for pressed() or clicked(). ImageButtonView.qml draws it (letterboxed, smooth,
/// hand cursor) and forwards the pointer, the keyboard and the accessibility press action.
class ImageButton : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the popup that owns it")
    Q_PROPERTY(QUrl upImage READ upImage WRITE setUpImage NOTIFY upImageChanged)
    Q_PROPERTY(QUrl selectedImage READ selectedImage WRITE setSelectedImage NOTIFY selectedImageChanged)
    Q_PROPERTY(QUrl shownImage READ shownImage NOTIFY shownImageChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName CONSTANT)
    Q_PROPERTY(bool isToggle READ isToggle CONSTANT)
    Q_PROPERTY(bool checked READ isChecked NOTIFY shownImageChanged)

public:
    /// `accessibleName` is what a screen reader says for the button ("Close", "Save").
    explicit ImageButton(QString accessibleName = {}, QObject* parent = nullptr);

    QUrl upImage() const { return _upImage; }
    QUrl selectedImage() const { return _selectedImage; }
    void setUpImage(const QUrl& image);
    void setSelectedImage(const QUrl& image);
    /// The picture on screen now.
    QUrl shownImage() const { return _showSelected ? _selectedImage : _upImage; }
    QString accessibleName() const { return _accessibleName; }
    virtual bool isToggle() const { return false; }
    virtual bool isChecked() const { return false; }

    /// Mouse-down or touch-down.
    Q_INVOKABLE virtual void press();
    /// Mouse-up; `inside` tells whether the pointer is still over the button (then it is a click).
    Q_INVOKABLE virtual void release(bool inside = true);
    /// The pointer left the button.
    Q_INVOKABLE virtual void leave();
    /// A press and a release in one (keyboard, screen reader).
    Q_INVOKABLE void activate();

signals:
    void upImageChanged();
    void selectedImageChanged();
    void shownImageChanged();
    void pressed();
    void clicked();

protected:
    void showSelected(bool selected);
    bool isHeld() const { return _held; }
    void setHeld(bool held) { _held = held; }

private:
    QUrl _upImage;
    QUrl _selectedImage;
    QString _accessibleName;
    bool _showSelected = false;
    bool _held = false;
};

} // namespace app
