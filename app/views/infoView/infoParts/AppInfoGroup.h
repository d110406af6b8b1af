#pragma once

#include "views/infoView/infoParts/InfoContent.h"

#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The guide: five rows, each a picture beside a text, with a line after each. Its two states, "tablet"
/// (where it starts) and "phone", only choose the labels' style: "appInfoLabelTablet" or
/// "appInfoLabelPhone". AppGuide.qml draws it.
class AppInfoGroup : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString labelStyle READ labelStyle NOTIFY labelStyleChanged)
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    explicit AppInfoGroup(QQuickItem* parent = nullptr);

    /// "appInfoLabelPhone" in the "phone" state, else "appInfoLabelTablet".
    QString labelStyle() const;
    QVariantList rows() const { return InfoContent::guideRowsVariant(); }

signals:
    void labelStyleChanged();

protected:
    void componentComplete() override;
};

} // namespace app
