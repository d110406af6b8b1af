#pragma once

#include "engine/musicprocessor/MusicEvent.h"
#include "engine/musicprocessor/MusicProcessorError.h"

#include <any>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

/// The kinds of `MusicEvent` and a maker for each. Every maker gives a new, unlinked event of its kind at
/// the given time; the fields it does not name keep their initial values.
class MusicEventTypes {
public:
    static constexpr std::uint32_t NOTE_ON = 0;
    static constexpr std::uint32_t NOTE_OFF = 1;
    static constexpr std::uint32_t PARAMETER_CHANGE = 2;
    static constexpr std::uint32_t SIGNATURE_CHANGE = 3;
    static constexpr std::uint32_t POSITION_CHANGE = 4;

    /// A note-on: `int0` the sample index, `number0` the velocity, `int1` and `int2` the two extras.
    static std::unique_ptr<MusicEvent> makeNoteOn(double time, std::uint32_t index, double velocity,
                                                  std::int32_t extra1, std::int32_t extra2 = 0);

    /// A note-off: `int0` the sample index, `number0` the velocity.
    static std::unique_ptr<MusicEvent> makeNoteOff(double time, std::uint32_t index, double velocity);

    /// A parameter change aimed at `parameterId` (`target`). The value lands by its kind: a real number in
    /// `number0`, an integer in `int0`, a boolean in `boolean0`, a text in `string0`; a `std::any` is looked
    /// into. Any other kind, or an integer that a 32-bit signed `int0` cannot hold, raises
    /// MusicProcessorError "Trying to create a parameter change with an unknown type".
    template <typename Value>
    static std::unique_ptr<MusicEvent> makeParameterChange(double time, std::string_view parameterId,
                                                           const Value& value);

    /// A time signature change: `int0` the first number, `int1` the second.
    static std::unique_ptr<MusicEvent> makeSignatureChangeEvent(double time, std::int32_t first,
                                                                std::int32_t second);

    /// A jump of the musical position: `number0` the new position in bars.
    static std::unique_ptr<MusicEvent> makePositionChange(double time, double position);

private:
    static std::unique_ptr<MusicEvent> makeParameterChangeEvent(double time, std::string_view parameterId);
    static bool storeAnyValue(MusicEvent& event, const std::any& value);
    [[noreturn]] static void failUnknownType();
};

template <typename Value>
std::unique_ptr<MusicEvent> MusicEventTypes::makeParameterChange(double time, std::string_view parameterId,
                                                                 const Value& value) {
    using Plain = std::remove_cvref_t<Value>;
    auto event = makeParameterChangeEvent(time, parameterId);
    if constexpr (std::is_same_v<Plain, bool>) {
        event->boolean0 = value;
    } else if constexpr (std::is_integral_v<Plain> && !std::is_same_v<Plain, char>) {
        if (!std::in_range<std::int32_t>(value)) {
            failUnknownType();
        }
        event->int0 = static_cast<std::int32_t>(value);
    } else if constexpr (std::is_floating_point_v<Plain>) {
        event->number0 = static_cast<double>(value);
    } else if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
        event->string0 = std::string_view(value);
    } else if constexpr (std::is_same_v<Plain, std::any>) {
        if (!storeAnyValue(*event, value)) {
            failUnknownType();
        }
    } else {
        failUnknownType();
    }
    return event;
}

} // namespace engine
