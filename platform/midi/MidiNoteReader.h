#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

/// A note starting or ending on a MIDI controller.
struct MidiNote {
    /// The note number, 0 to 127.
    std::uint8_t note = 0;
    /// The note-on's velocity, 1 to 127; 0 for a note-off.
    std::uint8_t velocity = 0;
    /// The channel, 0 to 15.
    std::uint8_t channel = 0;

    bool isOn() const { return velocity > 0; }
};

/// Reads note-ons and note-offs out of one port's MIDI bytes, however the port cuts them into messages:
/// a running status (data bytes after an earlier status) continues the last note message, a note-on with
/// velocity 0 is a note-off, and system exclusive, clock and every other message are skipped. Keeps the
/// running status from one call to the next. Never locks and never allocates, so a MIDI thread can use it.
class MidiNoteReader {
public:
    /// Calls `sink(MidiNote)` for each note-on and note-off the bytes complete, in order.
    template <typename Sink> void read(const unsigned char* bytes, std::size_t size, Sink&& sink) {
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned char byte = bytes[i];
            if (byte >= 0xF8)
                continue; // real time (clock, start, stop, sensing): between any bytes, changes nothing
            if (byte >= 0x80) {
                // A status. Any but a channel's ends a running status; a system exclusive runs to its end.
                _inSysex = byte == 0xF0;
                _status = byte < 0xF0 ? byte : 0;
                _count = 0;
                continue;
            }
            if (_inSysex || _status == 0)
                continue;
            _data[_count++] = byte;
            if (_count < dataBytes(_status))
                continue;
            _count = 0;
            const unsigned kind = _status & 0xF0u;
            if (kind == 0x90 || kind == 0x80) {
                MidiNote note;
                note.note = _data[0];
                note.velocity = kind == 0x90 ? _data[1] : 0;
                note.channel = static_cast<std::uint8_t>(_status & 0x0Fu);
                sink(note);
            }
        }
    }

private:
    static int dataBytes(unsigned char status) {
        const unsigned kind = status & 0xF0u;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2; // a program change and channel pressure take one
    }

    unsigned char _status = 0;
    unsigned char _data[2]{};
    int _count = 0;
    bool _inSysex = false;
};

} // namespace platform
