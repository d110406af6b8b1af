#include "tools/render/AtomicFileSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

AtomicFileSink::AtomicFileSink(std::string path) : _path(std::move(path)) {
    const std::filesystem::path target(_path);
    const std::string pattern =
        (target.parent_path() / std::string(".").append(target.filename().string()).append(".XXXXXX"))
            .string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    _fd = ::mkstemp(name.data());
    if (_fd < 0)
        throw std::runtime_error("cannot create a file beside " + _path + ": " + std::strerror(errno));
    _tempPath = name.data();
    // mkstemp makes the file private; a rendered wave file is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(_fd, 0666 & ~mask);
}

AtomicFileSink::~AtomicFileSink() {
    if (_fd >= 0) {
        ::close(_fd);
        ::unlink(_tempPath.c_str());
    }
}

void AtomicFileSink::fail(const std::string& what) {
    throw std::runtime_error("cannot " + what + " " + _path + ": " + std::strerror(errno));
}

void AtomicFileSink::append(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(_fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        bytes += n;
        count -= std::size_t(n);
    }
}

void AtomicFileSink::overwrite(std::size_t offset, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::pwrite(_fd, bytes, count, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        bytes += n;
        offset += std::size_t(n);
        count -= std::size_t(n);
    }
}

void AtomicFileSink::commit() {
    // No fsync: the rename already keeps readers from a half-written file, and flushing 11 MB to the disk
    // first took 5 to 25 ms, longer than rendering a minute of music; a render lost to a power cut is made
    // again in a moment.
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0 || std::rename(_tempPath.c_str(), _path.c_str()) != 0) {
        const int why = errno;
        ::unlink(_tempPath.c_str());
        errno = why;
        fail("write");
    }
}

} // namespace tools
