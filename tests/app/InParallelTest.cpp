// Running catalogue work side by side: every task runs once, and a failure is reported as the serial loop
// would have reported it.
#include "app/util/InParallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

TEST(InParallelTest, RunsEveryTaskOnceAndRethrowsTheFirstFailureByIndex) {
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(37), std::size_t(500)}) {
        std::vector<std::atomic<int>> runs(count);
        app::inParallel(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(runs[i], 1) << count << "/" << i;
    }

    std::vector<std::atomic<int>> runs(37);
    try {
        app::inParallel(runs.size(), [&](std::size_t i) {
            ++runs[i];
            if (i == 30 || i == 11 || i == 12)
                throw std::runtime_error("note " + std::to_string(i));
        });
        FAIL() << "no failure came back";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "note 11");
    }
    for (const auto& run : runs)
        EXPECT_EQ(run, 1); // the others ran all the same
}
