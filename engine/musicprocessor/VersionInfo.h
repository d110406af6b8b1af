#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// A processor's version: major, minor and bugfix numbers, a development stage and a version within the
/// stage. It reads and writes the short text form ("1.0a1", printed "1.0a") and packs into one unsigned
/// integer whose order is the order of versions. A record always holds a valid version: every operation
/// that would store an invalid one returns false (or none) and changes nothing.
class VersionInfo {
public:
    static constexpr std::uint32_t DEVELOPMENT_STAGE_ALPHA = 0;
    static constexpr std::uint32_t DEVELOPMENT_STAGE_BETA = 1;
    static constexpr std::uint32_t DEVELOPMENT_STAGE_CANDIDATE = 2;
    static constexpr std::uint32_t DEVELOPMENT_STAGE_FINAL = 3;
    static constexpr std::array<std::string_view, 4> DEVELOPMENT_STAGE_STRINGS = {"a", "b", "rc", ""};

    /// Version 1.0, final.
    VersionInfo() = default;

    /// A record read from text, or none when the text holds no valid version.
    static std::optional<VersionInfo> createFromString(std::string_view text);
    /// A record of these numbers, or none when they are not a valid version.
    static std::optional<VersionInfo> createFromInts(std::uint32_t major, std::uint32_t minor,
                                                     std::uint32_t bugFix, std::uint32_t stage,
                                                     std::uint32_t stageVersion = 1);
    /// A record unpacked from the integer form, or none when that is not a valid version.
    static std::optional<VersionInfo> createFromUint(std::uint32_t packed);

    /// Stores the five numbers when they form a valid version (major 1-99, minor and bugfix 0-99, stage
    /// version 1-99 for alpha, beta and release candidate, exactly 1 for final) and returns true.
    bool init(std::uint32_t major, std::uint32_t minor, std::uint32_t bugFix, std::uint32_t stage,
              std::uint32_t stageVersion = 1);

    /// Reads the first version found in the text ("1.2.3rc4"; what stands around it is ignored).
    bool setFromString(std::string_view text);

    /// Unpacks the integer form.
    bool setFromUint(std::uint32_t packed);

    /// major x 10000000 + minor x 100000 + bugfix x 1000 + stage x 100 + stage version.
    std::uint32_t getAsUint() const;

    /// "1.0", "1.2.3", "1.2a", "1.2.3rc42": the bugfix only when not 0, the stage only when not final, the
    /// stage version only when not 1.
    std::string toString() const;

    std::uint32_t getMajorVersion() const { return _majorVersion; }
    std::uint32_t getMinorVersion() const { return _minorVersion; }
    std::uint32_t getBugFixVersion() const { return _bugFixVersion; }
    std::uint32_t getDevelopmentStage() const { return _developmentStage; }
    std::uint32_t getStageVersion() const { return _stageVersion; }
    /// "a", "b", "rc", or empty for final.
    std::string getDevelopmentStageString() const;

    /// Equal exactly when the integer forms are equal.
    friend bool operator==(const VersionInfo& a, const VersionInfo& b) {
        return a.getAsUint() == b.getAsUint();
    }

private:
    std::uint32_t _majorVersion = 1;
    std::uint32_t _minorVersion = 0;
    std::uint32_t _bugFixVersion = 0;
    std::uint32_t _developmentStage = DEVELOPMENT_STAGE_FINAL;
    std::uint32_t _stageVersion = 1;
};

} // namespace engine
