#pragma once

#include <filesystem>
#include <string>

namespace server {

/// An exclusive lock that keeps a second server off a folder: held on a lock file for as long as the object
/// lives, released by the kernel when the process ends in any way (so a killed server leaves no stale lock).
class InstanceLock {
public:
    /// Takes the lock on `lockFile` (created if missing) and writes this process's id into it. Throws
    /// StoreError when another process holds it, naming that process and `what` it guards.
    InstanceLock(const std::filesystem::path& lockFile, const std::string& what);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    int _fd = -1;
};

} // namespace server
