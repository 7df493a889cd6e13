#include "game/worksite/vehicle_tools.h"

#include <string_view>

#include "game/kit/machine_kind.h"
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
    // The road machines work the road with their own part: the paver's screed lays asphalt on a
    // sunken piece, the paint machine's nozzle paints a mark, the water truck's spray bar wets
    // a dusty patch.
    struct RoadTool {
        int vehicle;
        Vec3 at, size;
    };
    const RoadTool tools[] = {
        {VehicleIndex::Paver, {0, 0.4f, -1.9f}, {3.0f, 0.8f, 0.8f}},
        {VehicleIndex::PaintMachine, {0.6f, 0.35f, 1.0f}, {0.4f, 0.7f, 0.4f}},
        {VehicleIndex::WaterTruck, {0, 0.5f, -2.7f}, {2.6f, 1.0f, 0.6f}},
    };
    for (const RoadTool& t : tools) {
        GameObject* v = templateAt(vehicles, t.vehicle);
        if (!v) continue;
        GameObject* o = engine.createObject("road_plainer", v);
        o->setLocalPosition(t.at);
        o->addComponent<BoxCollider>(t.size, Vec3{}, true);
        o->addComponent<RoadPlainer>();
    }
    // Every machine shows the level's progress bar as it rolls off its start line.
    for (const auto& r : vehicles) {
        GameObject* v = r.get();
        if (!v) continue;
        GameObject* o = engine.createObject("progress_enabler", v);
        o->setLocalPosition({0, 0.5f, 0});
        o->addComponent<BoxCollider>(Vec3{0.6f, 0.6f, 0.6f}, Vec3{}, true);
        o->addComponent<ProgressEnabler>();
    }
}

}  // namespace sw::game
