#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

class SoundFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads a RIFF/WAVE file of integer PCM (8, 16, 24 or 32 bits) or 32-bit float, mono or stereo, at
/// 44100 frames per second, into left, right float pairs (engine::WaveReader; a file cut short gives the
/// frames it holds). Anything else throws SoundFileError, naming the file.
class WavDecoder {
public:
    static std::vector<float> decodeFile(const std::string& path);
    static std::vector<float> decode(const std::vector<unsigned char>& bytes, const std::string& name);
};

} // namespace tools
