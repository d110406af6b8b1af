/*
 * Turns picture names into addresses of SVG files in Qt's resource system. Toolbar and popup names
 * become addresses unchecked, while a note's picture is looked up first because a note may have
 * none.
 */
#include "app/assets/images/icons/Icons.h"

#include <QFile>

namespace app {

namespace {
const QString FOLDER = QStringLiteral("qrc:/qt/qml/TackPiano/assets/images/icons/");
}

QUrl Icons::url(const QString& name) {
    return QUrl(FOLDER + name + QStringLiteral(".svg"));
}

QStringList Icons::names() {
    // Kept by hand beside the accessors in the header: nothing ties the two together, so a new
    // picture has to be added to both.
    return {QStringLiteral("topBackground"),
            QStringLiteral("topBackgroundNoTitle"),
            QStringLiteral("infoIcon"),
            QStringLiteral("infoIconOrange"),
            QStringLiteral("shuffleIcon"),
            QStringLiteral("shuffleIconOrange"),
            QStringLiteral("notesIcon"),
            QStringLiteral("notesIconOrange"),
            QStringLiteral("recordIcon"),
            QStringLiteral("stopIcon"),
            QStringLiteral("libIcon"),
            QStringLiteral("libIconOrange"),
            QStringLiteral("okOnIcon"),
            QStringLiteral("okOffIcon"),
            QStringLiteral("playOnIcon"),
            QStringLiteral("playOffIcon"),
            QStringLiteral("deleteOnIcon"),
            QStringLiteral("deleteOffIcon"),
            QStringLiteral("saveOnIcon"),
            QStringLiteral("saveOffIcon"),
            QStringLiteral("shareOnIcon"),
            QStringLiteral("shareOffIcon"),
            QStringLiteral("closeIconOn"),
            QStringLiteral("closeIconOff"),
            QStringLiteral("itemPlayUnselectedIcon"),
            QStringLiteral("itemPlayOffIcon"),
            QStringLiteral("itemPlayOnIcon")};
}

QUrl Icons::noteImage(const QString& imageName) {
    if (imageName.isEmpty())
        return {};
    const QString path = QStringLiteral("notes/") + imageName + QStringLiteral(".svg");
    // QFile takes the ":/" form of a resource path, not the "qrc:" address QML loads, so the
    // folder is spelled twice and both must change together. "Gs3" is tested as notes/Gs3.svg
    // below that folder.
    if (!QFile::exists(QStringLiteral(":/qt/qml/TackPiano/assets/images/icons/") + path))
        return {};
    return QUrl(FOLDER + path);
}

} // namespace app
