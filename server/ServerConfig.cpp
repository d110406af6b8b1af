/*
 * Turns the command line into a ServerConfig, starting from the struct's own defaults and
 * overwriting them as the arguments are read from left to right. Each argument is split into key
 * and value, checked against the known names, and its value is tested for range before it is
 * stored. The first mistake ends the parse with a message and no config. What depends on several
 * options together is tested only after the loop, so the options may come in any order.
 */
#include "server/ServerConfig.h"

#include <charconv>

namespace server {

namespace {

// The whole text must be the number: "20x" stops at the x and fails, as do "", "+5" and " 5", and
// a value too large for a long comes back as an error. `out` may already hold a number that is out
// of range when this returns false, so callers use it only on true.
bool toNumber(const std::string& text, long min, long max, long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= max;
}

} // namespace

// The defaults quoted here are plain text and are not read from ServerConfig, so a default changed
// there has to be changed here as well.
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
           "  --threads N            threads serving connections (default: one per core)\n"
           "  --grace-period S       seconds a stop waits for requests in progress (default 10)\n"
           "  --log FILE             request log file, reopened on SIGHUP (default: standard output)\n"
           "  --trusted-proxy ADDR   a proxy (address or network, e.g. 10.0.0.0/8) whose X-Forwarded-For\n"
           "                         is believed; may be given several times\n"
           "  --max-connections N    open connections in all (default 20000)\n"
           "  --max-connections-per-address N\n"
           "                         open connections of one client address (default 64)\n"
           "  --requests-per-second N\n"
           "                         sustained requests of one client address, bursts of 4 times as many\n"
           "                         (default 50; 0: no limit)\n"
           "  --uploads-per-minute N sustained uploads of one client address, bursts of up to 10\n"
           "                         (default 30; 0: no limit)\n"
           "  --uploads-per-address N\n"
           "                         uploads of one client address in progress at once (default 4)\n"
           "  --play-dir DIR         the web instrument's built files, served at /play/\n"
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

// No config comes back both for a mistake and for --help; `helpAsked` tells them apart, and
// `message` holds the text to show in either case. An option given twice keeps its last value,
// except --trusted-proxy, which collects them, and the three commands, which refuse a second one.
std::optional<ServerConfig> ServerConfig::fromArguments(const std::vector<std::string>& args,
                                                        std::string& message, bool& helpAsked) {
    ServerConfig config;
    helpAsked = false;
    bool haveData = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string key = args[i], value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--postgres=host=db dbname=x" gives the key "--postgres"
        // and the value "host=db dbname=x". The value is cut out before the key is shortened,
        // since both come from the same string.
        if (auto eq = key.find('='); key.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
            inlineValue = true;
        }
        // Help wins over whatever follows it and over a missing --data, but a mistake further left
        // has already ended the parse.
        if (key == "--help" || key == "-h") {
            helpAsked = true;
            message = usage();
            return std::nullopt;
        }
        if (key == "--check" || key == "--repair" || key == "--reconcile") {
            // A command other than Serve means that one was given before, so "--check --repair" is
            // refused, and so is "--check --check".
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
        // Options that take a value must be listed here and also have a branch in the chain below:
        // without the entry they are refused as unknown, and without the branch their value would
        // be dropped silently.
        static const char* const KNOWN[] = {"--data",
                                            "--host",
                                            "--port",
                                            "--max-upload-mb",
                                            "--max-title-chars",
                                            "--read-timeout",
                                            "--upload-timeout",
                                            "--threads",
                                            "--database",
                                            "--postgres",
                                            "--pool",
                                            "--storage",
                                            "--instance",
                                            "--min-free-mb",
                                            "--grace-period",
                                            "--log",
                                            "--trusted-proxy",
                                            "--max-connections",
                                            "--max-connections-per-address",
                                            "--requests-per-second",
                                            "--uploads-per-minute",
                                            "--uploads-per-address",
                                            "--play-dir"};
        bool known = false;
        for (const char* k : KNOWN)
            known = known || key == k;
        // Tested before a value is fetched, so a mistyped last option is reported as unknown and
        // not as lacking a value.
        if (!known) {
            message = "tackshare: unknown option " + key + "\n" + usage();
            return std::nullopt;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                message = "tackshare: " + key + " needs a value\n";
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, even with leading dashes, and the
            // increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        long n = 0;
        // Returns nullopt so that a branch can report and leave in one statement. Port 70000
        // gives: tackshare: --port must be a port from 0 to 65535, not "70000".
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
            // MiB become bytes by a shift of 20: 20 gives 20,971,520, and the upper limit of 1024
            // gives 1,073,741,824.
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
            // The test above leaves two possible words, so whatever is not sqlite is postgres
            // here.
            config.database = value == "sqlite" ? Database::Sqlite : Database::Postgres;
        } else if (key == "--postgres") {
            // An empty string is let through at this point; the test after the loop refuses it if
            // the database is postgres.
            config.postgres = value;
        } else if (key == "--pool") {
            if (!toNumber(value, 1, 256, n))
                return bad("a number from 1 to 256");
            config.poolSize = static_cast<std::size_t>(n);
        } else if (key == "--storage") {
            if (value.empty())
                return bad("a folder");
            // When the option is not given the folder stays empty, and RecordingStore then keeps
            // the media in the data folder.
            config.storageDir = value;
        } else if (key == "--instance") {
            config.instance = value;
        } else if (key == "--min-free-mb") {
            // The upper limit of 2^30 MiB is 2^50 bytes, which the 64-bit byte count holds with
            // ease. Zero turns the free space test of RecordingStore off.
            if (!toNumber(value, 0, 1L << 30, n))
                return bad("a whole number of MiB, 0 or more");
            config.minFreeBytes = static_cast<std::uint64_t>(n) << 20;
        } else if (key == "--grace-period") {
            // Unlike the two timeouts above, zero is allowed here.
            if (!toNumber(value, 0, 3600, n))
                return bad("seconds from 0 to 3600");
            config.gracePeriod = std::chrono::seconds(n);
        } else if (key == "--log") {
            if (value.empty())
                return bad("a file");
            config.logFile = value;
        } else if (key == "--trusted-proxy") {
            if (value.empty())
                return bad("an address or a network");
            // Appends, so each further --trusted-proxy adds to the list and replaces nothing.
            config.trustedProxies.push_back(value);
        } else if (key == "--max-connections") {
            if (!toNumber(value, 1, 1000000, n))
                return bad("a number from 1 to 1000000");
            config.maxConnections = static_cast<std::size_t>(n);
        } else if (key == "--max-connections-per-address") {
            if (!toNumber(value, 1, 1000000, n))
                return bad("a number from 1 to 1000000");
            config.maxConnectionsPerAddress = static_cast<std::size_t>(n);
        } else if (key == "--requests-per-second") {
            if (!toNumber(value, 0, 10000000, n))
                return bad("a number from 0 to 10000000");
            config.requestsPerSecond = static_cast<double>(n);
        } else if (key == "--uploads-per-minute") {
            if (!toNumber(value, 0, 1000000, n))
                return bad("a number from 0 to 1000000");
            // Stored per minute as given, while the request rate above is per second; whoever uses
            // the two must keep the units apart.
            config.uploadsPerMinute = static_cast<double>(n);
        } else if (key == "--uploads-per-address") {
            // The smallest value is 1, so there is no "no limit" setting here as there is for the
            // two rates.
            if (!toNumber(value, 1, 100000, n))
                return bad("a number from 1 to 100000");
            config.uploadsPerAddress = static_cast<std::size_t>(n);
        } else if (key == "--play-dir") {
            if (value.empty())
                return bad("a folder");
            config.playDir = value;
        }
    }
    // An empty --data was refused in the loop, so past this test dataDir is a non-empty path.
    if (!haveData) {
        message = "tackshare: --data DIR is required\n" + usage();
        return std::nullopt;
    }
    // The rule goes one way: a --postgres string without --database postgres is accepted and does
    // not change which database is chosen.
    if (config.database == Database::Postgres && config.postgres.empty()) {
        message = "tackshare: --database postgres needs --postgres CONNINFO\n";
        return std::nullopt;
    }
    return config;
}

} // namespace server
