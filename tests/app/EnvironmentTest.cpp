/*
 * Checks how a platform text, a screen resolution and a command line become answers and settings.
 * The platform and resolution checks need nothing but their arguments. isTablet() and
 * Settings::current() hold state for the whole process, so the tablet answer fixed in one test
 * stays fixed for whatever runs later in the same process. The command-line test passes one local
 * Settings object through successive parse() calls, so each call starts from the values the one
 * before it left.
 */
#include "app/shell/Environment.h"
#include "app/shell/Settings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using app::Environment;
using app::Settings;

// "ANDROID IOS" gives IOS, so the order in which markers are tried decides, not their place in the
// text. Matching is case-sensitive: "Android 13" gives an empty family, as does a text with no
// marker.
TEST(Environment, OperatingSystemFamilyByMarkersInOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"IOS 16.1", "IOS"},
        {"ANDROID IOS", "IOS"},
        {"QNX 10 AND", "BLACKBERRY"},
        {"ANDROID 13", "ANDROID"},
        {"Android 13", ""},
        {"DEBIAN 12", ""},
        {"", ""},
        {"ios 16", ""},
    };
    for (const auto& [text, family] : cases)
        EXPECT_EQ(Environment::osFromPlatformText(QString::fromLatin1(text)), QString::fromLatin1(family))
            << text;
    EXPECT_EQ(Environment::getVersion(), "0.9.79");
}

// Either side is enough: 480 by 1280 counts through its second value, while 1000 by 1000 reaches
// the limit without passing it.
TEST(Environment, TabletByResolutionIsStrictlyOver1000) {
    EXPECT_FALSE(Environment::isTabletResolution(1000, 1000));
    EXPECT_TRUE(Environment::isTabletResolution(1001, 10));
    EXPECT_TRUE(Environment::isTabletResolution(480, 1280));
    EXPECT_FALSE(Environment::isTabletResolution(480, 800));
}

TEST(Environment, TabletAnswerIsFixedForTheRun) {
    Environment::fixTablet(true);
    EXPECT_TRUE(Environment::isTablet());
    Settings::current().tabletLayout = false; // read only when nothing is fixed yet
    EXPECT_TRUE(Environment::isTablet());
    // Back to "no layout chosen", so a later test in this process does not inherit the false set
    // above.
    Settings::current().tabletLayout.reset();
}

TEST(Settings, CommandLine) {
    Settings settings;
    EXPECT_EQ(settings.serverUrl.toString(), "http://127.0.0.1:8377");
    EXPECT_FALSE(settings.tabletLayout.has_value());
    EXPECT_EQ(settings.splashMinimumMs, 2000);
    EXPECT_EQ(settings.networkStallMs, 30000);

    // parse() answers nullopt on success and a message on refusal. The timeout is given in seconds
    // and kept in milliseconds, so "2.5" becomes 2500.
    EXPECT_EQ(Settings::parse({"tackpiano", "--layout", "tablet", "--server", "http://127.0.0.1:9000",
                               "--documents", "/tmp/rec", "--audio", "null", "--network-timeout", "2.5"},
                              settings),
              std::nullopt);
    // Comparing the optional itself with true also fails when it is empty, so no separate
    // has_value() check is needed.
    EXPECT_EQ(settings.tabletLayout, true);
    EXPECT_EQ(settings.serverUrl.toString(), "http://127.0.0.1:9000");
    EXPECT_EQ(settings.documentsDir, "/tmp/rec");
    EXPECT_EQ(settings.audio, Settings::Audio::Null);
    EXPECT_EQ(settings.networkStallMs, 2500);

    // Qt's own options are left to Qt.
    EXPECT_EQ(Settings::parse({"tackpiano", "-platform", "offscreen", "--layout", "phone"}, settings),
              std::nullopt);
    EXPECT_EQ(settings.tabletLayout, false);

    // A bad option or value is refused and changes nothing.
    const QStringList bad[] = {{"tackpiano", "--layout", "watch"},
                               {"tackpiano", "--layout"},
                               {"tackpiano", "--server", "ftp://x"},
                               {"tackpiano", "--server", "not a url"},
                               {"tackpiano", "--splash-ms", "-5"},
                               {"tackpiano", "--volume", "11"},
                               {"tackpiano", "--network-timeout", "0"},
                               {"tackpiano", "--network-timeout", "soon"},
                               {"tackpiano", "--layout", "phone", "--documents"}};
    for (const QStringList& arguments : bad) {
        const Settings before = settings;
        EXPECT_NE(Settings::parse(arguments, settings), std::nullopt) << arguments.join(' ').toStdString();
        EXPECT_EQ(settings.tabletLayout, before.tabletLayout);
        EXPECT_EQ(settings.documentsDir, before.documentsDir);
        EXPECT_EQ(settings.networkStallMs, before.networkStallMs);
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
