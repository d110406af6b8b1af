// The documents folder: names that would leave it, writes that replace only once complete, and a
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

// The tests build a DocumentsDirectory on a temporary folder, call writeFile with a name, an
// extension and bytes, and then look at what is on disk. An empty string from writeFile means the
// file was written; other text is the reason it was not. Two tests provoke a failure through the
// file system itself, with a read-only folder and a tiny mounted one, and skip where the user
// cannot set that up.
TEST(DocumentsDirectory, WritesNothingOutsideTheFolder) {
    QTemporaryDir root;
    DocumentsDirectory docs(root.filePath("TackPiano"));
    // The null character is added as a QChar because a C string literal would end at it.
    for (const QString& name :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escape"),
          QStringLiteral("a\\b"), QString("a") + QChar(0) + "b"})
        EXPECT_TRUE(docs.writeFile(name, "mp3", "bytes").contains("cannot be a file of the documents folder"))
            << name.toStdString();
    // Joined to the folder, "../escape" would land one level up, directly in root.
    EXPECT_FALSE(QFile::exists(root.filePath("escape.mp3")));
    EXPECT_EQ(docs.writeFile("a tune. with dots", "mp3", "ok"), QString());
}

TEST(DocumentsDirectory, MakesTheFolderWritesAndReplacesAFileOfTheSameName) {
    QTemporaryDir root;
    DocumentsDirectory docs(root.filePath("deep/TackPiano"));
    // Neither "deep" nor "TackPiano" exists yet, so the first write has to create both levels.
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
    ASSERT_EQ(docs.writeFile("Morning", "mp3", "the earlier recording"), QString());
    QString why;
    {
        testsupport::ReadOnlyFolder readOnly(root.path());
        // Permission bits do not stop root, so the write below would succeed there and prove
        // nothing.
        if (!readOnly.ok())
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        why = docs.writeFile("Morning", "mp3", "the new one");
    }
    // Checked after the block, once readOnly has been destroyed.
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(readAll(docs.filePath("Morning", "mp3")), "the earlier recording");
}

TEST(DocumentsDirectory, AFullDeviceSaysSoAndKeepsTheEarlierFile) {
    QTemporaryDir root;
    // A 64 KiB file system of its own; only root may make one.
    if (::mount("tmpfs", root.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    DocumentsDirectory docs(root.path());
    // Results are only collected until the unmount: a failed ASSERT would return and leave the
    // mount behind, and afterwards the path no longer shows these files.
    const QString first = docs.writeFile("Morning", "mp3", "the earlier recording");
    // 200 * 1024 is 204800 bytes against a device of 65536, so this cannot fit even with nothing
    // else stored.
    const QString why = docs.writeFile("Morning", "mp3", QByteArray(200 * 1024, 'x'));
    const QStringList left = QDir(root.path()).entryList(QDir::Files);
    const QByteArray kept = readAll(docs.filePath("Morning", "mp3"));
    // What the user has to work with once the save has failed (the half-written copy is gone by then).
    const qint64 freeAfter = QStorageInfo(root.path()).bytesAvailable();
    ::umount(root.path().toLocal8Bit().constData());
    EXPECT_EQ(first, QString());
    ASSERT_GT(freeAfter, 0);
    // The free space is divided as an integer, so 61000 bytes would read as 59 KB.
    EXPECT_EQ(why.toStdString(), QString("The device is full: the recording needs 200 KB and %1 KB are free. "
                                         "Make room and save again.")
                                     .arg(freeAfter / 1024)
                                     .toStdString());
    EXPECT_EQ(kept, "the earlier recording");
    EXPECT_EQ(left, QStringList{"Morning.mp3"}) << "no half-written file";
}

TEST(DocumentsDirectory, ABadNameWritesNothing) {
    QTemporaryDir root;
    DocumentsDirectory docs(root.filePath("docs"));
    EXPECT_FALSE(docs.writeFile("../outside", "mp3", "x").isEmpty());
    EXPECT_FALSE(QFile::exists(root.filePath("outside.mp3")));
    EXPECT_FALSE(docs.writeFile("", "mp3", "x").isEmpty());
    // An empty name plus the extension would make a file called ".mp3".
    EXPECT_FALSE(QFile::exists(root.filePath("docs/.mp3")));
}

TEST(DocumentsDirectory, TheDefaultIsATackPianoFolderInDocuments) {
    EXPECT_TRUE(DocumentsDirectory::defaultPath().endsWith("/TackPiano"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
