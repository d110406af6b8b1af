/*
 * Checks how command-line options become store settings, without opening a store or a database.
 * Arguments go through ServerConfig::fromArguments, which yields either a configuration or nothing
 * plus a message, and connection strings go straight to PostgresRecordStore::conninfoProblem,
 * which yields a text only when it objects.
 */
#include "server/PostgresRecordStore.h"
#include "server/ServerConfig.h"

#include <gtest/gtest.h>

using server::ServerConfig;

namespace {

std::optional<ServerConfig> parse(std::vector<std::string> args, std::string& message) {
    bool help = false;
    // Puts a data folder before the options under test, so that a refusal is due to those options.
    // The vector is a copy, and the caller's list stays as it was.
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

    // Covers an unknown value, a missing companion option, numbers out of range, two commands at
    // once and a value given to a flag.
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
    // A password can sit in a key=value pair, in the user part of a URI or in a quoted value with
    // a space; each form must be noticed.
    for (const char* withPassword :
         {"host=db user=t password=secret", "postgresql://t:secret@db/tackshare", "host=db password='a b'"}) {
        auto problem = S::conninfoProblem(withPassword);
        ASSERT_TRUE(problem) << withPassword;
        EXPECT_NE(problem->find("PGPASSWORD"), std::string::npos);
        // The message must not repeat the password, or it would spread to wherever the message is
        // shown.
        EXPECT_EQ(problem->find("secret"), std::string::npos);
    }
    EXPECT_TRUE(S::conninfoProblem("host=db nonsense"));
}
