#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/encoding/IMp3Encoder.h"
#include "platform/wav/WavData.h"

struct lame_global_struct;

namespace platform {

/// Converts a whole RIFF/WAVE file (16-bit stereo, 44100 Hz) held in memory into a complete MP3 file.
/// After start() the work runs on a thread of its own, so the screen never waits for it; its reports reach
/// the thread that made the encoder through that thread's event loop, in order: progress in percent (done,
/// 100), then completed() once, after which result() holds the MP3; or error() with a text, after which it
/// does nothing more. No signal comes from inside start(), and none after cancel().
///
/// runSlice() instead converts on the calling thread, a slice at a time, for tools that convert flat out.
///
/// The MP3 starts with a LAME tag frame that records the encoder delay and padding, so gapless decoders
/// return exactly the frames of the wave file.
class Mp3Encoder : public IMp3Encoder {
    Q_OBJECT
public:
    /// Time one runSlice() may spend before it hands the thread back.
    static constexpr std::chrono::milliseconds SLICE_BUDGET{4};
    /// Frames given to LAME per call.
    static constexpr int CHUNK_FRAMES = 4096;

    /// Keeps `wav` (shared, not copied); nothing is read until start().
    explicit Mp3Encoder(QByteArray wav, QObject* parent = nullptr);
    /// Stops a running conversion and waits for its thread (at most one chunk of work).
    ~Mp3Encoder() override;
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    /// Begins the conversion on a thread of its own. A second call does nothing.
    void start() override;
    /// Stops a running conversion; no further signal is sent.
    void cancel() override;

    bool isRunning() const override { return _running; }
    bool isFinished() const { return _finished; }
    /// The complete MP3 file once completed() has been sent; empty before.
    const QByteArray& result() const override { return _finished ? _mp3 : _empty; }
    /// The error text, once error() has been sent.
    const QString& errorText() const { return _errorText; }
    /// Percent of the wave file converted so far.
    int percent() const { return _percent; }

    /// Runs one slice now on the calling thread, spending at most `budget` (at least one chunk), and sends
    /// its signals from here. Returns true once the conversion has ended, successfully or not. For tools
    /// that convert flat out; not to be mixed with start().
    bool runSlice(std::chrono::nanoseconds budget);

private:
    enum class Step { Going, Finished, Failed };
    // The conversion itself. Its state (_data to _workError) belongs to whichever thread converts: the
    // worker after start(), or runSlice()'s caller.
    Step advance();
    void begin();
    void encodeChunk();
    void finish();
    void releaseLame();
    void work();
    // On the encoder's own thread: record the outcome and tell the listeners.
    void complete(QByteArray mp3);
    void fail(const QString& text);
    void report(int percent);

    const QByteArray _wav;
    WavData _data;
    lame_global_struct* _lame = nullptr;
    std::vector<short> _pcm;
    std::vector<unsigned char> _out;
    QByteArray _work;
    QString _workError;
    qsizetype _framesDone = 0;
    int _workPercent = 0;
    bool _begun = false;

    QByteArray _mp3;
    QByteArray _empty;
    QString _errorText;
    int _percent = 0;
    bool _started = false;
    bool _running = false;
    bool _finished = false;
    bool _failed = false;
    std::atomic<bool> _stop{false};
    std::thread _worker;
};

} // namespace platform
