#include "game/scenes/vehicles.h"

#include <memory>
#include <string>

#include "game/audio/machine_sound.h"
#include "game/kit/art.h"
#include "game/play/player_controls.h"
#include "game/scenes/levels.h"
#include "game/worksite/traffic.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

using scenekit::cylinder;
using scenekit::node;

// Passed to art::vehiclePaint() together with the vehicle's name, apart from kDark, which colours
// the crane's rope.
const Color kYellow = Color::bytes(242, 183, 5);
const Color kOrange = Color::bytes(235, 120, 20);
const Color kRed = Color::bytes(200, 60, 40);
const Color kDark = Color::bytes(45, 45, 50);
const Color kWaterBlue = Color::bytes(50, 120, 210);
const Color kWhite = Color::bytes(235, 235, 235);

// Chassis, cab and running gear shared by every machine; returns the root.
struct Chassis {
    // Carries the rigid body, the car controller and PlayerControls. The machine functions hang
    // their parts on it and return it as the template.
    GameObject* root = nullptr;
    // Child holding the full-size box collider. PlayerControls::vehicle points here and not at the
    // root.
    GameObject* body = nullptr;
    // Borrowed from the root, which owns the component; the machine functions fill in its part
    // handles and step sizes.
    PlayerControls* pc = nullptr;
};

Chassis chassis(Engine& e, GameObject* parent, const std::string& name, const Vec3& bodySize, const art::Paint& paint,
                float mass, bool tracks) {
    Chassis c;
    c.root = node(e, parent, name, {});
    c.body = node(e, c.root, "Body", {0, 0.45f + bodySize.y * 0.5f, 0});
    c.body->tag = "body";
    // Between tracks the drawn body is the narrower car body; the collider keeps the full size.
    art::lookChassis(e, c.body, tracks ? Vec3{bodySize.x - 1.1f, bodySize.y, bodySize.z * 0.8f} : bodySize, paint);
    c.body->addComponent<BoxCollider>(bodySize);
    const float half = bodySize.x * 0.5f;
    if (tracks) {
        for (float side : {-1.0f, 1.0f}) {
            GameObject* t = node(e, c.root, side < 0 ? "Track_L" : "Track_R", {side * (half - 0.2f), 0.4f, 0});
            art::lookTrack(e, t, bodySize.z * 1.05f, 0.8f, 0.6f, side > 0);
            if (GameObject* belt = t->findChild("Belt"))
                belt->addComponent<RotateTrack>();  // treads run with the machine
        }
    } else {
        const float zs[2] = {bodySize.z * 0.35f, -bodySize.z * 0.35f};
        int i = 0;
        for (float z : zs)
            for (float side : {-1.0f, 1.0f}) {
                GameObject* w = node(e, c.root, "Wheel_" + std::to_string(i++), {side * (half + 0.1f), 0.45f, z},
                                     {0, 0, 90});
                art::lookWheel(e, w, 0.45f, 0.4f, paint);
            }
    }
    c.root->addComponent<Rigidbody>(mass);
    scenekit::addCarController(c.root, bodySize, mass);
    addMachineSounds(e, c.root, tracks);
    c.pc = c.root->addComponent<PlayerControls>();
    c.pc->vehicle = Ref<GameObject>(c.body);
    return c;
}

// `pos` is local to `parent`. The excavators and the driller pass their turning base, so the cab
// swings round with it; the others pass the root.
GameObject* cab(Engine& e, GameObject* parent, const Vec3& pos, const art::Paint& paint,
                const Vec3& size = {1.2f, 1.2f, 1.2f}) {
    GameObject* cb = node(e, parent, "Cab", pos);
    art::lookCab(e, cb, size, paint);
    return cb;
}

// A load shown on a vehicle: hidden until a zone or the level start shows it.
using LoadLook = void (*)(Engine&, GameObject*, const Vec3&, const Vec3&);
// Builds the look first and hides the object last. The caller keeps the result in a PlayerControls
// handle, because that handle is what CollisionDetector uses to show the load on a pick-up and
// hide it on a drop.
GameObject* load(Engine& e, GameObject* parent, const std::string& name, const Vec3& pos, const Vec3& size,
                 LoadLook look) {
    GameObject* o = node(e, parent, name, pos);
    look(e, o, size, {});
    o->setActive(false);
    return o;
}

