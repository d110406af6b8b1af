#include "platform/midi/MidiInput.h"

#include "platform/audio/SpscQueue.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace platform {

namespace {

std::int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// RtMidi reports a missing JACK server or sequencer through this; looking for ports is allowed to find none.
void ignoreError(RtMidiError::Type, const std::string&, void*) {}

// libjack prints each failed attempt to reach a server; a missing server means no JACK ports, nothing more.
void ignoreJackText(const char*) {}

constexpr const char* CLIENT_NAME = "TackPiano";
// Whether a JACK server answers. RtMidi's JACK client says on stderr when none does, each time it is made.
bool jackServerAnswers() {
    jack_client_t* client = jack_client_open("TackPiano-probe", JackNoStartServer, nullptr);
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

// The ALSA sequencer's device: without it RtMidi's ALSA back end only prints that it is missing.
constexpr const char* SEQUENCER_DEVICE = "/dev/snd/seq";

struct Arrival {
    MidiNote note;
    std::int64_t arrivedNs = 0;
};

} // namespace

/// One back end and the client that lists its sources.
struct MidiInput::Api {
    RtMidi::Api api;
    std::unique_ptr<RtMidiIn> lister;
};

/// One open source port, its reader and its queue to the GUI thread.
struct MidiInput::Port {
    int source = 0;
    QString name;
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    int wakeFd = -1;
    MidiNoteReader reader;
    SpscQueue<Arrival, QUEUE_CAPACITY> queue;
    std::atomic<std::uint64_t> dropped{0};
    std::unique_ptr<RtMidiIn> in;

    // On RtMidi's thread (JACK's process thread, or the sequencer's reader): no lock, no allocation.
    static void onMessage(double, std::vector<unsigned char>* message, void* userData) {
        auto* port = static_cast<Port*>(userData);
        if (message == nullptr || message->empty())
            return;
        const std::int64_t now = steadyNowNs();
        bool queued = false;
        port->reader.read(message->data(), message->size(), [&](const MidiNote& note) {
            if (port->queue.push({note, now}))
                queued = true;
            else
                port->dropped.fetch_add(1, std::memory_order_relaxed);
        });
        if (queued) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(port->wakeFd, &one, sizeof one);
        }
    }
};

MidiInput::MidiInput(QString portFilter, QObject* parent)
    : QObject(parent), _portFilter(std::move(portFilter)) {
    _wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (_wakeFd >= 0) {
        _wakeNotifier = std::make_unique<QSocketNotifier>(_wakeFd, QSocketNotifier::Read);
        connect(_wakeNotifier.get(), &QSocketNotifier::activated, this, [this] {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(_wakeFd, &count, sizeof count);
            drain();
        });
    } else {
        std::fprintf(stderr, "MIDI: no event descriptor for the notes' hand-off; MIDI input is off\n");
    }
    connect(&_scanTimer, &QTimer::timeout, this, qOverload<>(&MidiInput::scan));
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    for (RtMidi::Api api : compiled)
        if (api == RtMidi::LINUX_ALSA || api == RtMidi::UNIX_JACK)
            _apis.push_back(std::make_unique<Api>(Api{api, nullptr}));
    jack_set_error_function(ignoreJackText);
    jack_set_info_function(ignoreJackText);
}

MidiInput::~MidiInput() {
    _scanTimer.stop();
    // Each port's reader thread ends as its client closes, before its queue goes.
    _ports.clear();
    _apis.clear();
    _wakeNotifier.reset();
    if (_wakeFd >= 0)
        ::close(_wakeFd);
}

void MidiInput::start(int scanIntervalMs) {
    if (_wakeFd < 0)
        return;
    scan();
    _scanTimer.start(scanIntervalMs);
}

QStringList MidiInput::openPortNames() const {
    QStringList names;
    for (const auto& port : _ports)
        names.append(port->name);
    return names;
}

std::uint64_t MidiInput::droppedNotes() const {
    std::uint64_t dropped = 0;
    for (const auto& port : _ports)
        dropped += port->dropped.load(std::memory_order_relaxed);
    return dropped;
}

void MidiInput::scan() {
    if (_wakeFd < 0)
        return;
    for (auto& api : _apis)
        scan(*api);
}

