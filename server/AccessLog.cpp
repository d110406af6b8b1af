/*
 * Collects log lines in one string under a mutex and lets a single thread write them out in
 * batches. write() and reopen() just change shared state and wake that thread. run() swaps the
 * string out, writes it unlocked and then publishes its line count, which flush() waits for. Once
 * the thread runs, _fd belongs to it until the destructor has joined it.
 */
#include "server/AccessLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace server {

AccessLog::AccessLog(std::filesystem::path file) : _file(std::move(file)) {
    if (!_file.empty()) {
        _fd = openFile();
        if (_fd < 0)
            throw std::runtime_error("cannot open the log " + _file.string() + ": " + std::strerror(errno));
    }
    // Started last, when _fd is valid; a failed open throws before there is a thread to join.
    _thread = std::thread([this] { run(); });
}

AccessLog::~AccessLog() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
    _thread.join();
    if (_fd != 1)
        ::close(_fd);
}

int AccessLog::openFile() const {
    // Readable by the server's user and its group only: the log names the addresses of the clients.
    return ::open(_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
}

void AccessLog::write(std::string_view line) {
    bool wasEmpty;
    {
        std::lock_guard lock(_mutex);
        wasEmpty = _pending.empty();
        _pending.append(line);
        _pending += '\n';
        ++_queuedLines;
    }
    // Lines queued behind others are taken with them: only the first of a batch wakes the writer.
    if (wasEmpty)
        _wake.notify_one();
}

void AccessLog::reopen() {
    {
        std::lock_guard lock(_mutex);
        _reopen = true;
    }
    _wake.notify_one();
}

void AccessLog::flush() {
    std::unique_lock lock(_mutex);
    // Taken once at entry, so lines that others queue during the wait do not prolong it.
    const std::size_t target = _queuedLines;
    _written.wait(lock, [&] { return _writtenLines >= target || _stop; });
}

void AccessLog::run() {
    std::string batch;
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return !_pending.empty() || _reopen || _stop; });
        batch.swap(_pending);
        // Read under the same lock as the swap, so the count covers just the lines taken so far.
        const std::size_t lines = _queuedLines;
        const bool reopen = std::exchange(_reopen, false);
        const bool stop = _stop;
        lock.unlock();

        std::size_t at = 0;
        while (at < batch.size()) {
            const ssize_t n = ::write(_fd, batch.data() + at, batch.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                std::fprintf(stderr, "tackshare: cannot write the log: %s\n", std::strerror(errno));
                // The rest of the batch is dropped, yet its lines count as written below, so
                // flush() does not hang on a full disk.
                break;
            }
            at += static_cast<std::size_t>(n);
        }
        batch.clear();
        if (reopen && !_file.empty()) {
            // The new file is opened before the old one is closed, so a failure leaves a usable
            // descriptor.
            const int fd = openFile();
            if (fd < 0) {
                std::fprintf(stderr, "tackshare: cannot reopen the log %s: %s\n", _file.c_str(),
                             std::strerror(errno));
            } else {
                ::close(_fd);
                _fd = fd;
            }
        }

        lock.lock();
        _writtenLines = lines;
        _written.notify_all();
        // Lines queued during the last write get another round before the thread ends.
        if (stop && _pending.empty())
            return;
    }
}

} // namespace server
