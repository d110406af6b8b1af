#include "platform/files/DocumentsDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>

namespace platform {

QString DocumentsDirectory::defaultPath() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return QDir(documents).filePath(QStringLiteral("TackPiano"));
}

QString DocumentsDirectory::ensureExists() const {
    if (_path.isEmpty())
        return QStringLiteral("No documents folder is set.");
    if (QDir(_path).exists())
        return {};
    if (!QDir().mkpath(_path))
        return QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(_path));
    return {};
}

QString DocumentsDirectory::checkStaysInFolder(const QString& name, const QString& extension) {
    // The recording controller has checked the name with the user's rules; this only keeps any caller from
    // writing outside the folder or over it.
    const QString fileName = name + QLatin1Char('.') + extension;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName.contains(QChar(0)))
        return QStringLiteral("\"%1\" cannot be a file of the documents folder.").arg(fileName);
    return {};
}

QString DocumentsDirectory::writeFailure(const QString& reported, qint64 needed) const {
    const QStorageInfo storage(_path);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed) {
        // Kilobytes below a megabyte, where a tenth of a megabyte would read 0.0; what is needed is
        // rounded up and what is free rounded down, so the two never look as if the recording fitted.
        auto size = [](qint64 n, bool up) {
            if (n < 1024 * 1024)
                return QStringLiteral("%1 KB").arg((n + (up ? 1023 : 0)) / 1024);
            return QStringLiteral("%1 MB").arg(double(n) / (1024 * 1024), 0, 'f', 1);
        };
        return QStringLiteral(
                   "The device is full: the recording needs %1 and %2 are free. Make room and save again.")
            .arg(size(needed, true), size(storage.bytesAvailable(), false));
    }
    if (reported.isEmpty() || reported == QLatin1String("Unknown error"))
        return QStringLiteral("The file could not be written completely.");
    return reported;
}

QString DocumentsDirectory::filePath(const QString& name, const QString& extension) const {
    return QDir(_path).filePath(name + QLatin1Char('.') + extension);
}

bool DocumentsDirectory::exists(const QString& name, const QString& extension) const {
    return QFileInfo::exists(filePath(name, extension));
}

QString DocumentsDirectory::writeFile(const QString& name, const QString& extension,
                                      const QByteArray& bytes) const {
    if (QString problem = checkStaysInFolder(name, extension); !problem.isEmpty())
        return problem;
    if (QString problem = ensureExists(); !problem.isEmpty())
        return problem;
    QSaveFile file(filePath(name, extension));
    if (!file.open(QIODevice::WriteOnly))
        return writeFailure(file.errorString(), bytes.size());
    if (file.write(bytes) != bytes.size()) {
        // A full device shows as a short write that Qt reports as "Unknown error". The free space is
        // measured once the half-written copy is gone: until then it fills the device.
        const QString reported = file.errorString();
        file.cancelWriting();
        file.commit(); // after the cancel, this removes the half-written copy and keeps the earlier file
        return writeFailure(reported, bytes.size());
    }
    if (!file.commit())
        return writeFailure(file.errorString(), bytes.size());
    return {};
}

} // namespace platform
