#pragma once

#include "server/RecordStore.h"

#include <filesystem>
#include <vector>

namespace server {

/// Reads recordings straight from the pages of an SQLite database file and its write-ahead log, for a
/// file SQLite itself can no longer open or read whole: a damaged header, a cut file, broken inner pages.
/// Every page that is a leaf of a table is read cell by cell; a cell whose record has the columns of a
/// recording (a stored name, a title of valid UTF-8, a size and a time) is taken. Rows whose record runs
/// onto overflow pages are not (no recording's row is that long unless its page is tiny).
class SqlitePages {
public:
    /// The recordings found, each name once (the log's newer copy of a page first); empty when the file
    /// cannot be read at all.
    static std::vector<Recording> recordings(const std::filesystem::path& database);
};

} // namespace server
