#pragma once

#include <cstdint>

namespace engine {

/// Frames per second of all the sound the engine, the app and its tools make, decode, play and store.
inline constexpr std::uint32_t SAMPLE_RATE = 44100;

} // namespace engine
