#include "TackPiano.h"

#include "util/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QTextStream>

namespace app {

namespace {
TackPiano*& theApp() {
    static TackPiano* instance = nullptr;
    return instance;
}

// The font file of a family and style as fontconfig knows it; empty if it has none.
QString fontFile(const QString& pattern) {
    QProcess match;
    match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), pattern});
    if (!match.waitForFinished(2000) || match.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(match.readAllStandardOutput()).trimmed();
}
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

int TackPiano::splashMinimumMs() const { return Settings::current().splashMinimumMs; }

double TackPiano::layoutScale() const {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->physicalDotsPerInch() / screen->devicePixelRatio() / APPLICATION_DPI;
#endif
    return 1.0;
}

void TackPiano::loadFonts() {
    // The four families of the style sheet: Carlito behind "myCalibri" (its bold cut behind
    // "myCalibriBold"), Roboto behind "RobotoRegular" and "RobotoBold".
    struct Face {
        QString pattern;
        QString* family;
    };
    const Face faces[] = {{QStringLiteral("Carlito:style=Regular"), &_calibri},
                          {QStringLiteral("Carlito:style=Bold"), &_calibri},
                          {QStringLiteral("Roboto:style=Regular"), &_roboto},
                          {QStringLiteral("Roboto:style=Bold"), &_roboto}};
    for (const Face& face : faces) {
        const QString file = fontFile(face.pattern);
        const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        const QString wanted = face.pattern.section(QLatin1Char(':'), 0, 0);
        if (!families.contains(wanted) && !QFontDatabase::hasFamily(wanted))
            QTextStream(stderr) << "tackpiano: font " << face.pattern << " not found; texts use the default font\n";
    }
}

bool TackPiano::start() {
    loadFonts();
    _engine = std::make_unique<QQmlApplicationEngine>();
    bool failed = false;
    QObject::connect(_engine.get(), &QQmlApplicationEngine::objectCreationFailed, this, [&failed] { failed = true; });
    _engine->load(QUrl(QStringLiteral("qrc:/qt/qml/TackPiano/Main.qml")));
    if (failed || _engine->rootObjects().isEmpty()) {
        QTextStream(stderr) << "tackpiano: the window could not be made\n";
        return false;
    }
    return true;
}

} // namespace app
