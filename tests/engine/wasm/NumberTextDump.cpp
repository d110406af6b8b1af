// Writes the number texts of a fixed spread of doubles, and the values read back from texts around them, one
// line a value. Built natively and by emscripten (whose standard library lacks the floating-point
// conversions, so both builds take them from {fmt} and fast_float), the two programs must write the same
// bytes.
#include "engine/util/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>

namespace {

std::string bitsOf(std::optional<double> value) {
    if (!value) {
        return "none";
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &*value, sizeof bits);
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

void writeLine(double value) {
    using engine::formatReal;
    using engine::RealTextForm;
    const std::string shortest = formatReal(value, RealTextForm::Shortest);
    const std::string digits21 = formatReal(value, RealTextForm::SignificantDigits21);
    // The 21-digit text cut to 12 digits, and the shortest with a digit added: texts between doubles.
    const std::size_t exponent = std::min(digits21.find('e'), digits21.size());
    const std::string cut =
        digits21.substr(0, std::min<std::size_t>(exponent, 13)) + digits21.substr(exponent);
    const std::size_t shortestExponent = std::min(shortest.find('e'), shortest.size());
    const std::string longer = shortest.substr(0, shortestExponent) +
                               (shortest.find('.') < shortestExponent ? "1" : ".1") +
                               shortest.substr(shortestExponent);
    std::printf("%s %s %s %s %s %s %s\n", bitsOf(value).c_str(), shortest.c_str(),
                formatReal(value, RealTextForm::ShortestUnsignedZero).c_str(), digits21.c_str(),
                bitsOf(engine::readReal(digits21, engine::InfinityWord::Accepted)).c_str(),
                bitsOf(engine::readReal(cut, engine::InfinityWord::Refused)).c_str(),
                bitsOf(engine::readReal(longer, engine::InfinityWord::Refused)).c_str());
}

} // namespace

int main() {
    std::mt19937_64 random(18);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        writeLine(value);
    }
    for (double value : {0.0, -0.0}) {
        writeLine(value);
    }
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        writeLine(std::ldexp(1.0, exponent));
    }
    for (int i = 0; i < 2000; ++i) {
        writeLine(static_cast<double>(random() % 1000000) / static_cast<double>(1 + random() % 1000));
    }
    for (const char* text : {"0x7fffffffffffffffffff", "0x10000000000000801", "1e-99999", "-1e99999", " 2.5 ",
                             "0x", "1e", ".", "-Infinity", "--1", "inf"}) {
        std::printf("%s %s\n", text, bitsOf(engine::readReal(text, engine::InfinityWord::Accepted)).c_str());
    }
    return 0;
}
