// The information screens on their own, in an offscreen window: sections and their highlighted label,
// sections made once and kept, the close button and Escape, the credit links and the contact mail, and the
// keyboard path through the tablet screen.

#include "app/views/infoView/InfoView.h"
#include "app/shell/Settings.h"
#include "app/views/infoView/InfoPhoneView.h"
#include "app/views/infoView/InfoTabletView.h"
#include "app/views/infoView/infoParts/AppInfoGroup.h"
#include "app/views/infoView/infoParts/InfoContent.h"
#include "app/views/infoView/infoParts/InfoTabletCredits.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/SaveRecordingPopup.h"

#include "platform/audio/SoundOutput.h"

#include "tests/support/QuickItems.h"
#include "tests/support/UrlCatcher.h"

#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using app::InfoContent;
using app::InfoTabletView;
using app::InfoView;

namespace {

// Fixture that shows the information screen in a window of its own. A test calls open() first,
// because the helpers below read `view` and `info`, which are null until then. A test may call
// open() again for another layout or size; item pointers from the earlier window are then no
// longer valid.
class InfoViewTest : public ::testing::Test {
protected:
    void open(bool isTablet, QSize size = {}) {
        view = std::make_unique<QQuickView>();
        // The root item takes the window's size, so a test that asks for a 400 by 300 window also
        // gets the screen laid out at 400 by 300.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // The default QSize is invalid and so counts as empty; it selects the usual size of the
        // layout, 1280 by 600 for the tablet and 480 by 735 for the phone.
        view->resize(!size.isEmpty() ? size : isTablet ? QSize(1280, 600) : QSize(480, 735));
        // Initial properties are applied while the root object is being made, so they have to be
        // set before the source is loaded.
        view->setInitialProperties({{QStringLiteral("isTablet"), isTablet}});
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/TackPiano/InfoScreen.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready)
            << (view->errors().isEmpty() ? std::string() : view->errors().first().toString().toStdString());
        view->show();
        // Mouse events and layout need a window that is really on screen, so nothing is sent to it
        // before it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        info = qobject_cast<InfoView*>(view->rootObject());
        ASSERT_NE(info, nullptr);
        // Key events go to the item with the focus; without this the Escape and letter tests would
        // have no receiver on the screen.
        info->forceActiveFocus();
        // The phone layout has no tablet view to set. Zero duration lets a test look at a new
        // section without waiting for an animation.
        if (tablet() != nullptr)
            tablet()->setProperty("transitionMs", 0);
    }
    // Null on the phone layout, because the cast fails for any other variant. Tests of the tablet
    // screen therefore open it with `true` before they use this.
    InfoTabletView* tablet() const { return qobject_cast<InfoTabletView*>(info->variant()); }
    /// Every item named `name` in the screen's item tree (the items that repeaters make have no QObject
    /// parent, so findChild misses them).
    static void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& found) {
        // Depth first, in child order: a match is added before the matches beneath it, and the
        // search goes on below a match. `from` itself is not compared.
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name)
                found.append(child);
            collect(child, name, found);
        }
    }
    // The first match in tree order, visible or not. Tests use it for items of a kept section that
    // is hidden at the moment; null when there is no match.
    QQuickItem* item(const QString& name) const {
        QList<QQuickItem*> found;
        collect(view->rootObject(), name, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Like item(), but passes over hidden matches. isVisible() takes the parents into account, so
    // an item in a hidden section does not count even if its own flag is set.
    QQuickItem* visibleItem(const QString& name) const {
        QList<QQuickItem*> found;
        collect(view->rootObject(), name, found);
        for (QQuickItem* candidate : found) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }
    // Aims at the item's centre: an item 40 by 20 at scene position (100, 30) is clicked at (120,
    // 40). The item must be scrolled into view, since the event goes to whatever lies at that
    // point. The method returns void because ASSERT_NE needs that.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void pressAndRelease(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        // The point is worked out once, before the press. The press can already switch the
        // section, and the release must still land on the same spot.
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(view.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at);
    }
    /// Lets the section transitions finish (they are instant in these tests).
    /// Events, then the layouts' polish: a section just switched to is laid out at the window's next frame,
    /// which a quick machine has not reached yet.
    void settle() {
        // The order matters: pending events first, so that a section switch has taken effect, then
        // the polish that lays it out, then the events which that layout has raised.
        QCoreApplication::processEvents();
        if (view)
            QQuickTest::qWaitForPolish(view.get(), 2000);
        QCoreApplication::processEvents();
    }
    /// Which navigation labels are drawn highlighted (text 0xFFC400 on 0x1A1A1A).
    std::vector<int> litLabels() const {
        // A label counts as lit only when its `highlighted` property and its drawn colour agree,
        // so a state that is set but not drawn is noticed. The indices come back in ascending
        // order, which lets tests compare with a plain vector.
        std::vector<int> lit;
        for (int i = 0; i < 4; ++i) {
            QQuickItem* label = item(QStringLiteral("navLabel%1").arg(i));
            if (label != nullptr && label->property("highlighted").toBool() &&
                label->property("color").value<QColor>() == QColor(0x1A1A1A))
                lit.push_back(i);
        }
        return lit;
    }
    /// Clicks every credit entry of the screen on show (scrolled into view first) and returns what opened.
    QList<QUrl> clickAllCredits(int count) {
        // The catcher has to live through all the clicks, as the result is read from it at the
        // end. The addresses are therefore in click order, and entry i is expected at index i.
        testsupport::UrlCatcher catcher({QStringLiteral("http"), QStringLiteral("mailto")});
        for (int i = 0; i < count; ++i) {
            // EXPECT and `continue` stand here because ASSERT cannot be used in a function that
            // returns a value. A missing entry leaves the list shorter, so the caller checks its
            // size before indexing it.
            QQuickItem* entry = visibleItem(QStringLiteral("creditEntry%1").arg(i));
            EXPECT_NE(entry, nullptr) << "credit entry " << i;
            if (entry == nullptr)
                continue;
            // Each entry carries a reference to its scrolling page. The page's function is called
            // by name with a QVariant argument, the form in which untyped QML parameters are
            // passed, and before the click, whose point depends on the scroll position.
            QObject* page = entry->property("page").value<QObject*>();
            QMetaObject::invokeMethod(page, "ensureVisible", Q_ARG(QVariant, QVariant::fromValue(entry)));
            click(entry);
        }
        return catcher.urls;
    }

    // Owns the window and, through it, the whole item tree.
    std::unique_ptr<QQuickView> view;
    // Borrowed from `view`: it is the root object, and open() sets it anew for each window.
    InfoView* info = nullptr;
};

