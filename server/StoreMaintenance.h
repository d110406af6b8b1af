#pragma once

#include <chrono>
#include <ostream>

namespace server {

struct ServerConfig;

/// The store's maintenance commands (tackshare --check, --repair, --reconcile). Each writes what it found
/// and did to `out` and returns the program's exit status: 0 when the store is sound (or was mended), 1 when
/// problems remain or the command could not run.
class StoreMaintenance {
public:
    /// Files younger than this may belong to an upload that is being recorded right now by some instance.
    static constexpr std::chrono::hours IN_FLIGHT_AGE{1};

    /// Checks the database (integrity, every record's file) and the media storage; changes nothing.
    static int check(const ServerConfig& config, std::ostream& out);
    /// With the server stopped: an SQLite database that is damaged, empty or missing is set aside (kept as
    /// tackshare.sqlite3.damaged-TIME) and rebuilt from the rows that can still be read; then every file
    /// that no record names is recorded again (title "Recovered recording", its date the file's).
    static int repair(const ServerConfig& config, std::ostream& out);
    /// Moves files that no record names and that are older than IN_FLIGHT_AGE into orphaned/.
    static int reconcile(const ServerConfig& config, std::ostream& out);
};

} // namespace server
