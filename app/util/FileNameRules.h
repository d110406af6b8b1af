#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

/// The rules a recording's name must meet before anything is rendered, converted or written: the same
/// answer on every device and in both front ends.
namespace FileNameRules {
/// The longest file name, in UTF-8 bytes, that the file systems of the devices take.
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 255;
/// The extension every saved recording gets.
inline constexpr std::string_view RECORDING_EXTENSION = "mp3";

/// Empty when `name` + "." + `extension` (both UTF-8) can be a file of the documents folder; otherwise
/// the reason, as a sentence for the user that says what to do.
std::string checkFileName(std::string_view name, std::string_view extension);
/// The file name of a recording: `name` + "." + `extension`.
std::string fileNameOf(std::string_view name, std::string_view extension);
} // namespace FileNameRules

} // namespace app
