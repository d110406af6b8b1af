// Image buttons, the popup layer, progress and alert popups: what the user sees and what Escape does.
#include "app/components/ImageButton.h"
#include "app/components/ToggleImageButton.h"
#include "app/events/EventDispatcher.h"
#include "app/views/popups/Alert.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"

#include "tests/app/PopupLayerHelpers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Drives buttons, popups and the event dispatcher directly by method calls, with no window and no
// pointer events, and checks the state and signals that result. The button and progress tests each
// build their own objects, while the popup tests share the one PopupLayer instance and so rely on
// their fixture to empty it. Popups enter the layer through Alert::show or addPopup and leave by
// an OK press, Escape or destruction. Where a popup deletes itself, the test has to deliver the
// deferred deletion by hand before it can see the object gone.
const QUrl UP("qrc:/up.svg");
const QUrl DOWN("qrc:/down.svg");

TEST(ImageButton, ShowsTheSelectedPictureOnlyWhilePressedAndClicksOnReleaseInside) {
    ImageButton button;
    button.setUpImage(UP);
    button.setSelectedImage(DOWN);
    QSignalSpy clicked(&button, &ImageButton::clicked);
    // Seeded with the idle picture, so the list holds the start, the press and the release in
    // order, and a superfluous change signal would show up as an extra entry.
    QList<QUrl> shown{button.shownImage()};
    QObject::connect(&button, &ImageButton::shownImageChanged, [&] { shown.append(button.shownImage()); });
    button.press();
    button.release(true);
    EXPECT_EQ(shown, (QList<QUrl>{UP, DOWN, UP}));
    EXPECT_EQ(clicked.size(), 1);

    button.press();
    button.leave(); // slides off: the idle picture at once
    EXPECT_EQ(button.shownImage(), UP);
    button.release(false);
    EXPECT_EQ(clicked.size(), 1) << "a release outside is no click";
}

TEST(ToggleImageButton, APressSwitchesTheStateBeforeTheOwnerHearsOfIt) {
    ToggleImageButton toggle;
    toggle.setUpImage(UP);
    toggle.setSelectedImage(DOWN);
    QString stateSeenByOwner;
    // The state is copied inside the handler, because reading it after press() returns could not
    // tell whether the switch came before or after the signal.
    QObject::connect(&toggle, &ImageButton::pressed, [&] { stateSeenByOwner = toggle.currentState(); });
    EXPECT_EQ(toggle.currentState(), "unselected");
    toggle.press();
    EXPECT_EQ(stateSeenByOwner, "selected");
    EXPECT_EQ(toggle.shownImage(), DOWN);
    toggle.release();
    toggle.leave();
    EXPECT_EQ(toggle.shownImage(), DOWN) << "release and leaving change nothing";
    toggle.press();
    EXPECT_EQ(toggle.currentState(), "unselected");

    toggle.setCurrentState("selected"); // the owner sets it
    toggle.press();
    EXPECT_EQ(toggle.currentState(), "unselected");
    toggle.setCurrentState("bogus");
    EXPECT_EQ(toggle.currentState(), "unselected");

    // The toggle is unselected here, so the up picture is the one on show.
    const QUrl other("qrc:/other.svg");
    toggle.setUpImage(other);
    EXPECT_EQ(toggle.shownImage(), other) << "a new picture for the present state shows at once";
}

TEST(ProgressDisplayPopup, SetProgressCutsTowardZeroAndStoresZeroForUndefinedQuotients) {
    struct Case {
        double current, total;
        int pct;
    };
    // 999 of 1000 is 99.9 and must give 99, not 100; -1 of 3 is -33.3 and must give -33, where
    // rounding down would give -34. A total of 0 yields infinity or NaN, neither of which converts
    // to an int, hence the expected 0.
    for (const Case c : {Case{5, 0, 0}, Case{0, 0, 0}, Case{999, 1000, 99}, Case{1, 3, 33}, Case{50, 200, 25},
                         Case{200, 200, 100}, Case{-1, 3, -33}}) {
        ProgressDisplayPopup popup;
        popup.setProgress(c.current, c.total);
        EXPECT_EQ(popup.pct(), c.pct) << c.current << "/" << c.total;
    }
    ProgressDisplayPopup fresh;
    EXPECT_EQ(fresh.pct(), 0);
    fresh.setAction("Rendering");
    fresh.setProgress(1, 2);
    EXPECT_EQ(fresh.accessibleTitle(), "Rendering");
    EXPECT_EQ(fresh.accessibleDescription(), "50 percent");
    EXPECT_EQ(fresh.layoutState(), "tablet");
    EXPECT_EQ(fresh.popupWidth(), 666);
    EXPECT_EQ(fresh.popupHeight(), 300);
}

