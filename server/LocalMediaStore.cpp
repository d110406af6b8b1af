/*
 * Keeps uploads as files that move between folders on one root. An upload starts in the instance's
 * temporary folder through createPending(), is filled through PendingFile, and publish() syncs it
 * and renames it into the media folder under a fresh name. From there unpublish() deletes it or
 * setAside() moves it to the orphaned folder. Renames refuse to replace an existing file, and
 * folder changes are synced so that the new names survive a crash.
 */
#include "server/LocalMediaStore.h"

#include "server/StoredName.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace server {

namespace fs = std::filesystem;

namespace {

// Takes the error number as an argument because later calls may change errno. A full disk and an
// exhausted quota both become StoreFullError, so a caller can tell lack of room from other
// failures.
[[noreturn]] void fail(const std::string& what, int err) {
    const std::string text = what + ": " + std::strerror(err);
    if (err == ENOSPC || err == EDQUOT)
        throw StoreFullError(text);
    throw StoreError(text);
}

// Syncing a file does not by itself make its directory entry durable, so the folder gets its own
// fsync after a rename or unlink.
void syncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open " + dir.string(), errno);
    int rc = ::fsync(fd);
    // Saved before close(), which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        fail("cannot sync " + dir.string(), err);
}

void makeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw StoreError("cannot create " + dir.string() + ": " + ec.message());
}

// The name becomes a path component under tmp, so '/' and '.' are refused: "../x" cannot lead out
// of the folder, and no instance folder can collide with another instance's ".lock" file.
bool validInstance(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    return true;
}

} // namespace

PendingFile::PendingFile(PendingFile&& other) noexcept
    : _fd(other._fd), _path(std::move(other._path)), _size(other._size) {
    // Both fields are reset so that the moved-from object's destructor neither closes the
    // descriptor nor unlinks the file now owned by the new object.
    other._fd = -1;
    other._path.clear();
}

PendingFile::~PendingFile() {
    if (_fd >= 0)
        ::close(_fd);
    if (!_path.empty())
        ::unlink(_path.c_str());
}

// One write() may take only part of the data: if 60 of 100 bytes go in, the loop continues with
// the other 40. _size counts the bytes accepted so far, including those before a failure.
bool PendingFile::write(std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(_fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        _size += static_cast<std::uint64_t>(n);
    }
    return true;
}

