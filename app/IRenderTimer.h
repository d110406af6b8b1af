#pragma once

#include <chrono>
#include <functional>

namespace app {

/// The repeating timer that paces an offline render, one block per tick. The app runs it from Qt's event
/// loop (QtRenderTimer); tools and tests step it themselves (SteppedRenderTimer), so the same renderer
/// runs in both without waiting on real time.
class IRenderTimer {
public:
    virtual ~IRenderTimer() = default;

    /// The function called on every tick; replaces any earlier one.
    virtual void setTickHandler(std::function<void()> handler) = 0;
    /// Starts (or restarts) ticking every `period`, repeating until stop().
    virtual void start(std::chrono::milliseconds period) = 0;
    /// Stops ticking; a tick handler may call this from inside its own tick.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

} // namespace app
