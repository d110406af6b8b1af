/*
 * Turns the command line into a ServerConfig, driven by one table that also produces the help
 * text. For each argument fromArguments finds the row, settles where the value comes from and runs
 * the row's Apply, which either writes the setting or returns a phrase that completes "must be
 * ..." in the error message. Arguments are applied from left to right and the first problem ends
 * the parse. Rules that involve more than one option, or a missing one, are tested after the loop,
 * so the order of options does not matter to them.
 */
#include "server/ServerConfig.h"

#include <charconv>
#include <functional>

namespace server {

namespace {

/// Applies an option's value to the settings; returns what the value must be when it is not acceptable.
using Apply = std::function<std::optional<std::string>(ServerConfig&, const std::string&)>;

/// One command line option: everything --help says of it, and how it is read.
struct Option {
    const char* name;         ///< "--port"
    const char* value;        ///< what it takes ("N", "DIR"); empty for an option that takes none
    const char* defaultValue; ///< shown in the help; empty when there is none to show
    // Words are parted by single blanks, which is where wrap breaks the lines.
    const char* help;
    // Null marks the help option. fromArguments tests for that before the call, since calling an
    // empty std::function throws.
    Apply apply;
};

// Decimal only, and the whole text has to be the number: "80x" stops at the x and is refused, as
// are an empty text, a leading blank or plus sign, and a value too large for long. Both limits are
// included.
std::optional<long> toNumber(const std::string& text, long min, long max) {
    long out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || out < min || out > max)
        return std::nullopt;
    return out;
}

/// A whole number from `min` to `max`, described as `range` when it is not one, given to `set`.
Apply number(long min, long max, std::string range, std::function<void(ServerConfig&, long)> set) {
    // Captures by copy, because the returned function lives on in the static table long after the
    // arguments of this call are gone.
    return [=](ServerConfig& c, const std::string& v) -> std::optional<std::string> {
        auto n = toNumber(v, min, max);
        if (!n)
            return range;
        set(c, *n);
        return std::nullopt;
    };
}

/// Any text that is not empty (described as `what` when it is), given to `set`.
Apply text(std::string what, std::function<void(ServerConfig&, const std::string&)> set) {
    // An empty value can still arrive, as in "--data=" or a quoted empty argument, and is refused
    // here before it reaches the setting.
    return [=](ServerConfig& c, const std::string& v) -> std::optional<std::string> {
        if (v.empty())
            return what;
        set(c, v);
        return std::nullopt;
    };
}

// The value is ignored, as these options take none. The phrase returned reads on from the option's
// name: "--repair must be alone: ...".
Apply command(ServerConfig::Command which) {
    return [which](ServerConfig& c, const std::string&) -> std::optional<std::string> {
        // Anything but Serve means that an earlier argument already chose a command, so giving the
        // same one twice is refused too.
        if (c.command != ServerConfig::Command::Serve)
            return std::string("alone: --check, --repair and --reconcile go one at a time");
        c.command = which;
        return std::nullopt;
    };
}

using C = ServerConfig;
using std::chrono::seconds;

// Built on the first call and kept for the rest of the run, so pointers to its rows stay valid.
// The order of the rows is the order in the help. The default texts are only printed; the real
// defaults are those a fresh ServerConfig starts with, so a change to one needs the same change in
// the other. Options in MiB are stored in bytes by a shift of 20: 20 becomes 20,971,520.
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"--data", "DIR", "", "folder of the database and the recordings (created if missing)",
         text("a folder", [](C& c, const std::string& v) { c.dataDir = v; })},
        {"--host", "ADDR", "127.0.0.1", "address to listen on",
         text("an address", [](C& c, const std::string& v) { c.host = v; })},
        {"--port", "N", "8377", "port to listen on, 0 for any free one",
         number(0, 65535, "a port from 0 to 65535", [](C& c, long n) { c.port = static_cast<int>(n); })},
        {"--max-upload-mb", "N", "20", "largest recording accepted, in MiB",
         number(1, 1024, "a whole number of MiB from 1 to 1024",
                [](C& c, long n) { c.maxUploadBytes = static_cast<std::size_t>(n) << 20; })},
        {"--max-title-chars", "N", "255", "longest title accepted",
         number(1, 10000, "a number from 1 to 10000",
                [](C& c, long n) { c.maxTitleChars = static_cast<std::size_t>(n); })},
        {"--read-timeout", "S", "15", "seconds a client may stay silent mid-request",
         number(1, 3600, "seconds from 1 to 3600", [](C& c, long n) { c.readTimeout = seconds(n); })},
        {"--upload-timeout", "S", "600", "seconds one upload may take in all",
         number(1, 86400, "seconds from 1 to 86400", [](C& c, long n) { c.uploadTimeout = seconds(n); })},
        {"--threads", "N", "one per core", "threads serving connections",
         number(1, 1024, "a number from 1 to 1024",
                [](C& c, long n) { c.threads = static_cast<std::size_t>(n); })},
        {"--grace-period", "S", "10", "seconds a stop waits for requests in progress",
         number(0, 3600, "seconds from 0 to 3600", [](C& c, long n) { c.gracePeriod = seconds(n); })},
        {"--log", "FILE", "standard output", "request log file, reopened on SIGHUP",
         text("a file", [](C& c, const std::string& v) { c.logFile = v; })},
        {"--trusted-proxy", "ADDR", "",
         "a proxy (address or network, e.g. 10.0.0.0/8) whose X-Forwarded-For is believed; may be given "
         "several times",
         text("an address or a network", [](C& c, const std::string& v) { c.trustedProxies.push_back(v); })},
        {"--max-connections", "N", "20000",
         "open connections in all; at the cap, the one waiting longest for a complete request is closed",
         number(1, 1000000, "a number from 1 to 1000000",
                [](C& c, long n) { c.maxConnections = static_cast<std::size_t>(n); })},
        {"--max-connections-per-address", "N", "64", "open connections of one client address",
         number(1, 1000000, "a number from 1 to 1000000",
                [](C& c, long n) { c.maxConnectionsPerAddress = static_cast<std::size_t>(n); })},
        {"--head-memory-mb", "N", "64", "memory all unfinished request heads may hold together, in MiB",
         number(1, 65536, "a whole number of MiB from 1 to 65536",
                [](C& c, long n) { c.headMemoryBytes = static_cast<std::size_t>(n) << 20; })},
        {"--requests-per-second", "N", "50",
         "sustained requests of one client address, bursts of 4 times as many; 0: no limit",
         number(0, 10000000, "a number from 0 to 10000000",
                [](C& c, long n) { c.requestsPerSecond = static_cast<double>(n); })},
        {"--uploads-per-minute", "N", "30",
         "sustained uploads of one client address, bursts of up to 10; 0: no limit",
         number(0, 1000000, "a number from 0 to 1000000",
                [](C& c, long n) { c.uploadsPerMinute = static_cast<double>(n); })},
        {"--uploads-per-address", "N", "4", "uploads of one client address in progress at once",
         number(1, 100000, "a number from 1 to 100000",
                [](C& c, long n) { c.uploadsPerAddress = static_cast<std::size_t>(n); })},
        {"--play-dir", "DIR", "", "the web instrument's built files, served at /play/",
         text("a folder", [](C& c, const std::string& v) { c.playDir = v; })},
        {"--database", "KIND", "sqlite", "sqlite (DIR/tackshare.sqlite3) or postgres",
         [](C& c, const std::string& v) -> std::optional<std::string> {
             // The spelling has to match exactly, in lower case. After this test, whatever is not
             // "sqlite" can only be "postgres".
             if (v != "sqlite" && v != "postgres")
                 return std::string("sqlite or postgres");
             c.database = v == "sqlite" ? C::Database::Sqlite : C::Database::Postgres;
             return std::nullopt;
         }},
        {"--postgres", "CONNINFO", "",
         "the PostgreSQL connection string, e.g. \"host=db dbname=tackshare\"; the password goes in "
         "PGPASSWORD "
         "or ~/.pgpass, never here",
         [](C& c, const std::string& v) -> std::optional<std::string> {
             // Taken without a test, even when empty. fromArguments checks for an empty string
             // once it knows the database kind, and PostgresRecordStore parses the text when it
             // opens.
             c.postgres = v;
             return std::nullopt;
         }},
        {"--pool", "N", "8", "PostgreSQL connections of this instance",
         number(1, 256, "a number from 1 to 256",
                [](C& c, long n) { c.poolSize = static_cast<std::size_t>(n); })},
        {"--storage", "DIR", "DIR", "the media storage, may be shared by instances",
         text("a folder", [](C& c, const std::string& v) { c.storageDir = v; })},
        {"--instance", "NAME", "main", "this instance's name in a shared storage",
         [](C& c, const std::string& v) -> std::optional<std::string> {
             c.instance = v;
             return std::nullopt;
         }},
        {"--min-free-mb", "N", "64", "refuse uploads while less than N MiB are free",
         number(0, 1L << 30, "a whole number of MiB, 0 or more",
                [](C& c, long n) { c.minFreeBytes = static_cast<std::uint64_t>(n) << 20; })},
        {"--check", "", "", "check the store (records and files), change nothing, exit",
         command(C::Command::Check)},
        {"--repair", "", "",
         "with the server stopped: rebuild the records from what can be read and from the files, keeping a "
         "damaged database beside the new one",
         command(C::Command::Repair)},
        {"--reconcile", "", "", "set aside (in orphaned/) files older than an hour that no record names",
         command(C::Command::Reconcile)},
        {"--help", "", "", "this text", nullptr},
    };
    return table;
}

