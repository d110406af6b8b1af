/*
 * Keeps the shown popups as rows of a list model, the last row being the topmost. Adding appends a
 * row; removal, re-adding and a popup's destruction all end in removeAt, so the row signals come
 * before popupsChanged each time. Lookups go through indexOf, and a popup that is not on the layer
 * gives false, null or -1.
 */
#include "app/views/popups/PopupLayer.h"

#include "app/views/popups/Popup.h"

#include <QQmlEngine>

namespace app {

PopupLayer::PopupLayer(QObject* parent) : QAbstractListModel(parent) {}

PopupLayer& PopupLayer::instance() {
    static PopupLayer* layer = new PopupLayer(nullptr);
    return *layer;
}

PopupLayer* PopupLayer::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine may take ownership of the singleton and delete it while C++
    // callers still use instance().
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

int PopupLayer::indexOf(const Popup* popup) const {
    for (int i = 0; i < _entries.size(); ++i)
        if (_entries[i].raw == popup)
            return i;
    return -1;
}

void PopupLayer::addPopup(Popup* popup, QObject* owner, bool modal) {
    if (!popup)
        return;
    // The old row goes first, so a popup never has two: adding A, B and then A again leaves B, A.
    if (const int row = indexOf(popup); row >= 0)
        removeAt(row);
    const int row = static_cast<int>(_entries.size());
    beginInsertRows({}, row, row);
    _entries.append({popup, popup, owner, modal});
    endInsertRows();
    // The QPointer is already null when destroyed is emitted, so the row is found by the raw
    // address, which is compared but not dereferenced. A popup added twice is connected twice; the
    // second call then finds no row.
    connect(popup, &QObject::destroyed, this, [this, popup] {
        if (const int gone = indexOf(popup); gone >= 0)
            removeAt(gone);
    });
    emit popupsChanged();
}

bool PopupLayer::removePopup(Popup* popup) {
    const int row = indexOf(popup);
    if (row < 0)
        return false;
    disconnect(popup, &QObject::destroyed, this, nullptr);
    removeAt(row);
    return true;
}

void PopupLayer::removeAt(int row) {
    beginRemoveRows({}, row, row);
    _entries.removeAt(row);
    endRemoveRows();
    emit popupsChanged();
}

bool PopupLayer::contains(const Popup* popup) const {
    return popup && indexOf(popup) >= 0;
}

bool PopupLayer::isModal(const Popup* popup) const {
    const int row = indexOf(popup);
    return row >= 0 && _entries[row].modal;
}

QList<Popup*> PopupLayer::popups() const {
    QList<Popup*> list;
    for (const Entry& e : _entries)
        if (e.popup)
            list.append(e.popup);
    return list;
}

Popup* PopupLayer::topmost() const {
    return _entries.isEmpty() ? nullptr : _entries.last().popup.data();
}

// Searches from the top down: with rows modal, plain, modal, plain the answer is 2.
int PopupLayer::topmostModalIndex() const {
    for (int i = static_cast<int>(_entries.size()) - 1; i >= 0; --i)
        if (_entries[i].modal)
            return i;
    return -1;
}

bool PopupLayer::escape() {
    Popup* top = topmost();
    if (!top)
        return false;
    top->escape();
    // True even when the popup ignored the key.
    return true;
}

Popup* PopupLayer::ownerPopupOf(const Popup* popup) const {
    const int row = indexOf(popup);
    if (row < 0)
        return nullptr;
    auto* owner = qobject_cast<Popup*>(_entries[row].owner.data());
    // An owner that has itself left the layer no longer counts.
    return owner != nullptr && contains(owner) ? owner : nullptr;
}

int PopupLayer::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant PopupLayer::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _entries.size())
        return {};
    const Entry& e = _entries[index.row()];
    if (role == PopupRole)
        return QVariant::fromValue(static_cast<QObject*>(e.popup.data()));
    if (role == ModalRole)
        return e.modal;
    if (role == OwnerPopupRole)
        return QVariant::fromValue(static_cast<QObject*>(ownerPopupOf(e.raw)));
    return {};
}

QHash<int, QByteArray> PopupLayer::roleNames() const {
    return {{PopupRole, "popup"}, {ModalRole, "modal"}, {OwnerPopupRole, "ownerPopup"}};
}

} // namespace app
