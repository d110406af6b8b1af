/*
 * Formats a pattern by walking it once, copying plain characters and handing each conversion to a
 * reader and then a writer. The reader splits a conversion into flags, width, precision and
 * letter; the writer builds a fresh directive from these parts that matches the type of the
 * argument, so the pattern itself never reaches snprintf. An argument that does not suit its
 * letter falls back to its text form, padded to the width.
 */
#include "engine/musicprocessor/PrintfFormatter.h"

#include "engine/util/NumberText.h"

#include <cstdio>

namespace engine {

namespace {

constexpr std::string_view FLAGS = "-+ #0";
constexpr std::string_view INTEGER_LETTERS = "diuoxXc";
constexpr std::string_view REAL_LETTERS = "fFeEgGaA";
// A fifth digit ends the conversion: "%12345d" is read as width 1234 without a letter, and "5d"
// stays behind as plain text.
constexpr std::size_t MAX_NUMBER_DIGITS = 4;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Conversion {
    std::string flags;
    std::string width;
    std::string precision; // with its leading "." when given
    char letter = 0;       // 0 when no conversion letter follows
    std::size_t end = 0;   // position after what the conversion covers
};

// Reads the conversion whose "%" is at `start` (known to be followed by a character that is not "%").
Conversion readConversion(std::string_view pattern, std::size_t start) {
    Conversion conversion;
    std::size_t at = start + 1;
    while (at < pattern.size() && FLAGS.find(pattern[at]) != std::string_view::npos) {
        conversion.flags += pattern[at++];
    }
    while (at < pattern.size() && isDigit(pattern[at]) && conversion.width.size() < MAX_NUMBER_DIGITS) {
        conversion.width += pattern[at++];
    }
    if (at < pattern.size() && pattern[at] == '.') {
        conversion.precision.push_back('.');
        ++at;
        // The stored "." counts towards the size, so "<=" here admits the same four digits as "<"
        // does for the width.
        while (at < pattern.size() && isDigit(pattern[at]) &&
               conversion.precision.size() <= MAX_NUMBER_DIGITS) {
            conversion.precision += pattern[at++];
        }
    }
    // The two-letter lengths come first; otherwise "hh" would be taken as "h" and the second "h"
    // would stand where the letter is expected.
    for (std::string_view length : {"hh", "ll", "h", "l", "j", "z", "t", "L"}) {
        if (pattern.substr(at).starts_with(length)) {
            at += length.size();
            break;
        }
    }
    if (at < pattern.size() &&
        (INTEGER_LETTERS.find(pattern[at]) != std::string_view::npos ||
         REAL_LETTERS.find(pattern[at]) != std::string_view::npos || pattern[at] == 's')) {
        conversion.letter = pattern[at++];
    }
    conversion.end = at;
    return conversion;
}

// The first call only measures, the second writes. The extra character makes room for the
// terminator and is trimmed afterwards. The value must have exactly the type the directive names,
// since snprintf cannot check it.
template <typename Value> std::string printfOne(const std::string& directive, Value value) {
    const int size = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), directive.c_str(), value);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// Keeps only "-" and the width; a precision would cut the text short. "%-6.1d" with the text "ab"
// becomes "%-6s" and gives "ab" followed by four blanks.
std::string padded(const std::string& text, const Conversion& conversion) {
    std::string directive(1, '%');
    if (conversion.flags.find('-') != std::string::npos) {
        directive += '-';
    }
    directive.append(conversion.width).append(1, 's');
    return printfOne(directive, text.c_str());
}

std::string write(const Conversion& conversion, const FormatArgument* argument) {
    if (argument == nullptr) {
        return {};
    }
    const char letter = conversion.letter;
    // Drop what C leaves undefined for a letter: "#" outside o x X and the reals, "0" for c and s, and a
    // precision for c.
    std::string flags;
    for (char flag : conversion.flags) {
        const bool alternative = std::string_view("oxXfFeEgGaA").find(letter) != std::string_view::npos;
        if ((flag == '#' && !alternative) || (flag == '0' && (letter == 'c' || letter == 's'))) {
            continue;
        }
        flags += flag;
    }
    std::string directive(1, '%');
    directive.append(flags).append(conversion.width);
    if (letter != 'c') {
        directive.append(conversion.precision);
    }
    const auto* integer = std::get_if<std::int64_t>(argument);
    const auto* real = std::get_if<double>(argument);
    // Any argument goes through its text form here, so a precision cuts numbers too: "%.2s" with
    // 123 gives "12".
    if (letter == 's') {
        return printfOne(directive.append(1, 's'), PrintfFormatter::toText(*argument).c_str());
    }
    if (letter == 'c' && integer != nullptr) {
        return printfOne(directive.append(1, 'c'), static_cast<int>(*integer));
    }
    if ((letter == 'd' || letter == 'i') && integer != nullptr) {
        // The length from the pattern was dropped while reading, so "ll" always fits the 64-bit
        // value: "%hhd" with 300 prints 300.
        return printfOne(directive.append("lld"), static_cast<long long>(*integer));
    }
    if (letter != 0 && INTEGER_LETTERS.find(letter) != std::string_view::npos && integer != nullptr) {
        // These letters print the unsigned bit pattern, so -1 with "%x" gives sixteen "f".
        return printfOne(directive.append("ll").append(1, letter), static_cast<unsigned long long>(*integer));
    }
    if (letter != 0 && REAL_LETTERS.find(letter) != std::string_view::npos &&
        (real != nullptr || integer != nullptr)) {
        return printfOne(directive.append(1, letter),
                         real != nullptr ? *real : static_cast<double>(*integer));
    }
    // Reached when the letter is missing or does not suit the argument: "%5d" with the text "ab"
    // gives three blanks and "ab".
    return padded(PrintfFormatter::toText(*argument), conversion);
}

// A "%" at `at` is a conversion when it stands alone (no "%" on either side) and something follows it.
bool isConversionStart(std::string_view pattern, std::size_t at) {
    // Looking at both neighbours rules out every "%" of a run: in "%%d" the first has one after
    // it, the second one before it.
    return pattern[at] == '%' && at + 1 < pattern.size() && pattern[at + 1] != '%' &&
           (at == 0 || pattern[at - 1] != '%');
}

} // namespace

std::uint32_t PrintfFormatter::countConversions(std::string_view pattern) {
    std::uint32_t count = 0;
    // Steps through single characters while format jumps over whole conversions. Both find the
    // same starts because readConversion never consumes a second "%": "% %d" counts as two either
    // way.
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (isConversionStart(pattern, at)) {
            ++count;
        }
    }
    return count;
}

std::string PrintfFormatter::format(std::string_view pattern, const std::vector<FormatArgument>& arguments) {
    std::string text;
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < pattern.size()) {
        if (!isConversionStart(pattern, at)) {
            text += pattern[at++];
            continue;
        }
        const Conversion conversion = readConversion(pattern, at);
        text += write(conversion, next < arguments.size() ? &arguments[next] : nullptr);
        // A conversion without a letter uses up an argument as well: "%q-%d" with 1 and 2 gives
        // "1q-2".
        ++next;
        // The end lies at least one past the "%", so the loop always advances.
        at = conversion.end;
    }
    return text;
}

std::string PrintfFormatter::toText(const FormatArgument& argument) {
    if (const auto* integer = std::get_if<std::int64_t>(&argument)) {
        return std::to_string(*integer);
    }
    if (const auto* real = std::get_if<double>(&argument)) {
        return formatReal(*real, RealTextForm::ShortestUnsignedZero);
    }
    return std::get<std::string>(argument);
}

} // namespace engine
