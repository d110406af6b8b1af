#pragma once

#include "app/views/infoView/infoParts/InfoScreenVariant.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The phone information screen: one scrolling page with the guide, the essay and the seven credit entries,
/// and a row with the close button. Its one state is "credits". InfoPhoneScreen.qml draws it.
class InfoPhoneView : public InfoScreenVariant {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString essayTitle READ essayTitle CONSTANT)
    Q_PROPERTY(QStringList essayParagraphs READ essayParagraphs CONSTANT)

public:
    explicit InfoPhoneView(QQuickItem* parent = nullptr) : InfoScreenVariant(parent) {}

    QString essayTitle() const { return InfoContent::essayTitle(); }
    QStringList essayParagraphs() const { return InfoContent::essayParagraphs(); }
    std::vector<InfoCredit> creditList() const override { return InfoContent::phoneCredits(); }

protected:
    void componentComplete() override {
        InfoScreenVariant::componentComplete();
        setState(QStringLiteral("credits"));
    }
};

} // namespace app
