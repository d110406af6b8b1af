#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

/// What the app and the sharing server say to each other, written once: the pages, the form's fields and
/// the reading of the upload's answer. The server, the Qt app and the web page all take it from here.
namespace UploadProtocol {
/// The page the multipart form is posted to.
inline constexpr std::string_view UPLOAD_PATH = "/dorovizeZirud/tackupload.cfm";
/// The share page of a stored recording, with the query key AUDIO_KEY.
inline constexpr std::string_view SHARE_PATH = "/dorovizeZirud/tpShare.cfm";
inline constexpr std::string_view AUDIO_KEY = "audio";
/// The form's text field that carries the user's name for the recording.
inline constexpr std::string_view TITLE_FIELD = "title";
/// The form's file field.
inline constexpr std::string_view FILE_FIELD = "Filedata";
/// A stored upload is answered with this and the stored name.
inline constexpr std::string_view ANSWER_OK = "OK";
/// The only status of the home page that counts as reachable.
inline constexpr int REACHABLE_STATUS = 200;

/// The server's origin ("http://host:port") of a server address that may carry a path, a query or a
/// fragment; the address itself when it has no scheme.
std::string originOf(std::string_view serverUrl);
/// The home page, which the connection check asks for.
std::string homePageUrl(std::string_view serverUrl);
std::string uploadUrl(std::string_view serverUrl);
/// The share page of the recording stored as `storedName`, the name percent-encoded so that no character
/// of it can end or change the query.
std::string sharePageUrl(std::string_view serverUrl, std::string_view storedName);
/// Percent-encodes every byte but letters, digits and "-._~".
std::string percentEncode(std::string_view text);
/// The stored name in an answer: "OK" first and a name after it, blanks around the name dropped; nothing
/// when the answer is not a success ("OK" alone stores nothing that a share page could show).
std::optional<std::string> storedNameFrom(std::string_view answer);
} // namespace UploadProtocol

} // namespace app
