#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlApplicationEngine;
class QQmlEngine;

namespace app {
class PlatformServices;
struct Services;
} // namespace app

namespace app {

/// The application object: applies the start-up settings (the splash shown at least 2000 ms, layouts
/// authored at 240 dpi and scaled to the screen, the four font families), then shows the home screen as
/// its first and only view. QML reads it as the singleton `TackPiano`.
class TackPiano : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int splashMinimumMs READ splashMinimumMs CONSTANT)
    Q_PROPERTY(double layoutScale READ layoutScale CONSTANT)
    Q_PROPERTY(QString myCalibri READ calibriFamily CONSTANT)
    Q_PROPERTY(QString myCalibriBold READ calibriFamily CONSTANT)
    Q_PROPERTY(QString RobotoRegular READ robotoFamily CONSTANT)
    Q_PROPERTY(QString RobotoBold READ robotoFamily CONSTANT)

public:
    static constexpr int APPLICATION_DPI = 240;

    explicit TackPiano(QObject* parent = nullptr);
    ~TackPiano() override;

    /// Loads the fonts and opens the window with the splash and the home screen. Returns false (after
    /// printing why) when the window cannot be made.
    bool start();

    int splashMinimumMs() const;
    /// Layout units to screen units: the device's density divided by 240 on phones and tablets; 1 on
    /// desktops, whose windows are seen from further away.
    double layoutScale() const;
    /// Whether an item can be given the keyboard focus now. False only on a Wayland compositor that offers
    /// no seat (a headless or kiosk compositor): there is no keyboard to focus for, and Qt's Wayland
    /// input context dereferences the missing seat on every change of the focused item.
    Q_INVOKABLE bool canTakeFocus() const;
    QString calibriFamily() const { return _calibri; }
    QString robotoFamily() const { return _roboto; }

    /// The object QML's `TackPiano` refers to: the one main() made, or a default one (tests).
    static TackPiano* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// The run's platform adapters, made from the settings at their first use: the one services object
    /// the home screen hands down to its controller, tiles and library.
    static const Services& services();
    /// Hands the home screens made from now on other adapters than the run's own (tests, embedders).
    static void useServices(const Services& services);

private:
    void loadFonts();

    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<PlatformServices> _services;
    std::unique_ptr<Services> _chosenServices;
    QString _calibri = QStringLiteral("Carlito");
    QString _roboto = QStringLiteral("Roboto");
};

} // namespace app
