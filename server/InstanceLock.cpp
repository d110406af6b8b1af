/*
 * Guards a folder with a non-blocking flock on a lock file: the constructor opens the file, takes
 * the lock and then records this process's id, and the destructor closes the descriptor, which
 * releases the lock.
 */
#include "server/InstanceLock.h"

#include "server/StoreErrors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace server {

InstanceLock::InstanceLock(const std::filesystem::path& lockFile, const std::string& what) {
    _fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0)
        throw StoreError("cannot open the lock file " + lockFile.string() + ": " + std::strerror(errno));
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK. The throwing paths close the
    // descriptor by hand, since a constructor that throws never gets its destructor run.
    if (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        char pid[32] = {};
        const ssize_t n = ::pread(_fd, pid, sizeof pid - 1, 0);
        ::close(_fd);
        _fd = -1;
        if (err != EWOULDBLOCK)
            throw StoreError("cannot lock " + lockFile.string() + ": " + std::strerror(err));
        std::string holder = n > 0 ? std::string(pid, static_cast<std::size_t>(n)) : std::string();
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' '))
            holder.pop_back();
        throw StoreError(
            "another tackshare" + (holder.empty() ? std::string() : " (process " + holder + ")") +
            " is already using " + what + "; stop it first, or give this one a folder of its own");
    }
    const std::string self = std::to_string(::getpid()) + "\n";
    // The id only makes a second server's refusal clearer; the lock holds without it.
    if (::ftruncate(_fd, 0) == 0) {
        const ssize_t written = ::pwrite(_fd, self.data(), self.size(), 0);
        (void)written;
    }
}

InstanceLock::~InstanceLock() {
    if (_fd >= 0)
        ::close(_fd);
}

} // namespace server
