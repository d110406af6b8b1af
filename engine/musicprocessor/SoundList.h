#pragma once

#include "engine/musicprocessor/IPlatformSound.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

/// The numbered sounds a synthesizer plays: pairs of (sound index, platform sound). The sounds are
/// borrowed; whoever made them keeps them alive for as long as the synthesizer lives.
using SoundList = std::vector<std::pair<std::int32_t, IPlatformSound*>>;

} // namespace engine
