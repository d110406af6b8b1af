#include "engine/util/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Both directions work on exact big integers instead of the standard library's floating-point
// std::to_chars / std::from_chars, which not every toolchain we build with provides. A double is an integer
// times a power of two, so its exact decimal digits are those of an integer (times a power of five when the
// power of two is negative); reading divides exactly and rounds once, half to even.

namespace engine {

namespace {

/// An unsigned integer of any size, little-endian in 32-bit limbs, with just the operations the conversions
/// need. An empty limb list is zero.
class BigUnsigned {
public:
    BigUnsigned() = default;
    explicit BigUnsigned(std::uint64_t value) {
        while (value != 0) {
            _limbs.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    bool isZero() const { return _limbs.empty(); }

    int bitLength() const {
        if (_limbs.empty()) {
            return 0;
        }
        int bits = static_cast<int>(_limbs.size() - 1) * 32;
        for (std::uint32_t top = _limbs.back(); top != 0; top >>= 1) {
            ++bits;
        }
        return bits;
    }

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : _limbs) {
            const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            _limbs.push_back(static_cast<std::uint32_t>(carry));
        }
        trim();
    }

    void multiplyByPowerOf5(int exponent) {
        constexpr std::uint32_t FIVE_TO_13 = 1220703125;
        for (; exponent >= 13; exponent -= 13) {
            multiplyAdd(FIVE_TO_13, 0);
        }
        std::uint32_t rest = 1;
        for (; exponent > 0; --exponent) {
            rest *= 5;
        }
        multiplyAdd(rest, 0);
    }

    void multiplyByPowerOf10(int exponent) {
        multiplyByPowerOf5(exponent);
        shiftLeft(exponent);
    }

    void shiftLeft(int bits) {
        if (_limbs.empty() || bits == 0) {
            return;
        }
        const auto wholeLimbs = static_cast<std::size_t>(bits / 32);
        const int rest = bits % 32;
        if (rest != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : _limbs) {
                const std::uint32_t shifted = (limb << rest) | carry;
                carry = limb >> (32 - rest);
                limb = shifted;
            }
            if (carry != 0) {
                _limbs.push_back(carry);
            }
        }
        _limbs.insert(_limbs.begin(), wholeLimbs, 0);
    }

    void shiftRightByOne() {
        for (std::size_t i = 0; i < _limbs.size(); ++i) {
            const std::uint32_t high = i + 1 < _limbs.size() ? _limbs[i + 1] : 0;
            _limbs[i] = (_limbs[i] >> 1) | (high << 31);
        }
        trim();
    }

    /// Subtracts a number that is not larger.
    void subtract(const BigUnsigned& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < _limbs.size(); ++i) {
            std::int64_t difference = static_cast<std::int64_t>(_limbs[i]) - borrow -
                                      (i < other._limbs.size() ? other._limbs[i] : 0);
            borrow = difference < 0 ? 1 : 0;
            _limbs[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
        }
        trim();
    }

