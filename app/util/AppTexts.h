#pragma once

#include <string_view>

namespace app {

/// The words the recording flows show, in one place for both front ends (the Qt app and the web page,
/// which takes them from the compiled controller).
namespace AppTexts {
inline constexpr std::string_view RENDERING = "Rendering";
inline constexpr std::string_view CONVERTING = "Converting to mp3";
inline constexpr std::string_view CHECKING = "Checking the connection";
inline constexpr std::string_view UPLOADING = "Uploading";
inline constexpr std::string_view UPLOAD_COMPLETE = "Upload complete";
inline constexpr std::string_view UPLOAD_CANCELLED = "Upload cancelled";
inline constexpr std::string_view NO_CONNECTION = "An internet connection is required in order to share.";
inline constexpr std::string_view CONNECTIVITY = "There was a connectivity problem. Please check settings.";
inline constexpr std::string_view UPLOAD_ERROR = "Error";
inline constexpr std::string_view STILL_SAVING = "Please wait: the recording is still being saved.";
inline constexpr std::string_view STILL_SHARING =
    "Please wait: a recording is still being shared. Try again when its upload has ended.";
/// Followed by the share page's address, when no browser could be handed it.
inline constexpr std::string_view SHARED_AT = "Your recording is shared. Open its page: ";
inline constexpr std::string_view ERROR_PREFIX = "Error: ";
/// Followed by the file name and NOT_FOUND_SUFFIX.
inline constexpr std::string_view NOT_FOUND_PREFIX = "Error: ";
inline constexpr std::string_view NOT_FOUND_SUFFIX = " was not found.";
} // namespace AppTexts

} // namespace app
