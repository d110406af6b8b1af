/*
 * Turns the command line into the one Settings object of the process. parse() works on a copy and
 * stores it only when every argument was accepted; otherwise it returns the sentence that main()
 * prints above the usage text. It has to run before the live sound and the layout are first asked
 * for, because both read current() once and keep what they found.
 */
#include "app/shell/Settings.h"

#include <QDir>

#include <algorithm>

namespace app {

Settings& Settings::current() {
    static Settings settings;
    return settings;
}

// The defaults named in this text are plain words, not read from the fields, so a changed default
// must be changed here too.
QString Settings::usage() {
    return QStringLiteral(
        "Usage: tackpiano [options]\n"
        "  --layout phone|tablet   the grid and toolbar of a phone (3 by 3) or a tablet (5 by 6);\n"
        "                          default: tablet when a screen side is over 1000 pixels\n"
        "  --documents DIR         folder of the saved recordings (default: your documents folder)\n"
        "  --server URL            the sharing server (default: http://127.0.0.1:8377)\n"
        "  --audio auto|device|null  where the sound goes (default: auto, silence when there is no device)\n"
        "  --splash-ms N           shortest time the splash screen shows (default: 2000)\n"
        "  --network-timeout S     seconds an upload or connection check may go without progress before it\n"
        "                          fails (default: 30)\n"
        "  --midi NAME|none        play from the MIDI input ports whose name contains NAME, or from none\n"
        "                          (default: every port, also those connected later)\n"
        "  --midi-base NOTE        the MIDI note of the grid's top left tile, a name (C2, F#3) or a number\n"
        "                          from 0 to 127 (default: C2, 36)\n"
        "  --midi-layout chromatic|drum-pad  notes one a tile row by row (chromatic, the default), or in\n"
        "                          rows of four as a pad controller sends them (drum-pad)\n"
        "  --startup-report        print the start-up times and quit\n"
        "  --help                  this text\n");
}

std::optional<QString> Settings::parse(const QStringList& arguments, Settings& settings) {
    // Starting from the caller's values keeps every field whose option is not given.
    Settings parsed = settings;
    // Index 0 is the program's name. An option given twice is simply applied twice, so the last
    // one wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString option = arguments[i];
        // Advances the loop's own index, so the value is not read again as an option. It takes the
        // next argument whatever it looks like: in "--splash-ms -5" the -5 reaches the range check
        // below instead of being skipped as a Qt option. At the end of the list it returns
        // nullopt.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (option.startsWith(QLatin1Char('-')) && !option.startsWith(QLatin1String("--"))) {
            // Qt's own options (-platform offscreen, -style Basic, ...) are Qt's to read.
            static const QStringList withValue{
                QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
                QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
                QStringLiteral("-style"),           QStringLiteral("-display"),
                QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowtitle"),
                QStringLiteral("-qwindowicon"),     QStringLiteral("-geometry")};
            // Steps over the value as well; otherwise the "offscreen" of "-platform offscreen"
            // would end as an unknown option. A joined form such as "-style=Basic" is not in the
            // list and skips only itself.
            if (withValue.contains(option))
                ++i;
            continue;
        }
        if (option == QLatin1String("--layout")) {
            const auto layout = value();
            // An empty optional equals no string, so a missing value falls through to the error
            // like a wrong one.
            if (layout == QLatin1String("phone"))
                parsed.tabletLayout = false;
            else if (layout == QLatin1String("tablet"))
                parsed.tabletLayout = true;
            else
                return QStringLiteral("--layout takes \"phone\" or \"tablet\"");
        } else if (option == QLatin1String("--documents")) {
            const auto dir = value();
            if (!dir || dir->isEmpty())
                return QStringLiteral("--documents takes a folder");
            // A relative folder is resolved against the working directory now, so a later change
            // of directory does not move it.
            parsed.documentsDir = QDir(*dir).absolutePath();
        } else if (option == QLatin1String("--server")) {
            const auto text = value();
            const QUrl url(text.value_or(QString()), QUrl::StrictMode);
            if (!text || !url.isValid() ||
                (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
                url.host().isEmpty())
                return QStringLiteral("--server takes an http:// or https:// address");
            parsed.serverUrl = url;
        } else if (option == QLatin1String("--audio")) {
            const auto audio = value();
            if (audio == QLatin1String("auto"))
                parsed.audio = Audio::Auto;
            else if (audio == QLatin1String("device"))
                parsed.audio = Audio::Device;
            else if (audio == QLatin1String("null"))
                parsed.audio = Audio::Null;
            else
                return QStringLiteral("--audio takes \"auto\", \"device\" or \"null\"");
        } else if (option == QLatin1String("--splash-ms")) {
            bool ok = false;
            // A missing value becomes an empty string, which fails the conversion just as "2s"
            // does, so both get the same message.
            const int ms = value().value_or(QString()).toInt(&ok);
            if (!ok || ms < 0)
                return QStringLiteral("--splash-ms takes a number of milliseconds");
            parsed.splashMinimumMs = ms;
        } else if (option == QLatin1String("--network-timeout")) {
            bool ok = false;
            const double seconds = value().value_or(QString()).toDouble(&ok);
            // Written as !(seconds > 0) so that "nan" is refused too. The limit of one day refuses
            // "inf" and keeps the milliseconds, at most 86,400,000, within an int.
            if (!ok || !(seconds > 0) || seconds > 24 * 3600)
                return QStringLiteral("--network-timeout takes a number of seconds (more than 0)");
            // 2.5 becomes 2500; a tiny value such as 0.0004 would truncate to 0 and is raised to
            // 1.
            parsed.networkStallMs = std::max(1, static_cast<int>(seconds * 1000));
        } else if (option == QLatin1String("--midi")) {
            const auto name = value();
            if (!name || name->isEmpty())
                return QStringLiteral("--midi takes a port name or \"none\"");
            // Only the exact lower-case "none" turns MIDI off, and it clears the port name left by
            // an earlier --midi.
            parsed.midiEnabled = *name != QLatin1String("none");
            parsed.midiPort = parsed.midiEnabled ? *name : QString();
        } else if (option == QLatin1String("--midi-base")) {
            const auto note = MidiMapping::parseNote(value().value_or(QString()).toStdString());
            if (!note)
                return QStringLiteral("--midi-base takes a note name (C2, F#3) or a number from 0 to 127");
            parsed.midiBaseNote = *note;
        } else if (option == QLatin1String("--midi-layout")) {
            const auto arrangement = MidiMapping::parseArrangement(value().value_or(QString()).toStdString());
            if (!arrangement)
                return QStringLiteral("--midi-layout takes \"chromatic\" or \"drum-pad\"");
            parsed.midiArrangement = *arrangement;
        } else if (option == QLatin1String("--startup-report")) {
            parsed.startupReport = true;
        } else {
            // Bare words and double-dash spellings of Qt's options end here. So would --help, but
            // main() answers it before calling parse().
            return QStringLiteral("unknown option \"%1\"").arg(option);
        }
    }
    // Reached only without an error: "--layout phone --splash-ms x" leaves the caller's layout as
    // it was.
    settings = parsed;
    return std::nullopt;
}

} // namespace app
