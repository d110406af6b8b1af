#pragma once

namespace platform {

/// The runtime's millisecond clock, behind an interface so tests can set the time.
class IMillisecondClock {
public:
    virtual ~IMillisecondClock() = default;
    /// Whole milliseconds since the application started.
    virtual double nowMs() const = 0;
};

} // namespace platform
