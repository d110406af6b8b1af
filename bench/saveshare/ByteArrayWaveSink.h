#pragma once

#include "engine/util/WaveFile.h"

#include <QByteArray>

#include <cstring>
#include <utility>

namespace app {

/// A render's wave file made straight into a QByteArray, block by block, so the finished recording is
/// handed on without copying it (for a minute of music an 11 MB copy, several milliseconds of the GUI
/// thread).
class ByteArrayWaveSink final : public engine::WaveSink {
public:
    /// Starts a new file, with room for `bytes` so that no block makes it move.
    void restart(std::size_t bytes) {
        _bytes = QByteArray();
        _bytes.reserve(static_cast<qsizetype>(bytes));
    }
    void append(const std::uint8_t* bytes, std::size_t count) override {
        _bytes.append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
    }
    void overwrite(std::size_t offset, const std::uint8_t* bytes, std::size_t count) override {
        std::memcpy(_bytes.data() + offset, bytes, count);
    }
    /// Hands the bytes over; the sink is empty afterwards.
    QByteArray take() { return std::exchange(_bytes, QByteArray()); }

private:
    QByteArray _bytes;
};

} // namespace app
