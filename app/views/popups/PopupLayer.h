#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace app {

class Popup;

/// The layer above the screen where popups are shown, centred over the screen, the latest on top. A modal
/// popup blocks input to everything beneath it. The layer never owns a popup: owners add and remove their
/// own (only an alert removes itself), and a popup that is destroyed leaves the layer by itself.
/// PopupLayerView.qml draws it; QML reads it as the singleton `PopupLayer`, a list model with the roles
/// "popup", "modal" and "ownerPopup".
class PopupLayer : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY popupsChanged)
    Q_PROPERTY(int topmostModalIndex READ topmostModalIndex NOTIFY popupsChanged)

public:
    enum Role { PopupRole = Qt::UserRole + 1, ModalRole, OwnerPopupRole };

    /// Not default-constructible, so QML takes the run's layer from create() instead of making its own.
    explicit PopupLayer(QObject* parent);

    /// The layer of the run.
    static PopupLayer& instance();
    static PopupLayer* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// Shows `popup` on top, modal or not, over `owner` (the screen it belongs to). A popup already shown
    /// is moved to the top with the new modality.
    void addPopup(Popup* popup, QObject* owner, bool modal);
    /// Takes `popup` off the screen; answers false when it was not shown.
    bool removePopup(Popup* popup);
    bool contains(const Popup* popup) const;
    bool isModal(const Popup* popup) const;
    /// The popup `popup` is shown over when its owner is itself a popup on the layer (an alert of the
    /// library), else null: the layer centres it over that owner instead of the window.
    Popup* ownerPopupOf(const Popup* popup) const;
    /// The popups shown, bottom first.
    QList<Popup*> popups() const;
    Popup* topmost() const;
    int count() const { return static_cast<int>(_entries.size()); }
    /// The row of the highest modal popup, or -1: everything beneath it takes no input.
    int topmostModalIndex() const;

    /// Escape: the topmost popup handles it (see Popup::escape). Answers whether a popup was shown.
    Q_INVOKABLE bool escape();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void popupsChanged();

private:
    struct Entry {
        Popup* raw = nullptr;
        QPointer<Popup> popup;
        QPointer<QObject> owner;
        bool modal = false;
    };
    int indexOf(const Popup* popup) const;
    void removeAt(int row);

    QList<Entry> _entries;
};

} // namespace app
