#pragma once

#include "app/views/popups/Popup.h"

namespace app {

/// Names the long work under way (`action`) and how far it has come (`pct`, 0 to 100, drawn as a bar). Its
/// owner makes one per job, opens it, feeds it and removes it; the user cannot dismiss it. A screen reader
/// hears the action and the percentage.
class ProgressDisplayPopup : public Popup {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the work it shows")
    Q_PROPERTY(QString action READ action WRITE setAction NOTIFY actionChanged)
    Q_PROPERTY(int pct READ pct WRITE setPct NOTIFY pctChanged)

public:
    explicit ProgressDisplayPopup(QObject* parent = nullptr);

    QString action() const { return _action; }
    void setAction(const QString& action);
    int pct() const { return _pct; }
    void setPct(int pct);

    /// pct := current / total x 100, cut toward zero; a quotient that is not finite (total 0) stores 0.
    void setProgress(double current, double total);
    /// The same rule, for owners that set `pct` themselves.
    static int percentOf(double current, double total);

    QString accessibleTitle() const override;
    QString accessibleDescription() const override;

signals:
    void actionChanged();
    void pctChanged();

private:
    QString _action;
    int _pct = 0;
};

} // namespace app
