#pragma once

#include "server/StoreErrors.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// An upload's file while it is being written, in the instance's own temporary folder. Removed on destruction
/// unless it was published.
class PendingFile {
public:
    PendingFile(int fd, std::filesystem::path path) : _fd(fd), _path(std::move(path)) {}
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    ~PendingFile();

    /// Appends bytes; false if the disk refused them (then errno tells why).
    bool write(std::string_view data);
    std::uint64_t size() const { return _size; }
    /// Reads back up to `length` bytes at `offset` of what was written; fewer at the end.
    std::string readAt(std::uint64_t offset, std::size_t length) const;

    int fd() const { return _fd; }
    const std::filesystem::path& path() const { return _path; }
    /// Called once the file lives under its final name: closes it and forgets the temporary one.
    void published();

private:
    int _fd = -1;
    std::filesystem::path _path;
    std::uint64_t _size = 0;
};

/// A file in the media storage.
struct StoredFile {
    std::string name; ///< its stored name
    std::uint64_t sizeBytes = 0;
    std::int64_t modifiedAtMs = 0; ///< milliseconds since 1970 (UTC)
};

/// Where the recordings' files live. Several server instances may share one: each writes its uploads where
/// only it looks, publishes a file under a fresh name in one atomic step that never replaces another file,
/// and touches no file of another instance. LocalMediaStore is the folder; an object store would take its
/// place behind the same calls (see server/README.md).
class MediaStore {
public:
    virtual ~MediaStore() = default;

    /// A new, empty file for an upload. Throws StoreError (StoreFullError when there is no room).
    virtual PendingFile createPending() = 0;
    /// Makes the pending file durable and visible under a fresh stored name, which it returns. Throws
    /// StoreFullError or StoreError; then the pending file is still pending and nothing was published.
    virtual std::string publish(PendingFile& file) = 0;
    /// Takes back a published file whose record could not be written.
    virtual void unpublish(const std::string& name) = 0;
    /// Where the file of a stored name can be read.
    virtual std::filesystem::path path(std::string_view name) const = 0;
    /// Every published file. A read error throws.
    virtual std::vector<StoredFile> list() const = 0;
    /// Moves a published file that no record names out of the way, into orphaned/. Throws StoreError.
    virtual void setAside(const std::string& name) = 0;
    /// Bytes free for new files.
    virtual std::uint64_t freeBytes() const = 0;
    /// Whether files can be written and read now.
    virtual StoreHealth check() = 0;
    virtual std::string describe() const = 0;
};

} // namespace server