// Checks the state right after opening, both as the view reports it and as the labels are drawn.
// The null results of findChild show that the other sections and the phone screen do not exist
// yet, rather than being hidden.
TEST_F(InfoViewTest, TheTabletScreenOpensOnTheGuideWithItsLabelAloneHighlighted) {
    open(true);
    EXPECT_EQ(info->state(), "tablet");
    ASSERT_NE(tablet(), nullptr);
    EXPECT_EQ(tablet()->section(), "appGuide");
    EXPECT_EQ(tablet()->state(), "appGuide");
    EXPECT_EQ(tablet()->highlightedLabel(), 0);
    EXPECT_EQ(litLabels(), std::vector<int>{0});
    // The other sections are not made before their first visit, and the phone screen never is.
    EXPECT_EQ(tablet()->createdSections(), QStringList{QStringLiteral("appGuide")});
    EXPECT_EQ(view->rootObject()->findChild<app::InfoTabletCredits*>(), nullptr);
    EXPECT_EQ(view->rootObject()->findChild<app::InfoPhoneView*>(), nullptr);
    auto* guide = view->rootObject()->findChild<app::AppInfoGroup*>();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->labelStyle(), "appInfoLabelTablet");
    EXPECT_EQ(guide->rows().size(), 5);
}

// Where a Text draws its glyphs, in scene coordinates, cut to what the items around it let show (a
// scrolling page shows only its own box); empty when nothing of it shows.
QRectF shownTextRect(QQuickItem* text) {
    // The drawn text can be narrower than its item, so the rectangle is built from the content
    // size and the alignment. With an item 200 wide and text 120 wide, x is 40 when centred; when
    // right-aligned with a right padding of 10 it is 70.
    const double width = std::min(text->property("contentWidth").toDouble(), text->width());
    const double height = text->property("contentHeight").toDouble();
    const int alignment = text->property("horizontalAlignment").toInt();
    const double left = text->property("leftPadding").toDouble();
    const double right = text->property("rightPadding").toDouble();
    const double x = alignment == Qt::AlignHCenter ? (text->width() - width) / 2
                     : alignment == Qt::AlignRight ? text->width() - right - width
                                                   : left;
    const int vertical = text->property("verticalAlignment").toInt();
    // The same for the height: text 20 high in an item 40 high starts at 10 when centred and at 20
    // when aligned to the bottom. Otherwise it starts at the top padding.
    const double y = vertical == Qt::AlignVCenter  ? (text->height() - height) / 2
                     : vertical == Qt::AlignBottom ? text->height() - height
                                                   : text->property("topPadding").toDouble();
    QRectF shown = text->mapRectToScene(QRectF(x, y, width, height));
    // Each clipping ancestor cuts the rectangle further. Text from y 290 to 320 in a page that
    // ends at 300 keeps 290 to 300; text wholly outside the page becomes empty, and stays so on
    // the way up.
    for (QQuickItem* up = text->parentItem(); up != nullptr; up = up->parentItem())
        if (up->clip())
            shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    return shown;
}

