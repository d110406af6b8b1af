#pragma once

#include "platform/clock/IMillisecondClock.h"

namespace platform {

/// Whole milliseconds since the application started (since the first use of this clock, which happens
/// during start-up).
class RuntimeClock final : public IMillisecondClock {
public:
    double nowMs() const override;
    static RuntimeClock& instance();
};

} // namespace platform
