#pragma once

#include "app/components/ImageButton.h"
#include "app/views/popups/Popup.h"

namespace app {

/// Names the long work under way (`action`) and how far it has come (`pct`, 0 to 100, drawn as a bar). Its
/// owner makes one per job, opens it, feeds it and removes it. The user cannot dismiss it, but an owner that
/// can stop its work makes it cancellable: a cancel button (and Escape) then dispatch CANCEL, and the owner
/// decides what stopping means. A screen reader hears the action and the percentage.
class ProgressDisplayPopup : public Popup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the work it shows")
    Q_PROPERTY(QString action READ action NOTIFY actionChanged)
    Q_PROPERTY(int pct READ pct NOTIFY pctChanged)
    Q_PROPERTY(bool cancellable READ isCancellable NOTIFY cancellableChanged)
    Q_PROPERTY(app::ImageButton* cancelButton READ cancelButton CONSTANT)

public:
    /// The event of the cancel button, for the owner of a cancellable popup.
    static inline const QString CANCEL = QStringLiteral("cancelProgress");

    explicit ProgressDisplayPopup(QObject* parent = nullptr);

    QString action() const { return _action; }
    void setAction(const QString& action);
    int pct() const { return _pct; }
    void setPct(int pct);

    /// pct := current / total x 100, cut toward zero; a quotient that is not finite (total 0) stores 0.
    void setProgress(double current, double total);
    /// The same rule, for owners that set `pct` themselves.
    static int percentOf(double current, double total);

    bool isCancellable() const { return _cancellable; }
    void setCancellable(bool cancellable);
    ImageButton* cancelButton() { return &_cancelButton; }
    /// Escape cancels a cancellable popup, as its button does.
    void escape() override;

    QString accessibleTitle() const override;
    QString accessibleDescription() const override;

signals:
    void actionChanged();
    void pctChanged();
    void cancellableChanged();

private:
    QString _action;
    int _pct = 0;
    bool _cancellable = false;
    ImageButton _cancelButton{QStringLiteral("Cancel")};
};

} // namespace app
