/*
 * Supplies the wording of the information screens and carries out their hand-offs to the browser
 * and the mail composer. Credits and guide rows are built afresh on each call, then turned into
 * maps for QML in the same order, so a position in QML is also the position in the list. A credit
 * is opened from its index, through its address text and the checks in openSite. The functions
 * ending in OrTell wrap those steps and raise an alert on failure. The site, maker and contact
 * addresses come from Settings at each call.
 */
#include "app/views/infoView/infoParts/InfoContent.h"

#include "app/assets/images/icons/Icons.h"
#include "app/shell/Environment.h"
#include "app/shell/Settings.h"
#include "app/views/popups/Alert.h"
#include "platform/browser/Browser.h"

#include <QVariantMap>

namespace app {

namespace {

// The braces fill InfoCredit in its declared order: id, name, role, addressText. All four are
// strings, so two swapped values would still compile. The address is a setting and may be empty or
// malformed, which openSite checks for.
InfoCredit siteCredit() {
    return {QStringLiteral("site"), QStringLiteral("TackPiano"),
            QStringLiteral("The instrument's home: news, shared pieces and help"),
            Settings::current().siteAddress};
}

InfoCredit makerCredit() {
    return {QStringLiteral("maker"), QStringLiteral("The TackPiano makers"),
            QStringLiteral("Design, sound and code of TackPiano, and our other apps"),
            Settings::current().makerAddress};
}

// The projects whose work ships inside the app.
std::vector<InfoCredit> projectCredits() {
    return {
        {QStringLiteral("soundfont"), QStringLiteral("FluidR3 General MIDI soundfont"),
         QStringLiteral("The piano behind every note, by Frank Wen and Toby Smithe (MIT licence), rendered "
                        "with FluidSynth"),
         QStringLiteral("fluidsynth.org")},
        {QStringLiteral("qt"), QStringLiteral("Qt"),
         QStringLiteral("The toolkit that draws the screens, takes the touches and plays the sound"),
         QStringLiteral("qt.io")},
        {QStringLiteral("lame"), QStringLiteral("LAME"),
         QStringLiteral("The MP3 encoder that saves your pieces"),
         QStringLiteral("sourceforge.net/projects/lame/")},
        {QStringLiteral("mpg123"), QStringLiteral("mpg123"),
         QStringLiteral("The MP3 decoder that reads the notes and your saved pieces"),
         QStringLiteral("mpg123.de")},
        {QStringLiteral("fonts"), QStringLiteral("Roboto and Carlito"),
         QStringLiteral("The typefaces of every text (Apache Licence and SIL Open Font Licence)"),
         QStringLiteral("github.com/googlefonts")},
    };
}

} // namespace

// Positions here are 0 for the site, 1 for the maker and 2 to 6 for the five projects. The groups
// of InfoTabletCredits hold such positions, so a change of order or number must be carried over to
// them.
std::vector<InfoCredit> InfoContent::tabletCredits() {
    std::vector<InfoCredit> credits{siteCredit(), makerCredit()};
    // The loop keeps the returned vector alive until it ends, and the reference is not const so
    // that each entry can be moved out.
    for (InfoCredit& credit : projectCredits())
        credits.push_back(std::move(credit));
    return credits;
}

// The projects take 0 to 4, the site 5 and the maker 6, so an index is good only for the list it
// came from: 0 is the soundfont here and the site on the tablet.
std::vector<InfoCredit> InfoContent::phoneCredits() {
    std::vector<InfoCredit> credits = projectCredits();
    credits.push_back(siteCredit());
    credits.push_back(makerCredit());
    return credits;
}

QVariantList InfoContent::toVariantList(const std::vector<InfoCredit>& credits) {
    QVariantList list;
    for (const InfoCredit& credit : credits) {
        // QML looks these up by key, so a renamed key breaks the screens without a compile error.
        // "address" is an empty string when webAddress rejects the text, while "addressText" is
        // passed on as it stands.
        list.append(QVariantMap{{QStringLiteral("id"), credit.id},
                                {QStringLiteral("name"), credit.name},
                                {QStringLiteral("role"), credit.role},
                                {QStringLiteral("addressText"), credit.addressText},
                                {QStringLiteral("address"), webAddress(credit.addressText).toString()}});
    }
    return list;
}

QUrl InfoContent::webAddress(const QString& addressText) {
    // The text has to begin at the domain, or the prefix would be doubled. StrictMode makes a
    // malformed text, such as one with a space in it, give an invalid QUrl instead of a silently
    // corrected one.
    return QUrl(QStringLiteral("http://www.") + addressText, QUrl::StrictMode);
}

bool InfoContent::openSite(const QString& addressText) {
    const QUrl address = webAddress(addressText);
    // Only a web address with a host goes to the browser, whatever the setting holds.
    if (addressText.isEmpty() || !address.isValid() || address.host().isEmpty())
        return false;
    return platform::Browser().openInNewWindow(address);
}

bool InfoContent::openCredit(const std::vector<InfoCredit>& credits, int index) {
    // With seven credits the valid indexes are 0 to 6. A negative index has to be refused before
    // the cast below, which would turn -1 into a huge position.
    if (index < 0 || index >= static_cast<int>(credits.size()))
        return false;
    return openSite(credits[static_cast<std::size_t>(index)].addressText);
}

bool InfoContent::openCreditOrTell(QObject* screen, const std::vector<InfoCredit>& credits, int index) {
    // The range is tested here as well because openCredit answers false both for a bad index and
    // for a site that failed to open, and only the second raises an alert.
    if (index < 0 || index >= static_cast<int>(credits.size()))
        return false;
    const InfoCredit& credit = credits[static_cast<std::size_t>(index)];
    if (openSite(credit.addressText))
        return true;
    Alert::show(screen, QStringLiteral("TackPiano could not open www.%1: no web browser took the address.")
                            .arg(credit.addressText));
    return false;
}

bool InfoContent::writeToContactOrTell(QObject* screen) {
    if (writeToContact())
        return true;
    const QString address = contactAddress();
    // With no contact address set, the sentence that would quote it is left out.
    Alert::show(screen,
                address.isEmpty()
                    ? QStringLiteral("TackPiano could not open a mail program.")
                    : QStringLiteral("TackPiano could not open a mail program. You can write to us at %1.")
                          .arg(address));
    return false;
}

QString InfoContent::contactAddress() {
    return Settings::current().contactEmail;
}

QUrl InfoContent::contactMailAddress() {
    return QUrl(QStringLiteral("mailto:") + contactAddress(), QUrl::StrictMode);
}

bool InfoContent::writeToContact() {
    // An empty setting still leaves "mailto:" in the URL, so the setting itself is tested too.
    const QUrl address = contactMailAddress();
    if (contactAddress().isEmpty() || !address.isValid())
        return false;
    // The system hands a mailto: address to its mail composer.
    return platform::Browser().openInNewWindow(address);
}

// Only the fifth row's text depends on phoneLayout; the other rows are the same for both layouts.
std::vector<InfoGuideRow> InfoContent::guideRows(bool phoneLayout) {
    const QString info = QStringLiteral("qrc:/qt/qml/TackPiano/assets/images/info/");
    // Each row is picture, picture description, title and text; the last three are all strings, so
    // the compiler won't notice a swap. The numbers are fixed wording, not computed: three rows of
    // three keys match the 9 phone tiles, five rows of six the 30 tablet tiles, so a new grid size
    // means editing both rows.
    return {
        {QUrl(info + QStringLiteral("tileZones.svg")),
         QStringLiteral("A tile in three bands: loud at the top, half in the middle, soft at the bottom"),
         QStringLiteral("Touch to play"),
         QStringLiteral(
             "Touch a tile to hear its note. The top third of a tile plays at full volume, the middle "
             "third at half, the bottom third softly. Hold several tiles at once, or slide a finger "
             "along a row to play each in turn.")},
        {QUrl(info + QStringLiteral("keyboard.svg")), QStringLiteral("Computer keys laid out like the grid"),
         QStringLiteral("Play from the keyboard"),
         QStringLiteral(
             "Each cell of the grid has a computer key, in the same rows: Q W E, A S D, Z X C on a "
             "phone; F1 to F6, 1 to 6, Q to Y, A to H, Z to N on a tablet. A key plays the top of its "
             "tile; Shift plays the middle, Control the bottom.")},
        {Icons::shuffleIcon(), QStringLiteral("The shuffle button"), QStringLiteral("Shuffle and note names"),
         QStringLiteral(
             "Shuffle deals a new grid: 9 of the 20 phone notes, or 30 of all 37 on a tablet. The "
             "note button writes each tile's note name and key on it; press it again to hide them.")},
        {Icons::recordIcon(), QStringLiteral("The record button"), QStringLiteral("Record and listen"),
         QStringLiteral(
             "Press record and play: every note is kept with its time and volume, from your first "
             "note on. Press stop on the same button and the save window opens, where play lets you "
             "hear your piece first.")},
        {Icons::libIcon(), QStringLiteral("The library button"),
         QStringLiteral("Save, share and your library"),
         phoneLayout
             ? QStringLiteral(
                   "Name your piece and press save and share: it is saved as an MP3 in your documents "
                   "folder and opens its own page in your browser, so it needs an internet connection. "
                   "The library button lists your saved pieces to play, share again or delete.")
             : QStringLiteral(
                   "Name your piece and save it as an MP3 in your documents folder, or save and share "
                   "it to open its own page in your browser. The library button lists your saved "
                   "pieces to play, share again or delete.")},
    };
}

QVariantList InfoContent::guideRowsVariant(bool phoneLayout) {
    QVariantList list;
    for (const InfoGuideRow& row : guideRows(phoneLayout)) {
        list.append(QVariantMap{{QStringLiteral("picture"), row.picture},
                                {QStringLiteral("pictureDescription"), row.pictureDescription},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("text"), row.text}});
    }
    return list;
}

