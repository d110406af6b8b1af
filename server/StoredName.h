#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

/// The names under which recordings are stored: 12 base62 characters from the kernel's random source,
/// about 71 bits, so a name cannot be guessed and a list of them cannot be walked.
class StoredName {
public:
    static constexpr std::size_t LENGTH = 12;

    /// A fresh random name of `length` base62 characters. Throws std::system_error if the kernel's random
    /// source fails.
    static std::string generate(std::size_t length = LENGTH);
    /// True when `text` has the form of a stored name (it may still be unknown).
    static bool isWellFormed(std::string_view text);
};

} // namespace server
