/*
 * Accepts or refuses a wave file by reading its layout with the engine's reader and checking it
 * step by step, from the format down to whole frames; only a layout that passes becomes a WavData.
 */
#include "platform/wav/WavData.h"

#include "engine/util/WaveReader.h"

#include <string>

namespace platform {

WavData WavData::parse(const QByteArray& wav) {
    using engine::WaveReader;
    WaveReader::Layout layout;
    try {
        layout = WaveReader::layout(reinterpret_cast<const std::uint8_t*>(wav.constData()),
                                    static_cast<std::size_t>(wav.size()), WaveReader::Reading::Complete);
    } catch (const engine::WaveFormatError& error) {
        // The engine's exception becomes this layer's own, so callers need to catch just
        // WavFormatError for a bad file.
        throw WavFormatError(error.what());
    }
    if (layout.format != WaveReader::FORMAT_PCM)
        throw WavFormatError("The wave file is not plain PCM (format " + std::to_string(layout.format) +
                             ").");
    if (layout.channels != CHANNELS || layout.bitsPerSample != BITS_PER_SAMPLE ||
        layout.sampleRate != SAMPLE_RATE)
        throw WavFormatError("The wave file is " + std::to_string(layout.channels) + " channel(s), " +
                             std::to_string(layout.bitsPerSample) + "-bit, " +
                             std::to_string(layout.sampleRate) +
                             " Hz; only 16-bit stereo at 44100 Hz is supported.");
    // Two channels of 16 bits make a frame of 4 bytes, so the byte rate must be 44100 * 4 =
    // 176400.
    if (layout.blockAlign != BYTES_PER_FRAME || layout.byteRate != SAMPLE_RATE * BYTES_PER_FRAME)
        throw WavFormatError("The wave file's format chunk is inconsistent.");
    if (layout.dataBytes % BYTES_PER_FRAME != 0)
        throw WavFormatError("The wave file's data does not hold whole frames.");
    WavData data;
    data.dataOffset = static_cast<qsizetype>(layout.dataOffset);
    // The remainder was checked above, so nothing is cut off: 176400 data bytes are 44100 frames,
    // one second.
    data.frames = static_cast<qsizetype>(layout.dataBytes / BYTES_PER_FRAME);
    return data;
}

} // namespace platform
