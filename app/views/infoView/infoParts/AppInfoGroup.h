#pragma once

#include "app/views/infoView/infoParts/InfoContent.h"

#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The guide: five rows, each a picture beside a text, with a line after each. Its two states, "tablet"
/// (where it starts) and "phone", only choose the labels' style: "appInfoLabelTablet" or
/// "appInfoLabelPhone", and the rows' texts: the phone's tell of its save dialog's one save.
/// AppInfoGroupView.qml draws it.
class AppInfoGroup : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString labelStyle READ labelStyle NOTIFY labelStyleChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY labelStyleChanged)

public:
    explicit AppInfoGroup(QQuickItem* parent = nullptr);

    /// "appInfoLabelPhone" in the "phone" state, else "appInfoLabelTablet".
    QString labelStyle() const;
    /// The rows for the layout of the state.
    QVariantList rows() const { return InfoContent::guideRowsVariant(state() == QLatin1String("phone")); }

signals:
    void labelStyleChanged();

protected:
    void componentComplete() override;
};

} // namespace app
