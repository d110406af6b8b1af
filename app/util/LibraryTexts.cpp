/*
 * Turns a recording's byte count, date and file name into display strings, keeping no state
 * between calls. Sizes round up twice, to kilobytes and then megabytes. spokenDescription() reads
 * the unit back from the end of the finished size text, so its suffixes must match those
 * sizeText() writes.
 */
#include "app/util/LibraryTexts.h"

#include <algorithm>
#include <cstdio>

namespace app::LibraryTexts {

namespace {
constexpr std::int64_t KILOBYTE = 1024;

std::int64_t divideRoundingUp(std::int64_t value, std::int64_t by) {
    return value / by + (value % by != 0 ? 1 : 0);
}

std::string grouped(std::int64_t value, std::string_view separator) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The separator goes in where a multiple of three digits remains: "1024" gets it before
        // the 0, while i != 0 keeps "512" from starting with one.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}
} // namespace

std::string sizeText(std::int64_t bytes, std::string_view groupSeparator) {
    const std::int64_t kilobytes = divideRoundingUp(std::max<std::int64_t>(0, bytes), KILOBYTE);
    // 1,048,576 bytes make exactly 1024 and stay in K; one byte more rounds up to 1025, which then
    // rounds up to 2MB.
    if (kilobytes > KILOBYTE)
        return grouped(divideRoundingUp(kilobytes, KILOBYTE), groupSeparator) + "MB";
    return grouped(kilobytes, groupSeparator) + "K";
}

std::string dateText(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 9999)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    return text;
}

std::string stats(std::string_view date, std::string_view size) {
    return std::string(date) + "  " + std::string(size);
}

std::string spokenDescription(std::string_view name, std::string_view date, std::string_view size) {
    const bool megabytes = endsWith(size, "MB");
    // The min keeps the subtraction from wrapping below zero when the size is empty.
    std::string number(size.substr(0, size.size() - (megabytes ? 2 : std::min<std::size_t>(1, size.size()))));
    const bool one = number == "1";
    number += megabytes ? (one ? " megabyte" : " megabytes") : (one ? " kilobyte" : " kilobytes");
    const std::string shownName = name.empty() ? "Recording without a name" : std::string(name);
    return shownName + ", saved " + std::string(date) + ", " + number;
}

std::string listedName(std::string_view fileName) {
    return std::string(fileName.substr(0, fileName.size() - std::min<std::size_t>(4, fileName.size())));
}

} // namespace app::LibraryTexts