// Compares whole names, so abbreviations are not recognised. Returns null for an unknown name.
const Option* findOption(const std::string& name) {
    for (const Option& o : options())
        if (name == o.name)
            return &o;
    return nullptr;
}

/// Appends `words` to `out` in lines of at most `width` characters, each after `indent` blanks.
void wrap(std::string& out, const std::string& words, std::size_t column, std::size_t indent,
          std::size_t width) {
    // The column is where the output stands on entry; usage has already padded the line to the
    // indent, so both are equal at the first word.
    std::size_t at = 0;
    while (at < words.size()) {
        std::size_t end = words.find(' ', at);
        if (end == std::string::npos)
            end = words.size();
        const std::size_t length = end - at;
        // The 1 is the blank before the word. At column 95 with a width of 100, a word of 4
        // characters still fits (95 + 1 + 4 = 100), while one of 5 moves to the next line. The
        // second condition keeps a word that is too long for any line from leaving an empty line
        // before it.
        if (column + 1 + length > width && column > indent) {
            out += '\n';
            out.append(indent, ' ');
            // Now the column equals the indent, and no blank is written before the first word of a
            // line.
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out.append(words, at, length);
        column += length;
        // Steps over the blank. After the last word this lies past the end of the text, which ends
        // the loop.
        at = end + 1;
    }
    out += '\n';
}

} // namespace