// Shown: visible, not faded out, and inside the window.
bool isShown(QQuickItem* item) {
    // opacity() is an item's own value although a faded parent fades its children too, so every
    // ancestor is looked at. Position is not considered here; callers compare rectangles for that.
    for (QQuickItem* up = item; up != nullptr; up = up->parentItem())
        if (!up->isVisible() || up->opacity() <= 0.01)
            return false;
    return true;
}

// Gathers the non-empty texts in tree order. The class name is compared by its beginning, because
// QML may add a suffix to the name of a type it extends.
void collectTexts(QQuickItem* from, QList<QQuickItem*>& texts) {
    for (QQuickItem* child : from->childItems()) {
        if (QString::fromLatin1(child->metaObject()->className()).startsWith("QQuickText") &&
            isShown(child) && !child->property("text").toString().isEmpty())
            texts.append(child);
        collectTexts(child, texts);
    }
}

// A desktop screen is over 1000 pixels, so a narrowed window keeps the tablet layout: at every size the home
// screen is tested at, each section's texts stay whole, apart and in the window, clear of the close button,
// and the text has room.
TEST_F(InfoViewTest, TheTabletScreenFitsEveryWindowTheHomeScreenIsTestedAt) {
    // Covers narrow, low, upright and wide windows. Each size gets a fresh window, so no scroll
    // position or visited section carries over from the size before.
    const QSize sizes[] = {{400, 300}, {360, 320}, {400, 320},  {480, 320},  {360, 640},  {360, 800},
                           {480, 800}, {800, 480}, {1024, 600}, {1280, 800}, {1920, 1080}};
    for (const QSize size : sizes) {
        open(true, size);
        QTRY_COMPARE(info->width(), double(size.width()));
        // Only labels 0 to 2 are sections; label 3 is the contact mail and would leave the section
        // as it was.
        for (int section = 0; section < 3; ++section) {
            tablet()->navLabelPressed(section);
            // The rectangles below are measured from the finished layout, so they must not be read
            // before it has settled.
            settle();
            const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                      " " + tablet()->section().toStdString();
            // `where` holds a space, which is replaced for the file name: "400x300 appGuide"
            // becomes "info-tablet-400x300-appGuide.png".
            testsupport::saveScreenshot(
                view.get(), QString::fromStdString("info-tablet-" + where + ".png").replace(' ', '-'));
            const QRectF window(0, 0, size.width(), size.height());
            QList<QQuickItem*> texts;
            collectTexts(info, texts);
            QList<QPair<QQuickItem*, QRectF>> shown;
            for (QQuickItem* text : texts) {
                // Text scrolled out of its page has an empty rectangle and is left out, so a long
                // section is judged only by the part on show.
                const QRectF rect = shownTextRect(text);
                if (rect.isEmpty())
                    continue;
                const std::string what =
                    where + " \"" + text->property("text").toString().left(30).toStdString() + "\"";
                EXPECT_FALSE(text->property("truncated").toBool()) << what;
                // Half a pixel of leeway allows for rounding in the layout: in a window 400 wide a
                // right edge at 400.4 passes and one at 400.6 fails.
                EXPECT_TRUE(window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect)) << what;
                shown.append({text, rect});
            }
            // The labels and the version line are among them.
            for (const QString name : {"navLabel0", "navLabel1", "navLabel2", "navLabel3"}) {
                // Checked by name as well, because a label that was not shown at all would simply
                // be absent from `shown` and would pass the checks above.
                QQuickItem* named = item(name);
                ASSERT_NE(named, nullptr) << where;
                EXPECT_TRUE(isShown(named)) << where << " " << name.toStdString();
            }
            EXPECT_TRUE(std::any_of(
                shown.begin(), shown.end(),
                [&](const auto& t) { return t.first->property("text") == tablet()->versionLine(); }))
                << where << ": the version line";
            // Compares each pair once, as b starts after a: three texts give 0-1, 0-2 and 1-2.
            // Rectangles that merely touch along an edge do not count as intersecting.
            for (qsizetype a = 0; a < shown.size(); ++a)
                for (qsizetype b = a + 1; b < shown.size(); ++b)
                    EXPECT_FALSE(shown[a].second.intersects(shown[b].second))
                        << where << ": \""
                        << shown[a].first->property("text").toString().left(30).toStdString() << "\" meets \""
                        << shown[b].first->property("text").toString().left(30).toStdString() << "\"";
            QQuickItem* close = item("closeButton");
            const QRectF closeRect = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
            EXPECT_TRUE(window.contains(closeRect)) << where;
            EXPECT_GE(close->width(), 44) << where;
            for (const auto& [text, rect] : shown)
                EXPECT_FALSE(rect.intersects(closeRect))
                    << where << ": the close button is over \""
                    << text->property("text").toString().left(30).toStdString() << "\"";
            // The section's text gets at least half the window's width.
            QQuickItem* page = visibleItem(section == 0   ? "guidePage"
                                           : section == 1 ? "essayPage"
                                                          : "creditsPage");
            ASSERT_NE(page, nullptr) << where;
            // For a window 360 wide the page has to be at least 180 wide; the least height is the
            // same 100 at every window size.
            EXPECT_GE(page->width(), size.width() * 0.5) << where;
            EXPECT_GE(page->height(), 100) << where;
        }
    }
}

