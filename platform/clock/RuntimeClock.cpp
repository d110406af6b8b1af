/*
 * Measures time with one shared timer that starts on first use; instance() touches it so that
 * counting begins there, not at the first nowMs().
 */
#include "platform/clock/RuntimeClock.h"

#include <QElapsedTimer>

namespace platform {

namespace {
const QElapsedTimer& startTimer() {
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
} // namespace

double RuntimeClock::nowMs() const {
    return static_cast<double>(startTimer().elapsed());
}

RuntimeClock& RuntimeClock::instance() {
    static RuntimeClock clock;
    startTimer();
    return clock;
}

} // namespace platform
