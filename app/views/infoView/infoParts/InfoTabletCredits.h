#pragma once

#include "app/views/infoView/infoParts/InfoContent.h"

#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The tablet's credits section: a scrolling page of five groups (the app itself, its sound, its toolkit,
/// its MP3 codecs, its typefaces) holding the seven credit entries. Clicking an entry opens its party's
/// web site. InfoTabletCreditsView.qml draws it.
class InfoTabletCredits : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList credits READ credits CONSTANT)
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)

public:
    explicit InfoTabletCredits(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    QVariantList credits() const { return InfoContent::toVariantList(InfoContent::tabletCredits()); }
    /// group1 to group5: maps with "title" and "entries", the positions of its entries in `credits`.
    QVariantList groups() const;

    /// Opens the web site of entry `index` of `credits`. False for an index outside the list, or for an
    /// address that cannot be opened, which an alert then tells the user.
    Q_INVOKABLE bool openCredit(int index) {
        return InfoContent::openCreditOrTell(this, InfoContent::tabletCredits(), index);
    }
};

} // namespace app