    /// Divides by a small divisor in place and returns the remainder.
    std::uint32_t divide(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (std::size_t i = _limbs.size(); i-- > 0;) {
            const std::uint64_t current = (remainder << 32) | _limbs[i];
            _limbs[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    /// The decimal digits, most significant first; "0" for zero.
    std::string decimalDigits() const {
        BigUnsigned rest = *this;
        std::string reversed;
        while (!rest.isZero()) {
            std::uint32_t chunk = rest.divide(1000000000);
            for (int i = 0; i < 9; ++i) {
                reversed += static_cast<char>('0' + chunk % 10);
                chunk /= 10;
            }
        }
        while (reversed.size() > 1 && reversed.back() == '0') {
            reversed.pop_back();
        }
        return reversed.empty() ? "0" : std::string(reversed.rbegin(), reversed.rend());
    }

    friend int compare(const BigUnsigned& a, const BigUnsigned& b) {
        if (a._limbs.size() != b._limbs.size()) {
            return a._limbs.size() < b._limbs.size() ? -1 : 1;
        }
        for (std::size_t i = a._limbs.size(); i-- > 0;) {
            if (a._limbs[i] != b._limbs[i]) {
                return a._limbs[i] < b._limbs[i] ? -1 : 1;
            }
        }
        return 0;
    }

private:
    void trim() {
        while (!_limbs.empty() && _limbs.back() == 0) {
            _limbs.pop_back();
        }
    }

    std::vector<std::uint32_t> _limbs;
};

constexpr int MANTISSA_BITS = 52;
constexpr int SMALLEST_EXPONENT = -1074; // of the last bit of the smallest subnormal
constexpr int LARGEST_EXPONENT = 971;    // of the last bit of the largest finite double

/// A finite double without its sign: mantissa times two to the exponent.
struct BinaryParts {
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool negative = false;
};

BinaryParts decompose(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    BinaryParts parts;
    parts.negative = (bits >> 63) != 0;
    const auto biased = static_cast<int>((bits >> MANTISSA_BITS) & 0x7ff);
    parts.mantissa = bits & ((std::uint64_t{1} << MANTISSA_BITS) - 1);
    if (biased == 0) {
        parts.exponent = SMALLEST_EXPONENT;
    } else {
        parts.mantissa |= std::uint64_t{1} << MANTISSA_BITS;
        parts.exponent = biased - 1075;
    }
    return parts;
}

/// A positive decimal number: digits (the first not 0, the last not 0) times ten to the power of
/// `pointExponent` + 1 - the number of digits, that is, `pointExponent` is the power of ten of the first
/// digit.
struct Decimal {
    std::string digits;
    int pointExponent = 0;
};

/// The exact decimal value of mantissa times two to the exponent (mantissa not 0).
Decimal exactDecimal(std::uint64_t mantissa, int exponent) {
    BigUnsigned number(mantissa);
    int tenExponent = 0; // of the last digit
    if (exponent >= 0) {
        number.shiftLeft(exponent);
    } else {
        // m / 2^k = m * 5^k / 10^k
        number.multiplyByPowerOf5(-exponent);
        tenExponent = exponent;
    }
    Decimal decimal{number.decimalDigits(), 0};
    std::size_t end = decimal.digits.size();
    while (end > 1 && decimal.digits[end - 1] == '0') {
        --end;
    }
    decimal.pointExponent = tenExponent + static_cast<int>(decimal.digits.size()) - 1;
    decimal.digits.resize(end);
    return decimal;
}

int compare(const Decimal& a, const Decimal& b) {
    if (a.pointExponent != b.pointExponent) {
        return a.pointExponent < b.pointExponent ? -1 : 1;
    }
    const int order = a.digits.compare(b.digits); // trailing zeros are stripped, so a prefix is smaller
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

/// The first `count` digits of a decimal, cut off (towards zero) or cut off and raised by one in the last
/// place. Trailing zeros are stripped from the result.
Decimal cutToDigits(const Decimal& value, std::size_t count, bool raise) {
    Decimal cut{value.digits.substr(0, std::min(count, value.digits.size())), value.pointExponent};
    cut.digits.resize(count, '0');
    if (raise) {
        std::size_t i = count;
        while (i > 0 && cut.digits[i - 1] == '9') {
            cut.digits[--i] = '0';
        }
        if (i == 0) {
            cut.digits.insert(cut.digits.begin(), '1');
            cut.digits.pop_back();
            ++cut.pointExponent;
        } else {
            ++cut.digits[i - 1];
        }
    }
    while (cut.digits.size() > 1 && cut.digits.back() == '0') {
        cut.digits.pop_back();
    }
    return cut;
}

/// How the digits of a decimal after the first `count` compare with half a unit in the last kept place:
/// below (-1), exactly half (0) or above (1).
int comparedWithHalf(const Decimal& value, std::size_t count) {
    if (value.digits.size() <= count) {
        return -1;
    }
    const char first = value.digits[count];
    if (first != '5') {
        return first < '5' ? -1 : 1;
    }
    return value.digits.size() > count + 1 ? 1 : 0; // the last digit is never 0
}

bool lastDigitIsEven(const Decimal& value, std::size_t count) {
    return count > value.digits.size() || (value.digits[count - 1] - '0') % 2 == 0;
}

/// The value rounded to `count` significant digits, half to even.
Decimal roundToDigits(const Decimal& value, std::size_t count) {
    const int half = comparedWithHalf(value, count);
    const bool raise = half > 0 || (half == 0 && !lastDigitIsEven(value, count));
    return cutToDigits(value, count, raise);
}

/// The shortest decimal that reads back to the finite, non-zero value; of several, the nearest.
Decimal shortestDecimal(const BinaryParts& parts) {
    const Decimal exact = exactDecimal(parts.mantissa, parts.exponent);
    // Every number strictly between the midpoints to the neighbouring doubles reads back to this one; a
    // midpoint itself does when the mantissa is even (reading rounds half to even).
    const bool lowerGapIsHalf =
        parts.mantissa == (std::uint64_t{1} << MANTISSA_BITS) && parts.exponent > SMALLEST_EXPONENT;
    const Decimal low = lowerGapIsHalf ? exactDecimal(4 * parts.mantissa - 1, parts.exponent - 2)
                                       : exactDecimal(2 * parts.mantissa - 1, parts.exponent - 1);
    const Decimal high = exactDecimal(2 * parts.mantissa + 1, parts.exponent - 1);
    const bool boundsReadBack = parts.mantissa % 2 == 0;
    const auto readsBack = [&](const Decimal& candidate) {
        const int aboveLow = compare(candidate, low);
        const int belowHigh = compare(high, candidate);
        return boundsReadBack ? aboveLow >= 0 && belowHigh >= 0 : aboveLow > 0 && belowHigh > 0;
    };
    for (std::size_t count = 1; count < exact.digits.size(); ++count) {
        const Decimal down = cutToDigits(exact, count, false);
        const Decimal up = cutToDigits(exact, count, true);
        const bool downReadsBack = readsBack(down);
        const bool upReadsBack = readsBack(up);
        if (downReadsBack && upReadsBack) {
            return roundToDigits(exact, count);
        }
        if (downReadsBack) {
            return down;
        }
        if (upReadsBack) {
            return up;
        }
    }
    return exact;
}

std::string positionalOrExponent(bool negative, const Decimal& decimal, std::size_t minimumDigits,
                                 int smallestPositional, int largestPositional) {
    std::string digits = decimal.digits;
    if (digits.size() < minimumDigits) {
        digits.append(minimumDigits - digits.size(), '0');
    }
    const int e = decimal.pointExponent;
    std::string text = negative ? "-" : "";
    if (e < smallestPositional || e > largestPositional) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            text.append(".").append(digits, 1);
        }
        return text + "e" + (e < 0 ? "-" : "+") + std::to_string(std::abs(e));
    }
    if (e < 0) {
        return text + "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
    }
    const auto before = static_cast<std::size_t>(e) + 1;
    if (digits.size() <= before) {
        return text + digits + std::string(before - digits.size(), '0');
    }
    return text + digits.substr(0, before) + "." + digits.substr(before);
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigitValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

constexpr double INFINITE = std::numeric_limits<double>::infinity();

/// numerator / denominator (denominator not 0) as the nearest double, half to even.
double nearestDouble(const BigUnsigned& numerator, const BigUnsigned& denominator) {
    if (numerator.isZero()) {
        return 0.0;
    }
    // floor(log2 of the quotient) is this or one less.
    int topBit = numerator.bitLength() - denominator.bitLength();
    for (;;) {
        const int exponent = std::max(topBit - MANTISSA_BITS, SMALLEST_EXPONENT);
        BigUnsigned remainder = numerator;
        BigUnsigned divisor = denominator;
        if (exponent >= 0) {
            divisor.shiftLeft(exponent);
        } else {
            remainder.shiftLeft(-exponent);
        }
        // The quotient is below 2^54: long division one bit at a time.
        constexpr int QUOTIENT_BITS = 54;
        BigUnsigned shifted = divisor;
        shifted.shiftLeft(QUOTIENT_BITS - 1);
        std::uint64_t quotient = 0;
        for (int bit = QUOTIENT_BITS - 1; bit >= 0; --bit) {
            quotient <<= 1;
            if (compare(remainder, shifted) >= 0) {
                remainder.subtract(shifted);
                quotient |= 1;
            }
            shifted.shiftRightByOne();
        }
        if (quotient >= (std::uint64_t{2} << MANTISSA_BITS)) {
            ++topBit;
            continue;
        }
        if (quotient < (std::uint64_t{1} << MANTISSA_BITS) && exponent > SMALLEST_EXPONENT) {
            --topBit;
            continue;
        }
        remainder.shiftLeft(1);
        const int half = compare(remainder, divisor);
        if (half > 0 || (half == 0 && quotient % 2 == 1)) {
            ++quotient;
        }
        int finalExponent = exponent;
        if (quotient == (std::uint64_t{2} << MANTISSA_BITS)) {
            quotient >>= 1;
            ++finalExponent;
        }
        if (finalExponent > LARGEST_EXPONENT) {
            return INFINITE;
        }
        return std::ldexp(static_cast<double>(quotient), finalExponent);
    }
}

/// Digits kept from a decimal text; a longer text is cut with a trailing 1 standing for any non-zero
/// digits cut off, which keeps the rounding exact (a double's halfway points have at most 768 digits).
constexpr std::size_t MAX_KEPT_DIGITS = 800;

/// Reads an unsigned decimal literal, or nothing when the text is not one.
std::optional<double> readUnsignedDecimal(std::string_view text) {
    std::string kept;
    bool cutNonZero = false;
    long long digitsBeforePoint = 0; // significant digits before the point, kept or not
    long long leadingFractionZeros = 0;
    std::size_t mantissaDigits = 0;
    std::size_t i = 0;
    const auto takeDigit = [&](char c, bool beforePoint) {
        ++mantissaDigits;
        if (kept.empty() && c == '0') {
            leadingFractionZeros += beforePoint ? 0 : 1;
            return;
        }
        digitsBeforePoint += beforePoint ? 1 : 0;
        if (kept.size() < MAX_KEPT_DIGITS) {
            kept += c;
        } else {
            cutNonZero = cutNonZero || c != '0';
        }
    };
    for (; i < text.size() && isDigit(text[i]); ++i) {
        takeDigit(text[i], true);
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            takeDigit(text[i], false);
        }
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        const std::size_t exponentStart = i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
        }
        if (i == exponentStart) {
            return std::nullopt;
        }
        exponent = negative ? -exponent : exponent;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    if (kept.empty()) {
        return 0.0;
    }
    if (cutNonZero) {
        kept += '1';
    }
    // value = kept * 10^lastExponent, and the first digit stands at 10^pointExponent.
    const long long pointExponent =
        digitsBeforePoint > 0 ? digitsBeforePoint - 1 + exponent : exponent - leadingFractionZeros - 1;
    if (pointExponent > 309) {
        return INFINITE;
    }
    if (pointExponent < -325) {
        return 0.0;
    }
    const long long lastExponent = pointExponent - static_cast<long long>(kept.size()) + 1;
    BigUnsigned numerator;
    for (char c : kept) {
        numerator.multiplyAdd(10, static_cast<std::uint32_t>(c - '0'));
    }
    BigUnsigned denominator(1);
    if (lastExponent >= 0) {
        numerator.multiplyByPowerOf10(static_cast<int>(lastExponent));
    } else {
        denominator.multiplyByPowerOf10(static_cast<int>(-lastExponent));
    }
    return nearestDouble(numerator, denominator);
}

std::optional<double> readHexadecimalDigits(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    BigUnsigned number;
    for (char c : digits) {
        const int value = hexDigitValue(c);
        if (value < 0) {
            return std::nullopt;
        }
        if (number.bitLength() <= 1100) { // beyond, the number is infinite already
            number.multiplyAdd(16, static_cast<std::uint32_t>(value));
        }
    }
    return nearestDouble(number, BigUnsigned(1));
}

} // namespace

std::string formatReal(double value, RealTextForm form) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    const BinaryParts parts = decompose(value);
    if (form == RealTextForm::SignificantDigits21) {
        constexpr std::size_t DIGITS = 21;
        const Decimal decimal = parts.mantissa == 0
                                    ? Decimal{"0", 0}
                                    : roundToDigits(exactDecimal(parts.mantissa, parts.exponent), DIGITS);
        return positionalOrExponent(parts.negative, decimal, DIGITS, -6, 20);
    }
    if (parts.mantissa == 0) {
        return parts.negative && form == RealTextForm::Shortest ? "-0" : "0";
    }
    return positionalOrExponent(parts.negative, shortestDecimal(parts), 1, -6, 20);
}

std::optional<double> readReal(std::string_view text, InfinityWord infinity) {
    text = trimWhiteSpace(text);
    if (text.empty()) {
        return 0.0;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return readHexadecimalDigits(text.substr(2));
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::optional<double> magnitude = infinity == InfinityWord::Accepted && text == "Infinity"
                                                ? std::optional<double>(INFINITE)
                                                : readUnsignedDecimal(text);
    if (!magnitude) {
        return std::nullopt;
    }
    return negative ? -*magnitude : *magnitude;
}

std::string_view trimWhiteSpace(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::int32_t> readLeadingInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Unsigned arithmetic wraps, which is exactly the reduction modulo 2^32.
    std::uint32_t magnitude = 0;
    std::size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) {
            break;
        }
        magnitude = magnitude * base + static_cast<std::uint32_t>(digit);
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

} // namespace engine
