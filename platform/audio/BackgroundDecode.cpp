#include "platform/audio/BackgroundDecode.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <new>

namespace platform {

BackgroundDecode::CancelFlag BackgroundDecode::start(QObject* receiver, Decode decode, Ready ready) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start(
        [cancelled, guard, decode = std::move(decode), ready = std::move(ready)]() mutable {
            DecodedSound result;
            try {
                result.sound = decode(*cancelled);
                if (!result.sound && !*cancelled)
                    result.error = QStringLiteral("the file holds no sound");
            } catch (const std::bad_alloc&) {
                result.sound.reset();
                result.error = QStringLiteral("there is not enough memory for it");
            } catch (const std::exception& e) {
                result.sound.reset();
                result.error = QString::fromUtf8(e.what());
            }
            decode = nullptr; // whatever it holds goes with this thread's work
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

} // namespace platform
