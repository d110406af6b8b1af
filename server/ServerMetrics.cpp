/*
 * Counts requests by route and status and writes those counts, the other counters and the
 * process's memory figures as Prometheus text. Request code passes countRequest() the index that
 * addRoute() returned at setup, and the public atomics are raised directly by other code. All
 * routes must be added before counting starts, since the labels and _routeCount are plain members
 * read without a lock. render() loads the atomics one by one, so a reading taken under load is not
 * a snapshot of a single moment.
 */
#include "server/ServerMetrics.h"

#include "server/HeadMemory.h"

#include <charconv>
#include <cstdio>
#include <malloc.h>
#include <stdexcept>
#include <unistd.h>

namespace server {

namespace {

// A 64-bit value has at most 20 digits, so the buffer always suffices and `ec` needs no check.
// to_chars writes no terminator, hence the append up to `end`.
void number(std::string& out, std::uint64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

// The signed twin, for the gauge of open connections; a sign and 19 digits still fit.
void number(std::string& out, std::int64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

// Nine significant digits print the bucket bounds just as they are written (0.0025 stays
// "0.0025"), while a long sum loses its tail: 123456.789012 becomes 123456.789.
void seconds(std::string& out, double value) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%.9g", value);
    out.append(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

// Must come once per metric name and before its samples, as the text format asks. `help` is
// written unescaped, so it may hold no backslash or newline.
void family(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// For metrics of a single unsigned value; those with labels are spelled out in render().
void sample(std::string& out, const char* name, std::uint64_t value) {
    out += name;
    out += ' ';
    number(out, value);
    out += '\n';
}

/// The process's resident memory, from /proc; 0 where it cannot be read.
std::uint64_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    // The first two fields of statm are the total and the resident size, both in pages.
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    // With pages of 4096 bytes, 2560 resident pages give 10485760 bytes.
    return read == 2 ? resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

ServerMetrics::ServerMetrics() {
    // Must be the first route added: countRequest() falls back on index 0 for a route it does not
    // know.
    addRoute("other");
}

std::size_t ServerMetrics::addRoute(std::string label) {
    // A label added twice gets its first index back, so several handlers can share one set of
    // counters.
    for (std::size_t i = 0; i < _routeCount; ++i)
        if (_routes[i].label == label)
            return i;
    // "other" takes one of the 16 places, which leaves 15 labels for the server's own routes.
    if (_routeCount == MAX_ROUTES)
        throw std::logic_error("too many routes for the metrics");
    _routes[_routeCount].label = std::move(label);
    return _routeCount++;
}

void ServerMetrics::countRequest(std::size_t route, int status, std::chrono::nanoseconds took) {
    Route& r = _routes[route < _routeCount ? route : 0];
    // A status outside 1 to 599 is counted in slot 0 and shown as status="0", so the index never
    // leaves the array.
    r.byStatus[static_cast<std::size_t>(status > 0 && status < STATUS_COUNT ? status : 0)].fetch_add(
        1, std::memory_order_relaxed);
    const double s = std::chrono::duration<double>(took).count();
    for (std::size_t b = 0; b < DURATION_BUCKETS.size(); ++b) {
        // Only the first bucket that fits is raised, and render() does the adding up. A request of
        // 3 ms goes into the 0.005 bucket; one of 7 s fits none and shows only in `count`.
        if (s <= DURATION_BUCKETS[b]) {
            r.buckets[b].fetch_add(1, std::memory_order_relaxed);
            break;
        }
    }
    r.count.fetch_add(1, std::memory_order_relaxed);
    // `took` must not be negative, or the cast to unsigned would wrap.
    r.sumNanoseconds.fetch_add(static_cast<std::uint64_t>(took.count()), std::memory_order_relaxed);
}

std::string ServerMetrics::render() const {
    std::string out;
    out.reserve(8192);
    family(out, "tackshare_requests_total", "counter", "Requests answered, by route and status.");
    for (std::size_t i = 0; i < _routeCount; ++i) {
        for (int status = 0; status < STATUS_COUNT; ++status) {
            const std::uint64_t n = _routes[i].byStatus[static_cast<std::size_t>(status)].load();
            // Leaves out statuses never answered, which would otherwise add up to 600 lines per
            // route. A series therefore first appears with its first request.
            if (n == 0)
                continue;
            // The label goes between the quotes as it is, so route labels may hold no quote,
            // backslash or newline.
            out += "tackshare_requests_total{route=\"" + _routes[i].label + "\",status=\"";
            number(out, static_cast<std::uint64_t>(status));
            out += "\"} ";
            number(out, n);
            out += '\n';
        }
    }
    family(out, "tackshare_request_duration_seconds", "histogram",
           "Time from a request's first byte to the end of its answer, by route.");
    for (std::size_t i = 0; i < _routeCount; ++i) {
        const Route& r = _routes[i];
        const std::string label = "route=\"" + r.label + "\"";
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b < DURATION_BUCKETS.size(); ++b) {
            // The format wants each bucket to include all smaller ones: stored counts of 2, 3 and
            // 1 are written as 2, 5 and 6.
            cumulative += r.buckets[b].load();
            out += "tackshare_request_duration_seconds_bucket{" + label + ",le=\"";
            seconds(out, DURATION_BUCKETS[b]);
            out += "\"} ";
            number(out, cumulative);
            out += '\n';
        }
        // Includes the requests slower than the last bound. It is loaded once and written twice,
        // so that the +Inf bucket and _count agree.
        const std::uint64_t count = r.count.load();
        out += "tackshare_request_duration_seconds_bucket{" + label + ",le=\"+Inf\"} ";
        number(out, count);
        out += "\ntackshare_request_duration_seconds_sum{" + label + "} ";
        seconds(out, static_cast<double>(r.sumNanoseconds.load()) / 1e9);
        out += "\ntackshare_request_duration_seconds_count{" + label + "} ";
        number(out, count);
        out += '\n';
    }
    family(out, "tackshare_open_connections", "gauge", "Connections open now.");
    out += "tackshare_open_connections ";
    // Written by hand because the gauge is signed and sample() takes an unsigned value.
    number(out, openConnections.load());
    out += '\n';
    family(out, "tackshare_connections_total", "counter", "Connections accepted.");
    sample(out, "tackshare_connections_total", connectionsAccepted.load());
    family(out, "tackshare_refused_connections_total", "counter",
           "Connections answered 429 or 503 at once, by the limit they went over.");
    out += "tackshare_refused_connections_total{limit=\"address\"} ";
    number(out, refusedAddressLimit.load());
    out += "\ntackshare_refused_connections_total{limit=\"server\"} ";
    number(out, refusedFull.load());
    out += "\ntackshare_refused_connections_total{limit=\"head_memory\"} ";
    number(out, refusedHeadMemory.load());
    out += '\n';
    family(out, "tackshare_shed_connections_total", "counter",
           "Connections waiting longest for a complete request, closed at the connection cap to make room.");
    sample(out, "tackshare_shed_connections_total", shedConnections.load());
    // Without the pointer both families are absent, rather than shown as zero.
    if (headMemory) {
        family(out, "tackshare_unfinished_head_bytes", "gauge",
               "Bytes held now for request heads not yet complete.");
        sample(out, "tackshare_unfinished_head_bytes", headMemory->held());
        family(out, "tackshare_unfinished_head_bytes_limit", "gauge",
               "The most all unfinished request heads may hold.");
        sample(out, "tackshare_unfinished_head_bytes_limit", headMemory->limit());
    }
    const struct mallinfo2 heap = ::mallinfo2();
    family(out, "tackshare_heap_bytes", "gauge", "Bytes of memory the process has allocated and not freed.");
    // uordblks covers blocks handed out from malloc's arenas and hblkhd the large ones it mapped
    // separately; either alone would fall short.
    sample(out, "tackshare_heap_bytes", static_cast<std::uint64_t>(heap.uordblks + heap.hblkhd));
    family(out, "tackshare_resident_bytes", "gauge", "Bytes of memory the process holds from the system.");
    sample(out, "tackshare_resident_bytes", residentBytes());
    family(out, "tackshare_memory_trims_total", "counter",
           "Times freed memory was given back to the system after connections went.");
    sample(out, "tackshare_memory_trims_total", memoryTrims.load());
    family(out, "tackshare_limited_requests_total", "counter",
           "Requests answered 429 for going over their address's rate, by kind.");
    out += "tackshare_limited_requests_total{kind=\"request\"} ";
    number(out, limitedRequests.load());
    out += "\ntackshare_limited_requests_total{kind=\"upload\"} ";
    number(out, limitedUploads.load());
    out += '\n';
    family(out, "tackshare_timed_out_requests_total", "counter", "Requests cut off for silence or slowness.");
    sample(out, "tackshare_timed_out_requests_total", timedOut.load());
    family(out, "tackshare_uploads_total", "counter", "Uploads, by outcome.");
    out += "tackshare_uploads_total{result=\"stored\"} ";
    number(out, uploadsStored.load());
    out += "\ntackshare_uploads_total{result=\"refused\"} ";
    number(out, uploadsRefused.load());
    out += '\n';
    family(out, "tackshare_stored_bytes_total", "counter", "Bytes of recordings stored since the start.");
    sample(out, "tackshare_stored_bytes_total", bytesStored.load());
    return out;
}

} // namespace server
