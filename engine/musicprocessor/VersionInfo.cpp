/*
 * Converts versions between text, separate numbers and one packed decimal integer. Both setters
 * split their input and hand the numbers to init, the one place that checks the ranges and stores
 * them. The create functions run the same steps on a default record and return it only on success.
 */
#include "engine/musicprocessor/VersionInfo.h"

namespace engine {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Takes up to two digits at `at` (two when there are two) and advances past them; gives how many it took.
std::size_t takeDigits(std::string_view text, std::size_t& at, std::uint32_t& number) {
    std::size_t taken = 0;
    number = 0;
    // Without a digit the number stays 0 and so does the returned count, which lets callers tell a
    // missing number from a written 0.
    while (taken < 2 && at < text.size() && isDigit(text[at])) {
        number = number * 10 + static_cast<std::uint32_t>(text[at] - '0');
        ++at;
        ++taken;
    }
    return taken;
}

struct ParsedVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t bugFix = 0;
    std::uint32_t stage = VersionInfo::DEVELOPMENT_STAGE_FINAL;
    std::uint32_t stageVersion = 1;
};

// Matches "major.minor" at `start`, the major taking two digits before one. Everything after the minor is
// optional, so a match of the major, the dot and the minor is a match of the whole grammar.
bool matchAt(std::string_view text, std::size_t start, ParsedVersion& version) {
    // For "1.2" the two-digit try fails on the dot and the one-digit try matches; for "12.3" the
    // first try succeeds.
    for (std::size_t majorDigits = 2; majorDigits >= 1; --majorDigits) {
        std::size_t at = start;
        std::size_t digits = 0;
        std::uint32_t major = 0;
        while (digits < majorDigits && at < text.size() && isDigit(text[at])) {
            major = major * 10 + static_cast<std::uint32_t>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits != majorDigits || at >= text.size() || text[at] != '.') {
            continue;
        }
        ++at;
        std::uint32_t minor = 0;
        if (takeDigits(text, at, minor) == 0) {
            continue;
        }
        version.major = major;
        version.minor = minor;
        // The dot is optional and is consumed even when no digit follows: "1.2.a" reads as 1.2
        // alpha with bugfix 0.
        if (at < text.size() && text[at] == '.') {
            ++at;
        }
        takeDigits(text, at, version.bugFix);
        // The position is never past the end of the text, so substr cannot throw; at the end it
        // gives an empty view.
        if (text.substr(at).starts_with("rc")) {
            version.stage = VersionInfo::DEVELOPMENT_STAGE_CANDIDATE;
            at += 2;
        } else if (at < text.size() && (text[at] == 'a' || text[at] == 'b')) {
            version.stage =
                text[at] == 'a' ? VersionInfo::DEVELOPMENT_STAGE_ALPHA : VersionInfo::DEVELOPMENT_STAGE_BETA;
            ++at;
        }
        // Read into a local because takeDigits writes 0 when it finds no digit, which would
        // replace the default of 1 that "1.0a" relies on.
        std::uint32_t stageVersion = 0;
        if (takeDigits(text, at, stageVersion) > 0) {
            version.stageVersion = stageVersion;
        }
        return true;
    }
    return false;
}

} // namespace

std::optional<VersionInfo> VersionInfo::createFromString(std::string_view text) {
    VersionInfo version;
    return version.setFromString(text) ? std::optional(version) : std::nullopt;
}

std::optional<VersionInfo> VersionInfo::createFromInts(std::uint32_t major, std::uint32_t minor,
                                                       std::uint32_t bugFix, std::uint32_t stage,
                                                       std::uint32_t stageVersion) {
    VersionInfo version;
    return version.init(major, minor, bugFix, stage, stageVersion) ? std::optional(version) : std::nullopt;
}

std::optional<VersionInfo> VersionInfo::createFromUint(std::uint32_t packed) {
    VersionInfo version;
    return version.setFromUint(packed) ? std::optional(version) : std::nullopt;
}

bool VersionInfo::init(std::uint32_t major, std::uint32_t minor, std::uint32_t bugFix, std::uint32_t stage,
                       std::uint32_t stageVersion) {
    // All checks come before the first assignment, so a refusal leaves the old version whole. The
    // upper limit of 99 keeps each number within its two decimal digits of the packed form.
    if (major < 1 || major > 99 || minor > 99 || bugFix > 99) {
        return false;
    }
    // Final has the highest stage number, 3, so the next branch covers 0 to 2 and anything above 3
    // is refused.
    if (stage == DEVELOPMENT_STAGE_FINAL) {
        if (stageVersion != 1) {
            return false;
        }
    } else if (stage <= DEVELOPMENT_STAGE_CANDIDATE) {
        if (stageVersion < 1 || stageVersion > 99) {
            return false;
        }
    } else {
        return false;
    }
    _majorVersion = major;
    _minorVersion = minor;
    _bugFixVersion = bugFix;
    _developmentStage = stage;
    _stageVersion = stageVersion;
    return true;
}

bool VersionInfo::setFromString(std::string_view text) {
    for (std::size_t start = 0; start < text.size(); ++start) {
        ParsedVersion parsed;
        // The first match decides, even if init then refuses it: "0.5 1.2" gives false because
        // major 0 is invalid, and 1.2 is not tried. In "123.4" no match starts at the 1, so the
        // result is 23.4.
        if (matchAt(text, start, parsed)) {
            return init(parsed.major, parsed.minor, parsed.bugFix, parsed.stage, parsed.stageVersion);
        }
    }
    return false;
}

bool VersionInfo::setFromUint(std::uint32_t packed) {
    // 10203204 splits into 1, 2, 3, stage 2 and stage version 4, that is 1.2.3rc4. The major is
    // not reduced, so too large a value gives a major above 99 and init refuses it.
    return init(packed / 10000000, (packed / 100000) % 100, (packed / 1000) % 100, (packed / 100) % 10,
                packed % 100);
}

std::uint32_t VersionInfo::getAsUint() const {
    // The largest valid version, 99.99.99 final, packs to 999999301, which fits in 32 bits.
    return _majorVersion * 10000000 + _minorVersion * 100000 + _bugFixVersion * 1000 +
           _developmentStage * 100 + _stageVersion;
}

std::string VersionInfo::toString() const {
    std::string text = std::to_string(_majorVersion) + "." + std::to_string(_minorVersion);
    if (_bugFixVersion != 0) {
        text.append(".").append(std::to_string(_bugFixVersion));
    }
    if (_developmentStage != DEVELOPMENT_STAGE_FINAL) {
        text += DEVELOPMENT_STAGE_STRINGS[_developmentStage];
        // A stage version of 1 can be left out because matchAt reads a missing one as 1.
        if (_stageVersion != 1) {
            text += std::to_string(_stageVersion);
        }
    }
    return text;
}

std::string VersionInfo::getDevelopmentStageString() const {
    // init admits only stages 0 to 3, so the index stays within the four strings.
    return std::string(DEVELOPMENT_STAGE_STRINGS[_developmentStage]);
}

} // namespace engine
