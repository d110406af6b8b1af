#include "server/ServerConfig.h"

#include <charconv>

namespace server {

namespace {

bool toNumber(const std::string& text, long min, long max, long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= max;
}

} // namespace

std::string ServerConfig::usage() {
    return "usage: tackshare --data DIR [options]\n"
           "The TackPiano sharing server: stores uploaded recordings and serves their share pages.\n"
           "  --data DIR             folder of the database and the recordings (created if missing)\n"
           "  --host ADDR            address to listen on (default 127.0.0.1)\n"
           "  --port N               port to listen on, 0 for any free one (default 8377)\n"
           "  --max-upload-mb N      largest recording accepted, in MiB (default 20)\n"
           "  --max-title-chars N    longest title accepted (default 255)\n"
           "  --read-timeout S       seconds a client may stay silent mid-request (default 15)\n"
           "  --upload-timeout S     seconds one upload may take in all (default 600)\n"
           "  --threads N            request threads (default: 4 per core, at least 64)\n"
           "  --database KIND        sqlite (default: DIR/tackshare.sqlite3) or postgres\n"
           "  --postgres CONNINFO    the PostgreSQL connection string, e.g. \"host=db dbname=tackshare\";\n"
           "                         the password goes in PGPASSWORD or ~/.pgpass, never here\n"
           "  --pool N               PostgreSQL connections of this instance (default 8)\n"
           "  --storage DIR          the media storage, may be shared by instances (default: DIR)\n"
           "  --instance NAME        this instance's name in a shared storage (default main)\n"
           "  --min-free-mb N        refuse uploads while less than N MiB are free (default 64)\n"
           "  --check                check the store (records and files), change nothing, exit\n"
           "  --repair               with the server stopped: rebuild the records from what can be read\n"
           "                         and from the files, keeping a damaged database beside the new one\n"
           "  --reconcile            set aside (in orphaned/) files older than an hour that no record names\n"
           "  --help                 this text\n";
}

std::optional<ServerConfig> ServerConfig::fromArguments(const std::vector<std::string>& args,
                                                        std::string& message, bool& helpAsked) {
    ServerConfig config;
    helpAsked = false;
    bool haveData = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string key = args[i], value;
        bool inlineValue = false;
        if (auto eq = key.find('='); key.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
            inlineValue = true;
        }
        if (key == "--help" || key == "-h") {
            helpAsked = true;
            message = usage();
            return std::nullopt;
        }
        if (key == "--check" || key == "--repair" || key == "--reconcile") {
            if (inlineValue || config.command != Command::Serve) {
                message = "tackshare: " + key +
                          " takes no value and goes alone with --check, --repair or "
                          "--reconcile\n";
                return std::nullopt;
            }
            config.command = key == "--check"    ? Command::Check
                             : key == "--repair" ? Command::Repair
                                                 : Command::Reconcile;
            continue;
        }
        static const char* const KNOWN[] = {
            "--data",         "--host",           "--port",     "--max-upload-mb", "--max-title-chars",
            "--read-timeout", "--upload-timeout", "--threads",  "--database",      "--postgres",
            "--pool",         "--storage",        "--instance", "--min-free-mb"};
        bool known = false;
        for (const char* k : KNOWN)
            known = known || key == k;
        if (!known) {
            message = "tackshare: unknown option " + key + "\n" + usage();
            return std::nullopt;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                message = "tackshare: " + key + " needs a value\n";
                return std::nullopt;
            }
            value = args[++i];
        }
        long n = 0;
        auto bad = [&](const std::string& range) {
            message = "tackshare: " + key + " must be " + range + ", not \"" + value + "\"\n";
            return std::nullopt;
        };
        if (key == "--data") {
            if (value.empty())
                return bad("a folder");
            config.dataDir = value;
            haveData = true;
        } else if (key == "--host") {
            if (value.empty())
                return bad("an address");
            config.host = value;
        } else if (key == "--port") {
            if (!toNumber(value, 0, 65535, n))
                return bad("a port from 0 to 65535");
            config.port = static_cast<int>(n);
        } else if (key == "--max-upload-mb") {
            if (!toNumber(value, 1, 1024, n))
                return bad("a whole number of MiB from 1 to 1024");
            config.maxUploadBytes = static_cast<std::size_t>(n) << 20;
        } else if (key == "--max-title-chars") {
            if (!toNumber(value, 1, 10000, n))
                return bad("a number from 1 to 10000");
            config.maxTitleChars = static_cast<std::size_t>(n);
        } else if (key == "--read-timeout") {
            if (!toNumber(value, 1, 3600, n))
                return bad("seconds from 1 to 3600");
            config.readTimeout = std::chrono::seconds(n);
        } else if (key == "--upload-timeout") {
            if (!toNumber(value, 1, 86400, n))
                return bad("seconds from 1 to 86400");
            config.uploadTimeout = std::chrono::seconds(n);
        } else if (key == "--threads") {
            if (!toNumber(value, 1, 1024, n))
                return bad("a number from 1 to 1024");
            config.threads = static_cast<std::size_t>(n);
        } else if (key == "--database") {
            if (value != "sqlite" && value != "postgres")
                return bad("sqlite or postgres");
            config.database = value == "sqlite" ? Database::Sqlite : Database::Postgres;
        } else if (key == "--postgres") {
            config.postgres = value;
        } else if (key == "--pool") {
            if (!toNumber(value, 1, 256, n))
                return bad("a number from 1 to 256");
            config.poolSize = static_cast<std::size_t>(n);
        } else if (key == "--storage") {
            if (value.empty())
                return bad("a folder");
            config.storageDir = value;
        } else if (key == "--instance") {
            config.instance = value;
        } else if (key == "--min-free-mb") {
            if (!toNumber(value, 0, 1L << 30, n))
                return bad("a whole number of MiB, 0 or more");
            config.minFreeBytes = static_cast<std::uint64_t>(n) << 20;
        }
    }
    if (!haveData) {
        message = "tackshare: --data DIR is required\n" + usage();
        return std::nullopt;
    }
    if (config.database == Database::Postgres && config.postgres.empty()) {
        message = "tackshare: --database postgres needs --postgres CONNINFO\n";
        return std::nullopt;
    }
    return config;
}

} // namespace server
