// Record, listen, save and share on the real app: its window with the home screen and the popup layer,
// driven offscreen by touches, clicks and keys. The live sound runs on the null output (paced like a
// device), recordings go to a temporary documents folder, and sharing goes to the real sharing server on
// a free loopback port. The browser hand-off is caught by a URL handler.
#include "app/TackPiano.h"
#include "app/shell/Environment.h"
#include "app/shell/Settings.h"
#include "app/util/FileNameRules.h"
#include "app/views/HomeViewPresenter.h"
#include "app/views/TackPianoHomeView.h"
#include "app/views/popups/AlertPopup.h"
#include "app/views/popups/PopupLayer.h"
#include "app/views/popups/ProgressDisplayPopup.h"
#include "app/views/popups/SaveRecordingPopup.h"

#include "platform/files/DocumentsDirectory.h"
#include "platform/mp3/Mp3Decoder.h"

#include "tests/e2e/RunningAppTest.h"

#include "tests/app/PopupLayerHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QuickItems.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SharingServer.h"
#include "tests/support/UrlCatcher.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// Pulls the statically linked QML plugin into the test binary; without a reference to it the
// linker may drop it. It stands outside the namespaces because the symbol it declares is a global
// one.
Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

using namespace app;

namespace {

using tacktest::alertMessages;
using testsupport::centreOf;
using testsupport::findVisibleItem;
using testsupport::readAll;

// Finds a port that refuses connections: the system picks a free one for port 0, the URL is built
// while the probe still listens, and the probe's destructor closes the port on return.
QUrl closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
}

// Each test starts with a running tablet session and a log of the progress popups. The cells
// touched go up to 12, so the tablet's 30 tiles are needed; the other layout has 9.
class SaveShareE2E : public e2e::RunningAppTest {
protected:
    void SetUp() override {
        startSession(true, QStringLiteral("Documents/TackPiano"), QSize(1280, 800));
        // A failed ASSERT inside startSession returns only from that method, so the failure has to
        // be looked up here.
        if (HasFatalFailure())
            return;
        // Logs the action of each progress popup as its row enters the popup layer, in order of
        // appearance. Other popups, such as alerts, fail the cast and are passed over. The lambda
        // uses this object, so the connection is tied to `context`, which dies with it.
        QObject::connect(
            &PopupLayer::instance(), &QAbstractItemModel::rowsInserted, &context, [this](auto, int row, int) {
                if (auto* p = qobject_cast<ProgressDisplayPopup*>(PopupLayer::instance().popups().value(row)))
                    progressActions << p->action();
            });
    }
    QQuickItem* find(const char* name) const {
        return findVisibleItem(window->contentItem(), QString::fromLatin1(name));
    }
    /// Clicks a control by its name; fails the test when it is not on screen.
    void click(const char* name) {
        QQuickItem* item = nullptr;
        // Waits for a width as well, because an item can exist before layout has given it a size,
        // and its centre would then be wrong.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (item = find(name)) != nullptr && item->width() > 0; }, 5000))
            << name << " is not on screen";
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
    }
    // Cells count row by row from 0. With 6 columns, for example, cell 7 is column 1 of row 1,
    // touched at 1.5 tile widths and 1.3 tile heights from the grid's corner.
    void touchTile(int cell) {
        // Static, so that one touch device is registered and shared by the tests of this process.
        static QPointingDevice* screen = QTest::createTouchDevice();
        QQuickItem* grid = find("grid");
        const double w = home->gridWidth() / home->cols();
        const double h = home->gridHeight() / home->rows();
        const QPoint p =
            grid->mapToScene(QPointF((cell % home->cols() + 0.5) * w, (cell / home->cols() + 0.3) * h))
                .toPoint();
        // The temporary event sequence is sent when it is destroyed at the end of the statement,
        // so press and release arrive as two events. The shared id 0 makes them the same finger.
        QTest::touchEvent(window, screen).press(0, p, window);
        QTest::touchEvent(window, screen).release(0, p, window);
    }
    /// Record, three notes a little apart, stop: the save dialog is open with the name typed.
    void recordThreeNotes(const QString& name) {
        click("recordButton");
        for (int cell : {0, 7, 12}) {
            touchTile(cell);
            // Runs the event loop between touches and keeps the notes apart in time, at about 0,
            // 60 and 120 ms.
            QTest::qWait(60);
        }
        click("recordButton");
        ASSERT_EQ(home->helper()->controller().sequence.size(), 3u);
        click("fileNameTextInput");
        // Names must stay plain ASCII here: a character outside Latin-1 would become 0 and not be
        // typed.
        for (const QChar c : name)
            QTest::keyClick(window, c.toLatin1());
        ASSERT_NE(home->helper()->saveView(), nullptr);
        ASSERT_EQ(home->helper()->saveView()->fileNameText(), name);
    }
    // Asks the helper anew on each poll instead of holding the view, which goes away when the
    // dialog closes. Up to 20 seconds leave room for rendering and conversion.
    bool waitForDialogToClose() {
        return QTest::qWaitFor([&] { return home->helper()->saveView() == nullptr; }, 20000);
    }
    // Only joins the path and creates nothing; the folder is read from the settings at the time of
    // the call.
    QString saved(const QString& name) const {
        return QDir(Settings::current().documentsDir).filePath(name + ".mp3");
    }

