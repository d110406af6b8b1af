#pragma once

#include "platform/audio/ISoundOutput.h"
#include "platform/audio/PcmBuffer.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <unordered_set>

namespace platform {

/// Plays wave files held in memory through the live sound output: decode() turns a whole RIFF/WAVE file
/// into a playable sound at once; play() mixes it from its first frame at half amplitude on each side and
/// answers its channel; soundComplete() is sent once per channel when its last frame has been mixed. A
/// channel sounds on to its end (or its stop) even when the player that started it is gone.
class WavFilePlayer : public QObject {
    Q_OBJECT
public:
    /// Gain of every channel: 0.5 at full volume and centre pan.
    static constexpr float CHANNEL_GAIN = 0.5f;

    /// `output` is borrowed and must outlive the player.
    explicit WavFilePlayer(ISoundOutput& output, QObject* parent = nullptr);

    /// The frames of a 16-bit stereo 44100 Hz RIFF/WAVE file. Throws WavFormatError (with a sentence for
    /// the user) for anything else.
    static SharedPcm decode(const QByteArray& wav);
    /// The same decoding on a worker thread, so a long recording never holds up the GUI thread: checks the
    /// header at once (throwing WavFormatError), then calls `ready` with the sound (none if memory ran out)
    /// on the application's main thread, where the player lives. Nothing is called once the player is gone.
    /// Returns the decoding's number, counting from 1.
    std::uint64_t decodeInBackground(const QByteArray& wav,
                                     std::function<void(std::uint64_t, SharedPcm)> ready);

    /// Starts `sound` from its first frame; answers the channel, or 0 when it could not start
    /// (errorString()).
    std::uint64_t play(const SharedPcm& sound);
    /// Takes a channel out of the mix at once; no soundComplete() follows. Unknown channels are ignored.
    void stop(std::uint64_t channel);
    bool isPlaying(std::uint64_t channel) const { return _channels.count(channel) != 0; }
    QString errorString() const { return _output.errorString(); }

signals:
    void soundComplete(std::uint64_t channel);

private:
    ISoundOutput& _output;
    std::unordered_set<std::uint64_t> _channels;
    std::uint64_t _decodings = 0;
};

} // namespace platform
