#include "platform/mp3/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace platform {

namespace {

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

std::string codeText(int code) {
    return mpg123_plain_strerror(code);
}

} // namespace

Mp3Decoder::Mp3Decoder(std::span<const std::uint8_t> mp3) {
    open(mp3);
}

Mp3Decoder::Mp3Decoder(ByteReader read) : _read(std::move(read)) {
    open({});
}

bool Mp3Decoder::feedMore() {
    // 64 KiB: about four seconds of a saved recording, a few microseconds to read.
    constexpr std::size_t PIECE_BYTES = 1 << 16;
    if (!_read)
        return false;
    _readBuffer.resize(PIECE_BYTES);
    std::size_t got = 0;
    try {
        got = _read(_readBuffer.data(), _readBuffer.size());
    } catch (const std::exception& e) {
        fail(std::string("the MP3 could not be read on: ") + e.what());
    }
    if (got == 0) {
        _read = nullptr;
        return false;
    }
    return mpg123_feed(_handle, _readBuffer.data(), got) == MPG123_OK;
}

void Mp3Decoder::open(std::span<const std::uint8_t> mp3) {
    initLibrary();
    int err = MPG123_OK;
    _handle = mpg123_new(nullptr, &err);
    if (_handle == nullptr)
        throw Mp3Error("cannot start the MP3 decoder: " + codeText(err));

    auto check = [this](int code, const char* step) {
        if (code != MPG123_OK) {
            std::string text =
                std::string("cannot set up the MP3 decoder (") + step + "): " + mpg123_strerror(_handle);
            mpg123_delete(_handle);
            _handle = nullptr;
            throw Mp3Error(text);
        }
    };
    check(mpg123_param(_handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO, 0),
          "flags");
    check(mpg123_format_none(_handle), "formats");
    check(mpg123_format(_handle, SAMPLE_RATE, MPG123_STEREO, MPG123_ENC_FLOAT_32), "format");
    check(mpg123_open_feed(_handle), "feed");
    // The feed copies the bytes into the decoder's own buffers.
    if (!mp3.empty())
        check(mpg123_feed(_handle, mp3.data(), mp3.size()), "input");

    // Reading with no room stops at the first audio frame's header: that proves there is MPEG audio here.
    size_t done = 0;
    int code = mpg123_read(_handle, nullptr, 0, &done);
    while (code == MPG123_NEED_MORE && feedMore())
        code = mpg123_read(_handle, nullptr, 0, &done);
    if (code != MPG123_NEW_FORMAT) {
        std::string text = code == MPG123_NEED_MORE || code == MPG123_DONE
                               ? std::string("not an MP3: no MPEG audio frame found")
                               : "not a readable MP3: " + std::string(mpg123_strerror(_handle));
        mpg123_delete(_handle);
        _handle = nullptr;
        throw Mp3Error(text);
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    check(mpg123_getformat(_handle, &rate, &channels, &encoding), "output format");
    if (rate != SAMPLE_RATE || channels != CHANNELS || encoding != MPG123_ENC_FLOAT_32) {
        mpg123_delete(_handle);
        _handle = nullptr;
        throw Mp3Error("cannot decode this MP3 to 44100 Hz stereo float");
    }
    off_t length = mpg123_length(_handle);
    _expectedFrames = length >= 0 ? static_cast<long long>(length) : -1;
}

Mp3Decoder::~Mp3Decoder() {
    if (_handle != nullptr)
        mpg123_delete(_handle);
}

void Mp3Decoder::fail(const std::string& why) {
    _atEnd = true;
    if (_error.empty())
        _error = why;
}

std::size_t Mp3Decoder::decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) {
    constexpr std::size_t frameBytes = sizeof(float) * CHANNELS;
    // The buffer grows a bounded step at a time, so asking for "everything" costs no more than the sound;
    // where the caller made room, the step stays within it, so a buffer reserved for the sound's length is
    // never reallocated.
    constexpr std::size_t stepFrames = 1 << 16;
    std::size_t delivered = 0;
    while (!_atEnd && delivered < maxFrames) {
        const std::size_t room = (interleaved.capacity() - interleaved.size()) / CHANNELS;
        const std::size_t want = std::min({stepFrames, maxFrames - delivered, room > 0 ? room : stepFrames});
        const std::size_t start = interleaved.size();
        interleaved.resize(start + want * CHANNELS);
        auto* out = reinterpret_cast<unsigned char*>(interleaved.data() + start);
        std::size_t filled = 0;
        while (filled < want * frameBytes) {
            size_t done = 0;
            const int code = mpg123_read(_handle, out + filled, want * frameBytes - filled, &done);
            filled += done;
            if (code == MPG123_OK || code == MPG123_NEW_FORMAT)
                continue;
            if (code == MPG123_NEED_MORE && feedMore())
                continue;
            if (code == MPG123_NEED_MORE || code == MPG123_DONE)
                _atEnd = true; // the input has ended (or broken off: then failed() already tells so)
            else
                fail("the MP3 is damaged: " + std::string(mpg123_strerror(_handle)));
            break;
        }
        const std::size_t frames = filled / frameBytes;
        interleaved.resize(start + frames * CHANNELS);
        delivered += frames;
    }
    _framesDecoded += delivered;
    if (_atEnd && _expectedFrames >= 0 && static_cast<long long>(_framesDecoded) < _expectedFrames)
        fail("the MP3 is damaged or cut short: it ends after " + std::to_string(_framesDecoded) + " of " +
             std::to_string(_expectedFrames) + " frames");
    return delivered;
}

std::vector<float> Mp3Decoder::decodeAll(std::span<const std::uint8_t> mp3) {
    Mp3Decoder decoder(mp3);
    std::vector<float> frames;
    // A damaged header may claim any length: trust it for the reservation only where the bytes could hold it.
    if (decoder.expectedFrames() > 0 && decoder.expectedFrames() < 100LL * static_cast<long long>(mp3.size()))
        frames.reserve((static_cast<std::size_t>(decoder.expectedFrames()) + 1) *
                       CHANNELS); // +1: room to meet the end
    decoder.decodeFrames(std::numeric_limits<std::size_t>::max() / 2, frames);
    if (decoder.failed())
        throw Mp3Error(decoder.errorText());
    if (decoder.framesDecoded() == 0)
        throw Mp3Error("the MP3 holds no audio");
    return frames;
}

} // namespace platform