    QObject context;
    QStringList progressActions;
};

TEST_F(SaveShareE2E, RecordListenThenSaveRendersOnceAndTheFileDecodesToTheRendersLength) {
    recordThreeNotes("Morning tune");
    screenshot("e2e-dialog.png");
    click("playButton");
    // Nothing waits between the click and this check, so the popup has to be up by the time the
    // click returns.
    ASSERT_EQ(progressActions, QStringList{"Rendering"});
    QTest::qWait(100);
    screenshot("e2e-rendering.png");
    EXPECT_TRUE(PopupLayer::instance().isModal(home->helper()->popup()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->helper()->saveView()->isPlaying(); }, 10000))
        << "the preview plays";
    // Kept in a local so that its size can still be compared after saving has closed the dialog.
    const app::SharedBytes rendered = home->helper()->controller().wav;
    ASSERT_TRUE(rendered);
    // A 44-byte WAV header, then 4 bytes per stereo frame at 44100 frames a second: 2.8 seconds
    // are 493920 bytes, so the render must exceed 493964.
    ASSERT_GT(rendered->size(), std::size_t(44 + 4 * 44100 * 28 / 10))
        << "the last note plus almost 3 seconds";
    EXPECT_EQ(home->helper()->popup(), nullptr);

    click("saveButton");
    ASSERT_TRUE(waitForDialogToClose());
    // The log still has a single "Rendering" entry, so saving reused the preview's render.
    EXPECT_EQ(progressActions, (QStringList{"Rendering", "Converting to mp3"})) << "rendered once";
    const QByteArray mp3 = readAll(saved("Morning tune"));
    ASSERT_FALSE(mp3.isEmpty());
    const std::vector<float> frames = platform::Mp3Decoder::decodeAll(mp3);
    // The decoder gives two floats per frame, the WAV four bytes after its header. Equality leaves
    // no room for padding from MP3 encoding.
    EXPECT_EQ(frames.size() / 2, (rendered->size() - 44) / 4) << "the MP3 holds exactly the render";
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(browser.urls.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->hasActiveFocus(); }, 2000))
        << "the home screen takes the keyboard back";
}

TEST_F(SaveShareE2E, SaveAndShareUploadsWithTheTitleAndOpensTheSharePageOfTheStoredName) {
    recordThreeNotes("Evening tune");
    click("saveAndShareButton");
    ASSERT_TRUE(waitForDialogToClose());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.urls.isEmpty(); }, 20000))
        << alertMessages().join("; ").toStdString();
    // The whole list is compared, so a missing, extra or reordered popup fails.
    EXPECT_EQ(progressActions, (QStringList{"Checking the connection", "Rendering", "Converting to mp3", ""}))
        << "the check says it is busy, then each stage shows its popup";
    EXPECT_TRUE(QFile::exists(saved("Evening tune")));

    const QUrl share = browser.urls.first();
    EXPECT_EQ(share.host(), "127.0.0.1");
    EXPECT_EQ(share.port(), server.url().port());
    EXPECT_EQ(share.path(), "/dorovizeZirud/tpShare.cfm");
    // Takes everything after the first equals sign of the query, so "a=b" would give "b".
    const QString audio = share.query(QUrl::FullyDecoded).section('=', 1);
    EXPECT_FALSE(audio.isEmpty());
    // The page of that name exists on the server and carries the title the user typed.
    QNetworkAccessManager network;
    // The caller owns the reply. Declared after `network`, it is destroyed before it.
    std::unique_ptr<QNetworkReply> page(network.get(QNetworkRequest(share)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isFinished(); }, 5000));
    EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(page->readAll().contains("Evening tune"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return PopupLayer::instance().count() == 0; }, 5000))
        << "the upload's popup goes";
}

