#pragma once

#include <stdexcept>
#include <string>

namespace engine {

/// Raised by an ordered push into a `SortedEventList` whose time would break the order; carries the exact
/// message. Not a MusicProcessorError.
class SortedEventListError : public std::runtime_error {
public:
    explicit SortedEventListError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace engine
