/*
 * Plays notes through one output shared by the whole run. play() takes a note's frames from
 * framesOf(), which decodes an asset on first use and keeps the result in _decoded, so calling
 * decode() beforehand spares the first press that work. A note without an asset, or an output that
 * refuses to play, ends in a std::runtime_error.
 */
#include "app/util/LiveSound.h"

#include "app/util/Settings.h"
#include "app/vo/SoundVo.h"
#include "platform/mp3/Mp3Sound.h"

#include <QCoreApplication>

#include <stdexcept>

namespace app {

namespace {
platform::SoundOutput::Backend backendOf(Settings::Audio audio) {
    switch (audio) {
    case Settings::Audio::Device:
        return platform::SoundOutput::Backend::Device;
    case Settings::Audio::Null:
        return platform::SoundOutput::Backend::Null;
    case Settings::Audio::Manual:
        return platform::SoundOutput::Backend::Manual;
    case Settings::Audio::Auto:
        break;
    }
    return platform::SoundOutput::Backend::Auto;
}
} // namespace

LiveSound::LiveSound(platform::SoundOutput::Backend backend, QObject* parent)
    : QObject(parent), _output(backend) {}

// The backend is fixed by the first call, so the settings must be filled and the application
// object must exist before it.
LiveSound& LiveSound::instance() {
    // Owned by the application object, so the audio thread ends before Qt does.
    static LiveSound* live =
        new LiveSound(backendOf(Settings::current().audio), QCoreApplication::instance());
    return *live;
}

platform::SharedPcm LiveSound::framesOf(const SoundVo& entry) {
    const platform::Mp3Sound* asset = entry.soundAsset();
    if (asset == nullptr)
        throw std::runtime_error("The note " + entry.name().toStdString() + " has no recording.");
    auto found = _decoded.find(asset);
    if (found != _decoded.end())
        return found->second;
    // The buffer is stored only after decoding returns, so a throw leaves no entry behind. The
    // asset's address is the key: entries with the same asset share one buffer.
    auto buffer = std::make_shared<platform::PcmBuffer>();
    buffer->interleaved = asset->decodeAll();
    return _decoded.emplace(asset, std::move(buffer)).first->second;
}

void LiveSound::decode(const QList<SoundVo*>& entries) {
    for (const SoundVo* entry : entries)
        framesOf(*entry);
}

std::uint64_t LiveSound::play(const SoundVo& entry, double volume) {
    const std::uint64_t id = _output.play(framesOf(entry), static_cast<float>(volume));
    if (id == 0)
        throw std::runtime_error(_output.errorString().toStdString());
    return id;
}

} // namespace app