// Turret, boom, stick and bucket; the hook variant adds a hook beside the bucket (hidden).
GameObject* excavator(Engine& e, GameObject* parent, const char* name, bool withHook) {
    const art::Paint paint = art::vehiclePaint(e, "Excavator", kYellow);
    Chassis c = chassis(e, parent, name, {2.4f, 0.7f, 3.4f}, paint, 2000, true);
    PlayerControls& pc = *c.pc;
    GameObject* base = node(e, c.root, "Escavator_Base", {0, 1.25f, 0});
    art::lookTurret(e, base, {2.2f, 0.3f, 2.2f}, paint);  // deck, engine house and counterweight
    cab(e, base, {-0.45f, 0.9f, 0.35f}, paint, {1.0f, 1.2f, 1.2f});
    GameObject* arm = node(e, base, "Escavator_Arm", {0.5f, 0.5f, 0.6f}, {-35, 0, 0});
    art::lookBoom(e, arm, 2.8f, 0.5f, 0.34f, paint);
    GameObject* fore = node(e, arm, "Escavator_ForeArm", {0, 0, 2.8f}, {75, 0, 0});
    art::lookBoom(e, fore, 2.2f, 0.36f, 0.26f, paint);
    GameObject* hand = node(e, fore, "Escavator_Hand", {0, 0, 2.2f});
    hand->tag = "hand";
    // The bucket's look and its load turn on a child of their own (see ExcavatorArm).
    GameObject* bucket = node(e, hand, "Bucket", {});
    art::lookBucket(e, bucket, {1.0f, 0.7f, 0.8f}, {0, -0.25f, 0.35f}, paint);
    hand->addComponent<BoxCollider>(Vec3{1.0f, 0.8f, 1.0f}, Vec3{0, -0.25f, 0.3f}, true);
    pc.stones = Ref<GameObject>(load(e, bucket, "stones", {0, 0.05f, 0.35f}, {0.8f, 0.35f, 0.6f}, art::lookStones));
    pc.sands = Ref<GameObject>(load(e, bucket, "sands", {0, 0.05f, 0.35f}, {0.8f, 0.3f, 0.6f}, art::lookSandHeap));
    auto* linkage = c.root->addComponent<ExcavatorArm>();
    linkage->boom = Ref<GameObject>(arm);
    linkage->stick = Ref<GameObject>(fore);
    linkage->hand = Ref<GameObject>(hand);
    linkage->bucketLook = Ref<GameObject>(bucket);
    pc.Escavator_Base = Ref<GameObject>(base);
    pc.Escavator_Arm = Ref<GameObject>(arm);
    pc.Escavator_ForeArm = Ref<GameObject>(fore);
    pc.Escavator_Hand = Ref<GameObject>(hand);
    pc.baseRotationalValue = 0.6f;
    pc.handRotationalValue = 1.0f;
    if (withHook) {
        GameObject* hook = node(e, fore, "escavator_hook", {0, 0, 2.2f});
        // The hook that works is the one hanging straight down on its rope (the linkage keeps it
        // plumb): its height follows the arm, low with the arm lowered, high at rest, whatever
        // the angle the controller gives the hook's pivot.
        GameObject* hanging = node(e, hook, "Hanging", {});
        hanging->tag = "hand";
        art::lookHook(e, hanging, 0.5f, paint);
        hanging->addComponent<BoxCollider>(Vec3{0.5f, 0.4f, 0.4f}, Vec3{0, -0.75f, 0}, true);
        // What the hook carries hangs below it.
        pc.stones = Ref<GameObject>(
            load(e, hanging, "stones", {0, -1.2f, 0}, {0.5f, 0.5f, 1.6f}, art::lookConcreteBlocks));
        hook->setActive(false);
        pc.escavator_hook = Ref<GameObject>(hook);
        linkage->hook = Ref<GameObject>(hook);
        linkage->hookLook = Ref<GameObject>(hanging);
    }
    return c.root;
}