TEST_F(InfoViewTest, TheHighlightFollowsTheSectionAndSectionsAreKept) {
    open(true);
    QQuickItem* guidePage = item(QStringLiteral("guidePage"));
    ASSERT_NE(guidePage, nullptr);
    // The furthest scroll position: content 900 high in a page 500 high gives 400. It has to be
    // above zero, or the last check of this test would hold even for a page that had lost its
    // place.
    const double scrolled = guidePage->property("contentHeight").toDouble() - guidePage->height();
    ASSERT_GT(scrolled, 0);
    guidePage->setProperty("contentY", scrolled);

    pressAndRelease(item(QStringLiteral("navLabel1")));
    settle();
    EXPECT_EQ(tablet()->section(), "essay");
    EXPECT_EQ(litLabels(), std::vector<int>{1});
    EXPECT_FALSE(guidePage->isVisible()) << "only the current section is on screen";
    ASSERT_NE(visibleItem(QStringLiteral("essayHGroup")), nullptr);

    // A press acts on the way down; pressing the current section's label changes nothing.
    QSignalSpy sectionChanges(tablet(), &InfoTabletView::sectionChanged);
    QQuickItem* credits = item(QStringLiteral("navLabel2"));
    // Press and release are sent apart so that the section can be checked between them, while the
    // button is still down.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, credits->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_EQ(tablet()->section(), "credits");
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, credits->mapToScene(QPointF(10, 10)).toPoint());
    pressAndRelease(credits);
    // The label was pressed twice, yet one change is counted: the second press found its section
    // already current.
    EXPECT_EQ(sectionChanges.count(), 1);
    settle();
    EXPECT_EQ(litLabels(), std::vector<int>{2});

    pressAndRelease(item(QStringLiteral("navLabel0")));
    settle();
    EXPECT_EQ(litLabels(), std::vector<int>{0});
    // The list is in order of first visit, and going back to the guide has added no second entry.
    EXPECT_EQ(tablet()->createdSections(), (QStringList{"appGuide", "essay", "credits"}));
    // The guide came back as it was left: the same page at the same place.
    EXPECT_EQ(item(QStringLiteral("guidePage")), guidePage);
    EXPECT_TRUE(guidePage->isVisible());
    EXPECT_EQ(guidePage->property("contentY").toDouble(), scrolled);
}

