/*
 * Subtracts the first system-clock reading, kept in a function-local static, from the current one,
 * both in whole milliseconds.
 */
#include "engine/musicprocessor/utils/WallClock.h"

#include <chrono>
#include <optional>

namespace engine {

double WallClock::getTime() {
    using namespace std::chrono;
    static std::optional<double> start;
    const auto now = double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    if (!start)
        start = now;
    return now - *start;
}

} // namespace engine