GameObject* forkLifter(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "ForkLifter", kOrange);
    Chassis c = chassis(e, parent, name, {1.4f, 0.9f, 2.4f}, paint, 1500, false);
    PlayerControls& pc = *c.pc;
    GameObject* guard = node(e, c.root, "Cab", {0, 1.95f, -0.3f});
    art::lookGuard(e, guard, {1.2f, 1.2f, 1.2f}, paint);
    GameObject* mast = node(e, c.root, "Mast", {0, 2.45f, 1.35f});
    art::lookMast(e, mast, 3.8f, 1.2f, {0, -0.4f, 0});
    GameObject* fork = node(e, mast, "lifter", {0, -2.0f, 0.1f});
    fork->tag = "hand";
    art::lookForks(e, fork, 1.1f, 1.2f);
    fork->addComponent<BoxCollider>(Vec3{1.1f, 0.3f, 1.2f}, Vec3{0, 0.1f, 0.65f}, true);
    pc.bricks = Ref<GameObject>(load(e, fork, "bricks", {0, 0.3f, 0.65f}, {0.9f, 0.5f, 0.9f}, art::lookBricks));
    // A carry that is not a brick task shows its load as `stones`: on the fork that is a stack too.
    pc.stones = Ref<GameObject>(load(e, fork, "stones", {0, 0.3f, 0.65f}, {0.9f, 0.5f, 0.9f}, art::lookBricks));
    pc.lifter = Ref<GameObject>(fork);
    pc.lifterValue = 0.02f;
    return c.root;
}

GameObject* dumper(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "Dumper", kOrange);
    Chassis c = chassis(e, parent, name, {2.2f, 0.6f, 4.2f}, paint, 2500, false);
    PlayerControls& pc = *c.pc;
    cab(e, c.root, {0, 1.95f, 1.4f}, paint, {1.6f, 1.2f, 1.2f});
    GameObject* bed = node(e, c.root, "dumper", {0, 1.4f, -1.9f});
    art::lookDumpBed(e, bed, {2.2f, 0.8f, 2.9f}, paint);
    pc.stones = Ref<GameObject>(load(e, bed, "stones", {0, 0.4f, 1.4f}, {1.8f, 0.6f, 2.4f}, art::lookStones));
    pc.sands = Ref<GameObject>(load(e, bed, "sands", {0, 0.35f, 1.4f}, {1.8f, 0.5f, 2.4f}, art::lookSandHeap));
    pc.concrete_blocks = Ref<GameObject>(
        load(e, bed, "concrete_blocks", {0, 0.45f, 1.4f}, {1.6f, 0.7f, 2.2f}, art::lookConcreteBlocks));
    // The front of each load, tagged "garbage": raising the bed lifts it into a tip zone above.
    for (GameObject* l : {pc.stones.get(), pc.sands.get(), pc.concrete_blocks.get()}) {
        GameObject* spill = node(e, l, "spill", {0, 0.1f, 1.2f});
        spill->tag = "garbage";
        spill->addComponent<BoxCollider>(Vec3{1.2f, 0.3f, 0.6f}, Vec3{}, true);
    }
    pc.dumper = Ref<GameObject>(bed);
    pc.dumperValue = 0.4f;
    return c.root;
}

GameObject* roller(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "Roller", kYellow);
    Chassis c = chassis(e, parent, name, {1.8f, 0.8f, 3.0f}, paint, 3000, false);
    cab(e, c.root, {0, 2.0f, -0.6f}, paint, {1.3f, 1.2f, 1.2f});
    GameObject* drum = node(e, c.root, "Drum", {0, 0.7f, 1.9f}, {0, 0, 90});
    art::lookDrum(e, drum, 0.7f, 2.0f, paint);
    return c.root;
}

