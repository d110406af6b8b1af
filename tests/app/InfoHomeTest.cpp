// The information screens inside the home screen: the information button shows them in place of the grid,
// "closeInfo" from either screen returns to the grid, and a later visit finds the same screen as it was left.

#include "tests/app/AppFixture.h"

#include "app/views/infoView/InfoTabletView.h"
#include "app/views/infoView/InfoView.h"

#include <QGuiApplication>

using namespace tacktest;

namespace {

QQuickItem* findItem(QQuickItem* from, const QString& name) {
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName() == name && child->isVisible())
            return child;
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

void clickCentre(QQuickView& view, QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

class InfoHomeTest : public ::testing::Test {
protected:
    void open(bool tablet) {
        view = makeHomeView(tablet, tablet ? QSize(1280, 800) : QSize(480, 800));
        ASSERT_NE(view, nullptr);
        home = homeOf(*view);
        ASSERT_NE(home, nullptr);
    }
    app::InfoView* infoView() const { return view->rootObject()->findChild<app::InfoView*>(); }
    QQuickItem* grid() const { return view->rootObject()->findChild<QQuickItem*>(QStringLiteral("grid")); }

    std::unique_ptr<QQuickView> view;
    app::TackPianoHomeView* home = nullptr;
};

TEST_F(InfoHomeTest, TheInformationViewIsMadeOnTheFirstVisitAndKept) {
    open(true);
    EXPECT_EQ(infoView(), nullptr) << "nothing is made before the first visit";
    clickCentre(*view, view->rootObject()->findChild<QQuickItem*>(QStringLiteral("infoButton")));
    ASSERT_EQ(home->state(), "info");
    app::InfoView* info = infoView();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isTablet());
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(grid()->isVisible());
    EXPECT_TRUE(info->hasActiveFocus()) << "the keyboard goes to the information screen";
    auto* tablet = qobject_cast<app::InfoTabletView*>(info->variant());
    ASSERT_NE(tablet, nullptr);
    EXPECT_EQ(tablet->section(), "appGuide");

    // The user reads the essay, scrolls it, and closes with the close button.
    tablet->setProperty("transitionMs", 0);
    tablet->navLabelPressed(1);
    QQuickItem* essayPage = findItem(info, QStringLiteral("essayPage"));
    ASSERT_NE(essayPage, nullptr);
    essayPage->setProperty("contentY", 200);
    clickCentre(*view, findItem(info, QStringLiteral("closeButton")));
    EXPECT_EQ(home->state(), "normal");
    EXPECT_TRUE(grid()->isVisible());
    EXPECT_FALSE(info->isVisible());

    // Back again: the same view, on the essay, where it was left.
    home->infoButtonClicked();
    EXPECT_EQ(infoView(), info);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(tablet->section(), "essay");
    EXPECT_EQ(tablet->highlightedLabel(), 1);
    EXPECT_EQ(findItem(info, QStringLiteral("essayPage")), essayPage);
    EXPECT_EQ(essayPage->property("contentY").toDouble(), 200);

    // Escape closes it like the close button; the keyboard then plays the grid again.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(home->state(), "normal");
    EXPECT_TRUE(home->hasActiveFocus());
}

TEST_F(InfoHomeTest, ThePhoneScreenClosesToTheGridAndKeepsItsPlace) {
    open(false);
    home->helper()
        ->controller()
        .recordButtonClickHandler(); // recording, so a note played by mistake would show
    home->infoButtonClicked();
    app::InfoView* info = infoView();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isTablet());
    EXPECT_EQ(info->state(), "phone");
    EXPECT_EQ(view->rootObject()->findChild<app::InfoTabletView*>(), nullptr)
        << "the tablet screen is never made";
    QQuickItem* page = findItem(info, QStringLiteral("infoPage"));
    ASSERT_NE(page, nullptr);
    page->setProperty("contentY", 640);

    // Tab enters the page, Shift+Tab from there goes back out to the toolbar.
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(view->activeFocusItem(), page);
    QTest::keyClick(view.get(), Qt::Key_Backtab);
    EXPECT_EQ(view->activeFocusItem()->objectName(), "infoButton");
    info->forceActiveFocus();

    // Letters typed on the information screen do not play the grid behind it.
    QTest::keyClick(view.get(), Qt::Key_Q);
    EXPECT_TRUE(home->helper()->controller().sequence.empty());

    clickCentre(*view, findItem(info, QStringLiteral("closeButton")));
    EXPECT_EQ(home->state(), "normal");
    EXPECT_TRUE(grid()->isVisible());

    home->infoButtonClicked();
    EXPECT_EQ(infoView(), info);
    EXPECT_EQ(findItem(info, QStringLiteral("infoPage")), page);
    EXPECT_EQ(page->property("contentY").toDouble(), 640);
}

} // namespace

int main(int argc, char** argv) {
    app::Settings::current().audio = app::Settings::Audio::Manual;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
