#include "app/QtRenderTimer.h"

namespace app {

QtRenderTimer::QtRenderTimer() {
    _timer.setSingleShot(false);
    // The default coarse timer may stretch a 17 ms period by 5%; a render's pace is part of its contract.
    _timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_timer, &QTimer::timeout, [this] {
        if (_handler)
            _handler();
    });
}

void QtRenderTimer::setTickHandler(std::function<void()> handler) {
    _handler = std::move(handler);
}

void QtRenderTimer::start(std::chrono::milliseconds period) {
    _timer.start(period);
}

void QtRenderTimer::stop() {
    _timer.stop();
}

bool QtRenderTimer::isActive() const {
    return _timer.isActive();
}

} // namespace app
