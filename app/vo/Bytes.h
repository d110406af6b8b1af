#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace app {

/// The bytes of a whole file (a wave file, an MP3 file) as the controller and its services pass them.
using Bytes = std::vector<std::uint8_t>;
/// A file's bytes held by several owners at once (the save dialog's preview, an encoder reading them, the
/// controller keeping them for the next save), never copied between them.
using SharedBytes = std::shared_ptr<const Bytes>;

} // namespace app
