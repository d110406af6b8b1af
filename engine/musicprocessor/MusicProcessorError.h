#pragma once

#include <stdexcept>
#include <string>

namespace engine {

/// The error raised by the engine and its parameters; the message is the exact text the caller sees.
class MusicProcessorError : public std::runtime_error {
public:
    explicit MusicProcessorError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace engine
