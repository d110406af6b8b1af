// Writes what the web instrument takes from the app, so that the page and the app share one source: the
// note catalogue and the two grid lists, the picture catalogue, the information screens' texts and credits,
// the answers of the app's file-name check and size text on a table of cases (the page's own versions are
// held to them by its tests), and the home-screen icons drawn from the program's picture.
//
//     tackpiano-web-content OUT_DIR     writes OUT_DIR/content.json, OUT_DIR/icon-192.png,
//     OUT_DIR/icon-512.png, OUT_DIR/icon-maskable-512.png

#include "app/assets/images/icons/Icons.h"
#include "app/assets/mp3/SoundLib.h"
#include "app/shell/Environment.h"
#include "app/shell/Settings.h"
#include "app/util/FileNameRules.h"
#include "app/views/infoView/infoParts/InfoContent.h"
#include "app/vo/FileWithDescription.h"
#include "app/vo/SoundVo.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>
#include <exception>

namespace {

// The closing slash belongs to the prefix: cutting the prefix off then leaves a relative path with
// no leading slash.
const QString ASSET_URL_PREFIX = QStringLiteral("qrc:/qt/qml/TackPiano/assets/");

// "qrc:/qt/qml/TackPiano/assets/images/icons/libIcon.svg" -> "images/icons/libIcon.svg": the asset's place
// under app/assets, which the page's build copies.
QString assetPath(const QUrl& url) {
    const QString text = url.toString();
    // A picture elsewhere stops the whole run. main builds all the content before it writes
    // anything, so no output file has been touched by then.
    if (!text.startsWith(ASSET_URL_PREFIX))
        throw std::runtime_error("picture outside the app's assets: " + text.toStdString());
    return text.mid(ASSET_URL_PREFIX.size());
}

// Builds one row for each note of the tablet list, in that list's order. The phone list is written
// as bare index values, so a phone note finds its row here only if the tablet list holds it too.
QJsonArray catalogue(const app::SoundLib& lib) {
    QJsonArray rows;
    for (const app::SoundVo* vo : lib.soundLibTablet()) {
        // The entry's name spells raised notes as sharps ("Gs3"), whatever the display name says ("Ab3").
        static const char* const PITCHES[] = {"C",  "Cs", "D",  "Ds", "E",  "F",
                                              "Fs", "G",  "Gs", "A",  "As", "B"};
        // noteInOctave() counts from 1 and must stay within 1 to 12, as it picks directly from the
        // twelve names. For example, 9 in octave 3 takes PITCHES[8], "Gs", and gives "Gs3".
        const QString entry =
            QString::fromLatin1(PITCHES[vo->noteInOctave() - 1]) + QString::number(vo->octave());
        const QString file = app::SoundLib::sampleFileName(entry);
        // Looking the built name up again must lead back to this very object, not just to an equal
        // one. That catches a spelling which the library resolves to another note, before a wrong
        // sample is published for it.
        if (file.isEmpty() || lib.entry(entry) != vo)
            throw std::runtime_error("no sample file for note " + entry.toStdString());
        // A note without a picture skips the lookup and is written with an empty string, so the
        // "picture" key is present in every row.
        const QString picture =
            vo->imageName().isEmpty() ? QString() : assetPath(app::Icons::noteImage(vo->imageName()));
        // The cast selects the int constructor of QJsonValue, whatever integer type index()
        // returns.
        rows.append(QJsonObject{{QStringLiteral("index"), static_cast<int>(vo->index())},
                                {QStringLiteral("entry"), entry},
                                {QStringLiteral("file"), QStringLiteral("mp3/") + file},
                                {QStringLiteral("octave"), vo->octave()},
                                {QStringLiteral("noteInOctave"), vo->noteInOctave()},
                                {QStringLiteral("name"), vo->name()},
                                {QStringLiteral("imageName"), vo->imageName()},
                                {QStringLiteral("picture"), picture}});
    }
    return rows;
}

// Turns a grid list into the "index" values of its notes, keeping the list's order. The values
// match the "index" field of the catalogue rows, not the rows' positions. An empty list gives an
// empty array.
QJsonArray indices(const QList<app::SoundVo*>& list) {
    QJsonArray out;
    for (const app::SoundVo* vo : list)
        out.append(static_cast<int>(vo->index()));
    return out;
}

// Maps each icon name to its asset path. QJsonObject keeps its keys sorted, so the order of
// names() is lost, and a repeated name would keep only its last path.
QJsonObject icons() {
    QJsonObject out;
    for (const QString& name : app::Icons::names())
        out.insert(name, assetPath(app::Icons::url(name)));
    return out;
}

// The flag only chooses which rows InfoContent hands over; both variants come out with the same
// four keys.
QJsonArray guide(bool phone) {
    QJsonArray rows;
    for (const app::InfoGuideRow& row : app::InfoContent::guideRows(phone))
        rows.append(QJsonObject{{QStringLiteral("picture"), assetPath(row.picture)},
                                {QStringLiteral("pictureDescription"), row.pictureDescription},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("text"), row.text}});
    return rows;
}

