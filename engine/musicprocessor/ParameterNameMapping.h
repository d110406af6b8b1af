#pragma once

#include "engine/musicprocessor/PrintfFormatter.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

/// Makes parameter ids from a pattern with printf-style placeholders ("/voice/%d/level/"): called with
/// exactly as many arguments as the pattern has placeholders, it gives the pattern formatted with them.
/// Placeholders are counted as single "%" characters followed by another character; a run of two or more
/// "%" is no placeholder and stays in the id as it is. A pattern without placeholders takes no arguments
/// and comes back unchanged.
class ParameterNameMapping {
public:
    explicit ParameterNameMapping(std::string pattern);

    const std::string& getPattern() const { return _pattern; }
    std::uint32_t getNumberOfArguments() const { return _numArguments; }

    /// The id for these arguments (integers, reals, texts). Another number of arguments than placeholders
    /// raises MusicProcessorError "Wrong number of arguments, wanted: " followed by the count.
    template <typename... Args> std::string operator()(const Args&... args) const {
        return make(std::vector<FormatArgument>{toArgument(args)...});
    }

    /// The same with the arguments in a list.
    std::string make(const std::vector<FormatArgument>& arguments) const;

    /// The number of placeholders in a pattern.
    static std::uint32_t countPlaceholders(std::string_view pattern);

private:
    template <typename Arg> static FormatArgument toArgument(const Arg& arg) {
        using Plain = std::remove_cvref_t<Arg>;
        if constexpr (std::is_same_v<Plain, FormatArgument>) {
            return arg;
        } else if constexpr (std::is_integral_v<Plain>) {
            if constexpr (std::is_unsigned_v<Plain> && sizeof(Plain) >= sizeof(std::int64_t)) {
                if (arg > static_cast<Plain>(std::numeric_limits<std::int64_t>::max())) {
                    return std::to_string(arg); // too large for the integer kind: its decimal text
                }
            }
            return static_cast<std::int64_t>(arg);
        } else if constexpr (std::is_floating_point_v<Plain>) {
            return static_cast<double>(arg);
        } else {
            static_assert(std::is_convertible_v<const Arg&, std::string_view>,
                          "parameter id arguments are integers, reals or texts");
            return std::string(std::string_view(arg));
        }
    }

    std::string _pattern;
    std::uint32_t _numArguments;
};

} // namespace engine
