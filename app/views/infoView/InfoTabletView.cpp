/*
 * Keeps the tablet information screen's current section and its QML state in step. A label press
 * reaches showSection(), which records the section, notes its first showing and sets the state.
 * The constructor's call runs before completion, so componentComplete() applies that first state.
 */
#include "app/views/infoView/InfoTabletView.h"

namespace app {

const QStringList InfoTabletView::SECTIONS{QStringLiteral("appGuide"), QStringLiteral("essay"),
                                           QStringLiteral("credits")};

InfoTabletView::InfoTabletView(QQuickItem* parent) : InfoScreenVariant(parent) {
    showSection(SECTIONS.first());
}

void InfoTabletView::componentComplete() {
    InfoScreenVariant::componentComplete();
    // The layout's states exist only now.
    setState(_section);
}

QStringList InfoTabletView::navLabels() const {
    return {QStringLiteral("Guide"), QStringLiteral("Essay"), QStringLiteral("Credits"),
            QStringLiteral("Write to us")};
}

void InfoTabletView::navLabelPressed(int index) {
    if (index >= 0 && index < SECTIONS.size())
        showSection(SECTIONS[index]);
    else if (index == CONTACT_LABEL)
        emit contactOpened(InfoContent::writeToContactOrTell(this));
}

void InfoTabletView::showSection(const QString& section) {
    if (section == _section)
        return;
    _section = section;
    // Entries are never removed, so showing a section again adds no second one and sends no second
    // signal.
    if (!_createdSections.contains(section)) {
        _createdSections.append(section);
        emit createdSectionsChanged();
    }
    if (isComponentComplete())
        setState(section);
    emit sectionChanged();
}

} // namespace app
