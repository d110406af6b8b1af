/*
 * Builds events of each kind by making an unlinked event at the given time, then setting its type
 * and the fields that kind uses. For parameter changes, the header's template gets a typed and
 * targeted event from here first and then stores the value, calling back for a `std::any` or to
 * raise the error.
 */
#include "engine/musicprocessor/MusicEventTypes.h"

namespace engine {

std::unique_ptr<MusicEvent> MusicEventTypes::makeNoteOn(double time, std::uint32_t index, double velocity,
                                                        std::int32_t extra1, std::int32_t extra2) {
    auto event = std::make_unique<MusicEvent>(time);
    event->type = NOTE_ON;
    event->int0 = static_cast<std::int32_t>(index);
    event->number0 = velocity;
    event->int1 = extra1;
    event->int2 = extra2;
    return event;
}

std::unique_ptr<MusicEvent> MusicEventTypes::makeNoteOff(double time, std::uint32_t index, double velocity) {
    auto event = std::make_unique<MusicEvent>(time);
    event->type = NOTE_OFF;
    event->int0 = static_cast<std::int32_t>(index);
    event->number0 = velocity;
    return event;
}

std::unique_ptr<MusicEvent> MusicEventTypes::makeSignatureChangeEvent(double time, std::int32_t first,
                                                                      std::int32_t second) {
    auto event = std::make_unique<MusicEvent>(time);
    event->type = SIGNATURE_CHANGE;
    event->int0 = first;
    event->int1 = second;
    return event;
}

std::unique_ptr<MusicEvent> MusicEventTypes::makePositionChange(double time, double position) {
    auto event = std::make_unique<MusicEvent>(time);
    event->type = POSITION_CHANGE;
    event->number0 = position;
    return event;
}

// The value is still missing on return; if storing it fails, the caller's `unique_ptr` deletes the
// event during the throw.
std::unique_ptr<MusicEvent> MusicEventTypes::makeParameterChangeEvent(double time,
                                                                      std::string_view parameterId) {
    auto event = std::make_unique<MusicEvent>(time);
    event->type = PARAMETER_CHANGE;
    event->target = parameterId;
    return event;
}

// The pointer form of `any_cast` gives nullptr on a mismatch instead of throwing, so the kinds can
// be tried in turn. The match is on the exact type: an `std::any` holding a 64-bit integer 5 is
// refused, though the template accepts a plain one. An empty `std::any` gives false as well, with
// the event untouched.
bool MusicEventTypes::storeAnyValue(MusicEvent& event, const std::any& value) {
    if (const auto* real = std::any_cast<double>(&value)) {
        event.number0 = *real;
    } else if (const auto* single = std::any_cast<float>(&value)) {
        event.number0 = *single;
    } else if (const auto* integer = std::any_cast<std::int32_t>(&value)) {
        event.int0 = *integer;
    } else if (const auto* flag = std::any_cast<bool>(&value)) {
        event.boolean0 = *flag;
    } else if (const auto* text = std::any_cast<std::string>(&value)) {
        event.string0 = *text;
    } else if (const auto* literal = std::any_cast<const char*>(&value)) {
        // The characters are copied up to the terminating zero, so the pointer need not outlive
        // the call.
        event.string0 = *literal;
    } else {
        return false;
    }
    return true;
}

void MusicEventTypes::failUnknownType() {
    throw MusicProcessorError("Trying to create a parameter change with an unknown type");
}

} // namespace engine
