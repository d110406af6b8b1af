#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <vector>

#include "platform/encoding/IMp3Encoder.h"
#include "platform/wav/WavData.h"

struct lame_global_struct;

namespace platform {

/// Converts a whole RIFF/WAVE file (16-bit stereo, 44100 Hz) held in memory into a complete MP3 file.
/// It works on the thread that made it, in slices of a few milliseconds run from that thread's event loop,
/// so the screen stays responsive: it reports progress in percent (done, 100), then completed() once, after
/// which result() holds the MP3; or error() with a text, after which it does nothing more. Every signal comes
/// from the event loop, never from inside start().
///
/// The MP3 starts with a LAME tag frame that records the encoder delay and padding, so gapless decoders
/// return exactly the frames of the wave file.
class Mp3Encoder : public IMp3Encoder {
    Q_OBJECT
public:
    /// Time one slice may spend before it hands the thread back.
    static constexpr std::chrono::milliseconds SLICE_BUDGET{4};
    /// Frames given to LAME per call.
    static constexpr int CHUNK_FRAMES = 4096;

    /// Keeps `wav` (shared, not copied); nothing is read until start().
    explicit Mp3Encoder(QByteArray wav, QObject* parent = nullptr);
    ~Mp3Encoder() override;
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    /// Begins the conversion on the next turn of the event loop. A second call does nothing.
    void start() override;
    /// Stops a running conversion; no further signal is sent.
    void cancel() override;

    bool isRunning() const override { return _timer.isActive(); }
    bool isFinished() const { return _finished; }
    /// The complete MP3 file once completed() has been sent; empty before.
    const QByteArray& result() const override { return _finished ? _mp3 : _empty; }
    /// The error text, once error() has been sent.
    const QString& errorText() const { return _errorText; }
    /// Percent of the wave file converted so far.
    int percent() const { return _percent; }

    /// Runs one slice now, spending at most `budget` (at least one chunk). Returns true once the conversion
    /// has ended, successfully or not. Used by the event-loop slices and by tools that convert flat out.
    bool runSlice(std::chrono::nanoseconds budget);

private:
    void begin();
    void encodeChunk();
    void finish();
    void fail(const QString& text);
    void releaseLame();

    QByteArray _wav;
    WavData _data;
    QByteArray _mp3;
    QByteArray _empty;
    QString _errorText;
    QTimer _timer;
    lame_global_struct* _lame = nullptr;
    std::vector<short> _pcm;
    std::vector<unsigned char> _out;
    qsizetype _framesDone = 0;
    int _percent = 0;
    bool _started = false;
    bool _begun = false;
    bool _finished = false;
    bool _failed = false;
};

} // namespace platform
