#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace app {

class InfoScreenVariant;

/// The information screens in the home screen's "info" state: a tablet screen with three sections
/// (InfoTabletView) or a phone screen of one scrolling page (InfoPhoneView). Only the variant of its state
/// is made. The variants' "closeInfo" bubbles up to here and leaves as closeInfo(). InfoScreen.qml draws it.
class InfoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isTablet READ isTablet WRITE setIsTablet NOTIFY isTabletChanged)

public:
    explicit InfoView(QQuickItem* parent = nullptr);

    /// True selects the "tablet" state (where it starts), false "phone".
    void setIsTablet(bool tablet);
    bool isTablet() const { return _isTablet; }

    /// The variant on screen, once it has been made.
    InfoScreenVariant* variant() const { return _variant; }
    /// Called by a variant when it is complete.
    void setVariant(InfoScreenVariant* variant) { _variant = variant; }

    /// Escape: closes the screen as its close button would.
    Q_INVOKABLE void escape();

    /// Delivers "closeInfo" from `from` to the nearest InfoView above it; false when there is none.
    static bool bubbleCloseInfo(QQuickItem* from);

signals:
    void isTabletChanged();
    /// "closeInfo": the user closed the information screen.
    void closeInfo();

protected:
    void componentComplete() override;

private:
    bool _isTablet = true;
    QPointer<InfoScreenVariant> _variant;
};

} // namespace app
