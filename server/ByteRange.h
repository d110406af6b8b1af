#pragma once

#include <cstdint>
#include <string_view>

namespace server {

/// What a Range request header asks of a file of known size. One range is served; a list of ranges or a
/// header that does not parse is answered with the whole file, as HTTP allows.
struct ByteRange {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0; ///< first byte, for Part
    std::uint64_t last = 0;  ///< last byte (inclusive), for Part

    /// `header` is the Range header's value; empty when there is none.
    static ByteRange parse(std::string_view header, std::uint64_t fileSize);
};

} // namespace server
