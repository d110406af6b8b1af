#pragma once

#include "app/components/ImageButton.h"
#include "app/views/popups/Popup.h"

namespace app {

/// One message and an OK button. Raised only by Alert::show; it takes itself off the screen (and is
/// deleted) on the press of OK, not on its release. Escape works as OK.
class AlertPopup : public Popup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("raised by Alert.show")
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(app::ImageButton* okButton READ okButton CONSTANT)
    Q_PROPERTY(QUrl topBackground READ topBackground CONSTANT)

public:
    explicit AlertPopup(QObject* parent = nullptr);

    QString message() const { return _message; }
    void setMessage(const QString& message);
    ImageButton* okButton() { return &_okButton; }
    /// The header picture of the "tablet" state.
    QUrl topBackground() const;

    QString accessibleTitle() const override { return QStringLiteral("Alert"); }
    QString accessibleDescription() const override { return _message; }
    void escape() override { _okButton.activate(); }

signals:
    void messageChanged();

private:
    void close();

    QString _message;
    ImageButton _okButton{QStringLiteral("OK")};
    bool _closed = false;
};

} // namespace app
