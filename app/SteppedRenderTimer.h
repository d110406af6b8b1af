#pragma once

#include "app/IRenderTimer.h"

#include <cstddef>

namespace app {

/// A render timer that ticks only when its owner says so: tests step it one tick at a time, and the
/// headless renderer runs it flat out with runUntilStopped().
class SteppedRenderTimer final : public IRenderTimer {
public:
    void setTickHandler(std::function<void()> handler) override { _handler = std::move(handler); }
    void start(std::chrono::milliseconds period) override {
        _period = period;
        _active = true;
    }
    void stop() override { _active = false; }
    bool isActive() const override { return _active; }

    /// The period of the last start().
    std::chrono::milliseconds period() const { return _period; }

    /// Delivers one tick if the timer is running; returns whether it did.
    bool tick() {
        if (!_active || !_handler)
            return false;
        _handler();
        return true;
    }

    /// Ticks until the timer is stopped; returns the number of ticks delivered.
    std::size_t runUntilStopped() {
        std::size_t ticks = 0;
        while (tick())
            ++ticks;
        return ticks;
    }

private:
    std::function<void()> _handler;
    std::chrono::milliseconds _period{0};
    bool _active = false;
};

} // namespace app
