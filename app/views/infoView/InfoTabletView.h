#pragma once

#include "app/views/infoView/infoParts/InfoScreenVariant.h"

#include <QColor>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The tablet information screen: a navigation column of four labels beside a content area showing one of
/// three sections, "appGuide" (where it starts), "essay" and "credits". Pressing one of the first three
/// labels switches to its section and highlights it; the fourth writes to the contact address. A section
/// is made the first time it is shown and kept, so it comes back as it was left. The sections are this
/// item's states; InfoTabletScreen.qml draws it and runs the transition between them.
class InfoTabletView : public InfoScreenVariant {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    Q_PROPERTY(int highlightedLabel READ highlightedLabel NOTIFY sectionChanged)
    Q_PROPERTY(QStringList createdSections READ createdSections NOTIFY createdSectionsChanged)
    Q_PROPERTY(QStringList navLabels READ navLabels CONSTANT)
    Q_PROPERTY(QString contactAddress READ contactAddress CONSTANT)
    Q_PROPERTY(QColor highlightTextColor READ highlightTextColor CONSTANT)
    Q_PROPERTY(QColor highlightBackgroundColor READ highlightBackgroundColor CONSTANT)
    Q_PROPERTY(QVariantList guideRows READ guideRows CONSTANT)
    Q_PROPERTY(QString essayTitle READ essayTitle CONSTANT)
    Q_PROPERTY(QStringList essayParagraphs READ essayParagraphs CONSTANT)

public:
    static constexpr QRgb HIGHLIGHT_TEXT = 0xFFC400;
    static constexpr QRgb HIGHLIGHT_BACKGROUND = 0x1A1A1A;
    /// The sections, in the order of their navigation labels.
    static const QStringList SECTIONS;
    /// The fourth navigation label's position.
    static constexpr int CONTACT_LABEL = 3;

    explicit InfoTabletView(QQuickItem* parent = nullptr);

    /// The mouse-down (or Space, Return, a screen reader's press) on navigation label `index`: 0, 1 and 2
    /// show the guide, the essay and the credits; 3 opens the mail composer to the contact address.
    Q_INVOKABLE void navLabelPressed(int index);

    /// The current section: "appGuide", "essay" or "credits".
    QString section() const { return _section; }
    /// The position of the highlighted navigation label (the current section's).
    int highlightedLabel() const { return static_cast<int>(SECTIONS.indexOf(_section)); }
    Q_INVOKABLE bool isLabelHighlighted(int index) const { return index == highlightedLabel(); }
    /// The sections made so far, in the order they were first shown.
    QStringList createdSections() const { return _createdSections; }
    Q_INVOKABLE bool isSectionCreated(const QString& section) const {
        return _createdSections.contains(section);
    }

    QStringList navLabels() const;
    QString contactAddress() const { return InfoContent::contactAddress(); }
    QColor highlightTextColor() const { return QColor(HIGHLIGHT_TEXT); }
    QColor highlightBackgroundColor() const { return QColor(HIGHLIGHT_BACKGROUND); }
    QVariantList guideRows() const { return InfoContent::guideRowsVariant(false); }
    QString essayTitle() const { return InfoContent::essayTitle(); }
    QStringList essayParagraphs() const { return InfoContent::essayParagraphs(); }

    std::vector<InfoCredit> creditList() const override { return InfoContent::tabletCredits(); }

signals:
    void sectionChanged();
    void createdSectionsChanged();
    /// The mail composer was asked to open (true) or the system had nothing to open it with (false, and an
    /// alert said so).
    void contactOpened(bool opened);

protected:
    void componentComplete() override;

private:
    void showSection(const QString& section);

    QString _section;
    QStringList _createdSections;
};

} // namespace app
