// Note-ons and note-offs read out of a port's MIDI bytes, however the port cuts them into messages.
#include "platform/midi/MidiNoteReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::MidiNote;
using platform::MidiNoteReader;

namespace {
// "+60/100" for a note-on of note 60 at velocity 100 on channel 0, "-60" for a note-off, "+60/100@9" on
// channel 9.
std::string read(MidiNoteReader& reader, const std::vector<std::vector<unsigned char>>& messages) {
    // Notes from all the messages go into one string, because the reader keeps its state from one
    // message to the next.
    std::string notes;
    for (const auto& message : messages)
        reader.read(message.data(), message.size(), [&](const MidiNote& note) {
            // A note-off is written without its velocity, so {0x80, 60, 64} gives "-60".
            notes += note.isOn() ? "+" + std::to_string(note.note) + "/" + std::to_string(note.velocity)
                                 : "-" + std::to_string(note.note);
            if (note.channel != 0)
                notes += "@" + std::to_string(note.channel);
            // The space follows every note, the last one too, which is why the expected strings
            // end in one.
            notes += " ";
        });
    return notes;
}
} // namespace

// A byte of 0x80 or more is a status: for channel messages the high half is the kind and the low
// half the channel, so 0x99 is a note-on on channel 9. Smaller bytes are data. Under running
// status, further data reuses the last channel status: after 0x90, the bytes 60 100 62 90 are two
// note-ons.
TEST(MIDINoteReader, ReadsNotesThroughRunningStatusAndPastEverythingElse) {
    struct Case {
        const char* what;
        // The outer list holds messages as the port delivers them, and a cut may fall inside a
        // note.
        std::vector<std::vector<unsigned char>> messages;
        std::string notes;
    };
    const Case cases[] = {
        {"a note-on and its note-off", {{0x90, 60, 100}, {0x80, 60, 64}}, "+60/100 -60 "},
        {"velocity 0 is a note-off", {{0x90, 60, 100}, {0x90, 60, 0}}, "+60/100 -60 "},
        {"running status in one message", {{0x90, 60, 100, 62, 90, 60, 0}}, "+60/100 +62/90 -60 "},
        {"running status across messages", {{0x90, 60, 100}, {62, 90}, {60, 0}}, "+60/100 +62/90 -60 "},
        {"a message cut inside a note", {{0x90, 60}, {100}}, "+60/100 "},
        {"the channel", {{0x99, 36, 127}, {0x89, 36, 0}}, "+36/127@9 -36@9 "},
        {"clock and sensing between a note's bytes", {{0x90, 0xF8, 60, 0xFE, 100}}, "+60/100 "},
        {"clock keeps the running status", {{0x90, 60, 100}, {0xF8}, {62, 90}}, "+60/100 +62/90 "},
        {"a system exclusive whose data looks like running-status notes",
         {{0x90, 60, 100}, {0xF0, 0x7E, 62, 90, 0xF7}, {0x90, 61, 80}},
         "+60/100 +61/80 "},
        {"a status inside a system exclusive ends it", {{0xF0, 0x7E, 0x90, 61, 80}}, "+61/80 "},
        {"a system exclusive cut into messages", {{0xF0, 0x7E, 60}, {100, 0xF7}, {0x90, 62, 1}}, "+62/1 "},
        {"a system exclusive ends the running status",
         {{0x90, 60, 100}, {0xF0, 1, 0xF7}, {62, 90}},
         "+60/100 "},
        {"other channel messages, with their one or two data bytes",
         {{0xB0, 7, 100}, {0xC0, 5}, {0xD0, 40}, {0xE0, 0, 64}, {0xA0, 60, 30}, {0x90, 63, 70}},
         "+63/70 "},
        {"running status of a controller is not a note", {{0xB0, 7, 100, 60, 100}}, ""},
        {"a song position ends the running status", {{0x90, 60, 100}, {0xF2, 1, 2}, {62, 90}}, "+60/100 "},
        {"data bytes before any status", {{60, 100}, {0x90, 64, 1}}, "+64/1 "},
        {"a status before its data is complete starts again", {{0x90, 60, 0x90, 61, 50}}, "+61/50 "},
        {"an empty message", {{}}, ""},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so an unfinished note or a running status cannot leak into
        // the next.
        MidiNoteReader reader;
        EXPECT_EQ(read(reader, c.messages), c.notes) << c.what;
    }
}