void MidiInput::scan(Api& api) {
    if (api.api == RtMidi::LINUX_ALSA && ::access(SEQUENCER_DEVICE, R_OK | W_OK) != 0)
        api.lister.reset();
    else if (!api.lister && (api.api != RtMidi::UNIX_JACK || jackServerAnswers())) {
        try {
            api.lister = std::make_unique<RtMidiIn>(api.api, CLIENT_NAME);
            api.lister->setErrorCallback(ignoreError);
        } catch (const RtMidiError&) {
            api.lister.reset();
        }
    }
    QStringList names;
    if (api.lister) {
        const unsigned count = api.lister->getPortCount();
        for (unsigned i = 0; i < count; ++i)
            names.append(QString::fromStdString(api.lister->getPortName(i)));
        // A JACK server that went away leaves its client listing nothing; the next look starts afresh and
        // finds a server that has come back.
        if (count == 0)
            api.lister.reset();
    }
    for (std::size_t p = _ports.size(); p-- > 0;)
        if (_ports[p]->api == api.api && !names.contains(_ports[p]->name))
            close(p);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (!_portFilter.isEmpty() && !name.contains(_portFilter, Qt::CaseInsensitive))
            continue;
        const bool isOpen = std::any_of(_ports.begin(), _ports.end(), [&](const auto& port) {
            return port->api == api.api && port->name == name;
        });
        if (!isOpen)
            open(api, static_cast<unsigned>(i), name);
    }
    _refused.removeIf([&](const QString& name) { return !names.contains(name); });
}

void MidiInput::open(Api& api, unsigned index, const QString& name) {
    if (_refused.contains(name))
        return;
    auto port = std::make_unique<Port>();
    port->source = _nextSource;
    port->name = name;
    port->api = api.api;
    port->wakeFd = _wakeFd;
    QString failure;
    try {
        port->in = std::make_unique<RtMidiIn>(api.api, CLIENT_NAME, 1);
        port->in->setErrorCallback(
            [](RtMidiError::Type, const std::string& text, void* userData) {
                *static_cast<QString*>(userData) = QString::fromStdString(text);
            },
            &failure);
        port->in->ignoreTypes(true, true, true);
        port->in->setCallback(&Port::onMessage, port.get());
        port->in->openPort(index, "in");
        if (!port->in->isPortOpen() && failure.isEmpty())
            failure = QStringLiteral("the port did not open");
        port->in->setErrorCallback(ignoreError);
    } catch (const RtMidiError& error) {
        failure = QString::fromStdString(error.getMessage());
    }
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "MIDI: %s could not be opened (%s)\n", qPrintable(name), qPrintable(failure));
        _refused.append(name);
        return;
    }
    ++_nextSource;
    std::fprintf(stderr, "MIDI: playing from %s\n", qPrintable(name));
    _ports.push_back(std::move(port));
    emit sourceOpened(_ports.back()->source, name);
}

void MidiInput::close(std::size_t portIndex) {
    std::unique_ptr<Port> port = std::move(_ports[portIndex]);
    _ports.erase(_ports.begin() + static_cast<std::ptrdiff_t>(portIndex));
    // The client closes first, so no note arrives after the last one is taken.
    port->in.reset();
    drain(*port, steadyNowNs());
    std::fprintf(stderr, "MIDI: %s went away\n", qPrintable(port->name));
    emit sourceLost(port->source, port->name);
}

void MidiInput::drain() {
    const std::int64_t now = steadyNowNs();
    // A slot may close a port (a test, or the view going away): walk by source, not by iterator.
    std::vector<Port*> ports;
    for (const auto& port : _ports)
        ports.push_back(port.get());
    for (Port* port : ports)
        if (std::any_of(_ports.begin(), _ports.end(), [&](const auto& open) { return open.get() == port; }))
            drain(*port, now);
}

void MidiInput::drain(Port& port, std::int64_t nowNs) {
    while (const std::optional<Arrival> arrival = port.queue.pop()) {
        const MidiNote& note = arrival->note;
        if (note.isOn())
            emit noteOn(port.source, note.note, note.velocity,
                        static_cast<double>(nowNs - arrival->arrivedNs) / 1e6);
        else
            emit noteOff(port.source, note.note);
    }
}

} // namespace platform
