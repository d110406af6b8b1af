#include "platform/audio/BackgroundDecode.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <new>

namespace platform {

namespace {

// Runs `work` on a worker of the global pool and hands its result, or the text of what it threw, to `ready`
// on the main thread (see BackgroundDecode::start).
template <typename Result, typename Work, typename Ready>
BackgroundDecode::CancelFlag runOffThread(QObject* receiver, Work work, Ready ready) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start(
        [cancelled, guard, work = std::move(work), ready = std::move(ready)]() mutable {
            Result result;
            try {
                result.sound = work(*cancelled);
                if (!result.sound && !*cancelled)
                    result.error = QStringLiteral("the file holds no sound");
            } catch (const std::bad_alloc&) {
                result.sound.reset();
                result.error = QStringLiteral("there is not enough memory for it");
            } catch (const std::exception& e) {
                result.sound.reset();
                result.error = QString::fromUtf8(e.what());
            }
            work = nullptr; // whatever it holds goes with this thread's work
            if (*cancelled)
                return;
            // Back on the main thread; the guard is only looked at there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [cancelled, guard, result = std::move(result), ready = std::move(ready)]() mutable {
                    if (guard && !*cancelled)
                        ready(std::move(result));
                },
                Qt::QueuedConnection);
        });
    return cancelled;
}

} // namespace

BackgroundDecode::CancelFlag BackgroundDecode::start(QObject* receiver, Decode decode, Ready ready) {
    return runOffThread<DecodedSound>(receiver, std::move(decode), std::move(ready));
}

BackgroundDecode::CancelFlag BackgroundDecode::startStream(QObject* receiver, Open open, StreamReady ready) {
    return runOffThread<OpenedStream>(receiver, std::move(open), std::move(ready));
}

} // namespace platform
