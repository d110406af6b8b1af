#include "server/ShareServer.h"

#include <gtest/gtest.h>

namespace {

using server::ShareServer;

TEST(PlayFilesTest, OnlyNamesCarryingAContentHashAreCachedForEver) {
    const std::pair<const char*, bool> cases[] = {
        {"engine.3f2a9c1b.wasm", true},
        {"app-Bx81Kq0z.js", true},
        {"TackPianoHomeView.0123456789abcdef.js", true},
        {"tile.abcdefabcdefabcd.svg", true}, // 16 hexadecimal letters: a hash without digits
        {"index.html", false},
        {"sw.js", false},
        {"service-worker.js", false}, // a word, not a hash
        {"note-C4.mp3", false},       // too short
        {"3f2a9c1b.js", false},       // the name itself, not a part after it
        {"tile.deadbeef.svg", false}, // eight hexadecimal letters and no digit: could be a word
        {"manifest.webmanifest", false},
        {"noextension3f2a9c1b", false},
        {"app.3f2a9c1b", false}, // the hash is the extension
    };
    for (const auto& [name, hashed] : cases)
        EXPECT_EQ(ShareServer::hasContentHash(name), hashed) << name;
}

TEST(PlayFilesTest, ContentTypesAreTheOnesBrowsersNeed) {
    EXPECT_EQ(ShareServer::playContentType("engine.wasm"), "application/wasm");
    EXPECT_EQ(ShareServer::playContentType("app.mjs"), "text/javascript; charset=utf-8");
    EXPECT_EQ(ShareServer::playContentType("index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(ShareServer::playContentType("C4.mp3"), "audio/mpeg");
    EXPECT_EQ(ShareServer::playContentType("tile.svg"), "image/svg+xml");
    EXPECT_EQ(ShareServer::playContentType("app.webmanifest"), "application/manifest+json");
    EXPECT_EQ(ShareServer::playContentType("tackshare.sqlite3"), std::nullopt);
    EXPECT_EQ(ShareServer::playContentType("README"), std::nullopt);
    EXPECT_EQ(ShareServer::playContentType("page.HTML"), std::nullopt);
}

} // namespace
