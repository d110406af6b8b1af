#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/musicprocessor/IPlatformSound.h"
#include "engine/util/SampleRate.h"

struct mpg123_handle_struct;

namespace platform {

/// Raised when bytes are not a decodable MP3, or (for a whole decode) when decoding breaks off early.
/// what() is a sentence a person can read.
class Mp3Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Any container of contiguous bytes the decoder can read from: QByteArray, std::vector<std::uint8_t>,
/// std::string.
template <typename Bytes>
concept ByteContainer = requires(const Bytes& bytes) {
    { bytes.data() } -> std::convertible_to<const void*>;
    { bytes.size() } -> std::convertible_to<std::size_t>;
    requires sizeof(*bytes.data()) == 1;
};

/// Decodes one MP3 held in memory into 44100 Hz stereo frames of 32-bit floats (left, right), front to back.
/// Decoding is gapless: the encoder delay and padding that LAME records are removed, so the frame count is
/// exactly the length of the audio that was encoded. Other sample rates are resampled and mono is doubled.
///
/// Use it as the platform sound of the sample player (decodeFrames, piece by piece), or decode a whole file
/// at once with decodeAll().
class Mp3Decoder final : public engine::IPlatformSound {
public:
    static constexpr long SAMPLE_RATE = engine::SAMPLE_RATE;
    static constexpr int CHANNELS = 2;

    /// Opens the MP3 in `mp3` and reads up to its first audio frame. The decoder takes its own copy of the
    /// bytes, so they need not outlive it. Throws Mp3Error when no MPEG audio is found in the bytes.
    explicit Mp3Decoder(std::span<const std::uint8_t> mp3);
    template <ByteContainer Bytes> explicit Mp3Decoder(const Bytes& mp3) : Mp3Decoder(asSpan(mp3)) {}
    /// Puts up to `max` more bytes of the MP3 at `into` and answers how many; 0 at its end. May throw: the
    /// sound then ends where the bytes stopped.
    using ByteReader = std::function<std::size_t(std::uint8_t* into, std::size_t max)>;
    /// Opens an MP3 read a piece at a time, as decoding needs it, so a long file is never held whole (nor
    /// copied). Reads up to its first audio frame now; throws Mp3Error when no MPEG audio is found there.
    explicit Mp3Decoder(ByteReader read);
    ~Mp3Decoder() override;
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    /// Appends up to maxFrames more frames to `interleaved`, continuing where the last call ended. Returns
    /// the number appended; fewer than maxFrames means the sound has ended. A damaged stream ends where the
    /// damage is, and failed() then tells so.
    std::size_t decodeFrames(std::size_t maxFrames, std::vector<float>& interleaved) override;

    /// Frames delivered so far.
    std::size_t framesDecoded() const { return _framesDecoded; }
    /// Whether the end of the sound has been reached (cleanly or not).
    bool atEnd() const { return _atEnd; }
    /// Whether decoding broke off: the stream is damaged or shorter than its header says. errorText() says
    /// how.
    bool failed() const { return !_error.empty(); }
    const std::string& errorText() const { return _error; }
    /// The length in frames that the file's header records (LAME/Xing tag), or -1 when it records none.
    long long expectedFrames() const { return _expectedFrames; }

    /// Decodes the whole MP3 into interleaved stereo frames. Throws Mp3Error when the bytes are not an MP3,
    /// when decoding fails, or when the audio ends before the length its header records.
    static std::vector<float> decodeAll(std::span<const std::uint8_t> mp3);
    template <ByteContainer Bytes> static std::vector<float> decodeAll(const Bytes& mp3) {
        return decodeAll(asSpan(mp3));
    }

private:
    template <ByteContainer Bytes> static std::span<const std::uint8_t> asSpan(const Bytes& bytes) {
        return {reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())};
    }
    void open(std::span<const std::uint8_t> bytes);
    /// Feeds the next piece from the reader; false when there is none.
    bool feedMore();
    void fail(const std::string& why);

    mpg123_handle_struct* _handle = nullptr;
    ByteReader _read;
    std::vector<std::uint8_t> _readBuffer;
    std::size_t _framesDecoded = 0;
    long long _expectedFrames = -1;
    bool _atEnd = false;
    std::string _error;
};

} // namespace platform