// The guide's save row names only the buttons that the same layout's save dialog has: the phone's dialog
// saves by save and share alone, which needs the connection.
TEST_F(InfoViewTest, TheGuideTellsOfTheSaveButtonsOfTheLayoutsSaveDialog) {
    // The dialog's own button group decides what the guide must say, not a fixed expectation for
    // each layout. If a save button is added to or taken from a dialog, the guide text and the
    // dialog's description have to follow.
    for (bool isTablet : {true, false}) {
        SCOPED_TRACE(isTablet ? "tablet" : "phone");
        open(isTablet);
        platform::SoundOutput output(platform::SoundOutput::Backend::Manual);
        app::SaveRecordingPopup dialog(output, {isTablet, ""});
        const bool plainSave = dialog.buttonGroup().contains(dialog.saveButton());
        QQuickItem* label = visibleItem(QStringLiteral("appInfoLabel4"));
        ASSERT_NE(label, nullptr);
        const QString text = label->property("text").toString();
        EXPECT_TRUE(text.contains("save and share")) << text.toStdString();
        EXPECT_EQ(text.contains("save it as an MP3"), plainSave) << text.toStdString();
        EXPECT_EQ(text.contains("internet connection"), !plainSave) << text.toStdString();
        EXPECT_EQ(dialog.accessibleDescription().contains("save it or"), plainSave);
    }
}

TEST_F(InfoViewTest, CloseAndEscapeSendCloseInfoFromEitherScreen) {
    for (bool isTablet : {true, false}) {
        SCOPED_TRACE(isTablet ? "tablet" : "phone");
        open(isTablet);
        QSignalSpy closed(info, &InfoView::closeInfo);
        click(item(QStringLiteral("closeButton")));
        EXPECT_EQ(closed.count(), 1);
        // The click may have moved the focus, so it is given back before Escape is sent. The spy
        // counts on, hence 2 afterwards.
        info->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_EQ(closed.count(), 2);
        // Other keys stay on the screen (they would otherwise reach the note grid behind it).
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
        // The event is built by hand because its accepted flag is read after delivery, which
        // keyClick would not allow.
        QGuiApplication::sendEvent(view.get(), &letter);
        EXPECT_TRUE(letter.isAccepted());
    }
}

