/*
 * Passes the address to Qt's desktop services and returns their answer.
 */
#include "platform/browser/Browser.h"

#include <QDesktopServices>

namespace platform {

bool Browser::openInNewWindow(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace platform