// Leaves the shared layer empty after each test. TearDown runs before the members are destroyed,
// so popups are removed while the screen they were opened on still exists.
class PopupLayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        tacktest::removeAllPopups();
        // No event loop runs here, so pending deleteLater calls take effect only when their events
        // are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PopupLayer& layer = PopupLayer::instance();
    QObject screen;
};

TEST_F(PopupLayerTest, AlertsStackAndEachOkPressRemovesOnlyItsOwnBeforeTheRelease) {
    AlertPopup* first = Alert::show(&screen, "first");
    AlertPopup* second = Alert::show(&screen, "second");
    ASSERT_EQ(layer.popups(), (QList<Popup*>{first, second}));
    EXPECT_TRUE(layer.isModal(first));
    EXPECT_EQ(layer.topmostModalIndex(), 1);
    EXPECT_EQ(second->message(), "second");
    EXPECT_EQ(second->accessibleDescription(), "second");

    // A QPointer turns null when its object is destroyed, so it can be checked after the deletion,
    // when the raw pointer would dangle.
    QPointer<AlertPopup> gone(second);
    second->okButton()->press(); // no release yet
    EXPECT_EQ(layer.popups(), (QList<Popup*>{first}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "the alert deletes itself";
    EXPECT_EQ(first->message(), "first");
}

TEST_F(PopupLayerTest, EscapeActsOnTheTopmostPopupOnlyAndAProgressPopupIgnoresIt) {
    // Lives on the stack and is destroyed when the test body ends, before TearDown; its
    // destruction takes it out of the layer.
    ProgressDisplayPopup progress;
    layer.addPopup(&progress, &screen, false);
    AlertPopup* alert = Alert::show(&screen, "Error");
    EXPECT_TRUE(layer.escape());
    EXPECT_EQ(layer.popups(), (QList<Popup*>{&progress})) << "Escape works as the alert's OK";
    // Still true although nothing closes: the result does not tell whether a popup went away.
    EXPECT_TRUE(layer.escape());
    EXPECT_EQ(layer.popups(), (QList<Popup*>{&progress})) << "the user cannot dismiss a progress popup";
    EXPECT_FALSE(layer.isModal(&progress));
    EXPECT_EQ(layer.topmostModalIndex(), -1);
    Q_UNUSED(alert);
}

TEST_F(PopupLayerTest, APopupThatIsDestroyedLeavesTheLayerAndTheModelFollows) {
    auto* progress = new ProgressDisplayPopup;
    QSignalSpy removed(&layer, &QAbstractItemModel::rowsRemoved);
    layer.addPopup(progress, &screen, true);
    EXPECT_EQ(layer.rowCount(), 1);
    EXPECT_EQ(layer.data(layer.index(0), PopupLayer::PopupRole).value<QObject*>(), progress);
    EXPECT_TRUE(layer.data(layer.index(0), PopupLayer::ModalRole).toBool());
    // Deleted without a removePopup call first; the model must still announce exactly one removed
    // row.
    delete progress;
    EXPECT_EQ(layer.rowCount(), 0);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_FALSE(layer.removePopup(nullptr));
}

TEST(EventDispatcher, ListenersRunByTypeAndMayDetachThemselvesWhileDispatching) {
    EventDispatcher dispatcher;
    QStringList calls;
    // Declared ahead of the listener and captured by reference, since the id is known only once
    // addEventListener has returned.
    EventDispatcher::ListenerId selfRemoving = 0;
    selfRemoving = dispatcher.addEventListener("a", [&](const Event&) {
        calls << "first";
        dispatcher.removeEventListener(selfRemoving);
    });
    dispatcher.addEventListener("a", [&](const Event& e) { calls << "second:" + e.type(); });
    dispatcher.addEventListener("b", [&](const Event&) { calls << "b"; });
    EXPECT_EQ(dispatcher.listenerCount("a"), 2);
    dispatcher.dispatchEvent(Event("a"));
    dispatcher.dispatchEvent(Event("a"));
    // The first dispatch reaches both "a" listeners even though the first detaches itself midway;
    // the second dispatch finds only the other one.
    EXPECT_EQ(calls, (QStringList{"first", "second:a", "second:a"}));
    EXPECT_EQ(dispatcher.listenerCount("a"), 1);
    EXPECT_FALSE(dispatcher.removeEventListener(selfRemoving));
}

} // namespace
