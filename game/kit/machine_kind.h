// The kinds of machine a level can hand the player, and one table that says, per kind, what the
// game needs to know about it: the name of its template (which is also the key of its driving
// tuning), the panel of part controls it shows and which pads that panel holds, the part that
// does its work, and how the camera frames that part at work. This is the one low place every
// subsystem may read a machine's kind from; nothing in here depends on the scenes that assemble
// the machines.
//
// Rules of use:
//  - The kinds are numbered as the vehicle templates are built and GamePlayController::Vehicles
//    holds them (`VehicleIndex` gives the same numbers as plain ints, as level records store them).
//  - An index read from a level record or the store goes through machineKindOf(), which says
//    when it names no kind; machineInfo(kind) is then always valid.
//  - Index 8 is the water truck.
//  - Code that differs per kind only in data reads this table instead of switching on the kind.
#pragma once
#include <optional>

namespace sw {
struct VehicleTuning;
}

namespace sw::game {

enum class MachineKind : int {
    Excavator,
    ExcavatorHook,
    ForkLifter,
    Dumper,
    Roller,
    Crane,
    Driller,
    Paver,
    WaterTruck,
    PaintMachine,
    TruckTrailer,
};
inline constexpr int kMachineKinds = 11;

namespace VehicleIndex {
inline constexpr int Excavator = static_cast<int>(MachineKind::Excavator);
inline constexpr int ExcavatorHook = static_cast<int>(MachineKind::ExcavatorHook);
inline constexpr int ForkLifter = static_cast<int>(MachineKind::ForkLifter);
inline constexpr int Dumper = static_cast<int>(MachineKind::Dumper);
inline constexpr int Roller = static_cast<int>(MachineKind::Roller);
inline constexpr int Crane = static_cast<int>(MachineKind::Crane);
inline constexpr int Driller = static_cast<int>(MachineKind::Driller);
inline constexpr int Paver = static_cast<int>(MachineKind::Paver);
inline constexpr int WaterTruck = static_cast<int>(MachineKind::WaterTruck);
inline constexpr int PaintMachine = static_cast<int>(MachineKind::PaintMachine);
inline constexpr int TruckTrailer = static_cast<int>(MachineKind::TruckTrailer);
inline constexpr int Count = kMachineKinds;
}  // namespace VehicleIndex

// The pads of a machine's control panel. A machine shows exactly these, and only while it is the
// machine in play.
struct MachinePads {
    const char* arms = nullptr;  // caption of the ▲ ▼ pair (VerticalPressed); nullptr: no arm
    bool turret = false;         // ◀ ▶ (HorizontalPressed)
    bool bed = false;            // the bed's ▲ ▼ (MouseYPressed)
    bool drill = false;          // the drill switch
    // Caption of the on/off switch of a working part that is either working or not (a roller's
    // vibration, a paver's screed, a paint nozzle, a spray bar, a truck's unloading); nullptr: none.
    // Its pad is `part_switch`; the machine's work counts only while it is on.
    const char* partSwitch = nullptr;
    bool any() const { return arms || turret || bed || drill || partSwitch; }
};

// How the camera frames the machine while it works at a task zone: swung `side` degrees round to
// the machine's right from behind, `elevation` degrees above the horizontal.
struct WorkView {
    float side = 70;
    float elevation = 25;
};

struct MachineInfo {
    MachineKind kind;
    const char* templateName;  // the template's object name, also its driving tuning's key
    int panel;                 // index into GamePlayController::vehicle_Controls; -1: none
    MachinePads pads;
    const char* tool;  // the object of the part that does the work, in the machine
    WorkView view;
    float nearZone;  // m from a task spot within which the work view holds
};

// The table entry of a kind.
const MachineInfo& machineInfo(MachineKind kind);
// The kind a level record's or a zone's vehicle index names, or nothing for an index outside.
std::optional<MachineKind> machineKindOf(int vehicleIndex);
inline int indexOf(MachineKind kind) { return static_cast<int>(kind); }
// The driving tuning of a kind (by its template name), or nullptr when it has none.
const VehicleTuning* tuningOf(MachineKind kind);

}  // namespace sw::game
