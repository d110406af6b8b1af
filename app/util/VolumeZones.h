#pragma once

#include <array>
#include <limits>

namespace app {

/// Where on a tile a touch lands decides how loud its note plays: the top third loudest, the middle softer,
/// the bottom softest, and the pressed look glows as strongly. One table for the Qt app and the web page.
namespace VolumeZones {
struct Zone {
    /// The zone holds touches above this share of the tile's height (from its top edge).
    double below;
    /// The note's volume.
    double volume;
    /// The opacity of the pressed look.
    double velocityAlpha;
};

inline constexpr std::array<Zone, 3> ZONES{{
    {0.33, 1.0, 1.0},
    {0.66, 0.5, 0.75},
    {std::numeric_limits<double>::infinity(), 0.2, 0.5},
}};

/// The zone of a touch at `y` from the top of a tile `height` high.
constexpr const Zone& zoneFor(double y, double height) {
    for (const Zone& zone : ZONES)
        if (y < zone.below * height)
            return zone;
    return ZONES.back();
}
} // namespace VolumeZones

} // namespace app
