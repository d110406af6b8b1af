// The MP3 decoder over libmpg123: exact gapless lengths, piecewise decoding, and clear errors for bad bytes.
#include "mp3/Mp3Decoder.h"
#include "mp3/Mp3Sound.h"

#include <gtest/gtest.h>

#include <string>

using platform::Mp3Decoder;
using platform::Mp3Error;

namespace {

struct BadInput {
    const char* what;
    QByteArray bytes;
};

QByteArray riffWave() {
    QByteArray wav("RIFF\x24\x10\x00\x00WAVEfmt ", 16);
    wav.append(QByteArray(4096, '\x11'));
    return wav;
}

QByteArray pseudoRandom(int size) {
    QByteArray bytes(size, '\0');
    unsigned state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace

TEST(Mp3DecoderTest, BytesThatAreNotAnMp3AreRefusedWithAText) {
    const BadInput cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("this is not an mp3, just some text that goes on for a while")},
        {"wave file", riffWave()},
        {"noise", pseudoRandom(20000)},
        {"zeros", QByteArray(20000, '\0')},
    };
    for (const BadInput& input : cases) {
        SCOPED_TRACE(input.what);
        try {
            Mp3Decoder decoder(input.bytes);
            FAIL() << "accepted";
        } catch (const Mp3Error& error) {
            EXPECT_NE(std::string(error.what()).find("MP3"), std::string::npos) << error.what();
        }
        EXPECT_THROW(Mp3Decoder::decodeAll(input.bytes), Mp3Error);
        EXPECT_THROW(platform::Mp3Sound{input.bytes}, Mp3Error);
    }
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
