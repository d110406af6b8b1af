// The documents folder: which names are refused and why, writes that replace only once complete, and a
// failed write that leaves the earlier recording of the same name intact.
#include "platform/files/DocumentsDirectory.h"

#include "tests/support/FileBytes.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using platform::DocumentsDirectory;

namespace {

using testsupport::readAll;

TEST(DocumentsDirectory, RefusesNamesThatCannotBeAFileNameAndSaysWhy) {
    // Each reason is a fragment to look for in the returned text, not the whole text, so the
    // wording around it may change without breaking the table.
    struct Case {
        QString name;
        const char* reason; // empty: accepted
    };
    // The byte limit includes the extension: 251 letters plus the 4 bytes of ".mp3" make 255 and
    // pass, while 252 make 256 and fail. An é takes two bytes in UTF-8, so 126 of them already
    // fail. The name with the zero character is put together from parts because a plain literal
    // would end at the zero.
    const Case cases[] = {
        {"Morning", ""},
        {"a tune. with dots and  spaces ", ""},
        {"Übung 3 — ünicode ☃", ""},
        {".hidden", ""},
        {QString(251, 'a'), ""},
        {"", "type a name"},
        {"   ", "type a name"},
        {QStringLiteral(" \u00a0"), "type a name"},
        {".", "cannot be used"},
        {"..", "cannot be used"},
        {"a/b", "cannot contain /"},
        {"../escape", "cannot contain /"},
        {"a\\b", "cannot contain /"},
        {QString("a") + QChar(0) + "b", "control character"},
        {"tab\there", "control character"},
        {"what?", "cannot contain any of"},
        {"a:b", "cannot contain any of"},
        // The limit in terms the user can count: characters for plain letters, bytes for wider ones.
        {QString(252, 'a'),
         "too long: it has 252 characters, and with \".mp3\" a name can have at most 251."},
        {QString(126, QChar(0x00e9)),
         "at most 255 bytes, and this one takes 256"}, // 252 UTF-8 bytes + ".mp3"
    };
    for (const Case& c : cases) {
        // An empty answer means the name is accepted, so any text at all fails the rows whose
        // reason is empty.
        const QString why = DocumentsDirectory::checkFileName(c.name, "mp3");
        if (*c.reason == 0)
            EXPECT_TRUE(why.isEmpty()) << c.name.toStdString() << ": " << why.toStdString();
        else
            EXPECT_TRUE(why.contains(QLatin1String(c.reason)))
                << c.name.toStdString() << ": " << why.toStdString();
    }
}

TEST(DocumentsDirectory, MakesTheFolderWritesAndReplacesAFileOfTheSameName) {
    QTemporaryDir root;
    // Neither "deep" nor "TackPiano" exists yet, so the first write has to create both levels.
    DocumentsDirectory docs(root.filePath("deep/TackPiano"));
    EXPECT_EQ(docs.writeFile("Morning", "mp3", "first"), QString());
    EXPECT_EQ(readAll(root.filePath("deep/TackPiano/Morning.mp3")), "first");
    EXPECT_EQ(docs.writeFile("Morning", "mp3", "second, longer"), QString());
    EXPECT_EQ(readAll(docs.filePath("Morning", "mp3")), "second, longer");
    EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files), QStringList{"Morning.mp3"})
        << "no temporary files left";
}

TEST(DocumentsDirectory, AFailedWriteReportsWhyAndKeepsTheEarlierFile) {
    QTemporaryDir root;
    DocumentsDirectory docs(root.path());
    // Without this earlier file there would be nothing to keep, so a failure here ends the test at
    // once.
    ASSERT_EQ(docs.writeFile("Morning", "mp3", "the earlier recording"), QString());
    QString why;
    {
        // The guard lives only as long as this block, so just the second write runs under it and
        // the checks come after it is gone.
        testsupport::ReadOnlyFolder readOnly(root.path());
        // Skipping returns from the test, so the checks below never run against a folder that
        // stayed writable.
        if (!readOnly.ok())
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        why = docs.writeFile("Morning", "mp3", "the new one");
    }
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(readAll(docs.filePath("Morning", "mp3")), "the earlier recording");
}

TEST(DocumentsDirectory, AFullDeviceSaysSoAndKeepsTheEarlierFile) {
    QTemporaryDir root;
    // A 64 KiB file system of its own; only root may make one.
    if (::mount("tmpfs", root.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    DocumentsDirectory docs(root.path());
    // The result is stored and checked only after the unmount. A failed ASSERT here would return
    // at once and leave the small file system mounted on the temporary folder.
    const QString first = docs.writeFile("Morning", "mp3", "the earlier recording");
    // 200 * 1024 bytes cannot fit into 64 KiB, whatever the earlier file takes, and they are the
    // 200 KB named in the expected message.
    const QString why = docs.writeFile("Morning", "mp3", QByteArray(200 * 1024, 'x'));
    // The listing, the contents and the free space are all taken while the file system is still
    // mounted, since its files vanish with it.
    const QStringList left = QDir(root.path()).entryList(QDir::Files);
    const QByteArray kept = readAll(docs.filePath("Morning", "mp3"));
    // What the user has to work with once the save has failed (the half-written copy is gone by then).
    const qint64 freeAfter = QStorageInfo(root.path()).bytesAvailable();
    ::umount(root.path().toLocal8Bit().constData());
    EXPECT_EQ(first, QString());
    // QStorageInfo gives -1 when it cannot tell the space, and the division below would turn that
    // into a plausible 0 KB.
    ASSERT_GT(freeAfter, 0);
    // The free space is rounded down to whole KB by the integer division: 61000 bytes would read
    // as 59 KB.
    EXPECT_EQ(why.toStdString(), QString("The device is full: the recording needs 200 KB and %1 KB are free. "
                                         "Make room and save again.")
                                     .arg(freeAfter / 1024)
                                     .toStdString());
    EXPECT_EQ(kept, "the earlier recording");
    EXPECT_EQ(left, QStringList{"Morning.mp3"}) << "no half-written file";
}

TEST(DocumentsDirectory, ABadNameWritesNothing) {
    QTemporaryDir root;
    // The documents folder sits one level below the temporary one, so a name that climbed out with
    // "../" would land at root/outside.mp3, where the next check looks.
    DocumentsDirectory docs(root.filePath("docs"));
    EXPECT_FALSE(docs.writeFile("../outside", "mp3", "x").isEmpty());
    EXPECT_FALSE(QFile::exists(root.filePath("outside.mp3")));
    // With nothing before the extension, an accepted empty name would give a file called just
    // ".mp3".
    EXPECT_FALSE(docs.writeFile("", "mp3", "x").isEmpty());
    EXPECT_FALSE(QFile::exists(root.filePath("docs/.mp3")));
}

// Only the end of the path is compared, because the documents folder before it differs from one
// user and system to the next.
TEST(DocumentsDirectory, TheDefaultIsATackPianoFolderInDocuments) {
    EXPECT_TRUE(DocumentsDirectory::defaultPath().endsWith("/TackPiano"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
