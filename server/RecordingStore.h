#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace server {

/// A failure of the store: its folder, its files or its database.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One stored recording.
struct Recording {
    std::string name;  ///< the stored name (see StoredName); its file is media/NAME.mp3
    std::string title; ///< the title the uploader gave
    std::int64_t sizeBytes = 0;
    std::int64_t createdAtMs = 0; ///< milliseconds since 1970 (UTC)
};

/// The data folder: the SQLite database of recordings (tackshare.sqlite3), the media/ folder of their files
/// and a tmp/ folder for uploads in progress. A recording is visible only once its file is complete under its
/// final name and its row is written; an upload that fails leaves nothing behind. Safe to use from many
/// threads.
class RecordingStore {
public:
    /// An upload's file while it is being written, in tmp/. Removed on destruction unless committed.
    class PendingFile {
    public:
        PendingFile(PendingFile&& other) noexcept;
        PendingFile& operator=(PendingFile&&) = delete;
        ~PendingFile();

        /// Appends bytes; false if the disk refused them.
        bool write(std::string_view data);
        std::uint64_t size() const { return _size; }
        /// Reads back up to `length` bytes at `offset` of what was written.
        std::string readAt(std::uint64_t offset, std::size_t length) const;

    private:
        friend class RecordingStore;
        PendingFile(int fd, std::filesystem::path path) : _fd(fd), _path(std::move(path)) {}
        int _fd = -1;
        std::filesystem::path _path;
        std::uint64_t _size = 0;
    };

    /// Opens (and if needed creates) the store in `dataDir`, removes what interrupted uploads left in tmp/
    /// and moves files of media/ that no row names to orphaned/. Throws StoreError.
    explicit RecordingStore(const std::filesystem::path& dataDir);
    ~RecordingStore();
    RecordingStore(const RecordingStore&) = delete;
    RecordingStore& operator=(const RecordingStore&) = delete;

    /// A new, empty pending file. Throws StoreError.
    PendingFile createPending();
    /// Gives the pending file a fresh stored name, moves it into media/ and records it. Throws StoreError;
    /// then nothing of the upload is left.
    Recording commit(PendingFile& file, const std::string& title);
    /// The recording of a stored name; nothing for a name that was never given out.
    std::optional<Recording> find(std::string_view name);
    /// Where the file of a recording lies.
    std::filesystem::path mediaPath(const Recording& recording) const;

private:
    void exec(const char* sql);
    void sweep();

    std::filesystem::path _dataDir;
    std::filesystem::path _mediaDir;
    std::filesystem::path _tmpDir;
    sqlite3* _db = nullptr;
    std::mutex _dbMutex;
};

} // namespace server
