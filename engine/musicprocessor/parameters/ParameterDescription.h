#pragma once

#include "engine/musicprocessor/parameters/IODirection.h"

#include <cstdint>
#include <string>

namespace engine {

// What a processor says about one of its parameters, by name: a processor declares each with designated
// initialisers ({.id = "/tempo/", .name = "Tempo", .minimum = 50, ...}) and MusicProcessor's typed
// add…Parameter makes the properties record and the parameter from it. Texts are kept exactly as given (an
// empty short name stays empty).

/// A real parameter.
struct RealParameterDescription {
    std::string id = {};                            ///< path-like, with a slash at both ends ("/tempo/")
    std::string name = {};                          ///< display name
    std::string shortName = {};                     ///< short display name
    std::string description = {};                   ///< what the parameter does
    std::string shortDescription = {};              ///< the same, short
    std::string unit = {};                          ///< shown with the value ("bpm", "bars")
    double minimum = 0;                             ///< smallest accepted value, included
    double maximum = 1;                             ///< largest accepted value, included
    double initial = 0;                             ///< the value a new parameter starts at
    double defaultValue = 0;                        ///< the value setToDefaultValue restores
    std::int32_t ioDirection = IODirection::HIDDEN; ///< how it is exposed outside the processor
    bool save = true;                               ///< written to XML and copied by loading
};

/// An integer parameter.
struct IntegerParameterDescription {
    std::string id = {};                            ///< path-like, with a slash at both ends ("/numerator/")
    std::string name = {};                          ///< display name
    std::string shortName = {};                     ///< short display name
    std::string description = {};                   ///< what the parameter does
    std::string shortDescription = {};              ///< the same, short
    std::string unit = {};                          ///< shown with the value
    std::int32_t minimum = 0;                       ///< smallest accepted value, included
    std::int32_t maximum = 1;                       ///< largest accepted value, included
    std::int32_t initial = 0;                       ///< the value a new parameter starts at
    std::int32_t defaultValue = 0;                  ///< the value setToDefaultValue restores
    std::int32_t ioDirection = IODirection::HIDDEN; ///< how it is exposed outside the processor
    bool save = true;                               ///< written to XML and copied by loading
};

/// A boolean parameter.
struct BoolParameterDescription {
    std::string id = {};                            ///< path-like, with a slash at both ends ("/loop/")
    std::string name = {};                          ///< display name
    std::string shortName = {};                     ///< short display name
    std::string description = {};                   ///< what the parameter does
    std::string shortDescription = {};              ///< the same, short
    bool initial = false;                           ///< the value a new parameter starts at
    bool defaultValue = false;                      ///< the value setToDefaultValue restores
    std::string trueText = "true";                  ///< the value's text when true ("on", "play")
    std::string falseText = "false";                ///< the value's text when false ("off", "pauze")
    std::int32_t ioDirection = IODirection::HIDDEN; ///< how it is exposed outside the processor
    bool save = true;                               ///< written to XML and copied by loading
};

} // namespace engine
