#pragma once

#include <cstdint>

namespace app {

/// Times notes by the input event that played them, on the runtime clock: every note of one event (two
/// fingers landing together, a chord of keys) gets that event's time, however long the handling of the
/// first one took. An event's own time stamp comes from the window system's clock; it is carried over to
/// the runtime clock by the smallest difference seen between the two (the event that was handled
/// quickest), so a slow handling never shifts later notes.
class InputEventClock {
public:
    /// An input event is being delivered: `timestampMs` is its own time stamp (0: it has none), `nowMs` the
    /// runtime clock now.
    void eventArrived(std::uint64_t timestampMs, double nowMs) {
        _arrivedMs = nowMs;
        if (timestampMs == 0) {
            _eventTimeMs = nowMs;
            return;
        }
        const double difference = nowMs - static_cast<double>(timestampMs);
        if (!_calibrated || difference < _difference) {
            _difference = difference;
            _calibrated = true;
        }
        _eventTimeMs = static_cast<double>(timestampMs) + _difference;
    }
    /// The time, on the runtime clock, of the event being delivered when the clock reads `nowMs`; negative
    /// when none is (a screen reader's press comes with no input event: the last one is long past).
    double eventTimeMs(double nowMs) const {
        return _eventTimeMs >= 0 && nowMs - _arrivedMs <= MAX_HANDLING_MS ? _eventTimeMs : -1;
    }

    /// The longest an event's handling takes before it plays its notes.
    static constexpr double MAX_HANDLING_MS = 100;

private:
    double _eventTimeMs = -1;
    double _arrivedMs = 0;
    double _difference = 0;
    bool _calibrated = false;
};

} // namespace app
