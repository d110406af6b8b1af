#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace server {

/// The request log: one line per request, written by a thread of its own so that no request waits for the
/// disk. It goes to a file, reopened on request (after a log rotation moved it away), or to standard output.
class AccessLog {
public:
    /// Opens `file` for appending, or standard output when it is empty. Throws std::runtime_error.
    explicit AccessLog(std::filesystem::path file);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    /// Queues one line (a line end is added). Safe from any thread.
    void write(std::string_view line);
    /// Closes the file and opens it again under its name; the lines of the meantime go to the new one. A
    /// failure is reported on standard error, and the log then goes on in the old file. Safe from any thread.
    void reopen();
    /// Returns once everything queued so far is written.
    void flush();

private:
    int openFile() const;
    void run();

    std::filesystem::path _file;
    int _fd = 1;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _written;
    std::string _pending;
    std::size_t _queuedLines = 0;
    std::size_t _writtenLines = 0;
    bool _reopen = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace server
