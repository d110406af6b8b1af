#pragma once

#include <cmath>
#include <limits>

namespace app {

/// `current` of `total` in whole percent, cut towards zero: what a progress bar shows. 0 when the quotient
/// is not a number (nothing of nothing done, as an upload's last report says).
inline int percentOf(double current, double total) {
    const double quotient = current / total * 100.0;
    if (!std::isfinite(quotient))
        return 0;
    const double cut = std::trunc(quotient);
    if (cut >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (cut <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(cut);
}

} // namespace app
