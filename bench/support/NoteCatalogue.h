#pragma once

#include "app/assets/mp3/SoundLib.h"
#include "engine/musicprocessor/SoundList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

/// The note catalogue of the app, as the renderer reads it: each note through a decoder of its own.
struct NoteCatalogue {
    app::SoundLib lib;
    std::vector<std::unique_ptr<engine::IPlatformSound>> decoders;
    /// The catalogue's sounds for one render, each read from its start by a new decoder; valid until the
    /// next call.
    engine::SoundList sounds() {
        decoders.clear();
        engine::SoundList list;
        for (const app::SoundVo* entry : lib.soundLibTablet()) {
            decoders.push_back(entry->soundAsset()->openDecoder());
            list.emplace_back(std::int32_t(entry->index()), decoders.back().get());
        }
        return list;
    }
};

} // namespace bench
