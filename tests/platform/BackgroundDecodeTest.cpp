// Decoding off the GUI thread: the result comes back on the main thread, failures bring their text, and a
// cancelled decoding or one whose receiver is gone delivers nothing.
#include "platform/audio/BackgroundDecode.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

using platform::BackgroundDecode;
using platform::DecodedSound;
using platform::SharedPcm;

namespace {

// Lets every worker finish and delivers what they posted.
void settle() {
    // The wait must come first: a result that a worker posts after the queue was flushed would
    // stay undelivered, and the checks that follow would run too early.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// Two samples make a stereo frame, so frames(300) holds 600 samples and its frames() is expected
// to give 300.
SharedPcm frames(std::size_t count) {
    auto pcm = std::make_shared<platform::PcmBuffer>();
    pcm->interleaved.assign(count * 2, 0.25f);
    return pcm;
}

TEST(BackgroundDecode, DeliversTheSoundOrTheFailuresTextOnTheMainThread) {
    QObject receiver;
    struct Case {
        const char* what;
        BackgroundDecode::Decode decode;
        std::size_t frames;
        QString error;
    };
    const Case cases[] = {
        {"a sound", [](const std::atomic<bool>&) { return frames(300); }, 300, {}},
        {"a decoder's failure",
         [](const std::atomic<bool>&) -> SharedPcm { throw std::runtime_error("bad frame"); }, 0,
         "bad frame"},
        {"no memory", [](const std::atomic<bool>&) -> SharedPcm { throw std::bad_alloc(); }, 0,
         "there is not enough memory for it"},
        {"nothing made", [](const std::atomic<bool>&) { return SharedPcm(); }, 0, "the file holds no sound"},
    };
    for (const Case& c : cases) {
        std::optional<DecodedSound> got;
        bool onMainThread = false;
        // The callback writes to got and onMainThread by reference, so settle() has to run in this
        // same pass of the loop, while both still exist.
        BackgroundDecode::start(&receiver, c.decode, [&](DecodedSound result) {
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            got = std::move(result);
        });
        EXPECT_FALSE(got) << c.what << ": never from inside start()";
        settle();
        ASSERT_TRUE(got) << c.what;
        EXPECT_TRUE(onMainThread) << c.what;
        // A failure brings a null sound, which counts as 0 frames here, so one comparison serves
        // successes and failures alike.
        EXPECT_EQ(got->sound ? got->sound->frames() : 0u, c.frames) << c.what;
        EXPECT_EQ(got->error, c.error) << c.what;
    }
}

TEST(BackgroundDecode, ACancelledDecodingCanStopEarlyAndDeliversNothing) {
    QObject receiver;
    bool called = false;
    std::atomic<bool> started = false;
    std::atomic<bool> sawCancel = false;
    const auto flag = BackgroundDecode::start(
        &receiver,
        [&](const std::atomic<bool>& cancelled) {
            started = true;
            // Only the flag ends this loop. Without the store to it below, settle() would wait for
            // this worker forever.
            while (!cancelled) // a decoder that looks at the flag between its pieces
                QThread::yieldCurrentThread();
            sawCancel = true;
            return SharedPcm();
        },
        [&](DecodedSound) { called = true; });
    *flag = true;
    settle();
    // The cancel may come before the pool gets to this work, so started may stay false; once the
    // decoder did start, it must have seen the flag.
    EXPECT_TRUE(!started || sawCancel);
    EXPECT_FALSE(called);

    // Set after the work is done but before the result is delivered: still nothing.
    const auto late = BackgroundDecode::start(
        &receiver, [](const std::atomic<bool>&) { return frames(10); }, [&](DecodedSound) { called = true; });
    // This is half of settle() on purpose: the worker is finished, but its result is not delivered
    // yet when the flag is set. Calling settle() here would deliver it too early.
    QThreadPool::globalInstance()->waitForDone();
    *late = true;
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
}

TEST(BackgroundDecode, NothingReachesAReceiverThatIsGone) {
    bool called = false;
    {
        // The inner block destroys the receiver before any posted event is handled on this thread,
        // whether or not the worker has finished by then.
        QObject receiver;
        BackgroundDecode::start(
            &receiver, [](const std::atomic<bool>&) { return frames(10); },
            [&](DecodedSound) { called = true; });
    }
    settle();
    EXPECT_FALSE(called);
}

} // namespace

int main(int argc, char** argv) {
    // The tests need the application object: its thread is what they compare with as the main
    // thread.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
