#pragma once

#include "engine/util/WaveFile.h"

#include <string>

namespace tools {

/// A wave file's bytes written straight to disk as they are made: into a temporary file beside the target,
/// renamed over the target by commit(), so a reader never sees a half-written file. A sink that is not
/// committed removes its temporary file. Failures throw std::runtime_error naming the target.
class AtomicFileSink final : public engine::WaveSink {
public:
    explicit AtomicFileSink(std::string path);
    ~AtomicFileSink() override;
    AtomicFileSink(const AtomicFileSink&) = delete;
    AtomicFileSink& operator=(const AtomicFileSink&) = delete;

    void append(const std::uint8_t* bytes, std::size_t count) override;
    void overwrite(std::size_t offset, const std::uint8_t* bytes, std::size_t count) override;

    /// Puts the file in the target's place.
    void commit();

private:
    [[noreturn]] void fail(const std::string& what);

    std::string _path;
    std::string _tempPath;
    int _fd = -1;
};

} // namespace tools
