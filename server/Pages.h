#pragma once

#include "server/RecordingStore.h"

#include <string>
#include <string_view>

namespace server {

/// The HTML pages the server shows. Every text that came from an uploader is escaped.
class Pages {
public:
    /// The home page (also what the app's reachability check loads).
    static std::string landing();
    /// The share page of one recording, with its player and download link.
    static std::string share(const Recording& recording);
    /// The page for an address or a recording the server does not know.
    static std::string notFound();

    /// Text made safe for HTML content and quoted attribute values.
    static std::string escape(std::string_view text);
    /// A date such as "23 December 2026" (UTC).
    static std::string formatDate(std::int64_t msSinceEpoch);
    /// A download file name made from a title: its letters and digits in any script, blanks, '-' and '_'
    /// kept, the rest '_'; at most 80 characters, then ".mp3".
    static std::string downloadName(std::string_view title);
    /// The same name in ASCII, every other character '_', for clients that take nothing else.
    static std::string asciiDownloadName(std::string_view title);
    /// The Content-Disposition of a recording's file: inline, with the ASCII name and the full one.
    static std::string contentDisposition(std::string_view title);
};

} // namespace server
