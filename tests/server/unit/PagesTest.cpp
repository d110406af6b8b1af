#include "server/Pages.h"
#include "server/ShareServer.h"
#include "server/StoredName.h"

#include <gtest/gtest.h>

#include <set>

using server::Pages;

TEST(PagesTest, EscapesTheTitleEverywhereItAppears) {
    server::Recording rec{"AbCdEfGhIjKl", "<script>alert('x')</script> & \"friends\"", 1234, 1798027200000};
    const std::string html = Pages::share(rec);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("<h1>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;friends&quot;</h1>"),
              std::string::npos);
    EXPECT_NE(html.find("src=\"/media/AbCdEfGhIjKl.mp3\""), std::string::npos);
    EXPECT_NE(html.find("23 December 2026"), std::string::npos);
    EXPECT_NE(html.find("<meta property=\"og:title\" content=\"&lt;script&gt;"), std::string::npos);
    EXPECT_NE(html.find("download=\"_script_alert__x____script_ _ _friends_.mp3\""), std::string::npos);
}

TEST(PagesTest, NamesDownloadsAfterTheTitle) {
    EXPECT_EQ(Pages::downloadName("Evening tune"), "Evening tune.mp3");
    EXPECT_EQ(Pages::downloadName("../../etc/passwd"), "______etc_passwd.mp3");
    EXPECT_EQ(Pages::downloadName("   "), "TackPiano recording.mp3");
    EXPECT_EQ(Pages::downloadName(""), "TackPiano recording.mp3");
}

TEST(PagesTest, TitlesMustBeShortPrintableUtf8) {
    using S = server::ShareServer;
    EXPECT_FALSE(S::titleProblem("", 10));
    EXPECT_FALSE(S::titleProblem("Préparé ♪ 🎹", 12));
    EXPECT_FALSE(S::titleProblem(std::string(10, 'a'), 10));
    EXPECT_TRUE(S::titleProblem(std::string(11, 'a'), 10));
    EXPECT_FALSE(S::titleProblem("ééééé", 5)); // counted in characters, not bytes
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
    for (const char* bad : {"", "abc", "AbCdEfGhIjK/", "../../../etc", "AbCdEfGhIjKlm", "AbCdEfGhIjK."})
        EXPECT_FALSE(server::StoredName::isWellFormed(bad)) << bad;
}
