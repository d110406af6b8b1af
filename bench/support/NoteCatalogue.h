#pragma once

#include "app/assets/mp3/NoteRecordings.h"
#include "app/assets/mp3/NoteSounds.h"
#include "engine/musicprocessor/SoundList.h"

namespace bench {

/// The note catalogue of the app, as the renderer reads it: each note through a decoder of its own,
/// decoded from the recordings built into the program.
struct NoteCatalogue {
    app::NoteSounds readers;
    /// The catalogue's sounds for one render, each read from its start by a new decoder; valid until the
    /// next call.
    const engine::SoundList& sounds() {
        readers = app::NoteRecordings::sounds();
        return readers.list();
    }
};

} // namespace bench