GameObject* crane(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "Crane", kYellow);
    Chassis c = chassis(e, parent, name, {2.4f, 0.8f, 5.0f}, paint, 4000, false);
    PlayerControls& pc = *c.pc;
    cab(e, c.root, {-0.6f, 1.9f, 1.9f}, paint, {1.0f, 1.1f, 1.1f});
    GameObject* boom = node(e, c.root, "Boom", {0.4f, 1.6f, -1.0f}, {-40, 0, 0});
    art::lookTelescopicBoom(e, boom, 7.0f, 0.55f, paint);
    GameObject* tip = node(e, boom, "Tip", {0, 0, 7.0f}, {40, 0, 0});
    // The hook block hangs on a long rope, so the hook's travel reaches from 1.2 m above the
    // ground to about 2.1 m: down to a pallet and a wall, up to carry clear of them.
    constexpr float kRope = 3.15f;
    cylinder(e, tip, 0.03f, kRope + 0.6f, {0, -(kRope + 0.6f) * 0.5f, 0}, kDark);
    GameObject* block = node(e, tip, "Block", {0, -kRope, 0});
    GameObject* hook = node(e, block, "CraneLifter", {0, -0.61f, 0});
    hook->tag = "hand";
    art::lookHook(e, hook, 0.02f, paint);
    hook->addComponent<BoxCollider>(Vec3{0.5f, 0.5f, 0.5f}, Vec3{0, -0.2f, 0}, true);
    pc.CraneLifter = Ref<GameObject>(hook);
    pc.cranelifterValue = 0.01f;
    pc.craneclamp_lifterValue = -0.61f;
    return c.root;
}

GameObject* driller(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "Driller", kOrange);
    Chassis c = chassis(e, parent, name, {2.2f, 0.7f, 3.6f}, paint, 2500, true);
    PlayerControls& pc = *c.pc;
    GameObject* base = node(e, c.root, "driller_Escavator_Base", {0, 1.25f, 0});
    art::lookTurret(e, base, {2.0f, 0.3f, 2.0f}, paint);
    cab(e, base, {-0.45f, 0.9f, -0.1f}, paint, {0.95f, 1.2f, 1.1f});
    // At rest the mast stands raised 20 degrees: the bit clears what it drills until lowered.
    GameObject* arm = node(e, base, "driller_Escavator_ForeArm", {0.45f, 0.6f, 0.8f}, {-20, 0, 0});
    art::lookDrillMast(e, arm, 2.6f, paint);
    GameObject* bit = node(e, arm, "drill_bit", {0, 0, 2.8f}, {90, 0, 0});
    art::lookDrillBit(e, bit, 0.18f, 0.9f);
    bit->addComponent<BoxCollider>(Vec3{0.5f, 1.0f, 0.5f}, Vec3{}, true);
    pc.driller_Escavator_Base = Ref<GameObject>(base);
    pc.driller_Escavator_ForeArm = Ref<GameObject>(arm);
    pc.driller_RotationalValue = 0.5f;
    pc.driller_baseRotationalValue = 0.5f;
    return c.root;
}

GameObject* paver(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "Paver", kYellow);
    Chassis c = chassis(e, parent, name, {2.4f, 0.8f, 3.2f}, paint, 3000, true);
    art::lookGuard(e, node(e, c.root, "Cab", {0, 2.0f, -0.4f}), {1.2f, 1.2f, 1.2f}, paint);
    art::lookHopper(e, node(e, c.root, "Hopper", {0, 1.5f, 1.8f}), {2.4f, 0.6f, 1.0f}, paint);
    art::lookScreed(e, node(e, c.root, "Screed", {0, 0.3f, -1.9f}), {3.0f, 0.3f, 0.6f}, paint);
    return c.root;
}

GameObject* waterTruck(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "WaterTruck", kWaterBlue);
    Chassis c = chassis(e, parent, name, {2.2f, 0.6f, 5.0f}, paint, 3000, false);
    cab(e, c.root, {0, 1.95f, 1.8f}, paint, {1.8f, 1.2f, 1.2f});
    art::lookWaterTank(e, node(e, c.root, "Tank", {0, 1.9f, -0.8f}), 0.95f, 3.2f, paint);
    art::lookSprayBar(e, node(e, c.root, "SprayBar", {0, 0.55f, -2.7f}), 2.4f);
    return c.root;
}

GameObject* paintMachine(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "PaintMachine", kWhite);
    Chassis c = chassis(e, parent, name, {1.4f, 0.6f, 2.0f}, paint, 800, false);
    art::lookPaintRig(e, node(e, c.root, "PaintTank", {0, 1.5f, -0.3f}), paint);
    art::lookNozzle(e, node(e, c.root, "Nozzle", {0.6f, 0.4f, 1.0f}), 0.5f);
    return c.root;
}

