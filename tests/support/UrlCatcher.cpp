/*
 * Takes over the given URL schemes from Qt's desktop services on construction, records each
 * address passed to open(), and releases them on destruction.
 */
#include "tests/support/UrlCatcher.h"

#include <QDesktopServices>

namespace testsupport {

UrlCatcher::UrlCatcher(QStringList schemes) : _schemes(std::move(schemes)) {
    for (const QString& scheme : _schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher() {
    for (const QString& scheme : _schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::open(const QUrl& url) {
    urls.append(url);
}

} // namespace testsupport
