#include "game/worksite/vehicle_tools.h"

#include <string_view>

#include "game/scenes/vehicles.h"
#include "game/worksite/driller.h"
#include "game/worksite/road_tools.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"

namespace sw::game {
namespace {

GameObject* findPart(GameObject* o, std::string_view name) {
    if (!o) return nullptr;
    if (o->name == name) return o;
    for (int i = 0; i < o->childCount(); ++i)
        if (GameObject* f = findPart(o->child(i), name)) return f;
    return nullptr;
}

GameObject* templateAt(const std::vector<Ref<GameObject>>& vehicles, int index) {
    return index >= 0 && index < static_cast<int>(vehicles.size()) ? vehicles[index].get() : nullptr;
}

}  // namespace

void fitVehicleTools(Engine& engine, const std::vector<Ref<GameObject>>& vehicles) {
    if (GameObject* bit = findPart(templateAt(vehicles, VehicleIndex::Driller), "drill_bit")) {
        // The bit's mesh runs along its local y; the tip spins about that axis so its volume
        // stays where the bit points.
        GameObject* tip = engine.createObject("drill_tip", bit);
        tip->addComponent<BoxCollider>(Vec3{0.5f, 1.1f, 0.5f}, Vec3{}, true);
        tip->addComponent<Driller>()->RotateAxis = Driller::Axis::Y;
    } else {
        Log::error("fitVehicleTools: the driller template has no drill_bit");
    }
    if (GameObject* roller = templateAt(vehicles, VehicleIndex::Roller)) {
        GameObject* sweep = engine.createObject("road_plainer", roller);
        sweep->setLocalPosition({0, 0.5f, 1.9f});
        sweep->addComponent<BoxCollider>(Vec3{2.2f, 1.0f, 1.6f}, Vec3{}, true);
        sweep->addComponent<RoadPlainer>();
    } else {
        Log::error("fitVehicleTools: no roller template");
    }
}

}  // namespace sw::game
