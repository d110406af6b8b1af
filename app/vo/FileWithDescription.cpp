/*
 * Turns a file's QFileInfo into the ready-made strings of a library entry: the constructor reads
 * path, size and time once, and LibraryTexts, which works on std::string, does the wording.
 */
#include "app/vo/FileWithDescription.h"

#include "app/util/LibraryTexts.h"

namespace app {

FileWithDescription::FileWithDescription(const QFileInfo& info, QObject* parent)
    : QObject(parent), _file(info.absoluteFilePath()),
      _name(QString::fromStdString(LibraryTexts::listedName(info.fileName().toStdString()))),
      _fileSize(sizeText(info.size(), numberFormatter())), _fileDate(dateText(creationTime(info))) {}

const QLocale& FileWithDescription::numberFormatter() {
    // Built once, so a later QLocale::setDefault does not change it.
    static const QLocale formatter;
    return formatter;
}

QString FileWithDescription::sizeText(qint64 bytes, const QLocale& locale) {
    // The "C" locale writes 1024 without a separator; the others group as they do.
    const QString separator =
        locale.numberOptions().testFlag(QLocale::OmitGroupSeparator) ? QString() : locale.groupSeparator();
    return QString::fromStdString(LibraryTexts::sizeText(bytes, separator.toStdString()));
}

QString FileWithDescription::dateText(const QDateTime& time) {
    // A missing file has neither a birth nor a modification time, so its date is empty.
    if (!time.isValid())
        return {};
    // Local time comes before the day is taken: 23:30 UTC on 31 December is 1 January at UTC+1.
    const QDate date = time.toLocalTime().date();
    return QString::fromStdString(LibraryTexts::dateText(date.year(), date.month(), date.day()));
}

QDateTime FileWithDescription::creationTime(const QFileInfo& info) {
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

QString FileWithDescription::spokenDescription() const {
    return QString::fromStdString(LibraryTexts::spokenDescription(
        _name.toStdString(), _fileDate.toStdString(), _fileSize.toStdString()));
}

} // namespace app
