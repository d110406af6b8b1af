#include "wav/WavFilePlayer.h"

#include "wav/WavData.h"

namespace platform {

WavFilePlayer::WavFilePlayer(SoundOutput& output, QObject* parent) : QObject(parent), _output(output) {
    connect(&_output, &SoundOutput::finished, this, [this](std::uint64_t id) {
        if (_channels.erase(id) != 0)
            emit soundComplete(id);
    });
}

SharedPcm WavFilePlayer::decode(const QByteArray& wav) {
    const WavData data = WavData::parse(wav);
    auto pcm = std::make_shared<PcmBuffer>();
    const qsizetype samples = data.frames * WavData::CHANNELS;
    pcm->interleaved.resize(static_cast<std::size_t>(samples));
    for (qsizetype i = 0; i < samples; ++i)
        pcm->interleaved[static_cast<std::size_t>(i)] = WavData::sampleAt(wav, data, i) / 32768.0f;
    return pcm;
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
