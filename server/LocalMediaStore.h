#pragma once

#include "server/InstanceLock.h"
#include "server/MediaStore.h"

#include <memory>

namespace server {

/// The media storage as a local folder, possibly a mount shared by several instances:
///   ROOT/media/NAME.mp3    the published files
///   ROOT/tmp/INSTANCE/     one instance's uploads in progress, locked by ROOT/tmp/INSTANCE.lock
///   ROOT/orphaned/         files set aside by an explicit reconciliation
/// Opening takes the instance's lock and empties the instance's own temporary folder, nothing else.
class LocalMediaStore : public MediaStore {
public:
    /// Opens the folder for the instance `instance`; with `serve` false (for checks) it takes no lock and
    /// cleans nothing. Throws StoreError, also when another process serves as the same instance.
    LocalMediaStore(const std::filesystem::path& root, const std::string& instance, bool serve = true);

    PendingFile createPending() override;
    std::string publish(PendingFile& file) override;
    void unpublish(const std::string& name) override;
    std::filesystem::path path(std::string_view name) const override;
    std::vector<StoredFile> list() const override;
    void setAside(const std::string& name) override;
    std::uint64_t freeBytes() const override;
    StoreHealth check() override;
    std::string describe() const override;

    const std::filesystem::path& mediaDir() const { return _mediaDir; }

private:
    std::filesystem::path _root;
    std::filesystem::path _mediaDir;
    std::filesystem::path _tmpDir;
    std::unique_ptr<InstanceLock> _lock;
};

} // namespace server
