#pragma once

#include "app/components/ImageButton.h"

namespace app {

/// A two-state switch drawn as a picture: "unselected" (where it starts) shows `upImage`, "selected" shows
/// `selectedImage`. A press switches the state before the owner hears of the press, so an owner reads the
/// state the press has just produced; release and leaving change nothing.
class ToggleImageButton : public ImageButton {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the popup that owns it")
    Q_PROPERTY(QString currentState READ currentState NOTIFY currentStateChanged)

public:
    static inline const QString SELECTED = QStringLiteral("selected");
    static inline const QString UNSELECTED = QStringLiteral("unselected");

    explicit ToggleImageButton(QString accessibleName = {}, QObject* parent = nullptr);

    QString currentState() const { return _selected ? SELECTED : UNSELECTED; }
    /// "selected" or "unselected"; any other text is ignored.
    void setCurrentState(const QString& state);
    bool isSelected() const { return _selected; }
    bool isToggle() const override { return true; }
    bool isChecked() const override { return _selected; }

    void press() override;
    void release(bool inside = true) override;
    void leave() override {}

signals:
    void currentStateChanged();

private:
    bool _selected = false;
};

} // namespace app
