/*
 * Encodes a wave file step by step through advance(): one call to set up, one for each chunk, one
 * to flush and write the tag. Either work() drives it on its own thread after start(), or
 * runSlice() drives it on the caller's thread within a time budget. Both pass their outcome to
 * report(), complete() and fail(), which hold the only emits and drop whatever arrives after an
 * end or a cancel. The _work fields belong to the driving side; _percent, _mp3 and _errorText are
 * what those three publish.
 */
#include "platform/encoding/Mp3Encoder.h"

#include <lame/lame.h>

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// LAME's documented worst case for one call: 1.25 x samples + 7200 bytes.
int outputBound(int frames) {
    // 4000 frames give 5000 + 7200 = 12200 bytes. Multiplying first matters, as 5 / 4 alone would
    // be 1 in integers.
    return frames * 5 / 4 + 7200;
}
} // namespace

Mp3Encoder::Mp3Encoder(QByteArray wav, QObject* parent) : IMp3Encoder(parent), _wav(std::move(wav)) {}

Mp3Encoder::~Mp3Encoder() {
    // The worker uses this object's members, so it must have ended before they go. releaseLame()
    // then covers a conversion that runSlice() left halfway.
    _stop = true;
    if (_worker.joinable())
        _worker.join();
    releaseLame();
}

void Mp3Encoder::start() {
    // _started is never reset, so a cancelled encoder cannot be started again.
    if (_started)
        return;
    _started = true;
    _running = true;
    _worker = std::thread([this] { work(); });
}

void Mp3Encoder::cancel() {
    _stop = true; // the worker ends after its chunk; what it has sent already is dropped on arrival
    _running = false;
    // Setting _failed is what silences the object: report(), complete() and fail() all return
    // early on it. No error text is set.
    _failed = true;
}

void Mp3Encoder::work() {
    Step step = Step::Going;
    while (step == Step::Going && !_stop) {
        const int before = _workPercent;
        step = advance();
        // Posts only when the whole percent changes, not for each chunk. The value is copied
        // because the worker goes on changing _workPercent, and the queued call makes the signal
        // come from the object's own thread.
        if (step == Step::Going && _workPercent != before)
            QMetaObject::invokeMethod(
                this, [this, percent = _workPercent] { report(percent); }, Qt::QueuedConnection);
    }
    releaseLame();
    // After a stop in mid-file `step` is still Going, so nothing is posted.
    if (step == Step::Finished)
        QMetaObject::invokeMethod(
            this, [this, mp3 = std::move(_work)]() mutable { complete(std::move(mp3)); },
            Qt::QueuedConnection);
    else if (step == Step::Failed)
        QMetaObject::invokeMethod(
            this, [this, text = _workError] { fail(text); }, Qt::QueuedConnection);
}

// Returns true once there is nothing left to do. The budget is checked after each step, so even a
// budget of zero makes one step of progress, and a slice can overrun by the length of a step.
bool Mp3Encoder::runSlice(std::chrono::nanoseconds budget) {
    if (_finished || _failed)
        return true;
    QElapsedTimer clock;
    clock.start();
    const int before = _workPercent;
    Step step;
    do {
        step = advance();
    } while (step == Step::Going && clock.nsecsElapsed() < budget.count());
    switch (step) {
    case Step::Finished:
        releaseLame();
        complete(std::move(_work));
        return true;
    case Step::Failed:
        releaseLame();
        fail(_workError);
        return true;
    case Step::Going:
        break;
    }
    // One report covers the whole slice, however many chunks it encoded.
    if (_workPercent != before)
        report(_workPercent);
    return false;
}

Mp3Encoder::Step Mp3Encoder::advance() {
    if (!_begun) {
        begin();
        return _workError.isEmpty() ? Step::Going : Step::Failed;
    }
    // A wave without frames skips straight to finish(), so the division below never sees zero.
    if (_framesDone < _data.frames) {
        encodeChunk();
        if (!_workError.isEmpty())
            return Step::Failed;
        // Rounds down: 1999 of 2000 frames give 99, and 100 appears only after the last chunk.
        _workPercent = static_cast<int>(_framesDone * 100 / _data.frames);
        return Step::Going;
    }
    finish();
    return _workError.isEmpty() ? Step::Finished : Step::Failed;
}

void Mp3Encoder::releaseLame() {
    if (_lame) {
        lame_close(_lame);
        // Cleared so that a second call, such as the destructor's, does nothing.
        _lame = nullptr;
    }
}

