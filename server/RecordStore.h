#pragma once

#include "server/StoreErrors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// One stored recording.
struct Recording {
    std::string name;  ///< the stored name (see StoredName); its file is media/NAME.mp3
    std::string title; ///< the title the uploader gave
    std::int64_t sizeBytes = 0;
    std::int64_t createdAtMs = 0; ///< milliseconds since 1970 (UTC)
};

/// The records of the stored recordings: one row a recording, in a database. Every implementation applies the
/// schema's migrations when it opens and binds every value as a parameter. Safe to use from many threads.
class RecordStore {
public:
    virtual ~RecordStore() = default;

    /// Records a recording whose file is already published. Throws StoreFullError when the database has no
    /// room, StoreUnavailableError when it cannot be reached, StoreError otherwise; the row is then not
    /// there.
    virtual void insert(const Recording& recording) = 0;
    /// The recording of a stored name, or nothing. Throws StoreUnavailableError or StoreError.
    virtual std::optional<Recording> find(std::string_view name) = 0;
    /// Every recording. A read error throws; it never ends the list early.
    virtual std::vector<Recording> all() = 0;
    /// Whether records can be read and written now.
    virtual StoreHealth check() = 0;
    /// Which database this is, for the log (never with a password).
    virtual std::string describe() const = 0;
};

} // namespace server