// pread() leaves the file position alone, so reading back does not disturb later appends. With 10
// bytes written, offset 6 and length 8 return 4 bytes; a read error also ends in a shorter result.
std::string PendingFile::readAt(std::uint64_t offset, std::size_t length) const {
    std::string out(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = ::pread(_fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

void PendingFile::published() {
    // An empty path is what stops the destructor from unlinking.
    _path.clear();
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
}

LocalMediaStore::LocalMediaStore(const fs::path& root, const std::string& instance, bool serve)
    : _root(root), _mediaDir(root / "media"), _tmpDir(root / "tmp" / instance) {
    if (!validInstance(instance))
        throw StoreError("the instance name \"" + instance +
                         "\" must be 1 to 64 letters, digits, '-' or '_'");
    if (!serve)
        return;
    // The order matters: the lock file lives in tmp, which must exist first, and the cleanup may
    // run only once the lock proves that no other process is using this instance's folder.
    makeFolder(_mediaDir);
    makeFolder(_tmpDir);
    _lock = std::make_unique<InstanceLock>(root / "tmp" / (instance + ".lock"),
                                           "the instance \"" + instance + "\" of " + root.string());
    // Only this instance's own folder: another instance's uploads in progress are never touched.
    std::error_code ec;
    for (fs::directory_iterator it(_tmpDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        fs::remove(it->path(), removeError);
        if (removeError)
            throw StoreError("cannot remove " + it->path().string() + ": " + removeError.message());
    }
    if (ec)
        throw StoreError("cannot read " + _tmpDir.string() + ": " + ec.message());
}

PendingFile LocalMediaStore::createPending() {
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path path = _tmpDir / ("upload-" + StoredName::generate(16));
        // O_EXCL turns a name clash into EEXIST and another draw, up to eight in all. The file is
        // opened for reading too because readAt() uses the same descriptor.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        if (fd >= 0)
            return PendingFile(fd, std::move(path));
        if (errno != EEXIST)
            fail("cannot create " + path.string(), errno);
    }
    throw StoreError("cannot create a temporary file in " + _tmpDir.string());
}

std::string LocalMediaStore::publish(PendingFile& file) {
    // The contents must reach the disk before the rename, or a crash could leave a published name
    // on incomplete data.
    if (::fsync(file.fd()) != 0)
        fail("cannot sync " + file.path().string(), errno);
    for (int attempt = 0;; ++attempt) {
        std::string name = StoredName::generate();
        const fs::path target = _mediaDir / (name + ".mp3");
        // RENAME_NOREPLACE: a name already given out is never overwritten, however unlikely the draw; and
        // with the temporary folder on the same file system the file appears whole or not at all.
        if (::renameat2(AT_FDCWD, file.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            file.published();
            try {
                syncFolder(_mediaDir);
            } catch (...) {
                ::unlink(target.c_str());
                throw;
            }
            return name;
        }
        // Only a taken name is worth another draw; the eighth clash, at attempt 7, is reported
        // like other errors.
        if (errno != EEXIST || attempt == 7)
            fail("cannot store " + target.string(), errno);
    }
}

void LocalMediaStore::unpublish(const std::string& name) {
    const fs::path p = path(name);
    if (::unlink(p.c_str()) == 0) {
        try {
            syncFolder(_mediaDir);
        } catch (const StoreError&) {
            // The file is gone from the folder already; a lost sync only risks it coming back after a crash,
            // as an unrecorded file that reconciliation sets aside.
        }
    }
}

fs::path LocalMediaStore::path(std::string_view name) const {
    return _mediaDir / (std::string(name) + ".mp3");
}

std::vector<StoredFile> LocalMediaStore::list() const {
    std::vector<StoredFile> out;
    std::error_code ec;
    // If exists() itself fails, the code goes on to the iterator, so that the error is not
    // mistaken for an empty store.
    if (!fs::exists(_mediaDir, ec) && !ec)
        return out; // a store that has never served (a check of a fresh folder)
    for (fs::directory_iterator it(_mediaDir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".mp3" || !StoredName::isWellFormed(p.stem().string()))
            continue;
        struct stat st {};
        // lstat() does not follow symbolic links, so a link with a well-formed name is skipped by
        // the regular-file test below.
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT)
                continue; // taken back or set aside meanwhile
            fail("cannot read " + p.string(), errno);
        }
        if (!S_ISREG(st.st_mode))
            continue;
        StoredFile f;
        f.name = p.stem().string();
        f.sizeBytes = static_cast<std::uint64_t>(st.st_size);
        // Seconds and nanoseconds are joined with the fraction cut off: 5 s and 250999999 ns give
        // 5250.
        f.modifiedAtMs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        out.push_back(std::move(f));
    }
    if (ec)
        throw StoreError("cannot read " + _mediaDir.string() + ": " + ec.message());
    return out;
}

void LocalMediaStore::setAside(const std::string& name) {
    const fs::path orphaned = _root / "orphaned";
    makeFolder(orphaned);
    const fs::path from = path(name), to = orphaned / (name + ".mp3");
    // A file of that name already in the orphaned folder makes the move fail instead of being
    // replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        fail("cannot move " + from.string() + " to " + to.string(), errno);
    syncFolder(_mediaDir);
    syncFolder(orphaned);
}

std::uint64_t LocalMediaStore::freeBytes() const {
    struct statvfs vfs {};
    // A failed query is reported as 0, the same as a full disk.
    if (::statvfs(_mediaDir.c_str(), &vfs) != 0)
        return 0;
    // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize:
    // 1000 blocks of 4096 give 4096000 bytes.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

StoreHealth LocalMediaStore::check() {
    for (const fs::path& dir : {_mediaDir, _tmpDir}) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {false, "the folder " + dir.string() + " is missing"};
        // Creating or renaming entries in a folder needs both write and search permission.
        if (::access(dir.c_str(), W_OK | X_OK) != 0)
            return {false, "the folder " + dir.string() + " cannot be written: " + std::strerror(errno)};
    }
    return {};
}

std::string LocalMediaStore::describe() const {
    return "media folder " + _root.string();
}

} // namespace server
