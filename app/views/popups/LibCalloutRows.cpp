/*
 * Presents the library's recordings to the view as a list model that stores only a row count and
 * fetches each renderer through the callback it was given.
 */
#include "app/views/popups/LibCalloutRows.h"

#include "app/views/popups/LibCalloutItemRenderer.h"

namespace app {

LibCalloutRows::LibCalloutRows(std::function<LibCalloutItemRenderer*(int)> rowAt, QObject* parent)
    : QAbstractListModel(parent), _rowAt(std::move(rowAt)) {}

void LibCalloutRows::beginListing() {
    beginResetModel();
}

void LibCalloutRows::endListing(int count) {
    // Set inside the reset, so views never pair the new count with old rows.
    _count = count;
    endResetModel();
}

int LibCalloutRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : _count;
}

QVariant LibCalloutRows::data(const QModelIndex& index, int role) const {
    if (role != RENDERER_ROLE ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // May make the row now, reading its file's size and date.
    return QVariant::fromValue(_rowAt(index.row()));
}

QHash<int, QByteArray> LibCalloutRows::roleNames() const {
    return {{RENDERER_ROLE, QByteArrayLiteral("renderer")}};
}

} // namespace app
