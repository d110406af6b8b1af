/*
 * Gives QML and C++ the same addresses for the app's pictures. Each constant property reads a
 * static accessor, which passes its own name to url(), and url() adds the folder and the .svg
 * ending. Nothing is stored in an object, so C++ callers need no instance. Pictures of notes take
 * the separate path through noteImage(), which checks that the file exists and can answer with an
 * empty address.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The catalogue of the app's pictures, by name: the 27 pictures of the toolbar and the popups, and one
/// picture per note (`noteImage`). Class-level; QML reads it as the singleton `Icons`.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl topBackground READ topBackground CONSTANT)
    Q_PROPERTY(QUrl topBackgroundNoTitle READ topBackgroundNoTitle CONSTANT)
    Q_PROPERTY(QUrl infoIcon READ infoIcon CONSTANT)
    Q_PROPERTY(QUrl infoIconOrange READ infoIconOrange CONSTANT)
    Q_PROPERTY(QUrl shuffleIcon READ shuffleIcon CONSTANT)
    Q_PROPERTY(QUrl shuffleIconOrange READ shuffleIconOrange CONSTANT)
    Q_PROPERTY(QUrl notesIcon READ notesIcon CONSTANT)
    Q_PROPERTY(QUrl notesIconOrange READ notesIconOrange CONSTANT)
    Q_PROPERTY(QUrl recordIcon READ recordIcon CONSTANT)
    Q_PROPERTY(QUrl stopIcon READ stopIcon CONSTANT)
    Q_PROPERTY(QUrl libIcon READ libIcon CONSTANT)
    Q_PROPERTY(QUrl libIconOrange READ libIconOrange CONSTANT)
    Q_PROPERTY(QUrl okOnIcon READ okOnIcon CONSTANT)
    Q_PROPERTY(QUrl okOffIcon READ okOffIcon CONSTANT)
    Q_PROPERTY(QUrl playOnIcon READ playOnIcon CONSTANT)
    Q_PROPERTY(QUrl playOffIcon READ playOffIcon CONSTANT)
    Q_PROPERTY(QUrl deleteOnIcon READ deleteOnIcon CONSTANT)
    Q_PROPERTY(QUrl deleteOffIcon READ deleteOffIcon CONSTANT)
    Q_PROPERTY(QUrl saveOnIcon READ saveOnIcon CONSTANT)
    Q_PROPERTY(QUrl saveOffIcon READ saveOffIcon CONSTANT)
    Q_PROPERTY(QUrl shareOnIcon READ shareOnIcon CONSTANT)
    Q_PROPERTY(QUrl shareOffIcon READ shareOffIcon CONSTANT)
    Q_PROPERTY(QUrl closeIconOn READ closeIconOn CONSTANT)
    Q_PROPERTY(QUrl closeIconOff READ closeIconOff CONSTANT)
    Q_PROPERTY(QUrl itemPlayUnselectedIcon READ itemPlayUnselectedIcon CONSTANT)
    Q_PROPERTY(QUrl itemPlayOffIcon READ itemPlayOffIcon CONSTANT)
    Q_PROPERTY(QUrl itemPlayOnIcon READ itemPlayOnIcon CONSTANT)

public:
    // The text in quotes is the file's base name: topBackground becomes topBackground.svg in the
    // icons folder. The compiler cannot check it, so a misspelt name still builds and gives an
    // address at which no picture is found. Renaming a picture means changing the file, this text,
    // the accessor with its property, and the entry in names().
    static QUrl topBackground() { return url("topBackground"); }
    static QUrl topBackgroundNoTitle() { return url("topBackgroundNoTitle"); }
    static QUrl infoIcon() { return url("infoIcon"); }
    static QUrl infoIconOrange() { return url("infoIconOrange"); }
    static QUrl shuffleIcon() { return url("shuffleIcon"); }
    static QUrl shuffleIconOrange() { return url("shuffleIconOrange"); }
    // The toolbar's own picture, found directly in the icons folder; pictures of single notes lie
    // in its notes subfolder and are reached through noteImage().
    static QUrl notesIcon() { return url("notesIcon"); }
    static QUrl notesIconOrange() { return url("notesIconOrange"); }
    static QUrl recordIcon() { return url("recordIcon"); }
    static QUrl stopIcon() { return url("stopIcon"); }
    static QUrl libIcon() { return url("libIcon"); }
    static QUrl libIconOrange() { return url("libIconOrange"); }
    static QUrl okOnIcon() { return url("okOnIcon"); }
    static QUrl okOffIcon() { return url("okOffIcon"); }
    static QUrl playOnIcon() { return url("playOnIcon"); }
    static QUrl playOffIcon() { return url("playOffIcon"); }
    static QUrl deleteOnIcon() { return url("deleteOnIcon"); }
    static QUrl deleteOffIcon() { return url("deleteOffIcon"); }
    static QUrl saveOnIcon() { return url("saveOnIcon"); }
    static QUrl saveOffIcon() { return url("saveOffIcon"); }
    static QUrl shareOnIcon() { return url("shareOnIcon"); }
    static QUrl shareOffIcon() { return url("shareOffIcon"); }
    // Here On and Off come after "Icon", unlike okOnIcon or saveOffIcon, so a name put together
    // from an action and a state would miss these two files.
    static QUrl closeIconOn() { return url("closeIconOn"); }
    static QUrl closeIconOff() { return url("closeIconOff"); }
    // The play picture of an item has three variants, not the On and Off pair of the other
    // buttons, so code that switches between them has to choose among three addresses.
    static QUrl itemPlayUnselectedIcon() { return url("itemPlayUnselectedIcon"); }
    static QUrl itemPlayOffIcon() { return url("itemPlayOffIcon"); }
    static QUrl itemPlayOnIcon() { return url("itemPlayOnIcon"); }

    /// The picture named `name` (one of the 27 above).
    static QUrl url(const QString& name);
    /// Every one of the 27 names, in catalogue order.
    static QStringList names();
    /// The picture of a note's `imageName`; an empty address for an empty or unknown name, so the tile
    /// then shows its note name alone.
    Q_INVOKABLE static QUrl noteImage(const QString& imageName);
};

} // namespace app
