#pragma once

#include "platform/audio/PcmBuffer.h"
#include "platform/audio/StreamedSound.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

/// What a decoding off the GUI thread made: the sound, or none and why.
struct DecodedSound {
    SharedPcm sound;
    /// Why there is no sound (the decoder's own text); empty when there is one.
    QString error;
};

/// What an opening off the GUI thread made: a sound that decodes on as it plays, or none and why.
struct OpenedStream {
    SharedStream sound;
    /// Why there is no sound (the decoder's own text); empty when there is one.
    QString error;
};

/// Turns a long recording into frames on a worker thread, so the GUI thread is never held up by it.
class BackgroundDecode {
public:
    /// Set it to give the decoding up: the work may stop early, and `ready` is not called.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    /// Runs on a worker thread; looks at the flag between pieces if it can stop early. May throw: the
    /// exception's text becomes the result's error (running out of memory included).
    using Decode = std::function<SharedPcm(const std::atomic<bool>& cancelled)>;
    using Ready = std::function<void(DecodedSound)>;

    /// Starts `decode` on a worker of the global thread pool and returns its cancel flag at once. Later,
    /// on the application's main thread, calls `ready` with the result, unless `receiver` is gone or the
    /// flag was set by then (both are looked at there only, so setting the flag on the main thread before
    /// the result is delivered always keeps `ready` from being called).
    static CancelFlag start(QObject* receiver, Decode decode, Ready ready);

    /// Opens a sound that decodes while it plays (see StreamedSound::start) in the same way: on a worker,
    /// with its result or failure delivered to `ready` on the main thread under the same rules.
    using Open = std::function<SharedStream(const std::atomic<bool>& cancelled)>;
    using StreamReady = std::function<void(OpenedStream)>;
    static CancelFlag startStream(QObject* receiver, Open open, StreamReady ready);
};

} // namespace platform
