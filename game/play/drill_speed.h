// The one turning speed shared by every drill bit. The gameplay controller writes it directly
// (0 when a level opens, full speed when the drill is switched on, a real-time run-down when it is
// switched off); the drill bits read it every frame. A drill component takes it as its own static
// by deriving from DrillSpeed, so `Driller::_rotarSpeed` names this same value.
#pragma once

namespace sw::game {

struct DrillSpeed {
    static inline float _rotarSpeed = 0;  // degrees per second; the controller's writes are not clamped
};

}  // namespace sw::game
