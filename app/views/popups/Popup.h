#pragma once

#include "app/events/EventDispatcher.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

/// What every popup shares: the layout file that draws it, the texts a screen reader announces when it
/// opens, its fixed size in layout units, its layout state ("tablet" or "phone"), and what Escape does.
/// Popups are opened and closed through the PopupLayer; they talk to their owners only through events.
class Popup : public EventDispatcher {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("popups are made by their owners")
    Q_PROPERTY(QString viewName READ viewName CONSTANT)
    Q_PROPERTY(QString accessibleTitle READ accessibleTitle NOTIFY accessibleTextChanged)
    Q_PROPERTY(QString accessibleDescription READ accessibleDescription NOTIFY accessibleTextChanged)
    Q_PROPERTY(QString layoutState READ layoutState WRITE setLayoutState NOTIFY layoutStateChanged)
    Q_PROPERTY(int popupWidth READ popupWidth CONSTANT)
    Q_PROPERTY(int popupHeight READ popupHeight CONSTANT)

public:
    static constexpr int WIDTH = 666;
    static constexpr int HEIGHT = 300;
    static inline const QString TABLET = QStringLiteral("tablet");
    static inline const QString PHONE = QStringLiteral("phone");

    /// `viewName` is the QML file that draws this popup ("AlertPopupView.qml").
    explicit Popup(QString viewName, QObject* parent = nullptr);

    QString viewName() const { return _viewName; }
    virtual QString accessibleTitle() const = 0;
    virtual QString accessibleDescription() const { return {}; }
    QString layoutState() const { return _layoutState; }
    void setLayoutState(const QString& state);
    int popupWidth() const { return WIDTH; }
    int popupHeight() const { return HEIGHT; }

    /// Escape pressed while this popup is the topmost: does what its close (or OK) button would; nothing for
    /// popups the user cannot dismiss.
    Q_INVOKABLE virtual void escape() {}

signals:
    void accessibleTextChanged();
    void layoutStateChanged();

private:
    QString _viewName;
    QString _layoutState = TABLET;
};

} // namespace app