// "address" is derived from the text shown to the reader rather than stored separately, so the two
// cannot drift apart. An empty URL would come out as an empty string.
QJsonArray credits(const std::vector<app::InfoCredit>& list) {
    QJsonArray out;
    for (const app::InfoCredit& credit : list)
        out.append(QJsonObject{
            {QStringLiteral("id"), credit.id},
            {QStringLiteral("name"), credit.name},
            {QStringLiteral("role"), credit.role},
            {QStringLiteral("addressText"), credit.addressText},
            {QStringLiteral("address"), app::InfoContent::webAddress(credit.addressText).toString()}});
    return out;
}

QJsonObject info() {
    return {
        {QStringLiteral("versionLine"), app::InfoContent::versionLine()},
        {QStringLiteral("essayTitle"), app::InfoContent::essayTitle()},
        {QStringLiteral("essayParagraphs"), QJsonArray::fromStringList(app::InfoContent::essayParagraphs())},
        {QStringLiteral("guidePhone"), guide(true)},
        {QStringLiteral("guideTablet"), guide(false)},
        {QStringLiteral("creditsPhone"), credits(app::InfoContent::phoneCredits())},
        {QStringLiteral("creditsTablet"), credits(app::InfoContent::tabletCredits())},
        {QStringLiteral("contactEmail"), app::InfoContent::contactAddress()}};
}

// Names that reach every rule of the check, and some that pass it.
QJsonArray nameChecks() {
    const QStringList names{QString(),
                            QStringLiteral(" "),
                            QStringLiteral("\t "),
                            QStringLiteral("."),
                            QStringLiteral(".."),
                            QStringLiteral("..."),
                            QStringLiteral("a/b"),
                            QStringLiteral("a\\b"),
                            QStringLiteral("x:y"),
                            QStringLiteral("star*"),
                            QStringLiteral("why?"),
                            QStringLiteral("say \"hi\""),
                            QStringLiteral("<b>"),
                            QStringLiteral("a|b"),
                            QStringLiteral("tab\there"),
                            QStringLiteral("line\nbreak"),
                            QString(QChar(0x7f)),
                            QStringLiteral("Morning"),
                            QStringLiteral(" Morning "),
                            QStringLiteral("ok name.v2"),
                            QStringLiteral(".mp3"),
                            QString::fromUtf8("na\u00efve caf\u00e9"),
                            QString::fromUtf8("\u65e5\u672c\u8a9e\u306e\u66f2"),
                            QString::fromUtf8("\U0001F3B9 piano"),
                            QString(251, QLatin1Char('a')),
                            QString(252, QLatin1Char('a')),
                            QString(125, QChar(0xe9)),
                            QString(126, QChar(0xe9))};
    QJsonArray out;
    for (const QString& name : names)
        out.append(QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("problem"),
             QString::fromStdString(app::FileNameRules::checkFileName(name.toStdString(), "mp3"))}});
    return out;
}