void Mp3Encoder::begin() {
    _begun = true;
    try {
        _data = WavData::parse(_wav);
    } catch (const WavFormatError& e) {
        _workError = QString::fromUtf8(e.what());
        return;
    }
    _lame = lame_init();
    if (!_lame) {
        _workError = QStringLiteral("The MP3 encoder could not be started.");
        return;
    }
    lame_set_in_samplerate(_lame, WavData::SAMPLE_RATE);
    lame_set_num_channels(_lame, WavData::CHANNELS);
    lame_set_mode(_lame, JOINT_STEREO);
    lame_set_VBR(_lame, vbr_default);
    lame_set_VBR_quality(_lame, 2.0f);
    lame_set_quality(_lame, 5);
    // Makes LAME put a placeholder frame at the start of the output, which finish() overwrites.
    lame_set_bWriteVbrTag(_lame, 1);
    // Applies the settings above, so they must all be made before it.
    if (lame_init_params(_lame) < 0) {
        _workError = QStringLiteral("The MP3 encoder refused its settings.");
        return;
    }
    _pcm.resize(static_cast<std::size_t>(CHUNK_FRAMES) * WavData::CHANNELS);
    _out.resize(static_cast<std::size_t>(outputBound(CHUNK_FRAMES)));
    // About 24 KB of MP3 per second of wave at this quality; reserving avoids most regrowth.
    _work.reserve(static_cast<qsizetype>(_data.frames / 44100 + 1) * 32 * 1024);
}

void Mp3Encoder::encodeChunk() {
    // The last chunk takes only the frames that remain.
    const int frames = static_cast<int>(std::min<qsizetype>(CHUNK_FRAMES, _data.frames - _framesDone));
    const qsizetype firstSample = _framesDone * WavData::CHANNELS;
    for (int i = 0; i < frames * WavData::CHANNELS; ++i)
        _pcm[static_cast<std::size_t>(i)] = WavData::sampleAt(_wav, _data, firstSample + i);
    // The count is in frames, not single samples. A result of 0 is normal: LAME holds samples back
    // until it can fill an MP3 frame.
    const int written = lame_encode_buffer_interleaved(_lame, _pcm.data(), frames, _out.data(),
                                                       static_cast<int>(_out.size()));
    if (written < 0) {
        _workError = QStringLiteral("The MP3 encoder failed (code %1).").arg(written);
        return;
    }
    _work.append(reinterpret_cast<const char*>(_out.data()), written);
    _framesDone += frames;
}

void Mp3Encoder::finish() {
    // Brings out the samples LAME still holds. _out has room, since outputBound() is never below
    // the 7200 bytes a flush may need.
    const int written = lame_encode_flush(_lame, _out.data(), static_cast<int>(_out.size()));
    if (written < 0) {
        _workError = QStringLiteral("The MP3 encoder failed to finish (code %1).").arg(written);
        return;
    }
    _work.append(reinterpret_cast<const char*>(_out.data()), written);

    // LAME reserved the first frame for its tag; only now does it know the length and padding to put in it.
    unsigned char tag[2880];
    const std::size_t tagSize = lame_get_lametag_frame(_lame, tag, sizeof tag);
    // LAME answers with the size it needs when the buffer is too small, so a larger value means
    // `tag` was not filled. The tag must also fit inside the output it overwrites.
    if (tagSize == 0 || tagSize > sizeof tag || static_cast<qsizetype>(tagSize) > _work.size()) {
        _workError = QStringLiteral("The MP3 encoder could not write its length tag.");
        return;
    }
    std::memcpy(_work.data(), tag, tagSize);
    _pcm = {};
    _out = {};
}

void Mp3Encoder::report(int percent) {
    if (_failed || _finished || percent == _percent)
        return;
    _percent = percent;
    emit progress(_percent, 100);
}

void Mp3Encoder::complete(QByteArray mp3) {
    if (_failed || _finished)
        return;
    // The result and the flags are set before any signal, so a slot finds the finished state.
    _mp3 = std::move(mp3);
    _running = false;
    _finished = true;
    // The last chunk may already have reported 100, which is not sent twice.
    if (_percent != 100) {
        _percent = 100;
        emit progress(100, 100);
    }
    emit completed();
}

void Mp3Encoder::fail(const QString& text) {
    if (_failed || _finished)
        return;
    _running = false;
    _failed = true;
    _errorText = text;
    _mp3.clear();
    emit error(text);
}

} // namespace platform
