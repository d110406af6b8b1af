/*
 * Checks how command-line options become a ServerConfig, and which PostgreSQL connection strings
 * are accepted. Parsing gives either a configuration or nothing plus a message with the reason,
 * and the tests look at both results. The last test reads the help text itself and tries each
 * option listed there.
 */
#include "server/PostgresRecordStore.h"
#include "server/ServerConfig.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

using server::ServerConfig;

namespace {

std::optional<ServerConfig> parse(std::vector<std::string> args, std::string& message) {
    bool help = false;
    // Puts a data folder before the tested options, so that each test names only the options it is
    // about.
    args.insert(args.begin(), {"--data", "/tmp/x"});
    return ServerConfig::fromArguments(args, message, help);
}

} // namespace

TEST(StoreSettingsTest, StoreOptionsAndCommandsAreReadOrRefusedWithAReason) {
    std::string message;
    auto c = parse({"--database", "postgres", "--postgres", "host=db dbname=t", "--pool", "3", "--storage",
                    "/srv/s", "--instance", "b", "--min-free-mb", "0", "--reconcile"},
                   message);
    ASSERT_TRUE(c) << message;
    EXPECT_EQ(c->database, ServerConfig::Database::Postgres);
    EXPECT_EQ(c->postgres, "host=db dbname=t");
    EXPECT_EQ(c->poolSize, 3u);
    EXPECT_EQ(c->storageDir, "/srv/s");
    EXPECT_EQ(c->instance, "b");
    EXPECT_EQ(c->minFreeBytes, 0u);
    EXPECT_EQ(c->command, ServerConfig::Command::Reconcile);

    // Each entry is one whole command line. Between them they cover an unknown kind, a missing
    // companion option, numbers out of range, two commands at once and a value given to an option
    // that takes none.
    const std::vector<std::vector<std::string>> refused = {
        {"--database", "mysql"}, {"--database", "postgres"}, // without a connection string
        {"--pool", "0"},         {"--min-free-mb", "-1"},    {"--check", "--repair"}, {"--check=yes"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.front());
        EXPECT_FALSE(parse(args, message));
        EXPECT_FALSE(message.empty());
    }
}

TEST(StoreSettingsTest, APasswordInTheConnectionStringIsRefused) {
    using S = server::PostgresRecordStore;
    EXPECT_FALSE(S::conninfoProblem("host=db dbname=tackshare user=tackshare"));
    EXPECT_FALSE(S::conninfoProblem("postgresql://tackshare@db/tackshare"));
    // The password is tried as a plain key, inside a URL, and quoted with a space in it, since
    // each form is written differently.
    for (const char* withPassword :
         {"host=db user=t password=secret", "postgresql://t:secret@db/tackshare", "host=db password='a b'"}) {
        auto problem = S::conninfoProblem(withPassword);
        ASSERT_TRUE(problem) << withPassword;
        EXPECT_NE(problem->find("PGPASSWORD"), std::string::npos);
        // The message points to the environment variable but must not repeat the password, because
        // messages can end up in logs.
        EXPECT_EQ(problem->find("secret"), std::string::npos);
    }
    // A word without an equals sign is a problem as well, even when there is no password.
    EXPECT_TRUE(S::conninfoProblem("host=db nonsense"));
}

TEST(StoreSettingsTest, EveryOptionTheHelpNamesIsTakenAndNoOtherIs) {
    // The help, the parser and the unknown-option check come from one table: every option the help lists,
    // given a value of its kind, must be taken alone.
    const std::map<std::string, std::string> valueOf = {
        {"N", "1"},      {"S", "1"},         {"DIR", "/tmp/x"},       {"FILE", "/tmp/x.log"},
        {"ADDR", "::1"}, {"KIND", "sqlite"}, {"CONNINFO", "host=db"}, {"NAME", "b"},
    };
    std::istringstream help(ServerConfig::usage());
    std::size_t seen = 0;
    for (std::string line; std::getline(help, line);) {
        // Searching backwards from position 0 tests only the start of the line, so indented
        // continuation lines are passed over.
        if (line.rfind("  --", 0) != 0)
            continue;
        std::istringstream words(line);
        std::string name, value;
        words >> name >> value;
        // Asking for help yields no configuration, so it cannot pass the check below; it is tested
        // on its own at the end.
        if (name == "--help")
            continue;
        ++seen;
        std::vector<std::string> args = {name};
        // For an option without a value, the second word is just the start of its description and
        // is not in the map. A new kind of placeholder in the help needs an entry there, or its
        // option is tried without a value.
        if (valueOf.count(value))
            args.push_back(valueOf.at(value));
        std::string message;
        SCOPED_TRACE(line);
        EXPECT_TRUE(parse(args, message)) << message;
    }
    // Without a lower bound, a change in the layout of the help could leave the loop with nothing
    // to check and the test would still pass.
    EXPECT_GE(seen, 25u);
    std::string message;
    EXPECT_FALSE(parse({"--no-such-option", "1"}, message));
    EXPECT_NE(message.find("unknown option --no-such-option"), std::string::npos);
    bool helpAsked = false;
    EXPECT_FALSE(ServerConfig::fromArguments({"--help"}, message, helpAsked));
    EXPECT_TRUE(helpAsked);
    EXPECT_EQ(message, ServerConfig::usage());
}
