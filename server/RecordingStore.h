#pragma once

#include "server/InstanceLock.h"
#include "server/MediaStore.h"
#include "server/RecordStore.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct ServerConfig;

/// The store the server serves from: the records (a RecordStore) and their files (a MediaStore). A recording
/// is visible only once its file is complete under its final name and its row is written; an upload that
/// fails leaves nothing behind. Uploads are refused while free space is below the low-water mark. Safe to
/// use from many threads.
class RecordingStore {
public:
    using PendingFile = server::PendingFile;

    /// Opens the store that `config` names: locks the data folder against a second server, then opens the
    /// media storage as this instance (emptying only its own temporary folder) and the records (an SQLite
    /// file is checked whole first). Throws StoreError with a text that says what to do; a damaged or missing
    /// database stops the start and changes nothing.
    explicit RecordingStore(const ServerConfig& config);
    /// The store of one folder with the default settings: SQLite and media in `dataDir`, no low-water mark.
    explicit RecordingStore(const std::filesystem::path& dataDir);
    ~RecordingStore();

    /// The records that `config` names, over `media` (an SQLite database is refused when it is missing or
    /// empty while the media storage holds files, and when it fails its integrity check). Throws StoreError.
    static std::unique_ptr<RecordStore> openRecords(const ServerConfig& config, const MediaStore& media);
    /// The SQLite database of a data folder.
    static std::filesystem::path sqlitePath(const std::filesystem::path& dataDir);
    RecordingStore(const RecordingStore&) = delete;
    RecordingStore& operator=(const RecordingStore&) = delete;

    /// A new, empty pending file for an upload of about `expectedBytes`. Throws StoreFullError when free
    /// space would fall below the low-water mark, StoreError otherwise.
    PendingFile createPending(std::uint64_t expectedBytes = 0);
    /// Gives the pending file a fresh stored name, publishes it and records it. Throws StoreFullError (no
    /// room), StoreUnavailableError (the records cannot be reached) or StoreError; then nothing of the upload
    /// is left.
    Recording commit(PendingFile& file, const std::string& title);
    /// The recording of a stored name; nothing for a name that was never given out.
    std::optional<Recording> find(std::string_view name);
    /// Where the file of a recording lies.
    std::filesystem::path mediaPath(const Recording& recording) const;
    /// Whether the records and the files can be read and written now: what a health check reports.
    StoreHealth check();

    RecordStore& records() { return *_records; }
    MediaStore& media() { return *_media; }

private:
    void requireRoom(std::uint64_t bytes) const;

    std::unique_ptr<InstanceLock> _lock;
    std::unique_ptr<MediaStore> _media;
    std::unique_ptr<RecordStore> _records;
    std::uint64_t _minFreeBytes = 0;
    std::filesystem::path _recordsFolder; ///< watched for free space too, when the records live there
};

} // namespace server
