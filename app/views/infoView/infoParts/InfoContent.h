#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <vector>

namespace app {

/// One credited party: who they are, what of theirs is in the app, and the address text of their web site.
struct InfoCredit {
    /// A stable key ("site", "qt", ...), the same on every screen.
    QString id;
    /// The party's name as the screen shows it.
    QString name;
    /// What the party gave the app, in a line.
    QString role;
    /// The site's domain name, possibly followed by a path and a query; opened as "http://www." + this.
    QString addressText;
};

/// One row of the guide: a picture beside a short title and text.
struct InfoGuideRow {
    QUrl picture;
    /// What the picture shows, for screen readers.
    QString pictureDescription;
    QString title;
    QString text;
};

/// The texts of the information screens (the guide, the essay, the credits) and their two hand-offs to the
/// system: a party's web site to the browser, the contact address to the mail composer.
class InfoContent {
public:
    /// The seven parties, in the order the tablet's credits page lists them: TackPiano's site and maker
    /// first, then the projects whose work ships in the app.
    static std::vector<InfoCredit> tabletCredits();
    /// The same seven, in the phone page's order: the projects first, TackPiano's own two last.
    static std::vector<InfoCredit> phoneCredits();
    /// Credits as QML reads them: maps with "id", "name", "role", "addressText" and "address".
    static QVariantList toVariantList(const std::vector<InfoCredit>& credits);

    /// "http://www." followed by the address text.
    static QUrl webAddress(const QString& addressText);
    /// Hands the party's site to the browser. False when the address is not a usable web address or the
    /// system has nothing to open it with.
    static bool openSite(const QString& addressText);
    /// Opens the site of entry `index` of `credits`; false for an index outside the list.
    static bool openCredit(const std::vector<InfoCredit>& credits, int index);
    /// openCredit, and when a listed site cannot be opened, an alert over `screen` that says so.
    static bool openCreditOrTell(QObject* screen, const std::vector<InfoCredit>& credits, int index);

    /// The contact e-mail address (a setting).
    static QString contactAddress();
    /// "mailto:" followed by the contact address.
    static QUrl contactMailAddress();
    /// Hands the contact address to the system's mail composer; false when nothing opens it.
    static bool writeToContact();
    /// writeToContact, and when nothing opens the address, an alert over `screen` that gives it.
    static bool writeToContactOrTell(QObject* screen);

    /// The guide's five rows for the tablet layout, or for the phone layout, whose save dialog has no
    /// plain save: there a piece is saved only by save and share, which needs the connection.
    static std::vector<InfoGuideRow> guideRows(bool phoneLayout);
    /// The guide's rows as QML reads them: maps with "picture", "pictureDescription", "title" and "text".
    static QVariantList guideRowsVariant(bool phoneLayout);

    static QString essayTitle();
    /// The essay, one entry per paragraph.
    static QStringList essayParagraphs();
    /// The line under the screen's title: the app's name and version.
    static QString versionLine();
};

} // namespace app
