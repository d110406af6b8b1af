#pragma once

#include "platform/browser/IBrowser.h"

#include <QUrl>

namespace platform {

/// Hands a web address to the system's browser (tests catch it with QDesktopServices::setUrlHandler).
class Browser final : public IBrowser {
public:
    /// Opens `url` in a new browser window; returns false when the system could not hand it over.
    bool openInNewWindow(const QUrl& url) override;
};

} // namespace platform
