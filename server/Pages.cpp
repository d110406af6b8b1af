#include "server/Pages.h"
#include "server/Utf8.h"

#include <ctime>

namespace server {

namespace {

// The app's own look: its dark brown chrome, cream text, orange accents and Roboto (named only: the page
// loads no font, the policy allows none). Every text is at least 4.5:1 against what is behind it.
constexpr std::string_view STYLE = R"css(
:root { color-scheme: dark; }
* { box-sizing: border-box; }
body {
  margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
  padding: 24px; font-family: "Roboto", system-ui, -apple-system, "Segoe UI", Arial, sans-serif; color: #f3ece0;
  background-color: #1b1815;
}
.card {
  width: 100%; max-width: 560px; border-radius: 16px; overflow: hidden;
  background-color: #2a241f; border: 2px solid #3a322b;
  box-shadow: 0 24px 60px rgba(0, 0, 0, 0.5);
}
.keys {
  height: 56px; border-bottom: 2px solid #3a322b;
  background:
    linear-gradient(90deg, transparent 0 19px, #2b2420 19px 37px, transparent 37px 47px, #2b2420 47px 65px,
      transparent 65px 103px, #2b2420 103px 121px, transparent 121px 131px, #2b2420 131px 149px,
      transparent 149px 159px, #2b2420 159px 177px, transparent 177px 196px) 0 0 / 196px 34px repeat-x,
    repeating-linear-gradient(90deg, #fffdf8 0 27px, #d9ccb6 27px 28px);
}
.content { padding: 28px 32px 32px; }
.brand { margin: 0 0 18px; font-size: 22px; font-weight: 700; color: #f3ece0; }
.brand span { color: #f08a3c; }
h1 { margin: 0 0 6px; font-size: 30px; line-height: 1.2; font-weight: 700; overflow-wrap: anywhere; }
.date { margin: 0 0 24px; color: #c8b9a6; font-size: 15px; }
audio { width: 100%; margin: 0 0 22px; }
a { color: #ffc400; }
.download, .play {
  display: inline-block; padding: 12px 22px; border-radius: 999px; text-decoration: none; font-weight: 700;
  font-size: 15px;
  background-color: #f08a3c; color: #1b1815;
}
.download:hover, .play:hover { background-color: #f2994a; }
a:focus-visible { outline: 3px solid #ffc857; outline-offset: 3px; }
p.note { margin: 0; color: #c8b9a6; line-height: 1.5; }
.footer { margin-top: 26px; font-size: 13px; color: #a39383; }
@media (max-width: 480px) {
  body { padding: 12px; align-items: flex-start; }
  .content { padding: 22px 20px 24px; }
  h1 { font-size: 26px; }
}
)css";

/// `title` and `description` must already be escaped.
std::string page(std::string_view title, std::string_view body, std::string_view description = {}) {
    // The title lands both in element text and in a quoted attribute, so its escaping has to cover
    // quotes as well as angle brackets. The body goes in as finished HTML.
    std::string out;
    // The extra 1024 bytes are room for the fixed markup, title and description; a longer page
    // only makes the string grow again.
    out.reserve(STYLE.size() + body.size() + 1024);
    out += "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           // A share link is the only way to a recording; search engines are asked to keep them out.
           "<meta name=\"robots\" content=\"noindex, nofollow\">\n<title>";
    out += title;
    out += "</title>\n";
    // The start page and the not-found page pass no description and so get no preview tags.
    if (!description.empty()) {
        // What a messenger shows when the link is pasted.
        out += "<meta property=\"og:title\" content=\"";
        out += title;
        out +=
            "\">\n<meta property=\"og:type\" content=\"music.song\">\n<meta name=\"description\" content=\"";
        out += description;
        out += "\">\n<meta property=\"og:description\" content=\"";
        out += description;
        out += "\">\n";
    }
    out += "<style>";
    out += STYLE;
    out +=
        "</style>\n</head>\n<body>\n<main class=\"card\">\n<div class=\"keys\" aria-hidden=\"true\"></div>\n"
        "<div class=\"content\">\n<p class=\"brand\">Tack<span>Piano</span></p>\n";
    out += body;
    out += "</div>\n</main>\n</body>\n</html>\n";
    return out;
}

} // namespace

// Works in one pass and never looks at its own output, so the ampersand of a new entity is not
// escaped again. Text that is already escaped does change: "&lt;" becomes "&amp;lt;", so call this
// exactly once. Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string Pages::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The date is in UTC, whatever the server's time zone: 0 gives "1 January 1970", and 86400000, one
// day later, gives "2 January 1970".
std::string Pages::formatDate(std::int64_t msSinceEpoch) {
    static constexpr const char* MONTHS[] = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
    std::time_t seconds = static_cast<std::time_t>(msSinceEpoch / 1000);
    std::tm tm{};
    // Fills the caller's own struct, where gmtime would use a static one shared between threads.
    gmtime_r(&seconds, &tm);
    // tm_mon counts from 0, which fits the array index, and tm_year counts from 1900.
    return std::to_string(tm.tm_mday) + " " + MONTHS[tm.tm_mon] + " " + std::to_string(tm.tm_year + 1900);
}

namespace {

/// Splits UTF-8 text into characters; a byte that starts no valid character comes out as one of its own
/// with `valid` false.
template <typename Visit> void forEachCharacter(std::string_view text, Visit visit) {
    // The loop ends only if each character reports a length of at least 1. The visitor has no way
    // to stop it early.
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Character ch = utf8CharacterAt(text, i);
        visit(text.substr(i, ch.length), ch.codePoint, ch.valid);
        i += ch.length;
    }
}

/// Characters a saved file's name may keep: ASCII letters, digits, blank, '-' and '_', and every character
/// beyond ASCII except the invisible ones that reorder or hide text (a right-to-left override could make
/// "evil.exe" look like an MP3's name).
bool keptInFileName(std::uint32_t cp) {
    // The dot, slash, backslash and quotes are not in this list, so a title can add neither a path
    // nor a second extension to the name.
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
               cp == ' ' || cp == '-' || cp == '_';
    // 0x80 to 0x9F are control characters and 0xAD is the soft hyphen, which is normally not
    // shown.
    if (cp < 0xA0 || cp == 0xAD)
        return false;
    // Zero-width characters and direction marks, line separators and direction overrides,
    // invisible operators, the byte order mark, and the block that holds the replacement
    // character.
    if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
        cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF))
        return false;
    return true;
}

// Counted in characters, not bytes, and before trimming and the extension, so a finished name has
// at most 84 characters.
constexpr std::size_t DOWNLOAD_NAME_CHARS = 80;
constexpr const char* FALLBACK_NAME = "TackPiano recording";

// Only blanks are trimmed, and the fallback stands in when nothing else was there. A title of
// "///" has already become "___" and keeps that name.
std::string trimmed(std::string text) {
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text.empty() ? std::string(FALLBACK_NAME) : text;
}

} // namespace

// Each refused character or stray byte becomes one underscore, so "Für Elise/1" gives "Für
// Elise_1.mp3". An empty title gives the fallback name.
std::string Pages::downloadName(std::string_view title) {
    std::string out;
    std::size_t chars = 0;
    forEachCharacter(title, [&](std::string_view bytes, std::uint32_t cp, bool valid) {
        // The walk goes on to the end of the title, so characters past the limit are skipped here.
        if (chars >= DOWNLOAD_NAME_CHARS)
            return;
        out += valid && keptInFileName(cp) ? std::string(bytes) : std::string("_");
        ++chars;
    });
    return trimmed(std::move(out)) + ".mp3";
}

// The underscore replaces a whole character, not each of its bytes: "Für Elise/1" gives "F_r
// Elise_1.mp3". With no quote, backslash or line break left, the result can stand in a quoted
// header string as it is.
std::string Pages::asciiDownloadName(std::string_view title) {
    std::string out;
    std::size_t chars = 0;
    forEachCharacter(title, [&](std::string_view bytes, std::uint32_t cp, bool valid) {
        if (chars >= DOWNLOAD_NAME_CHARS)
            return;
        out += valid && cp < 0x80 && keptInFileName(cp) ? std::string(bytes) : std::string("_");
        ++chars;
    });
    return trimmed(std::move(out)) + ".mp3";
}

// For the title "Für" the result is 'inline; filename="F_r.mp3"; filename*=UTF-8''F%C3%BCr.mp3'.
// The word inline lets a browser play the file in place, with the name there for when it is saved.
std::string Pages::contentDisposition(std::string_view title) {
    // RFC 6266: the quoted name for clients that know nothing else, filename* with the title's own letters,
    // percent-encoded UTF-8, for every current browser.
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    // The bytes are read as unsigned because they index HEX below; a negative char would reach
    // outside the array.
    for (unsigned char c : downloadName(title)) {
        // A narrower set than the standard allows unencoded, which is harmless, since any byte may
        // be percent-encoded. A blank becomes %20.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // High half first: the byte 0xC3 gives C and then 3.
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0xF];
        }
    }
    return "inline; filename=\"" + asciiDownloadName(title) + "\"; filename*=UTF-8''" + encoded;
}

std::string Pages::landing() {
    return page(
        "TackPiano sharing",
        "<h1>Sharing server</h1>\n"
        "<p class=\"note\">Recordings made with TackPiano are shared from here. Each one has its own page "
        "with a player; open the link you were sent to listen.</p>\n"
        "<p class=\"footer\"><a class=\"play\" href=\"/play/\">Play TackPiano</a></p>\n");
}

std::string Pages::share(const Recording& recording) {
    const std::string title = recording.title.empty() ? std::string("Untitled recording") : recording.title;
    const std::string media = "/media/" + recording.name + ".mp3";
    std::time_t seconds = static_cast<std::time_t>(recording.createdAtMs / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char iso[32];
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &tm);

    std::string body;
    // Isolated, so that a title's own direction marks (a right-to-left override) stop at its end.
    body += "<h1><bdi>" + escape(title) + "</bdi></h1>\n";
    body += "<p class=\"date\">Recorded on TackPiano &middot; <time datetime=\"" + std::string(iso) + "\">" +
            formatDate(recording.createdAtMs) + "</time></p>\n";
    body += "<audio controls preload=\"metadata\" src=\"" + media +
            "\">Your browser cannot play this recording; "
            "use the download link.</audio>\n";
    body += "<a class=\"download\" href=\"" + media + "\" download=\"" +
            escape(downloadName(recording.title)) + "\">Download MP3</a>\n";
    body += "<p class=\"footer\">A prepared-piano performance shared from TackPiano. "
            "<a href=\"/play/\">Play TackPiano</a> in your browser.</p>\n";
    // A window title takes no markup: the title goes between a first-strong isolate and its end (U+2068,
    // U+2069), which close any embedding or override the title opened.
    return page("\u2068" + escape(title) + "\u2069 &middot; TackPiano", body,
                "A prepared-piano performance recorded on TackPiano, " + formatDate(recording.createdAtMs) +
                    ".");
}

// Takes no argument, so the page is the same for every address and repeats nothing from the
// request.
std::string Pages::notFound() {
    return page(
        "Not found &middot; TackPiano",
        "<h1>This recording is not here</h1>\n"
        "<p class=\"note\">The link may be mistyped or incomplete. Ask the person who shared it to send it "
        "again.</p>\n"
        "<p class=\"footer\"><a class=\"download\" href=\"/\">Go to the start page</a></p>\n");
}

} // namespace server
