/*
 * Builds the device profile from Qt's answers: the system family comes from the product type and
 * version, and the layout answer sits in one function-local optional. The first isTablet() call
 * fills it if fixTablet() has not, and later calls return the stored value.
 */
#include "app/shell/Environment.h"

#include "app/shell/Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <optional>

namespace app {

namespace {
std::optional<bool>& fixedTablet() {
    static std::optional<bool> tablet;
    return tablet;
}
} // namespace

QString Environment::osFromPlatformText(const QString& platformText) {
    if (platformText.contains(QLatin1String("IOS")))
        return QString::fromLatin1(OS_IOS);
    if (platformText.contains(QLatin1String("QNX")))
        return QString::fromLatin1(OS_BLACKBERRY);
    if (platformText.contains(QLatin1String("AND")))
        return QString::fromLatin1(OS_ANDROID);
    return {};
}

QString Environment::platformText() {
    return QSysInfo::productType().toUpper() + QLatin1Char(' ') + QSysInfo::productVersion();
}

QString Environment::getOS() {
    return osFromPlatformText(platformText());
}

void Environment::fixTablet(bool tablet) {
    fixedTablet() = tablet;
}

bool Environment::isTablet() {
    std::optional<bool>& tablet = fixedTablet();
    if (!tablet) {
        if (Settings::current().tabletLayout) {
            tablet = *Settings::current().tabletLayout;
        } else {
            // Without a screen the size is the invalid -1 by -1, which gives the phone layout.
            // Otherwise logical size times pixel ratio gives physical pixels: 360 by 800 at ratio
            // 3 is 1080 by 2400, a tablet.
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QSize pixels = screen != nullptr ? screen->size() * screen->devicePixelRatio() : QSize();
            tablet = isTabletResolution(pixels.width(), pixels.height());
        }
    }
    return *tablet;
}

} // namespace app
