#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

/// The texts the library shows for a saved recording, the same in both front ends; each front end hands in
/// what its locale says (the digit group separator) and the file's date in local time.
namespace LibraryTexts {
/// Kilobytes (bytes / 1024, rounded up) and "K", or, above 1024 kilobytes, megabytes (kilobytes / 1024,
/// rounded up) and "MB": "512K", "1,024K", "2MB". Digits are grouped in threes with `groupSeparator`
/// (empty: not grouped, as the "C" locale writes them).
std::string sizeText(std::int64_t bytes, std::string_view groupSeparator);
/// "MM/DD/YYYY", month and day always two digits; empty when the date is not one (month 0, say).
std::string dateText(int year, int month, int day);
/// `dateText`, two blanks, `sizeText`: the row's line of facts.
std::string stats(std::string_view date, std::string_view size);
/// What a screen reader says for a row: the name (or that it has none), the date, and the size with its
/// unit spelt out ("Morning, saved 01/02/2027, 512 kilobytes").
std::string spokenDescription(std::string_view name, std::string_view date, std::string_view size);
/// The name the library lists for a file: the file name without its last four characters (".mp3").
std::string listedName(std::string_view fileName);
} // namespace LibraryTexts

} // namespace app
