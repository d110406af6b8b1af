#include "app/shell/LiveSound.h"

#include "app/util/InParallel.h"

#include "app/shell/Settings.h"
#include "app/vo/SoundVo.h"
#include "platform/mp3/Mp3Sound.h"

#include <QCoreApplication>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <stdexcept>
#include <vector>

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
    return asset->decoded();
}

void LiveSound::decode(const QList<SoundVo*>& entries) {
    std::vector<const platform::Mp3Sound*> assets;
    for (const SoundVo* entry : entries) {
        if (entry->soundAsset() == nullptr)
            framesOf(*entry); // says which note has no recording
        if (std::find(assets.begin(), assets.end(), entry->soundAsset()) == assets.end())
            assets.push_back(entry->soundAsset());
    }
    // Side by side on the machine's cores: each note is a decoder and a copy of its own.
    inParallel(assets.size(), [&](std::size_t i) { assets[i]->decoded(); });
#if defined(__GLIBC__)
    // The decoders' working memory was freed on the helper threads, into arenas of their own that keep it;
    // give those pages back (about 6 MB).
    malloc_trim(0);
#endif
}

std::uint64_t LiveSound::play(const SoundVo& entry, double volume) {
    const std::uint64_t id = _output.play(framesOf(entry), static_cast<float>(volume));
    if (id == 0)
        throw std::runtime_error(_output.errorString().toStdString());
    return id;
}

} // namespace app
