#include "app/TackPiano.h"
#include "app/shell/Environment.h"
#include "app/shell/Settings.h"
#include "platform/clock/RuntimeClock.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QStringList>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

int main(int argc, char* argv[]) {
    platform::RuntimeClock::instance(); // the runtime's clock starts with the process
    // Every finger move reaches the grid as it happens: merged moves would skip a tile that a fast slide
    // crosses within one frame.
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    // The options are read before the window system is reached, so --help and mistakes are answered
    // even without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.contains(QStringLiteral("--help"))) {
        QTextStream(stdout) << app::Settings::usage();
        return 0;
    }
    if (const auto error = app::Settings::parse(arguments, app::Settings::current())) {
        QTextStream(stderr) << "tackpiano: " << *error << "\n\n" << app::Settings::usage();
        return 2;
    }

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TackPiano"));
    QGuiApplication::setApplicationVersion(app::Environment::getVersion());
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    app::TackPiano tackPiano;
    if (!tackPiano.start())
        return 1;
    return QGuiApplication::exec();
}
