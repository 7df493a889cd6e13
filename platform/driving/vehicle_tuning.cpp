#include "platform/driving/vehicle_tuning.h"

#include "platform/driving/car_controller.h"

namespace sw {

const std::vector<VehicleTuning>& vehicleTunings() {
    // Crawlers about walking pace, the roller a little faster, the yard machines at a cautious
    // 15 km/h, the road trucks at site speed. Pull and braking give 1.5-3 m/s² either way.
    static const std::vector<VehicleTuning> table = {
        //  kind            mass   top  rev   pull     brake    coast lock  spin
        {"Excavator", 6000, 7, 5, 15000, 18000, 1.5f, 30, 35},
        {"ExcavatorHook", 6000, 7, 5, 15000, 18000, 1.5f, 30, 35},
        {"Driller", 7000, 6, 4, 17000, 21000, 1.5f, 30, 30},
        {"Paver", 9000, 6, 4, 22000, 27000, 1.5f, 30, 25},
        {"Roller", 3500, 10, 8, 7000, 10000, 2.0f, 32, 0},
        {"ForkLifter", 3000, 15, 10, 7500, 9000, 2.5f, 38, 0},
        {"Crane", 12000, 15, 8, 26000, 36000, 3.0f, 30, 0},
        {"PaintMachine", 1500, 15, 8, 3000, 4500, 2.5f, 32, 0},
        {"Dumper", 8000, 32, 12, 20000, 26000, 4.0f, 32, 0},
        {"WaterTruck", 10000, 30, 12, 24000, 32000, 4.0f, 30, 0},
        {"TruckTrailer", 12000, 35, 12, 30000, 40000, 4.0f, 30, 0},
    };
    return table;
}

const VehicleTuning* vehicleTuning(std::string_view kind) {
    for (const VehicleTuning& t : vehicleTunings())
        if (t.kind == kind) return &t;
    return nullptr;
}

void apply(const VehicleTuning& t, CarController& car) {
    if (auto* rb = car.getComponent<Rigidbody>()) rb->setMass(t.mass);
    car.maxEngineForce = t.pull;
    car.maxBrakeForce = t.braking;
    car.maxSpeed = t.topSpeedKmh;
    car.maxReverseSpeed = t.reverseKmh;
    // Rolling resistance and engine braking together, as one steady drag.
    car.coastDecel = t.coastSeconds > 0 ? (t.topSpeedKmh / 3.6f) / t.coastSeconds : 0.0f;
    car.maxSteerAngle = t.steerLockDeg;
    car.spinRate = t.spinDegPerSec;
}

}  // namespace sw
