// How each kind of machine drives: one record per vehicle kind, looked up by the vehicle's name
// (the template names of the game's machines), and put on a CarController with apply().
//
// The figures are meant to read right to a player: crawlers creep, trucks run. Forces are total
// over the machine (the controller shares them out over the wheels); accelerations follow from
// them and the mass.
//
// Rules of use:
//  - vehicleTuning(kind) returns nullptr for a kind it does not know; the caller keeps the
//    controller's own defaults then.
//  - apply() sets the controller's driving figures and, when the object carries one, the rigid
//    body's mass; call it when the vehicle is built, before it first drives.
#pragma once
#include <string_view>
#include <vector>

namespace sw {

class CarController;

struct VehicleTuning {
    std::string_view kind;  // the vehicle's name
    float mass;             // kg
    float topSpeedKmh;      // forward
    float reverseKmh;       // top speed backwards
    float pull;             // N, tractive force at full gas from rest
    float braking;          // N, at full brake
    float coastSeconds;     // from top speed to rest with no pedal (rolling resistance + engine)
    float steerLockDeg;     // front wheel angle at full steer (wheeled machines)
    float spinDegPerSec;    // crawlers: turn rate on their tracks, also at a standstill; 0 = wheels
};

const std::vector<VehicleTuning>& vehicleTunings();
const VehicleTuning* vehicleTuning(std::string_view kind);
void apply(const VehicleTuning& t, CarController& car);

}  // namespace sw
