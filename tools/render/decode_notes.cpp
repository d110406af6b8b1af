// tackpiano-decode: decodes MP3 notes with libmpg123 (gapless, as the app and the renderer read them) into
// 32-bit float stereo wave files at 44100 Hz, which tackpiano-render --sounds reads back unchanged.
#include "app/assets/mp3/NoteCatalogue.h"
#include "app/assets/mp3/NoteRecordings.h"
#include "engine/util/SampleRate.h"
#include "engine/util/WaveFile.h"
#include "platform/mp3/Mp3Decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE =
    "usage: tackpiano-decode OUTDIR [FILE.mp3 ...]\n"
    "  without files: the app's 37 notes as OUTDIR/0.wav ... OUTDIR/36.wav (by catalogue index)\n"
    "  with files:    each FILE.mp3 as OUTDIR/FILE.wav\n";

// A WAVE_FORMAT_IEEE_FLOAT file: the frames' bits exactly as decoded.
void writeFloatWave(const std::filesystem::path& path, const std::vector<float>& interleaved) {
    // Each float takes 4 bytes, so one second of stereo is 88200 floats and 352800 bytes.
    const auto dataBytes = std::uint32_t(interleaved.size() * sizeof(float));
    const auto header = engine::WaveFile::header(3, 2, 32, engine::SAMPLE_RATE, dataBytes); // IEEE float
    std::vector<char> data(dataBytes);
    std::memcpy(data.data(), interleaved.data(), dataBytes); // little-endian floats, as the file wants
    // The data goes to a neighbour first, such as 0.wav.part for 0.wav, so a failed write never
    // leaves a broken file under the final name.
    const std::filesystem::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        out.write(data.data(), std::streamsize(data.size()));
        // Closing flushes what is still buffered, so the check has to come after it to notice a
        // disk that fills up at the last moment.
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + temp.string());
    }
    // Reached only when the write succeeded. The temporary file is in the target's own folder, and
    // the rename replaces an older file there.
    std::filesystem::rename(temp, path);
}

} // namespace

int main(int argc, char* argv[]) {
    // The count is tested first because argv[1] can be read only when an argument was given.
    if (argc < 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::cerr << USAGE;
        // Help that was asked for is a success, while a call without arguments is a usage error
        // with status 2.
        return argc < 2 ? 2 : 0;
    }
    const std::filesystem::path outDir = argv[1];
    try {
        if (!std::filesystem::is_directory(outDir))
            throw std::runtime_error(outDir.string() + " is not a folder");
        if (argc == 2) {
            for (const std::uint32_t index : app::NoteCatalogue::indices(false))
                writeFloatWave(outDir / (std::to_string(index) + ".wav"),
                               platform::Mp3Decoder::decodeAll(app::NoteRecordings::bytes(index)));
            return 0;
        }
        // Each file is written before the next is opened, so the results of earlier files stay
        // when a later one fails.
        for (int i = 2; i < argc; ++i) {
            const std::filesystem::path mp3 = argv[i];
            std::ifstream in(mp3, std::ios::binary);
            if (!in)
                throw std::runtime_error("cannot open " + mp3.string());
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>()};
            if (in.bad())
                throw std::runtime_error("cannot read " + mp3.string());
            try {
                // Only the file name is kept from the input path: takes/C4.mp3 becomes
                // OUTDIR/C4.wav.
                writeFloatWave(outDir / mp3.filename().replace_extension(".wav"),
                               platform::Mp3Decoder::decodeAll(bytes));
            } catch (const platform::Mp3Error& e) {
                throw std::runtime_error(mp3.string() + ": " + e.what());
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tackpiano-decode: " << e.what() << "\n";
        return 1;
    }
}
