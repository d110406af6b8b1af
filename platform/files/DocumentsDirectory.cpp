#include "platform/files/DocumentsDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

QString DocumentsDirectory::checkFileName(const QString& name, const QString& extension) {
    // Blanks alone would name a file that the library lists without a name.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Please type a name for the recording.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be used as a name. Please type another name.").arg(name);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("The name cannot contain / or \\. Please type another name.");
    static const QString refused = QStringLiteral(":*?\"<>|");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("The name contains a control character. Please type another name.");
        if (refused.contains(c))
            return QStringLiteral("The name cannot contain any of : * ? \" < > |. Please type another name.");
    }
    const qsizetype bytes = (name + QLatin1Char('.') + extension).toUtf8().size();
    if (bytes > MAX_FILE_NAME_BYTES)
        return QStringLiteral("The name is too long. Please type a shorter name.");
    return {};
}

QString DocumentsDirectory::filePath(const QString& name, const QString& extension) const {
    return QDir(_path).filePath(name + QLatin1Char('.') + extension);
}

bool DocumentsDirectory::exists(const QString& name, const QString& extension) const {
    return QFileInfo::exists(filePath(name, extension));
}

QString DocumentsDirectory::writeFile(const QString& name, const QString& extension,
                                      const QByteArray& bytes) const {
    if (QString problem = checkFileName(name, extension); !problem.isEmpty())
        return problem;
    if (QString problem = ensureExists(); !problem.isEmpty())
        return problem;
    QSaveFile file(filePath(name, extension));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace platform
