/*
 * Tells whether a spot counts at the moment, and searches all open spots for the one whose edge is
 * closest on the ground.
 */
#include "game/kit/work_spot.h"

#include <cmath>

#include "platform/engine/physics.h"

namespace sw::game {

bool WorkSpot::open() const {
    const GameObject& o = gameObject();
    if (!isActiveAndEnabled() || !o.activeInHierarchy()) return false;
    const auto* box = o.getComponent<BoxCollider>();
    return !box || box->enabled();
}

std::optional<Vec3> WorkSpot::nearest(Engine& e, const Vec3& from, float within) {
    std::optional<Vec3> best;
    float bestGap = within;
    for (WorkSpot* s : e.componentsOfType<WorkSpot>()) {
        if (!s->open()) continue;
        const GameObject& o = s->gameObject();
        const auto* box = o.getComponent<BoxCollider>();
        // A zone's volume may sit above its object (a tip zone over the bed): frame its middle.
        const Vec3 p = box ? o.position() + o.rotation().rotate(box->center()) : o.position();
        const float dx = p.x - from.x, dz = p.z - from.z;
        // Negative inside the spot: 1 m from its middle with radius 1.5 gives -0.5.
        const float gap = std::sqrt(dx * dx + dz * dz) - s->radius;
        // bestGap starts at `within`, so a spot exactly at the limit counts; on a tie the later
        // one wins.
        if (gap <= bestGap) {
            bestGap = gap;
            best = p;
        }
    }
    return best;
}

}  // namespace sw::game
