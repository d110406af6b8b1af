#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The device profile: the app's version, the operating-system family and whether the device gets the
/// tablet layout. Class-level only; QML reads it as the singleton `Environment`.
class Environment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ getVersion CONSTANT)
    Q_PROPERTY(QString os READ getOS CONSTANT)
    Q_PROPERTY(bool tablet READ isTablet CONSTANT)

public:
    static constexpr const char* OS_IOS = "IOS";
    static constexpr const char* OS_BLACKBERRY = "BLACKBERRY";
    static constexpr const char* OS_ANDROID = "ANDROID";
    static constexpr const char* VERSION = "0.9.79";

    static QString getVersion() { return QString::fromLatin1(VERSION); }
    /// OS_IOS, OS_BLACKBERRY, OS_ANDROID or "", from the runtime's platform text.
    static QString getOS();
    /// Whether the tablet layout is used. Decided at the first call (from the layout setting, else from
    /// the primary screen's resolution) and the same for the rest of the run, whatever the orientation.
    static bool isTablet();

    /// The family for a platform text: "IOS", then "QNX", then "AND", each a case-sensitive substring.
    static QString osFromPlatformText(const QString& platformText);
    /// The platform text of this runtime, such as "ANDROID 13" or "DEBIAN 12".
    static QString platformText();
    /// The resolution rule: a side over 1000 physical pixels makes a tablet.
    static bool isTabletResolution(int widthPixels, int heightPixels) {
        return widthPixels > 1000 || heightPixels > 1000;
    }
    /// Fixes the tablet answer for the run (main() and tests, before any view asks).
    static void fixTablet(bool tablet);
};

} // namespace app
