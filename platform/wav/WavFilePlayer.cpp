#include "platform/wav/WavFilePlayer.h"

#include "platform/wav/WavData.h"

#include "platform/audio/BackgroundDecode.h"

#include <QtEndian>

namespace platform {

WavFilePlayer::WavFilePlayer(ISoundOutput& output, QObject* parent) : QObject(parent), _output(output) {
    connect(&_output, &ISoundOutput::finished, this, [this](std::uint64_t id) {
        if (_channels.erase(id) != 0)
            emit soundComplete(id);
    });
}

SharedPcm WavFilePlayer::decode(const QByteArray& wav) {
    const WavData data = WavData::parse(wav);
    auto pcm = std::make_shared<PcmBuffer>();
    const auto samples = static_cast<std::size_t>(data.frames * WavData::CHANNELS);
    const auto* in = reinterpret_cast<const uchar*>(wav.constData() + data.dataOffset);
    // One pass, no zero-filling first: the preview starts right after this, on the GUI thread.
    pcm->interleaved.reserve(samples);
    for (std::size_t i = 0; i < samples; ++i)
        pcm->interleaved.push_back(float(qFromLittleEndian<qint16>(in + 2 * i)) * (1.0f / 32768.0f));
    return pcm;
}

std::uint64_t WavFilePlayer::decodeInBackground(const QByteArray& wav,
                                                std::function<void(std::uint64_t, SharedPcm)> ready) {
    WavData::parse(wav); // a bad file is refused here, on the caller's thread
    const std::uint64_t number = ++_decodings;
    // Out of memory on the worker: `ready` hears of no sound.
    BackgroundDecode::start(
        this, [wav](const std::atomic<bool>&) { return decode(wav); },
        [number, ready = std::move(ready)](DecodedSound result) { ready(number, std::move(result.sound)); });
    return number;
}

std::uint64_t WavFilePlayer::play(const SharedPcm& sound) {
    const std::uint64_t channel = _output.play(sound, CHANNEL_GAIN);
    if (channel != 0)
        _channels.insert(channel);
    return channel;
}

void WavFilePlayer::stop(std::uint64_t channel) {
    if (_channels.erase(channel) != 0)
        _output.stop(channel);
}

} // namespace platform