TEST_F(InfoViewTest, SevenCreditEntriesOpenSevenAddressesOnEitherScreen) {
    // Filled in the first pass and compared in the second, so the tablet has to come first in the
    // loop.
    std::set<QString> tabletAddresses;
    for (bool isTablet : {true, false}) {
        SCOPED_TRACE(isTablet ? "tablet" : "phone");
        open(isTablet);
        if (isTablet) {
            pressAndRelease(item(QStringLiteral("navLabel2")));
            settle();
        }
        const auto credits = isTablet ? InfoContent::tabletCredits() : InfoContent::phoneCredits();
        ASSERT_EQ(credits.size(), 7u);
        const QList<QUrl> opened = clickAllCredits(7);
        ASSERT_EQ(opened.size(), 7);
        // A set drops duplicates: if two entries led to the same address, its size would be below
        // 7. It also makes the comparison between the screens independent of order.
        std::set<QString> distinct;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(opened[i],
                      QUrl(QStringLiteral("http://www.") + credits[static_cast<std::size_t>(i)].addressText));
            distinct.insert(opened[i].toString());
        }
        EXPECT_EQ(distinct.size(), 7u);
        if (isTablet)
            tabletAddresses = distinct;
        else
            EXPECT_EQ(distinct, tabletAddresses) << "both screens credit the same seven parties";
    }
    // The two lists begin with different parties, which is why the addresses are compared as sets
    // and not entry by entry.
    EXPECT_NE(InfoContent::tabletCredits().front().id, InfoContent::phoneCredits().front().id);
}

TEST_F(InfoViewTest, TheSiteAndMakerAddressesAndTheContactAreSettings) {
    // The settings are shared by all the tests in the program, so a full copy is kept and put
    // back. That happens after the last click, because the addresses are needed until then.
    app::Settings saved = app::Settings::current();
    app::Settings::current().siteAddress = QStringLiteral("tack.test");
    app::Settings::current().makerAddress = QStringLiteral("maker.test/apps?app=tack");
    app::Settings::current().contactEmail = QStringLiteral("us@tack.test");
    open(true);
    testsupport::UrlCatcher catcher({QStringLiteral("http"), QStringLiteral("mailto")});
    pressAndRelease(item(QStringLiteral("navLabel3")));
    EXPECT_EQ(tablet()->section(), "appGuide") << "the mail label is not a section";
    pressAndRelease(item(QStringLiteral("navLabel2")));
    settle();
    click(visibleItem(QStringLiteral("creditEntry0")));
    click(visibleItem(QStringLiteral("creditEntry1")));
    app::Settings::current() = saved;
    EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl("mailto:us@tack.test"), QUrl("http://www.tack.test"),
                                         QUrl("http://www.maker.test/apps?app=tack")}));
}

