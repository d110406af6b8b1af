/*
 * Loads a wave file into memory and lets engine::WaveReader find its layout and convert it to
 * stereo floats, turning its format errors into SoundFileError.
 */
#include "tools/render/WavDecoder.h"

#include "engine/util/WaveReader.h"

#include <fstream>
#include <iterator>

namespace tools {

std::vector<float> WavDecoder::decodeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SoundFileError("cannot open " + path);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes, path);
}

std::vector<float> WavDecoder::decode(const std::vector<unsigned char>& bytes, const std::string& name) {
    using engine::WaveReader;
    try {
        const WaveReader::Layout layout =
            WaveReader::layout(bytes.data(), bytes.size(), WaveReader::Reading::ToTheEnd);
        return WaveReader::decodeStereo(bytes.data(), layout);
    } catch (const engine::WaveFormatError& error) {
        // name serves only this message; the bytes alone decide the result.
        throw SoundFileError(name + ": " + error.what());
    }
}

} // namespace tools