std::string ServerConfig::usage() {
    // Help texts start after 25 characters, and lines are kept to 100.
    constexpr std::size_t INDENT = 25, WIDTH = 100;
    std::string out =
        "usage: tackshare --data DIR [options]\n"
        "The TackPiano sharing server: stores uploaded recordings and serves their share pages.\n";
    for (const Option& o : options()) {
        std::string head = std::string("  ") + o.name;
        if (*o.value)
            head += std::string(" ") + o.value;
        std::string help = o.help;
        if (*o.defaultValue)
            help += std::string(" (default ") + o.defaultValue + ")";
        out += head;
        std::size_t column = head.size();
        // At least one blank must part the option from its help. "  --data DIR" has 12 characters
        // and gets 13 blanks; "  --max-connections-per-address N" has 33, so it stands on a line
        // of its own and the help starts on the next, after a full indent.
        if (column + 1 > INDENT) {
            out += '\n';
            column = 0;
        }
        out.append(INDENT - column, ' ');
        wrap(out, help, INDENT, INDENT, WIDTH);
    }
    return out;
}

// Expects the arguments without the program's name, which would be refused as an unknown option.
// An empty result means either an error or a request for help; helpAsked tells them apart, and
// message holds the text for both. On success message is left as it was.
std::optional<ServerConfig> ServerConfig::fromArguments(const std::vector<std::string>& args,
                                                        std::string& message, bool& helpAsked) {
    ServerConfig config;
    helpAsked = false;
    bool haveData = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string key = args[i], value;
        bool inlineValue = false;
        // Splits at the first equals sign only, so "--postgres=host=db dbname=tackshare" keeps
        // "host=db dbname=tackshare" whole as its value.
        if (auto eq = key.find('='); key.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
            inlineValue = true;
        }
        const Option* option = findOption(key == "-h" ? "--help" : key);
        if (!option) {
            message = "tackshare: unknown option " + key + "\n" + usage();
            return std::nullopt;
        }
        // Help ends the parse at once, so it works without --data. An error in an argument before
        // it is still reported first.
        if (!option->apply) {
            helpAsked = true;
            message = usage();
            return std::nullopt;
        }
        if (!*option->value) {
            // A flag given as "--check=yes" is an error instead of having its value silently
            // dropped.
            if (inlineValue) {
                message = "tackshare: " + key + " takes no value\n";
                return std::nullopt;
            }
        } else if (!inlineValue) {
            if (i + 1 >= args.size()) {
                message = "tackshare: " + key + " needs a value\n";
                return std::nullopt;
            }
            // The next argument is the value whatever it looks like, so "--port -1" reaches the
            // range test and is refused there. Advancing the index keeps it from being read as an
            // option.
            value = args[++i];
        }
        // For "--port 70000" the message reads: --port must be a port from 0 to 65535, not
        // "70000". A flag has no value to quote, so that part is left out. Settings already
        // written are lost with the local config.
        if (auto wanted = option->apply(config, value)) {
            message = "tackshare: " + key + " must be " + *wanted +
                      (*option->value ? ", not \"" + value + "\"" : std::string()) + "\n";
            return std::nullopt;
        }
        haveData = haveData || key == "--data";
    }
    if (!haveData) {
        message = "tackshare: --data DIR is required\n" + usage();
        return std::nullopt;
    }
    // Tested only now because --postgres may come before or after --database. With SQLite a given
    // connection string is accepted, and openRecords does not use it.
    if (config.database == Database::Postgres && config.postgres.empty()) {
        message = "tackshare: --database postgres needs --postgres CONNINFO\n";
        return std::nullopt;
    }
    return config;
}

} // namespace server
