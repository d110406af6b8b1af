#pragma once

#include "engine/musicprocessor/IPlatformSound.h"
#include "engine/musicprocessor/SoundList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace app {

/// The sounds a renderer's synthesizer plays: for each catalogue index asked for, a reader of its own that
/// streams the note from its first frame, and the (index, sound) list made from them. The readers live as
/// long as this object, so keep it beside the renderer it feeds.
class NoteSounds {
public:
    /// Gives a new reader of the note with this catalogue index.
    using Opener = std::function<std::unique_ptr<engine::IPlatformSound>(std::uint32_t index)>;

    NoteSounds() = default;
    /// One reader per index of `indices`, in that order, each made by `open`. The readers are opened side
    /// by side on the machine's cores, so `open` must be safe to call from several threads at once (for
    /// different indices). An exception from `open` leaves nothing made.
    NoteSounds(const std::vector<std::uint32_t>& indices, const Opener& open);

    /// The pairs for the synthesizer, valid while this object lives.
    const engine::SoundList& list() const { return _list; }
    bool empty() const { return _list.empty(); }

private:
    std::vector<std::unique_ptr<engine::IPlatformSound>> _readers;
    engine::SoundList _list;
};

} // namespace app
