#pragma once

#include <QUrl>

namespace platform {

/// Hands a web address to the system's browser (tests catch it with QDesktopServices::setUrlHandler).
class Browser {
public:
    /// Opens `url` in a new browser window; returns false when the system could not hand it over.
    static bool openInNewWindow(const QUrl& url);
};

} // namespace platform
