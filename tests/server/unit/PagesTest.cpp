/*
 * Checks what a recording's title turns into: page text, a download name, an ASCII fallback and a
 * header value, and also which titles and stored names are accepted. The page tests fill in a
 * Recording by hand and search the returned HTML for exact pieces, so no store or server is
 * started. Each output has its own escaping, so the same awkward characters are tried in several
 * of them.
 */
#include "server/Pages.h"
#include "server/ShareServer.h"
#include "server/StoredName.h"

#include <gtest/gtest.h>

#include <set>

using server::Pages;

TEST(PagesTest, EscapesTheTitleEverywhereItAppears) {
    // The time is in milliseconds since 1970 and falls at noon UTC on 23 December 2026, so the
    // expected date does not sit near a day boundary.
    server::Recording rec{"AbCdEfGhIjKl", "<script>alert('x')</script> & \"friends\"", 1234, 1798027200000};
    const std::string html = Pages::share(rec);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(
        html.find(
            "<h1><bdi>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;friends&quot;</bdi></h1>"),
        std::string::npos);
    EXPECT_NE(html.find("src=\"/media/AbCdEfGhIjKl.mp3\""), std::string::npos);
    EXPECT_NE(html.find("23 December 2026"), std::string::npos);
    EXPECT_NE(html.find("<meta property=\"og:title\" content=\"\u2068&lt;script&gt;"), std::string::npos);
    // In a file name each unwanted character becomes one underscore instead of an entity: the four
    // characters ')</ between x and script give four underscores.
    EXPECT_NE(html.find("download=\"_script_alert__x____script_ _ _friends_.mp3\""), std::string::npos);
}

TEST(PagesTest, NamesDownloadsAfterTheTitleInItsOwnLetters) {
    struct Case {
        const char* title;
        const char* name;  ///< the full name
        const char* ascii; ///< its ASCII fallback
    };
    const Case cases[] = {
        {"Evening tune", "Evening tune.mp3", "Evening tune.mp3"},
        {"../../etc/passwd", "______etc_passwd.mp3", "______etc_passwd.mp3"},
        {"   ", "TackPiano recording.mp3", "TackPiano recording.mp3"},
        {"", "TackPiano recording.mp3", "TackPiano recording.mp3"},
        {"Préparé", "Préparé.mp3", "Pr_par_.mp3"},
        {"Ноктюрн ♪ 🎹", "Ноктюрн ♪ 🎹.mp3", "_______ _ _.mp3"},
        // A right-to-left override would show this as "tune3pm.exe"-like text; invisible marks go too.
        {"tune\u202Eexe.mp3", "tune_exe_mp3.mp3", "tune_exe_mp3.mp3"},
        {"a\u200Bb", "a_b.mp3", "a_b.mp3"},
        {"bad \xC3 byte", "bad _ byte.mp3", "bad _ byte.mp3"},
    };
    // Replacement goes by character, not by byte: the seven Cyrillic letters, two bytes each, give
    // seven underscores in the ASCII name. Dots are replaced too, so a title cannot bring its own
    // extension or a parent folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Pages::downloadName(c.title), c.name);
        EXPECT_EQ(Pages::asciiDownloadName(c.title), c.ascii);
    }
    // 80 characters, not 80 bytes.
    std::string longTitle;
    for (int i = 0; i < 100; ++i)
        longTitle += "é";
    std::string expected;
    for (int i = 0; i < 80; ++i)
        expected += "é";
    // The cut applies to the title alone; the extension comes after it, so the result has 84
    // characters.
    EXPECT_EQ(Pages::downloadName(longTitle), expected + ".mp3");
}

TEST(PagesTest, TheFileIsSentInlineWithBothNames) {
    // Quotes and the semicolon are replaced before the value is built, so neither can end the
    // quoted name early. The second name keeps é as its two UTF-8 bytes, C3 and A9,
    // percent-encoded.
    EXPECT_EQ(Pages::contentDisposition("Café \"no\"; x"),
              "inline; filename=\"Caf_ _no__ x.mp3\"; filename*=UTF-8''Caf%C3%A9%20_no__%20x.mp3");
}

TEST(PagesTest, TitlesMustBeShortPrintableUtf8) {
    using S = server::ShareServer;
    // A result means the title is refused, so EXPECT_FALSE marks an accepted one. An empty title
    // is accepted.
    EXPECT_FALSE(S::titleProblem("", 10));
    EXPECT_FALSE(S::titleProblem("Préparé ♪ 🎹", 12));
    EXPECT_FALSE(S::titleProblem(std::string(10, 'a'), 10));
    EXPECT_TRUE(S::titleProblem(std::string(11, 'a'), 10));
    EXPECT_FALSE(S::titleProblem("ééééé", 5)); // counted in characters, not bytes
    // The list holds control characters, a cut sequence, an overlong form, a surrogate and a lead
    // byte UTF-8 does not have. The last one is valid UTF-8 but encodes the control character
    // U+0085.
    for (const char* bad :
         {"a\nb", "tab\there", "nul\x01", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF8\x88\x80\x80", "\xC2\x85"})
        EXPECT_TRUE(S::titleProblem(bad, 100)) << bad;
}

TEST(PagesTest, StoredNamesAreRandomBase62) {
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        std::string n = server::StoredName::generate();
        ASSERT_TRUE(server::StoredName::isWellFormed(n)) << n;
        names.insert(n);
    }
    EXPECT_EQ(names.size(), 1000u);
    // A name has exactly 12 characters. The path and the two names ending in a slash or a dot have
    // that length, so they must fail on their characters alone.
    for (const char* bad : {"", "abc", "AbCdEfGhIjK/", "../../../etc", "AbCdEfGhIjKlm", "AbCdEfGhIjK."})
        EXPECT_FALSE(server::StoredName::isWellFormed(bad)) << bad;
}

TEST(PagesTest, ATitlesDirectionMarksStopAtItsEnd) {
    // A right-to-left override at the start of a title would turn the rest of the page's line around.
    server::Recording rec{"AbCdEfGhIjKl", "\u202E3pm.exe", 1234, 1798027200000};
    const std::string html = Pages::share(rec);
    // The heading can hold a bdi element, but a title element and an attribute hold only text, so
    // there the isolate characters U+2068 and U+2069 do the same work.
    EXPECT_NE(html.find("<h1><bdi>\u202E3pm.exe</bdi></h1>"), std::string::npos);
    EXPECT_NE(html.find("<title>\u2068\u202E3pm.exe\u2069 &middot; TackPiano</title>"), std::string::npos);
    EXPECT_NE(html.find("content=\"\u2068\u202E3pm.exe\u2069 &middot; TackPiano\""), std::string::npos);
}
