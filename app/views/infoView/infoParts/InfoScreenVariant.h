#pragma once

#include "app/components/ImageButton.h"
#include "app/views/infoView/infoParts/InfoContent.h"

#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace app {

/// What the tablet and the phone information screens share: the close button, whose click sends
/// "closeInfo" up to the InfoView, and the seven credit entries, each opening its party's web site.
class InfoScreenVariant : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of InfoTabletView and InfoPhoneView")
    Q_PROPERTY(app::ImageButton* closeButton READ closeButton CONSTANT)
    Q_PROPERTY(QVariantList credits READ creditsVariant CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    explicit InfoScreenVariant(QQuickItem* parent = nullptr);

    ImageButton* closeButton() { return &_closeButton; }
    /// The seven credited parties in this screen's order.
    virtual std::vector<InfoCredit> creditList() const = 0;
    QVariantList creditsVariant() const { return InfoContent::toVariantList(creditList()); }
    QString versionLine() const { return InfoContent::versionLine(); }

    /// Opens the web site of credit entry `index` (in this screen's order). False for an index outside the
    /// list, or for an address that cannot be opened, which an alert then tells the user.
    Q_INVOKABLE bool openCredit(int index);

signals:
    /// "closeInfo", sent on this screen as well as bubbled to the InfoView above it.
    void closeInfo();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void dispatchCloseInfo();
    void registerWithInfoView();

    ImageButton _closeButton{QStringLiteral("Close")};
};

} // namespace app
