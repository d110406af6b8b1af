#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

/// What one client address may hold open and how fast it may ask.
struct AddressLimits {
    std::size_t connections = 64;  ///< open connections at once
    double requestsPerSecond = 50; ///< sustained requests; 0: no limit
    double requestBurst = 200;     ///< requests at once
    double uploadsPerMinute = 30;  ///< sustained uploads; 0: no limit
    double uploadBurst = 10;       ///< uploads started at once
    std::size_t uploads = 4;       ///< uploads in progress at once
};

/// What each client address has open and how fast it asks: token buckets for requests and uploads, counts
/// of connections and uploads in progress. Safe from any thread; sharded so that threads seldom wait on
/// each other.
class AddressTable {
public:
    using Clock = std::chrono::steady_clock;

    explicit AddressTable(AddressLimits limits) : _limits(limits) {}

    /// False when the address already holds all the connections it may.
    bool openConnection(const std::string& address);
    void closeConnection(const std::string& address);

    /// Whether a request may go ahead now; if not, `wait` is how long until the next one may.
    bool takeRequest(const std::string& address, std::chrono::seconds& wait);

    enum class Upload { Ok, TooMany, TooFast };
    /// Ok counts an upload in progress (end it with endUpload); TooFast sets `wait` to the time until the
    /// next upload is allowed.
    Upload beginUpload(const std::string& address, std::chrono::seconds& wait);
    void endUpload(const std::string& address);

    /// Forgets addresses that hold nothing and whose buckets have filled up again.
    void prune();
    /// Addresses known now (for tests and metrics).
    std::size_t size();

private:
    struct Bucket {
        double tokens = -1; ///< below 0: not used yet (full)
        Clock::time_point at{};
    };
    struct Entry {
        std::size_t connections = 0;
        std::size_t uploads = 0;
        Bucket requests;
        Bucket uploadTokens;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Entry> entries;
    };

    /// Takes a token if there is one; otherwise sets `wait` to when there will be.
    static bool take(Bucket& b, double perSecond, double burst, std::chrono::seconds& wait);
    Shard& shard(const std::string& address);

    const AddressLimits _limits;
    std::array<Shard, 64> _shards;
};

} // namespace server
