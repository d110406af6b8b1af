/*
 * Checks the performance parser from two sides: texts that must give an exact note sequence, and
 * texts that must be refused with an exact message. The refusals sit in one table run by one loop,
 * so a further case needs just a row. Input comes from string literals and no file is opened.
 */
#include "tools/render/PerformanceFile.h"

#include <gtest/gtest.h>

#include <string>

using tools::PerformanceFile;
using tools::PerformanceFileError;

TEST(PerformanceFileTest, ReadsNotesWithHeaderCommentsAndBlankLines) {
    // The text mixes CRLF and LF endings, padded fields, a trailing comment, two notes at the same
    // offset and a last line without a newline.
    const auto notes = PerformanceFile::parse("# a take\n"
                                              "offsetMs,sampleIndex,volume\n"
                                              "\n"
                                              "0,5,1\r\n"
                                              "  250 , 36 , 0.5   # louder later\n"
                                              "250,0,0.2\n"
                                              "1000,12,0");
    const app::NoteSequence expected = {{0, 5, 1}, {250, 36, 0.5}, {250, 0, 0.2}, {1000, 12, 0}};
    EXPECT_EQ(notes, expected);
    // The literal is split because a hex escape swallows the hex digits after it: joined, the 0 of
    // the offset would become part of \xBF.
    EXPECT_EQ(PerformanceFile::parse("\xEF\xBB\xBF"
                                     "0,5,1\n"),
              (app::NoteSequence{{0, 5, 1}}));
}

TEST(PerformanceFileTest, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"0,1,1\n10,x,1\n", "line 2: sampleIndex \"x\" is not a number"},
        {"0,1,1\n10,2,1,4\n", "line 2: expected 3 fields (offsetMs,sampleIndex,volume), found 4"},
        {"0,1,1\n\n# ok\n500,2,1\n499,3,1\n", "line 5: offsetMs 499 is earlier than the note before it"},
        {"-5,1,1\n", "line 1: offsetMs -5 is negative"},
        {"0,37,1\n", "line 1: sampleIndex 37 is not a whole number from 0 to 36"},
        {"0,-1,1\n", "line 1: sampleIndex -1 is not a whole number from 0 to 36"},
        {"0,2.5,1\n", "line 1: sampleIndex 2.5 is not a whole number from 0 to 36"},
        {"0,1,1.01\n", "line 1: volume 1.01 is outside 0 to 1"},
        {"0,1,-0.5\n", "line 1: volume -0.5 is outside 0 to 1"},
        {"0,1,nan\n", "line 1: volume \"nan\" is not a number"},
        {"0,1,1e999\n", "line 1: volume \"1e999\" is not a number"},
        {"0x10,1,1\n", "line 1: offsetMs \"0x10\" is not a number"},
        {"0,1,\n", "line 1: volume \"\" is not a number"},
        // A header is only a header on the first line, and only when no field is a number.
        {"0,1,1\noffsetMs,sampleIndex,volume\n", "line 2: offsetMs \"offsetMs\" is not a number"},
        {"offsetMs,1,volume\n", "line 1: offsetMs \"offsetMs\" is not a number"},
        {"", "line 1: the file holds no notes"},
        {"offsetMs,sampleIndex,volume\n# nothing yet\n", "line 2: the file holds no notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            PerformanceFile::parse(c.text);
            // Reached when parse() returns normally; the failure is recorded and the loop goes on
            // to the next case.
            ADD_FAILURE() << "accepted";
        } catch (const PerformanceFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
