#include "app/TackPiano.h"

#include "app/shell/LiveSound.h"
#include "app/shell/PlatformServices.h"
#include "app/shell/Settings.h"
#include "app/views/TackPianoHomeView.h"
#include "platform/clock/RuntimeClock.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>

#ifdef TACK_WAYLAND_CLIENT
#include <wayland-client.h>

#include <cstring>
#endif

namespace app {

namespace {
TackPiano*& theApp() {
    static TackPiano* instance = nullptr;
    return instance;
}

// The font files as Debian installs them (fonts-crosextra-carlito, fonts-roboto), found through the
// system's data folders; fontconfig still provides the families if a file is elsewhere.
QString fontFile(const QString& relativePath) {
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("fonts/truetype/") + relativePath);
}
#ifdef TACK_WAYLAND_CLIENT
// Asks the compositor the app is shown on, over a connection of its own, whether it offers a seat.
bool waylandOffersSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return true; // not the compositor Qt reached: nothing to say against focus
    bool seat = false;
    static const wl_registry_listener listener = {
        [](void* found, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0)
                *static_cast<bool*>(found) = true;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return seat || !answered;
}
#endif
} // namespace

TackPiano::TackPiano(QObject* parent) : QObject(parent) {
    if (theApp() == nullptr)
        theApp() = this;
}

TackPiano::~TackPiano() {
    if (theApp() == this)
        theApp() = nullptr;
}

TackPiano* TackPiano::create(QQmlEngine*, QJSEngine* scriptEngine) {
    TackPiano* instance = theApp();
    if (instance == nullptr)
        instance = new TackPiano(QCoreApplication::instance());
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    Q_UNUSED(scriptEngine);
    return instance;
}

const Services& TackPiano::services() {
    TackPiano* app = create(nullptr, nullptr);
    if (app->_chosenServices)
        return *app->_chosenServices;
    if (!app->_services)
        app->_services = std::make_unique<PlatformServices>(Settings::current(), &LiveSound::instance());
    return app->_services->services();
}

void TackPiano::useServices(const Services& services) {
    create(nullptr, nullptr)->_chosenServices = std::make_unique<Services>(services);
}

int TackPiano::splashMinimumMs() const {
    return Settings::current().splashMinimumMs;
}

double TackPiano::layoutScale() const {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->physicalDotsPerInch() / screen->devicePixelRatio() / APPLICATION_DPI;
#endif
    return 1.0;
}

bool TackPiano::canTakeFocus() const {
#ifdef TACK_WAYLAND_CLIENT
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        return waylandOffersSeat();
#endif
    return true;
}

void TackPiano::loadFonts() {
    // The four families of the style sheet: Carlito behind "myCalibri" (its bold cut behind
    // "myCalibriBold"), Roboto behind "RobotoRegular" and "RobotoBold".
    struct Face {
        const char* file;
        const QString& family;
    };
    const Face faces[] = {{"crosextra/Carlito-Regular.ttf", _calibri},
                          {"crosextra/Carlito-Bold.ttf", _calibri},
                          {"roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", _roboto},
                          {"roboto/unhinted/RobotoTTF/Roboto-Bold.ttf", _roboto}};
    for (const Face& face : faces) {
        const QString file = fontFile(QString::fromLatin1(face.file));
        const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
        if (id < 0 && !QFontDatabase::hasFamily(face.family))
            QTextStream(stderr) << "tackpiano: font " << face.file
                                << " not found; texts use the default font\n";
    }
    // Names may hold emoji, which none of the app's faces draws: each falls back to the colour emoji face
    // before any other the system might pick (a monochrome one, or none: empty boxes).
    const QString emoji = QStringLiteral("Noto Color Emoji");
    if (!QFontDatabase::hasFamily(emoji)) {
        const QString file = fontFile(QStringLiteral("noto/NotoColorEmoji.ttf"));
        if (file.isEmpty() || QFontDatabase::addApplicationFont(file) < 0) {
            QTextStream(stderr)
                << "tackpiano: font noto/NotoColorEmoji.ttf not found; emoji in names show as boxes\n";
            return;
        }
    }
    for (const QString& family : {_calibri, _roboto})
        QFont::insertSubstitution(family, emoji);
}

bool TackPiano::start() {
    loadFonts();
    _engine = std::make_unique<QQmlApplicationEngine>();
    // The window is made during load(): a failure shows as no root object, so nothing has to listen for it
    // past this function.
    _engine->load(QUrl(QStringLiteral("qrc:/qt/qml/TackPiano/Main.qml")));
    if (_engine->rootObjects().isEmpty()) {
        QTextStream(stderr) << "tackpiano: the window could not be made\n";
        return false;
    }
    // MIDI controllers play the app's home screen (not the test programs', which open ports themselves).
    if (Settings::current().midiEnabled)
        if (auto* home = _engine->rootObjects().first()->findChild<TackPianoHomeView*>())
            home->playFromMidi(Settings::current().midiPort);
    if (Settings::current().startupReport) {
        // The home screen is set up when the window's creation returns; report at its first frame.
        const double homeMs = platform::RuntimeClock::instance().nowMs();
        if (auto* window = qobject_cast<QQuickWindow*>(_engine->rootObjects().first())) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, this,
                [homeMs] {
                    QTextStream(stdout) << "startup: home " << homeMs << " frame "
                                        << platform::RuntimeClock::instance().nowMs() << "\n";
                    QCoreApplication::exit(0);
                },
                Qt::SingleShotConnection);
        }
    }
    return true;
}

} // namespace app
