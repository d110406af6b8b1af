#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace server {

class HeadMemory;

/// The server's counters, read out in the Prometheus text format at /metrics. Counting is lock-free, from
/// any thread; routes are added before serving starts.
class ServerMetrics {
public:
    static constexpr std::size_t MAX_ROUTES = 16;
    /// Upper bounds of the request-duration histogram, in seconds.
    static constexpr std::array<double, 12> DURATION_BUCKETS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                                0.05,   0.1,   0.25,   0.5,   1,    5};

    ServerMetrics();

    /// Adds a route label ("/media/"); returns its index. The first route, 0, is "other". Not thread-safe.
    std::size_t addRoute(std::string label);
    void countRequest(std::size_t route, int status, std::chrono::nanoseconds took);

    std::atomic<std::int64_t> openConnections{0};
    std::atomic<std::uint64_t> connectionsAccepted{0};
    std::atomic<std::uint64_t> refusedAddressLimit{0}; ///< connections over the per-address limit
    std::atomic<std::uint64_t> refusedFull{0};         ///< connections over the server's limit
    std::atomic<std::uint64_t> shedConnections{0};     ///< waiting connections closed to make room
    std::atomic<std::uint64_t> refusedHeadMemory{0};   ///< heads refused for want of memory for heads
    std::atomic<std::uint64_t> memoryTrims{0};         ///< times freed memory was given back
    const HeadMemory* headMemory = nullptr;            ///< what unfinished heads hold, shown when set
    std::atomic<std::uint64_t> limitedRequests{0};     ///< requests over an address's request rate
    std::atomic<std::uint64_t> limitedUploads{0};      ///< uploads over an address's upload rate or count
    std::atomic<std::uint64_t> timedOut{0};            ///< requests cut off for silence or slowness
    std::atomic<std::uint64_t> uploadsStored{0};
    std::atomic<std::uint64_t> uploadsRefused{0};
    std::atomic<std::uint64_t> bytesStored{0};

    /// Everything in the Prometheus text exposition format.
    std::string render() const;

private:
    static constexpr int STATUS_COUNT = 600;
    struct Route {
        std::string label;
        std::array<std::atomic<std::uint64_t>, STATUS_COUNT> byStatus{};
        std::array<std::atomic<std::uint64_t>, DURATION_BUCKETS.size()> buckets{};
        std::atomic<std::uint64_t> count{0};
        std::atomic<std::uint64_t> sumNanoseconds{0};
    };
    std::array<Route, MAX_ROUTES> _routes;
    std::size_t _routeCount = 0;
};

} // namespace server