TEST_F(SaveShareE2E, WithoutTheServerShareShowsTheConnectionAlertAndNothingIsSavedOrUploaded) {
    // The server is a start-up setting: a session of its own.
    TearDown();
    // The first app has to be gone by now: startApp takes the first Quick window it finds, which
    // could otherwise be the old one.
    startSession(true, QStringLiteral("Documents/TackPiano"), QSize(1280, 800), closedPort());
    recordThreeNotes("Offline");
    click("saveAndShareButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 10000));
    // One alert, and it names the cause: nothing listens on the server's port.
    ASSERT_EQ(alertMessages().size(), 1);
    const QString said = alertMessages().first();
    // The port number is left out of the comparison because the system chose it.
    EXPECT_TRUE(said.startsWith("The sharing server at 127.0.0.1:") &&
                said.contains("refused the connection"))
        << said.toStdString();
    QTest::qWait(50);
    screenshot("e2e-no-connection.png");
    QQuickItem* message = find("messageLabel");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), said);
    EXPECT_NE(home->helper()->saveView(), nullptr) << "the dialog stays";
    EXPECT_FALSE(QFile::exists(saved("Offline")));
    // The connection check comes before rendering, so a failed check must leave no trace of a
    // render.
    EXPECT_FALSE(progressActions.contains("Rendering"));
    click("okButton");
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(SaveShareE2E, AReadOnlyDocumentsFolderShowsTheErrorAndKeepsTheEarlierRecording) {
    // No recording has been saved yet, so the folder may not exist.
    QDir().mkpath(Settings::current().documentsDir);
    {
        // The inner scope closes the file, and so writes it out, before the folder becomes
        // read-only.
        QFile earlier(saved("Morning"));
        earlier.open(QIODevice::WriteOnly);
        earlier.write("the earlier recording");
    }
    recordThreeNotes("Morning");
    testsupport::ReadOnlyFolder readOnly(Settings::current().documentsDir);
    // A user such as root may write despite the permission bits, and then the error cannot be
    // provoked.
    if (!readOnly.ok())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    click("saveButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 20000));
    EXPECT_TRUE(alertMessages().first().startsWith("Error: ")) << alertMessages().first().toStdString();
    EXPECT_EQ(readAll(saved("Morning")), "the earlier recording");
    EXPECT_NE(home->helper()->saveView(), nullptr) << "the dialog stays, so the recording is not lost";
    // The render is still held after the failed save.
    EXPECT_TRUE(home->helper()->controller().wav);
}

TEST_F(SaveShareE2E, AnUnusableNameIsRefusedWithAReasonAndTheDialogStays) {
    recordThreeNotes("../escape");
    click("saveButton");
    // Checked without waiting: the name is refused during the click, before any rendering starts.
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_TRUE(alertMessages().first().contains("cannot contain /"));
    QTest::keyClick(window, Qt::Key_Escape); // Escape works as the alert's OK
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_NE(home->helper()->saveView(), nullptr);
    // This is where "../escape" would land if it were joined to Documents/TackPiano unchecked.
    EXPECT_FALSE(QFile::exists(docs.filePath("Documents/escape.mp3")));
    EXPECT_TRUE(progressActions.isEmpty()) << "nothing was rendered";
    // Tab goes round the dialog's controls, never to the home screen beneath it.
    click("fileNameTextInput");
    ASSERT_TRUE(find("fileNameTextInput")->hasActiveFocus());
    // Five Tabs from the name field visit the other four controls and end on the field again.
    for (const char* next :
         {"playButton", "saveButton", "saveAndShareButton", "closeButton", "fileNameTextInput"}) {
        QTest::keyClick(window, Qt::Key_Tab);
        EXPECT_TRUE(find(next)->hasActiveFocus())
            << next << " " << window->activeFocusItem()->metaObject()->className() << " "
            << window->activeFocusItem()->objectName().toStdString();
    }
    // Backwards from the first control wraps round to the last.
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_TRUE(find("closeButton")->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Escape); // and then closes the dialog
    EXPECT_EQ(home->helper()->saveView(), nullptr);
}

TEST_F(SaveShareE2E, TheLongestNameTheAppSavesIsSharedUnderThatTitle) {
    // The file name takes the name plus ".mp3"; the upload's title is the name itself.
    const int longest = int(app::FileNameRules::MAX_FILE_NAME_BYTES) - 4;
    QString name = QStringLiteral("Longest");
    // Fills up with a running alphabet, so a cut or shifted name would show: "Longest" has 7
    // characters, so 'h' follows, then 'i'.
    while (name.size() < longest)
        name += QLatin1Char('a' + name.size() % 26);
    recordThreeNotes(name);
    click("saveAndShareButton");
    ASSERT_TRUE(waitForDialogToClose());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !browser.urls.isEmpty() || !alertMessages().isEmpty(); }, 20000));
    ASSERT_TRUE(alertMessages().isEmpty()) << alertMessages().join("; ").toStdString();
    EXPECT_TRUE(QFile::exists(saved(name)));
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> page(network.get(QNetworkRequest(browser.urls.first())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isFinished(); }, 5000));
    EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(page->readAll().contains(name.toUtf8())) << "the share page carries the whole name";
}

} // namespace
