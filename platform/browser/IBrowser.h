#pragma once

#include <QUrl>

namespace platform {

/// The hand-off of a web address to the system's browser. Browser is the real one.
class IBrowser {
public:
    virtual ~IBrowser() = default;
    /// Opens `url` in a new browser window; returns false when the system could not hand it over.
    virtual bool openInNewWindow(const QUrl& url) = 0;
};

} // namespace platform
