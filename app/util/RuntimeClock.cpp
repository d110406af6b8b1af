/*
 * Gives the milliseconds since one shared timer, which starts at the first call of instance() or
 * nowMs(), whichever comes first.
 */
#include "app/util/RuntimeClock.h"

#include <QElapsedTimer>

namespace app {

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
    // Starts the count here instead of at the first reading.
    startTimer();
    return clock;
}

} // namespace app
