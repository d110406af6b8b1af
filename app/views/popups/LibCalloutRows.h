#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

class LibCalloutItemRenderer;

/// The library's rows as a list model, so the view makes a row's items only while it is in sight. The
/// model holds no rows itself: it asks the library for row `i` when the view wants it (the library makes
/// it then) and hears from the library when the listing changes.
class LibCalloutRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library")

public:
    /// The one role: the row's LibCalloutItemRenderer.
    static constexpr int RENDERER_ROLE = Qt::UserRole + 1;

    /// `rowAt` gives row `i` of the library (made as it is first asked for).
    explicit LibCalloutRows(std::function<LibCalloutItemRenderer*(int)> rowAt, QObject* parent = nullptr);

    /// The listing changed: the view drops its rows and lists `count` new ones.
    void beginListing();
    void endListing(int count);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::function<LibCalloutItemRenderer*(int)> _rowAt;
    int _count = 0;
};

} // namespace app
