#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/util/MidiMapping.h"

#include <optional>

namespace app {

/// Everything the app lets a person choose at start-up, with the defaults it runs with otherwise. One
/// object for the run; main() fills it from the command line before anything else reads it.
struct Settings {
    /// Where the sound goes: "auto" (the sound device, else silence kept in time), "device", "null"
    /// (silence kept in time) or "manual" (tests advance time themselves).
    enum class Audio { Auto, Device, Null, Manual };

    /// Forces the phone (false) or tablet (true) layout; unset: decided by the screen's resolution.
    std::optional<bool> tabletLayout;
    /// Folder of the saved recordings; empty: the user's documents folder.
    QString documentsDir;
    /// The sharing server: uploads, share pages and the reachability check go here.
    QUrl serverUrl{QStringLiteral("http://127.0.0.1:8377")};
    /// The product's web site and its maker's, as the credits name them: each opens as "http://www." + text.
    QString siteAddress{QStringLiteral("tackpiano.example")};
    QString makerAddress{QStringLiteral("tackpiano-makers.example/apps?app=tackpiano")};
    /// Where the information screen's "write to us" addresses its mail.
    QString contactEmail{QStringLiteral("hello@tackpiano.example")};
    Audio audio = Audio::Auto;
    /// How long an upload or a reachability check may go without any progress (no byte sent or received)
    /// before it fails as a connection problem, in milliseconds.
    int networkStallMs = 30000;
    /// Shows the splash for at least this long, in milliseconds.
    int splashMinimumMs = 2000;
    /// Plays from MIDI controllers: every input port found (now or later), or only those named in
    /// `midiPort`. `--midi none` turns it off.
    bool midiEnabled = true;
    /// Plays only from the MIDI ports whose name contains this text (any case); empty: every port.
    QString midiPort;
    /// The MIDI note that plays the grid's top left cell.
    int midiBaseNote = MidiMapping::DEFAULT_BASE_NOTE;
    /// How the notes from the base lie on the grid.
    MidiMapping::Arrangement midiArrangement = MidiMapping::Arrangement::Chromatic;
    /// Prints the start-up times (process start to the home screen set up, and to its first frame drawn)
    /// and quits: for the start-up benchmark.
    bool startupReport = false;

    /// The settings of this run (defaults until main() replaces them).
    static Settings& current();

    /// Reads the command-line options (the program name first). Returns an error text for an unknown
    /// option or a bad value; `settings` is then left as it was.
    static std::optional<QString> parse(const QStringList& arguments, Settings& settings);
    /// The help text listing every option.
    static QString usage();
};

} // namespace app
