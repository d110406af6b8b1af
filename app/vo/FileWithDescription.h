#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

/// One saved recording as the library lists it: the file, its name without the ".mp3", and the texts of
/// its size and creation date. The texts are taken when the entry is made and do not follow later changes
/// to the file.
class FileWithDescription : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library's listing")
    Q_PROPERTY(QString file READ file NOTIFY fileChanged)
    Q_PROPERTY(QString name READ name NOTIFY fileChanged)
    Q_PROPERTY(QString fileSize READ fileSize NOTIFY fileChanged)
    Q_PROPERTY(QString fileDate READ fileDate NOTIFY fileChanged)
    Q_PROPERTY(QString stats READ stats NOTIFY fileChanged)
    Q_PROPERTY(QString spokenDescription READ spokenDescription NOTIFY fileChanged)

public:
    /// Describes the file at `info`, formatting its size with the shared number formatter (made for the
    /// default locale when the first entry is made).
    explicit FileWithDescription(const QFileInfo& info, QObject* parent = nullptr);

    /// The file's absolute path.
    QString file() const { return _file; }
    /// The file name without its last four characters (the extension with its dot); "" for ".mp3".
    QString name() const { return _name; }
    /// "512K", "1,024K", "2MB": see sizeText.
    QString fileSize() const { return _fileSize; }
    /// The creation date in local time, "MM/DD/YYYY".
    QString fileDate() const { return _fileDate; }
    /// fileDate, two spaces, fileSize.
    QString stats() const { return _fileDate + QStringLiteral("  ") + _fileSize; }
    /// What a screen reader says for the entry: name, date and size with the units spelt out.
    QString spokenDescription() const;

    /// The size text: kilobytes (bytes / 1024, rounded up) and "K", or, above 1024 kilobytes, megabytes
    /// (kilobytes / 1024, rounded up) and "MB"; whole numbers grouped as `locale` groups digits, no space.
    static QString sizeText(qint64 bytes, const QLocale& locale);
    /// "MM/DD/YYYY" of `time` in local time, month and day always two digits.
    static QString dateText(const QDateTime& time);
    /// When the file was made: its birth time where the file system records one, else its last
    /// modification (the time of its last save: recordings are written whole and never edited).
    static QDateTime creationTime(const QFileInfo& info);
    /// The number formatter shared by all entries: the default locale at the first entry's making.
    static const QLocale& numberFormatter();

signals:
    /// Never emitted: an entry describes one file for its whole life.
    void fileChanged();

private:
    QString _file;
    QString _name;
    QString _fileSize;
    QString _fileDate;
};

} // namespace app
