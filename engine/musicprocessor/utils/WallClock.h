#pragma once

namespace engine {

/// Wall-clock milliseconds since the program first asked: the engine's one clock reading.
class WallClock {
public:
    /// 0 on the first call anywhere in the program; afterwards the milliseconds elapsed since that call.
    static double getTime();
};

} // namespace engine
