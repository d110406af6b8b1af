#pragma once

#include "app/vo/NoteRecord.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace tools {

/// A performance file is refused; the message names the line at fault.
class PerformanceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads performance files: one note a line as `offsetMs,sampleIndex,volume`, with an optional header
/// line, blank lines, and `#` comments (whole lines or the rest of a line).
class PerformanceFile {
public:
    static constexpr unsigned MAX_SAMPLE_INDEX = 36;

    /// The notes of the file's text, in file order. Throws PerformanceFileError ("line N: ...") for a
    /// field that is not a number, a wrong number of fields, a negative or decreasing offset, an index
    /// outside 0 to 36 or not whole, a volume outside 0 to 1, and for a file without notes.
    static app::NoteSequence parse(std::string_view text);

    /// The same for the file at `path`; an unreadable file throws too.
    static app::NoteSequence read(const std::string& path);
};

} // namespace tools
