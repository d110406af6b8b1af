/*
 * Turns a file's metadata into the texts the library shows and a screen reader speaks. The
 * constructor formats size and date once through the static helpers; spokenDescription later reads
 * the unit back out of the stored size text, so the suffixes sizeText writes and the ones tested
 * there must stay the same.
 */
#include "app/vo/FileWithDescription.h"

namespace app {

namespace {
constexpr qint64 KILOBYTE = 1024;

qint64 divideRoundingUp(qint64 value, qint64 by) {
    // Needs value >= 0 and by > 0: 1025 bytes give (1025 + 1023) / 1024 = 2.
    return (value + by - 1) / by;
}
} // namespace

FileWithDescription::FileWithDescription(const QFileInfo& info, QObject* parent)
    : QObject(parent), _file(info.absoluteFilePath()),
      _name(info.fileName().chopped(std::min<qsizetype>(4, info.fileName().size()))),
      _fileSize(sizeText(info.size(), numberFormatter())), _fileDate(dateText(creationTime(info))) {}

const QLocale& FileWithDescription::numberFormatter() {
    static const QLocale formatter;
    return formatter;
}

QString FileWithDescription::sizeText(qint64 bytes, const QLocale& locale) {
    const qint64 kilobytes = divideRoundingUp(std::max<qint64>(0, bytes), KILOBYTE);
    // Exactly 1024 kilobytes still reads in K; 1025 rounds up to 2MB.
    if (kilobytes > KILOBYTE)
        return locale.toString(divideRoundingUp(kilobytes, KILOBYTE)) + QStringLiteral("MB");
    return locale.toString(kilobytes) + QStringLiteral("K");
}

QString FileWithDescription::dateText(const QDateTime& time) {
    if (!time.isValid())
        return {};
    // QDate::toString with a format writes ASCII digits whatever the locale.
    return time.toLocalTime().date().toString(QStringLiteral("MM/dd/yyyy"));
}

QDateTime FileWithDescription::creationTime(const QFileInfo& info) {
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

QString FileWithDescription::spokenDescription() const {
    QString size = _fileSize;
    const bool megabytes = size.endsWith(QLatin1String("MB"));
    size.chop(megabytes ? 2 : 1);
    const bool one = size == QLatin1String("1");
    size += megabytes ? (one ? QStringLiteral(" megabyte") : QStringLiteral(" megabytes"))
                      : (one ? QStringLiteral(" kilobyte") : QStringLiteral(" kilobytes"));
    const QString shownName = _name.isEmpty() ? QStringLiteral("Recording without a name") : _name;
    // One arg call fills all three places in a single pass, so a "%2" inside a file name is spoken
    // as it stands.
    return QStringLiteral("%1, saved %2, %3").arg(shownName, _fileDate, size);
}

} // namespace app
