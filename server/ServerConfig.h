#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace server {

/// The server's settings, from its command line.
struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8377;                        ///< 0 picks a free port
    std::filesystem::path dataDir;          ///< the store's folder (required)
    std::size_t maxUploadBytes = 20u << 20; ///< the largest file accepted
    /// In characters (Unicode code points). The app's recordings are named by their titles, and a file name
    /// holds at most 255 bytes with ".mp3": every title the app can save fits in 255 characters.
    std::size_t maxTitleChars = 255;
    std::chrono::seconds readTimeout{15};    ///< how long a client may send nothing before it is dropped
    std::chrono::seconds uploadTimeout{600}; ///< how long one upload may take in all
    std::size_t threads = 0;                 ///< event-loop threads; 0: one per core
    std::chrono::seconds gracePeriod{10};    ///< how long a stop waits for the requests in progress
    std::filesystem::path logFile; ///< where the request log goes (reopened on SIGHUP); empty: stdout
    /// Peers whose X-Forwarded-For names the client: addresses or networks such as "10.0.0.0/8".
    std::vector<std::string> trustedProxies;
    std::size_t maxConnections = 20000;        ///< open connections in all (capped by the file limit)
    std::size_t maxConnectionsPerAddress = 64; ///< open connections of one client address
    std::size_t headMemoryBytes = 64u << 20;   ///< what all unfinished request heads may hold together
    double requestsPerSecond = 50;             ///< sustained requests of one client address; 0: no limit
    double uploadsPerMinute = 30;              ///< sustained uploads of one client address; 0: no limit
    std::size_t uploadsPerAddress = 4;         ///< uploads of one client address in progress at once
    std::filesystem::path playDir;             ///< the web instrument's built files, served at /play/

    /// What the program does: serve, or one of the store's maintenance commands, then exit.
    enum class Command { Serve, Check, Repair, Reconcile };
    Command command = Command::Serve;
    enum class Database { Sqlite, Postgres };
    Database database = Database::Sqlite;   ///< where the records live
    std::string postgres;                   ///< libpq connection string; the password comes from PGPASSWORD
    std::size_t poolSize = 8;               ///< database connections of one instance (PostgreSQL)
    std::filesystem::path storageDir;       ///< the media storage, shareable; empty: the data folder
    std::string instance = "main";          ///< this instance's own name in a shared media storage
    std::uint64_t minFreeBytes = 64u << 20; ///< uploads are refused while less than this is free

    /// Reads the command line. Returns the settings, or nothing after writing the reason (or the help
    /// text) to `message`; `helpAsked` tells which.
    static std::optional<ServerConfig> fromArguments(const std::vector<std::string>& args,
                                                     std::string& message, bool& helpAsked);
    /// The command line help, made from the same table of options as the parser.
    static std::string usage();
};

} // namespace server