GameObject* truckTrailer(Engine& e, GameObject* parent, const char* name) {
    const art::Paint paint = art::vehiclePaint(e, "TruckTrailer", kRed);
    Chassis c = chassis(e, parent, name, {2.2f, 0.6f, 3.0f}, paint, 3500, false);
    PlayerControls& pc = *c.pc;
    cab(e, c.root, {0, 1.95f, 0.8f}, paint, {2.0f, 1.2f, 1.2f});
    GameObject* trailer = node(e, c.root, "Trailer", {0, 1.3f, -3.2f});
    art::lookTrailer(e, trailer, {2.2f, 0.2f, 4.0f}, 0.85f, paint);
    pc.bricksblock = Ref<GameObject>(
        load(e, trailer, "bricksblock", {0, 0.6f, 0}, {1.8f, 1.0f, 3.2f}, art::lookBricks));
    return c.root;
}

}  // namespace

// Angles read back may come as 0 to 360, so values above 180 are made signed first. 330 becomes
// -30 and gives 118 / 118 = 1, 88 gives 0, and 29 gives 59 / 118 = 0.5. Pitches outside the range
// are clamped.
float ExcavatorArm::raised(float handPitch) {
    const float s = handPitch > 180.0f ? handPitch - 360.0f : handPitch;
    return clampf((88.0f - s) / 118.0f, 0.0f, 1.0f);
}

void ExcavatorArm::lateUpdate() {
    // Poses at the two ends (degrees of pitch, less is higher): the boom from level to lifted,
    // the stick from hanging straight down to reaching forward, and the bucket, as seen in the
    // world, from teeth down in the ground to curled up holding its load.
    constexpr float kBoomDig = -15, kBoomUp = -50;
    constexpr float kStickDig = 85, kStickUp = 78;
    constexpr float kBucketDig = 110, kBucketUp = -25;
    constexpr float kHookLowest = 0.3f;
    GameObject* h = hand.get();
    GameObject* hk = hook.get();
    GameObject* driver = h && h->activeSelf() ? h : (hk && hk->activeSelf() ? hk : h);
    if (!driver) return;
    const float handPitch = driver->localEulerAngles().x;
    // The hook hangs a rope's length under the stick: its arm stops short of the bucket's dig pose,
    // so the lowered hook comes down to the load on the ground, not into the ground.
    const float r = driver == hk ? kHookLowest + (1 - kHookLowest) * raised(handPitch) : raised(handPitch);
    const float b = kBoomDig + (kBoomUp - kBoomDig) * r;
    const float st = kStickDig + (kStickUp - kStickDig) * r;
    if (GameObject* o = boom.get()) o->setLocalEulerAngles({b, 0, 0});
    if (GameObject* o = stick.get()) o->setLocalEulerAngles({st, 0, 0});
    const float s = handPitch > 180.0f ? handPitch - 360.0f : handPitch;
    // The looks hang under the hand, which the controller has turned by s on the stick.
    if (GameObject* o = bucketLook.get())
        o->setLocalEulerAngles({kBucketDig + (kBucketUp - kBucketDig) * r - (b + st + s), 0, 0});
    if (GameObject* o = hookLook.get()) o->setLocalEulerAngles({-(b + st + s), 0, 0});
}

std::vector<GameObject*> buildVehicleTemplates(Engine& engine, GameObject* parent) {
    using Build = GameObject* (*)(Engine&, GameObject*, const char*);
    // By MachineKind.
    static constexpr Build kBuild[kMachineKinds] = {
        [](Engine& e, GameObject* p, const char* n) { return excavator(e, p, n, false); },
        [](Engine& e, GameObject* p, const char* n) { return excavator(e, p, n, true); },
        forkLifter,
        dumper,
        roller,
        crane,
        driller,
        paver,
        waterTruck,
        paintMachine,
        truckTrailer,
    };
    std::vector<GameObject*> out;
    for (int i = 0; i < kMachineKinds; ++i)
        out.push_back(kBuild[i](engine, parent, machineInfo(static_cast<MachineKind>(i)).templateName));
    return out;
}

}  // namespace sw::game
