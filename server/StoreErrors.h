#pragma once

#include <stdexcept>
#include <string>

namespace server {

/// A failure of the store: its folders, its files or its database. Nothing of the request was kept.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The disk (or the database's room) is full, or free space is below the server's low-water mark.
class StoreFullError : public StoreError {
public:
    using StoreError::StoreError;
};

/// The records cannot be reached right now: the database server is down or restarting, or the database file
/// was deleted or replaced under the running server. Worth trying again later.
class StoreUnavailableError : public StoreError {
public:
    using StoreError::StoreError;
};

/// The database file failed its integrity check: it was left as it was, and nothing was started.
class StoreDamagedError : public StoreError {
public:
    using StoreError::StoreError;
};

/// Whether a part of the store can serve now, and if not, why.
struct StoreHealth {
    bool ok = true;
    std::string problem; ///< empty when ok
};

} // namespace server
