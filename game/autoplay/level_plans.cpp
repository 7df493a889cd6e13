#include "game/autoplay/level_plans.h"

#include <functional>
#include <string_view>

#include "platform/engine/engine.h"

namespace sw::game {
namespace {

// Depth-first search that stops at the first match. An inactive object hides its whole subtree, so
// an inactive vehicle matches nothing and gets the default plan.
bool any(const GameObject& o, const std::function<bool(const GameObject&)>& pred) {
    if (!o.activeInHierarchy()) return false;
    if (pred(o)) return true;
    for (int i = 0; i < o.childCount(); ++i)
        if (any(*o.child(i), pred)) return true;
    return false;
}

bool hasPart(const GameObject& v, std::string_view name) {
    return any(v, [&](const GameObject& o) { return o.name == name; });
}

bool hasComponent(const GameObject& v, std::string_view type) {
    return any(v, [&](const GameObject& o) {
        for (auto& c : o.components())
            if (!c->removalPending() && type == c->typeName()) return true;
        return false;
    });
}

}  // namespace

LevelPlan planFor(const GameObject& vehicle, bool tipSpots) {
    LevelPlan p;
    if (hasComponent(vehicle, "Driller")) {
        p.kind = "drill";
        p.target = TargetKind::Pieces;
        // The tunnel's tutorial object completes the level when the running drill meets it.
        p.pieceTags = {"stones", "plainroad", "tutorial"};
        p.toolComponent = "Driller";
        p.toolTag = "";
        p.drill = true;
        p.raise = "VerticalPressed_1";  // the arm pitches up as its angle falls towards 250
        p.lower = "VerticalPressed_-1";
        return p;
    }
    if (hasComponent(vehicle, "RoadPlainer")) {
        p.kind = "road";
        p.target = TargetKind::Pieces;
        p.pieceTags = {"plainer", "wetsand"};
        p.toolComponent = "RoadPlainer";
        return p;
    }
    const bool crane = hasPart(vehicle, "CraneLifter");
    const bool fork = hasPart(vehicle, "lifter");
    const bool hook = hasPart(vehicle, "escavator_hook");
    const bool bucket = hasPart(vehicle, "Escavator_Hand");
    if (crane || fork || hook || bucket) {
        p.kind = crane ? "crane" : "carry";
        p.handZones = true;
        p.toolTag = "hand";
        // Every one of these tools rises as its angle falls (or its height grows) and only takes
        // or leaves a load in its working pose, so its height is fitted to each zone's band.
        p.raise = "VerticalPressed_1";
        p.lower = "VerticalPressed_-1";
        p.carryHigh = crane;
        if (crane) p.arriveMargin = -0.15f;  // the wall's top is narrow
        return p;
    }
    if (tipSpots && any(vehicle, [](const GameObject& o) { return o.tag == "garbage"; })) {
        p.kind = "tip";
        p.toolTag = "garbage";
        p.zoneBottomMin = kTipZoneBottom;
        p.raise = "MouseYPressed_1";
        p.lower = "MouseYPressed_-1";
        p.doneOnProgress = true;
        p.heightMargin = 0.1f;
        return p;
    }
    p.zoneBottomMax = kTipZoneBottom;
    return p;
}

}  // namespace sw::game
