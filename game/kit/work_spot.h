// A place where a machine's tool does its work (a pick-up or drop pile, a spot to tip on, a rock
// to drill, a road piece to level), marked so that the camera can frame the tool and the place
// together while the machine stands near it.
//
// Rules of use:
//  - Put it on the zone's or piece's own object. A spot counts while that object is active in the
//    hierarchy and, when it carries a box collider, while the collider is enabled (a drop zone
//    that opens with the first pick-up counts from then on).
//  - `radius` is how far the place itself reaches round its object (m); nearness is measured on
//    the ground, from the machine to the place's edge.
#pragma once
#include <optional>

#include "platform/engine/engine.h"

namespace sw::game {

class WorkSpot : public Component {
    SW_COMPONENT(WorkSpot)
public:
    float radius = 1.5f;
    void fields(FieldVisitor& f) override { f("radius", radius); }

    // Whether the spot counts now.
    bool open() const;
    // The nearest open spot within `within` m of `from` (on the ground, to the spot's edge), as
    // the world point to frame; nothing when none is that near.
    static std::optional<Vec3> nearest(Engine& e, const Vec3& from, float within);
};

}  // namespace sw::game
