#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace app {

/// Runs task(i) for every i below `count`, spread over up to four of the machine's cores, and returns
/// when all have run. Tasks must not touch each other's data. When tasks throw, every task still runs and the
/// exception of the lowest i is rethrown. Where no thread can be started the tasks run one after the other
/// here.
template <typename Task> void inParallel(std::size_t count, const Task& task) {
    if (count == 0)
        return;
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    // At most four threads: for the 37 notes (a third of a millisecond each) more threads cost more to
    // start than they save; on the 15-core machine, with other work running, four decoded them in 6 ms,
    // fifteen in 11 to 14 ms, one in 12 ms.
    constexpr unsigned MAX_THREADS = 4;
    const std::size_t helpers =
        std::min<std::size_t>(count, std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS)) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // no more threads: those started and this one share the rest
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace app