QString InfoContent::essayTitle() {
    return QStringLiteral("Tacks, screws and felt");
}

QStringList InfoContent::essayParagraphs() {
    // Each QStringLiteral is one paragraph. The quoted pieces inside it are joined with nothing
    // between them, so each piece but the last needs its own trailing space.
    return {
        QStringLiteral("A piano's hammers are wrapped in felt, so they meet the strings softly and the note "
                       "blooms out of a warm, round attack. Press a metal tack into the felt of every hammer "
                       "and the same instrument changes its voice: metal now strikes steel, each note opens "
                       "with a bright click, and the upper partials ring out and beat against one another. "
                       "That is a tack piano: bright, jangling, a little out of focus, the sound of an old "
                       "dance hall or a rattling upright in the back room of a bar."),
        QStringLiteral(
            "Players and studios used the trick for decades to make an ordinary piano cut through a "
            "band, or to lend a recording an old-time colour. It costs little and can be undone: "
            "the tacks come out again, though they wear the felt, so a tack piano is often an old "
            "instrument kept for the purpose."),
        QStringLiteral(
            "The tack piano belongs to a larger family, the prepared pianos. A prepared piano is "
            "changed for a piece by placing things on or between its strings: screws and bolts, "
            "strips of rubber, felt, paper, coins. Each object damps a string, adds a buzz or a "
            "rattle, or splits a note into a cluster of clangs, and a keyboard becomes an "
            "ensemble of small drums, bells and gongs that one person can play. Composers of the "
            "twentieth century wrote whole works for such instruments and listed, key by key, what "
            "to place where."),
        QStringLiteral(
            "TackPiano carries that idea onto glass. Its 37 notes began as a sampled honky-tonk "
            "piano and were reshaped, note by note, to add what tacks bring: a harder, brighter "
            "strike, a jangle of beating high partials and a small click. Each is played "
            "mezzo-forte and staccato, so the notes stay crisp when many sound at once. Shuffle the "
            "grid, and every deal is a new prepared instrument to explore."),
    };
}

QString InfoContent::versionLine() {
    return QStringLiteral("TackPiano %1").arg(Environment::getVersion());
}

} // namespace app
