#include "game/kit/machine_kind.h"

#include "platform/driving/vehicle_tuning.h"

namespace sw::game {
namespace {

// Panel indices 0, 1, 2, 4, 5 and 6 are the ones the controller has always shown for its kinds;
// the road machines and the truck have a panel each for their part's switch. Panel 9 stays the
// hand-over's own (it holds nothing: a handed-over machine shows its own panel).
// The views: side-on to the arms and tools that reach forward (so the boom no longer hides the
// bucket or the hook), from behind and above for a bed that tips backwards and for the road tools
// that trail behind their machine.
const MachineInfo kMachines[kMachineKinds] = {
    {MachineKind::Excavator, "Excavator", 0, {"ARM", true, false, false}, "Escavator_Hand", {72, 28}, 9},
    {MachineKind::ExcavatorHook, "ExcavatorHook", 0, {"ARM", true, false, false}, "escavator_hook", {72, 26}, 9},
    {MachineKind::ForkLifter, "ForkLifter", 1, {"FORKS", false, false, false}, "lifter", {80, 30}, 8},
    {MachineKind::Dumper, "Dumper", 2, {nullptr, false, true, false}, "dumper", {40, 34}, 8},
    {MachineKind::Roller, "Roller", 4, {.partSwitch = "VIBRO"}, "Drum", {80, 28}, 6},
    {MachineKind::Crane, "Crane", 5, {"HOOK", false, false, false}, "CraneLifter", {80, 24}, 8},
    {MachineKind::Driller, "Driller", 6, {"ARM", true, false, true}, "drill_bit", {65, 24}, 8},
    {MachineKind::Paver, "Paver", 7, {.partSwitch = "SCREED"}, "Screed", {35, 34}, 6},
    {MachineKind::WaterTruck, "WaterTruck", 8, {.partSwitch = "SPRAY"}, "SprayBar", {35, 34}, 6},
    {MachineKind::PaintMachine, "PaintMachine", 3, {.partSwitch = "PAINT"}, "Nozzle", {70, 34}, 6},
    {MachineKind::TruckTrailer, "TruckTrailer", 10, {.partSwitch = "UNLOAD"}, "Trailer", {40, 30}, 8},
};

}  // namespace

const MachineInfo& machineInfo(MachineKind kind) { return kMachines[static_cast<int>(kind)]; }

std::optional<MachineKind> machineKindOf(int vehicleIndex) {
    if (vehicleIndex < 0 || vehicleIndex >= kMachineKinds) return std::nullopt;
    return static_cast<MachineKind>(vehicleIndex);
}

const VehicleTuning* tuningOf(MachineKind kind) { return vehicleTuning(machineInfo(kind).templateName); }

}  // namespace sw::game
