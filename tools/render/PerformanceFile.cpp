/*
 * Turns comma-separated text into a time-ordered note sequence. read() loads a file and hands its
 * text to parse(), which walks it line by line, drops comments and blanks, splits and converts the
 * fields and checks their ranges. The first mistake ends the parse with an exception that names
 * its line, so a caller gets a complete sequence or none.
 */
#include "tools/render/PerformanceFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace tools {
namespace {

std::string_view trim(std::string_view s) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Empty fields are kept, so "0,1," gives three fields with the last one empty and is reported as a
// bad volume, not a wrong count.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = line.find(',');
        fields.push_back(trim(line.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        line.remove_prefix(comma + 1);
    }
}

std::optional<double> toNumber(std::string_view field) {
    // from_chars() does not accept a leading plus, so it is dropped first.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field must be used up: "0x10" stops at the x after reading 0. An overflow such as
    // 1e999 is caught by the error code, and "nan" by the finite check.
    if (field.empty() || ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

[[noreturn]] void fail(std::size_t lineNumber, const std::string& what) {
    throw PerformanceFileError("line " + std::to_string(lineNumber) + ": " + what);
}

} // namespace

app::NoteSequence PerformanceFile::parse(std::string_view text) {
    static const char* const FIELD_NAMES[] = {"offsetMs", "sampleIndex", "volume"};
    if (text.starts_with("\xEF\xBB\xBF")) // a byte-order mark, as some spreadsheets write
        text.remove_prefix(3);
    app::NoteSequence notes;
    bool sawContent = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline uses up the rest of the text, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        // The comment is cut off before the split, so commas inside it do not count as fields.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        // Comments and blank lines above the header do not use up its place.
        const bool firstContentLine = !sawContent;
        sawContent = true;

        const auto fields = splitFields(line);
        if (fields.size() != 3)
            fail(lineNumber,
                 "expected 3 fields (offsetMs,sampleIndex,volume), found " + std::to_string(fields.size()));
        std::optional<double> values[3];
        int numbers = 0;
        for (int i = 0; i < 3; ++i)
            numbers += (values[i] = toNumber(fields[i])).has_value() ? 1 : 0;
        // A first line of three names is the header; a line mixing names and numbers is a mistake.
        if (numbers == 0 && firstContentLine)
            continue;
        for (int i = 0; i < 3; ++i)
            if (!values[i])
                fail(lineNumber,
                     std::string(FIELD_NAMES[i]) + " \"" + std::string(fields[i]) + "\" is not a number");

        const double offsetMs = *values[0], index = *values[1], volume = *values[2];
        if (offsetMs < 0)
            fail(lineNumber, "offsetMs " + std::string(fields[0]) + " is negative");
        // Equal offsets pass, which lets several notes start together.
        if (!notes.empty() && offsetMs < notes.back().offsetMs)
            fail(lineNumber, "offsetMs " + std::string(fields[0]) + " is earlier than the note before it");
        // Checked while still a double, so the conversion to an unsigned integer below is exact
        // and in range.
        if (index < 0 || index > MAX_SAMPLE_INDEX || index != std::floor(index))
            fail(lineNumber, "sampleIndex " + std::string(fields[1]) + " is not a whole number from 0 to 36");
        if (volume < 0 || volume > 1)
            fail(lineNumber, "volume " + std::string(fields[2]) + " is outside 0 to 1");
        notes.push_back({offsetMs, static_cast<std::uint32_t>(index), volume});
    }
    // A header alone also ends up here. Empty text has no lines, so the number is raised to 1.
    if (notes.empty())
        throw PerformanceFileError("line " + std::to_string(std::max<std::size_t>(lineNumber, 1)) +
                                   ": the file holds no notes");
    return notes;
}

app::NoteSequence PerformanceFile::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PerformanceFileError("cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw PerformanceFileError("cannot read " + path);
    // An empty file is not a read error and gets its message from parse(). The notes hold numbers,
    // not views, so the temporary string may go afterwards.
    return parse(text.str());
}

} // namespace tools
