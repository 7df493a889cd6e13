// The kinds of machine a level can hand the player, in the order the vehicle templates are built
// and GamePlayController::Vehicles holds them. This is the one low place every subsystem may read
// a machine's kind from; nothing in here depends on the scenes that assemble the machines.
//
// Rules of use:
//  - An index read from a level record or the store is checked against Count before use.
//  - Index 8 is the water truck, a drive-only machine.
#pragma once

namespace sw::game {

namespace VehicleIndex {
inline constexpr int Excavator = 0;
inline constexpr int ExcavatorHook = 1;
inline constexpr int ForkLifter = 2;
inline constexpr int Dumper = 3;
inline constexpr int Roller = 4;
inline constexpr int Crane = 5;
inline constexpr int Driller = 6;
inline constexpr int Paver = 7;
inline constexpr int WaterTruck = 8;
inline constexpr int PaintMachine = 9;
inline constexpr int TruckTrailer = 10;
inline constexpr int Count = 11;
}  // namespace VehicleIndex

}  // namespace sw::game
