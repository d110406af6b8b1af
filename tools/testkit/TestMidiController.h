#pragma once

// A MIDI controller for tests: a client of one RtMidi back end (the JACK of tools/testkit/PrivateJack.h, or
// the ALSA sequencer) with one MIDI source port of its own, which the app under test finds and opens.
// Links RtMidi (pkg-config rtmidi).

#include <RtMidi.h>

#include <string>
#include <vector>

namespace tacktest {

class TestMidiController {
public:
    TestMidiController(RtMidi::Api api, const std::string& portName)
        : _out(api, "tackpiano test controller") {
        _out.setErrorCallback([](RtMidiError::Type, const std::string&, void*) {});
        _out.openVirtualPort(portName);
    }
    /// Sends `bytes` as one message.
    void send(std::vector<unsigned char> bytes) { _out.sendMessage(&bytes); }

private:
    RtMidiOut _out;
};

} // namespace tacktest