// The library's size text in an English locale, where the number formatter groups digits.
QJsonArray sizeTexts() {
    // The locale is fixed here so that the texts do not vary with the settings of the machine
    // running the tool.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QJsonArray out;
    // The values surround the steps between units: 1024, 1024 * 1024 = 1048576 and 1024 * 1048576
    // = 1073741824, with neighbours one byte away. The LL suffix gives the list a single element
    // type. JSON numbers are written from doubles, which hold these whole numbers exactly.
    for (const qint64 bytes : {0LL, 1LL, 1023LL, 1024LL, 1025LL, 1048575LL, 1048576LL, 1048577LL, 5000000LL,
                               1073741824LL, 1073741825LL})
        out.append(QJsonObject{{QStringLiteral("bytes"), static_cast<double>(bytes)},
                               {QStringLiteral("text"), app::FileWithDescription::sizeText(bytes, english)}});
    return out;
}

// QSaveFile collects the bytes in a temporary file and puts it in place only on commit(). If any
// of the three steps fails, a file already at the path keeps its old content.
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

// The home-screen icons are the program's own picture (the desktop entry's), which reads at 48 dp: a few
// large keys and a tack, no lettering. A maskable icon fills the whole square with the picture's own
// background, the picture kept inside the circle every launcher's mask leaves (80 % of the side): its keys'
// outer corners lie 0.42 of the side from the centre at full size.
constexpr qreal MASKABLE_SCALE = 0.88;

void writeIcon(const QString& path, int side, bool maskable) {
    QSvgRenderer picture(QStringLiteral(":/qt/qml/TackPiano/assets/images/appIcon.svg"));
    if (!picture.isValid())
        throw std::runtime_error("the program's picture cannot be read");
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.render(&painter, QRectF(0, 0, side, side));
    if (maskable) {
        // The picture's own background, just inside its rounded frame.
        const QColor background = image.pixelColor(side / 2, side * 6 / 100);
        QImage full(side, side, QImage::Format_ARGB32_Premultiplied);
        full.fill(background);
        QPainter over(&full);
        over.setRenderHint(QPainter::Antialiasing);
        const qreal inset = side * (1 - MASKABLE_SCALE) / 2;
        picture.render(&over, QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
        over.end();
        painter.end();
        image = full;
    } else {
        painter.end();
    }
    QFile::remove(path);
    if (!image.save(path, "PNG"))
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

int main(int argc, char** argv) {
    // No window is shown: the icons are drawn into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: tackpiano-web-content OUT_DIR\n");
        return 2;
    }
    try {
        const QDir out(arguments[1]);
        if (!out.exists() && !QDir().mkpath(out.path()))
            throw std::runtime_error("cannot make " + out.path().toStdString());
        const app::SoundLib lib;
        const QJsonObject content{{QStringLiteral("version"), app::Environment::getVersion()},
                                  {QStringLiteral("catalogue"), catalogue(lib)},
                                  {QStringLiteral("phoneList"), indices(lib.soundLibPhone())},
                                  {QStringLiteral("tabletList"), indices(lib.soundLibTablet())},
                                  {QStringLiteral("icons"), icons()},
                                  {QStringLiteral("info"), info()},
                                  {QStringLiteral("nameChecks"), nameChecks()},
                                  {QStringLiteral("sizeTexts"), sizeTexts()}};
        writeFile(out.filePath(QStringLiteral("content.json")),
                  QJsonDocument(content).toJson(QJsonDocument::Indented));
        writeIcon(out.filePath(QStringLiteral("icon-192.png")), 192, false);
        writeIcon(out.filePath(QStringLiteral("icon-512.png")), 512, false);
        writeIcon(out.filePath(QStringLiteral("icon-maskable-512.png")), 512, true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tackpiano-web-content: %s\n", error.what());
        return 1;
    }
    return 0;
}
