/*
 * Counts what each address holds and meters its requests and uploads. Each call hashes the address
 * to one shard and works on its entry under that shard's mutex. openConnection() and an Ok from
 * beginUpload() raise counts that the caller must lower again with closeConnection() and
 * endUpload(), or prune() keeps the entry.
 */
#include "server/AddressTable.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace server {

bool AddressTable::openConnection(const std::string& address) {
    Shard& s = shard(address);
    std::lock_guard lock(s.mutex);
    Entry& e = s.entries[address];
    if (e.connections >= _limits.connections)
        return false;
    ++e.connections;
    return true;
}

void AddressTable::closeConnection(const std::string& address) {
    Shard& s = shard(address);
    std::lock_guard lock(s.mutex);
    // find() creates no entry for an unknown address, and the test above zero keeps the unsigned
    // count from wrapping.
    auto it = s.entries.find(address);
    if (it != s.entries.end() && it->second.connections > 0)
        --it->second.connections;
}

bool AddressTable::takeRequest(const std::string& address, std::chrono::seconds& wait) {
    if (_limits.requestsPerSecond <= 0)
        return true;
    Shard& s = shard(address);
    std::lock_guard lock(s.mutex);
    return take(s.entries[address].requests, _limits.requestsPerSecond, _limits.requestBurst, wait);
}

AddressTable::Upload AddressTable::beginUpload(const std::string& address, std::chrono::seconds& wait) {
    Shard& s = shard(address);
    std::lock_guard lock(s.mutex);
    Entry& e = s.entries[address];
    // Checked before the bucket, so an upload refused as TooMany costs no token.
    if (e.uploads >= _limits.uploads)
        return Upload::TooMany;
    if (_limits.uploadsPerMinute > 0 &&
        !take(e.uploadTokens, _limits.uploadsPerMinute / 60, _limits.uploadBurst, wait))
        return Upload::TooFast;
    ++e.uploads;
    return Upload::Ok;
}

void AddressTable::endUpload(const std::string& address) {
    Shard& s = shard(address);
    std::lock_guard lock(s.mutex);
    auto it = s.entries.find(address);
    if (it != s.entries.end() && it->second.uploads > 0)
        --it->second.uploads;
}

void AddressTable::prune() {
    const auto now = Clock::now();
    for (Shard& s : _shards) {
        std::lock_guard lock(s.mutex);
        for (auto it = s.entries.begin(); it != s.entries.end();) {
            Entry& e = it->second;
            // Both buckets must have been untouched for two minutes, because a forgotten address
            // starts again with full ones.
            const bool idle = e.connections == 0 && e.uploads == 0 &&
                              now - e.requests.at > std::chrono::minutes(2) &&
                              now - e.uploadTokens.at > std::chrono::minutes(2);
            it = idle ? s.entries.erase(it) : std::next(it);
        }
    }
}

std::size_t AddressTable::size() {
    std::size_t n = 0;
    for (Shard& s : _shards) {
        std::lock_guard lock(s.mutex);
        n += s.entries.size();
    }
    return n;
}

bool AddressTable::take(Bucket& b, double perSecond, double burst, std::chrono::seconds& wait) {
    const auto now = Clock::now();
    if (b.tokens < 0) {
        b.tokens = burst;
    } else {
        b.tokens = std::min(burst, b.tokens + std::chrono::duration<double>(now - b.at).count() * perSecond);
    }
    // Moved on refusal too: the time up to now is already in tokens.
    b.at = now;
    if (b.tokens < 1) {
        // Whole seconds, rounded up: a client that waits this long finds a token.
        wait = std::chrono::seconds(static_cast<long long>(std::ceil((1 - b.tokens) / perSecond)));
        return false;
    }
    b.tokens -= 1;
    return true;
}

AddressTable::Shard& AddressTable::shard(const std::string& address) {
    return _shards[std::hash<std::string>{}(address) % _shards.size()];
}

} // namespace server