TEST_F(InfoViewTest, AnAddressThatIsNoWebAddressIsNotHandedOn) {
    testsupport::UrlCatcher catcher({QStringLiteral("http"), QStringLiteral("mailto")});
    EXPECT_FALSE(InfoContent::openSite(QString()));
    EXPECT_FALSE(InfoContent::openSite(QStringLiteral(" bad host/")));
    std::vector<app::InfoCredit> none;
    EXPECT_FALSE(InfoContent::openCredit(none, 0));
    // Index 7 is the first one past the end of the seven credits; the line above tries the same
    // limit with an empty list and index 0.
    EXPECT_FALSE(InfoContent::openCredit(InfoContent::tabletCredits(), 7));
    EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST_F(InfoViewTest, ALinkThatCannotBeOpenedIsToldInAnAlert) {
    app::Settings saved = app::Settings::current();
    // With both addresses empty, neither the mail label nor the site's credit entry has anything
    // to open, so each of the two clicks should bring one alert.
    app::Settings::current().siteAddress.clear();
    app::Settings::current().contactEmail.clear();
    open(true);
    testsupport::UrlCatcher catcher({QStringLiteral("http"), QStringLiteral("mailto")});
    app::PopupLayer& layer = app::PopupLayer::instance();
    pressAndRelease(item(QStringLiteral("navLabel3")));
    pressAndRelease(item(QStringLiteral("navLabel2")));
    settle();
    click(visibleItem(QStringLiteral("creditEntry0")));
    app::Settings::current() = saved;
    EXPECT_TRUE(catcher.urls.isEmpty());
    ASSERT_EQ(layer.count(), 2);
    // The alerts lie in the order in which they were raised: the mail label was pressed first.
    auto* mailAlert = qobject_cast<app::AlertPopup*>(layer.popups()[0]);
    auto* siteAlert = qobject_cast<app::AlertPopup*>(layer.popups()[1]);
    ASSERT_TRUE(mailAlert && siteAlert);
    EXPECT_EQ(mailAlert->message(), "TackPiano could not open a mail program.");
    EXPECT_EQ(siteAlert->message(), "TackPiano could not open www.: no web browser took the address.");
    for (app::Popup* popup : layer.popups())
        popup->escape();
    // The layer is a single shared instance. It must be empty again, or a later test would count
    // these alerts as its own.
    EXPECT_EQ(layer.count(), 0);
}

TEST_F(InfoViewTest, TheKeyboardReachesEveryControlAndActs) {
    open(true);
    testsupport::UrlCatcher catcher({QStringLiteral("http"), QStringLiteral("mailto")});
    // The walk starts from a known item. Arrow keys and Tab both move between labels, and the
    // steps below use Space, Return and Enter in turn, so each of the three keys is seen to act on
    // a label.
    item(QStringLiteral("navLabel0"))->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->activeFocusItem(), item(QStringLiteral("navLabel1")));
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(view->activeFocusItem(), item(QStringLiteral("navLabel0")));
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(view->activeFocusItem(), item(QStringLiteral("navLabel1")));
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(tablet()->section(), "essay");
    QTest::keyClick(view.get(), Qt::Key_Tab);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(tablet()->section(), "credits");
    settle();
    // The focus is still on label 2 after Return, so one Tab reaches the mail label.
    QTest::keyClick(view.get(), Qt::Key_Tab);
    QTest::keyClick(view.get(), Qt::Key_Enter);
    EXPECT_EQ(catcher.urls, QList<QUrl>{InfoContent::contactMailAddress()});

    // Onward through the credit entries to the close button, and back with Shift+Tab.
    QStringList reached;
    // From the mail label it takes at least eight Tabs to reach the close button, seven entries
    // and the button itself. The limit of 12 leaves room for other stops and ends the loop if the
    // button is never reached.
    for (int step = 0; step < 12 && view->activeFocusItem()->objectName() != "closeButton"; ++step) {
        QTest::keyClick(view.get(), Qt::Key_Tab);
        reached.append(view->activeFocusItem()->objectName());
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(reached.contains(QStringLiteral("creditEntry%1").arg(i)))
            << reached.join(' ').toStdString();
    ASSERT_EQ(view->activeFocusItem()->objectName(), "closeButton");
    // One step back from the close button has to be the last entry; the loop above checked only
    // that each entry was reached, not in which order.
    QTest::keyClick(view.get(), Qt::Key_Backtab);
    EXPECT_EQ(view->activeFocusItem()->objectName(), "creditEntry6");
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(catcher.urls.last(), InfoContent::webAddress(InfoContent::tabletCredits().back().addressText));
    QSignalSpy closed(info, &InfoView::closeInfo);
    QTest::keyClick(view.get(), Qt::Key_Tab);
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
