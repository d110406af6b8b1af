#pragma once

#include "platform/midi/MidiNoteReader.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class RtMidiIn;

namespace platform {

/// Notes from MIDI controllers, through RtMidi's ALSA sequencer and JACK back ends. Opens every MIDI source
/// port it finds (or those whose name contains a filter), looks again every second for controllers plugged
/// in later, and lets go of a port that goes away with one line on stderr. The notes arrive on RtMidi's
/// threads and are handed to the thread that made this object through one lock-free queue a port; the
/// signals below are emitted there, in the order the port sent the notes.
class MidiInput final : public QObject {
    Q_OBJECT

public:
    /// How often the sources are looked for, in milliseconds.
    static constexpr int SCAN_INTERVAL_MS = 1000;
    /// The most notes one port holds before the thread that takes them has taken any; more are dropped.
    static constexpr std::size_t QUEUE_CAPACITY = 4096;

    /// Plays from the ports whose name contains `portFilter` (any case), from every port when it is empty.
    /// Nothing is opened before start().
    explicit MidiInput(QString portFilter = {}, QObject* parent = nullptr);
    ~MidiInput() override;

    /// Opens the ports there are now, then looks again every `scanIntervalMs`.
    void start(int scanIntervalMs = SCAN_INTERVAL_MS);
    /// Opens the ports that have appeared and lets go of those that have gone, now.
    void scan();
    /// The names of the ports open now.
    QStringList openPortNames() const;
    /// The notes dropped because a port's queue was full (its notes were not taken in time).
    std::uint64_t droppedNotes() const;

signals:
    /// A note-on from port `source`, which arrived `msAgo` milliseconds before this signal.
    void noteOn(int source, int note, int velocity, double msAgo);
    /// A note-off (or a note-on with velocity 0) from port `source`.
    void noteOff(int source, int note);
    /// Port `source` was opened.
    void sourceOpened(int source, const QString& name);
    /// Port `source` went away (or could not be read any more); its notes still sounding are its own to end.
    void sourceLost(int source, const QString& name);

private:
    struct Port;
    struct Api;
    void drain();
    void drain(Port& port, std::int64_t nowNs);
    void scan(Api& api);
    void open(Api& api, unsigned index, const QString& name);
    void close(std::size_t portIndex);

    QString _portFilter;
    int _wakeFd = -1;
    std::unique_ptr<QSocketNotifier> _wakeNotifier;
    QTimer _scanTimer;
    std::vector<std::unique_ptr<Api>> _apis;
    std::vector<std::unique_ptr<Port>> _ports;
    int _nextSource = 1;
    QStringList _refused;
};

} // namespace platform
