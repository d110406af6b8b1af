#include "platform/encoding/Mp3Encoder.h"

#include <lame/lame.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// LAME's documented worst case for one call: 1.25 x samples + 7200 bytes.
int outputBound(int frames) {
    return frames * 5 / 4 + 7200;
}
} // namespace

Mp3Encoder::Mp3Encoder(QByteArray wav, QObject* parent) : IMp3Encoder(parent), _wav(std::move(wav)) {
    _timer.setInterval(0);
    connect(&_timer, &QTimer::timeout, this, [this] { runSlice(SLICE_BUDGET); });
}

Mp3Encoder::~Mp3Encoder() {
    releaseLame();
}

void Mp3Encoder::start() {
    if (_started)
        return;
    _started = true;
    _timer.start();
}

void Mp3Encoder::cancel() {
    _timer.stop();
    releaseLame();
    _failed = true;
}

void Mp3Encoder::releaseLame() {
    if (_lame) {
        lame_close(_lame);
        _lame = nullptr;
    }
}

bool Mp3Encoder::runSlice(std::chrono::nanoseconds budget) {
    if (_finished || _failed)
        return true;
    QElapsedTimer clock;
    clock.start();
    if (!_begun) {
        begin();
        if (_failed)
            return true;
    }
    do {
        if (_framesDone < _data.frames) {
            encodeChunk();
        } else {
            finish();
            return true;
        }
        if (_failed)
            return true;
    } while (clock.nsecsElapsed() < budget.count());

    const int percent = _data.frames > 0 ? static_cast<int>(_framesDone * 100 / _data.frames) : 100;
    if (percent != _percent) {
        _percent = percent;
        emit progress(_percent, 100);
    }
    return false;
}

void Mp3Encoder::begin() {
    _begun = true;
    try {
        _data = WavData::parse(_wav);
    } catch (const WavFormatError& e) {
        fail(QString::fromUtf8(e.what()));
        return;
    }
    _lame = lame_init();
    if (!_lame) {
        fail(QStringLiteral("The MP3 encoder could not be started."));
        return;
    }
    lame_set_in_samplerate(_lame, WavData::SAMPLE_RATE);
    lame_set_num_channels(_lame, WavData::CHANNELS);
    lame_set_mode(_lame, JOINT_STEREO);
    lame_set_VBR(_lame, vbr_default);
    lame_set_VBR_quality(_lame, 2.0f);
    lame_set_quality(_lame, 5);
    lame_set_bWriteVbrTag(_lame, 1);
    if (lame_init_params(_lame) < 0) {
        fail(QStringLiteral("The MP3 encoder refused its settings."));
        return;
    }
    _pcm.resize(static_cast<std::size_t>(CHUNK_FRAMES) * WavData::CHANNELS);
    _out.resize(static_cast<std::size_t>(outputBound(CHUNK_FRAMES)));
    // About 24 KB of MP3 per second of wave at this quality; reserving avoids most regrowth.
    _mp3.reserve(static_cast<qsizetype>(_data.frames / 44100 + 1) * 32 * 1024);
}

void Mp3Encoder::encodeChunk() {
    const int frames = static_cast<int>(std::min<qsizetype>(CHUNK_FRAMES, _data.frames - _framesDone));
    const qsizetype firstSample = _framesDone * WavData::CHANNELS;
    for (int i = 0; i < frames * WavData::CHANNELS; ++i)
        _pcm[static_cast<std::size_t>(i)] = WavData::sampleAt(_wav, _data, firstSample + i);
    const int written = lame_encode_buffer_interleaved(_lame, _pcm.data(), frames, _out.data(),
                                                       static_cast<int>(_out.size()));
    if (written < 0) {
        fail(QStringLiteral("The MP3 encoder failed (code %1).").arg(written));
        return;
    }
    _mp3.append(reinterpret_cast<const char*>(_out.data()), written);
    _framesDone += frames;
}

void Mp3Encoder::finish() {
    const int written = lame_encode_flush(_lame, _out.data(), static_cast<int>(_out.size()));
    if (written < 0) {
        fail(QStringLiteral("The MP3 encoder failed to finish (code %1).").arg(written));
        return;
    }
    _mp3.append(reinterpret_cast<const char*>(_out.data()), written);

    // LAME reserved the first frame for its tag; only now does it know the length and padding to put in it.
    unsigned char tag[2880];
    const std::size_t tagSize = lame_get_lametag_frame(_lame, tag, sizeof tag);
    if (tagSize == 0 || tagSize > sizeof tag || static_cast<qsizetype>(tagSize) > _mp3.size()) {
        fail(QStringLiteral("The MP3 encoder could not write its length tag."));
        return;
    }
    std::memcpy(_mp3.data(), tag, tagSize);
    releaseLame();
    _timer.stop();
    _finished = true;
    _pcm = {};
    _out = {};
    if (_percent != 100) {
        _percent = 100;
        emit progress(100, 100);
    }
    emit completed();
}

void Mp3Encoder::fail(const QString& text) {
    _timer.stop();
    releaseLame();
    _failed = true;
    _errorText = text;
    _mp3.clear();
    emit error(text);
}

} // namespace platform
