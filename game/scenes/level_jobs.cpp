// Sections: stage gates and reach; one builder per kind of work (carry, crane, tip, park, road and
//   drill pieces); a level built from its plan.
// The kit that turns a level plan into its scene: one builder per kind of work, the hand-over
// between two stages, the cutscene shots and the level record's values.
//
// Heights the builders rely on (the machines of vehicles.cpp on flat ground): machine bodies end
// below 1.4 m, and a body entering any zone parks the machine there, so a zone a tool has to reach
// either starts above 1.4 m or stands over something solid that keeps every body out of it (a heap,
// a pallet stack, a stand, a rail round a trench); a bay a machine parks in reaches down to the
// ground. Each band a tool works in is out of that tool's reach in its rest pose: only the tool in
// its working pose takes or leaves a load (see Reach).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "game/kit/art.h"
#include "game/kit/work_spot.h"
#include "game/play/game_play_controller.h"
#include "game/play/player_controls.h"
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/collision_detector.h"
#include "game/worksite/work_feedback.h"
#include "game/worksite/work_progress.h"
#include "platform/engine/animator.h"
#include "platform/engine/assets.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw::game::job {
namespace {

using scenekit::node;

const Color kPick(0.2f, 0.8f, 0.3f, 0.6f);
const Color kDrop(0.9f, 0.6f, 0.1f, 0.6f);
const Color kBay(0.2f, 0.55f, 0.95f, 0.6f);
const Color kTip(0.85f, 0.35f, 0.2f, 0.6f);
const Color kDone(0.25f, 0.85f, 0.3f, 0.6f);

// Shows the progress bar when the machine first rolls off its start spot: a "tutorial" marker
// under the start that the machines' progress triggers meet, gone a moment after the job opens,
// so nothing else ever meets it.
class StartLine : public Component {
    SW_COMPONENT(StartLine)
public:
    void onEnable() override {
        startRoutine([](Ref<GameObject> self) -> Routine {
            co_await Wait::seconds(0.5);
            if (GameObject* o = self.get()) o->setActive(false);
        }(Ref<GameObject>(&gameObject())));
    }
};

// Opens the bay that ends a stage once the stage's work is on the bar.
class StageGate : public Component {
    SW_COMPONENT(StageGate)
public:
    Ref<GameObject> bay;
    float atLeast = 0;
    void update() override {
        GamePlayController* g = work::controller();
        Slider* bar = g ? g->progress_bar.get() : nullptr;
        if (!bar || bar->value() + work::kFullTolerance < atLeast) return;
        if (GameObject* b = bay.get()) b->setActive(true);
        setEnabled(false);
    }
};

float yawOf(const Vec3& spot) { return spot.y; }

GameObject* group(LevelKit& k, GameObject* parent, const std::string& name, bool active) {
    GameObject* g = node(k.engine, parent, name, {});
    g->setActive(active);
    return g;
}

// A zone whose volume reaches from `bottom` to `bottom + height` above the ground at `spot`,
// its bay painted on the ground.
GameObject* liftedZone(LevelKit& k, GameObject* parent, const std::string& name, const Vec3& spot,
                       const Vec2& footprint, float bottom, float height, const Color& c) {
    GameObject* z = k.zone(parent, name, {spot.x, 1, spot.z}, {footprint.x, 2, footprint.y}, c);
    auto* box = z->getComponent<BoxCollider>();
    box->setSize({footprint.x, height, footprint.y});
    box->setCenter({0, bottom + height * 0.5f - 1, 0});
    return z;
}

// Where each carrying tool takes and leaves its load: the height bands (above the ground) of the
// pick-up and drop volumes. Measured on the machines of vehicles.cpp, the tool's trigger spans
//   bucket: 1.1..2.35 m at rest, 0..1.0 lowered into a heap, 2.15..3.0 raised;
//   hook:   1.3..1.7 at rest, down to the ground lowered, 1.8..2.2 raised;
//   forks:  0.25..0.55 at rest (a pallet's height), 4.6 at the top.
// A band keeps a quarter metre clear of the rest pose, so a tool jogged about its rest pose never
// reaches one; where a body could reach a band, something solid stands under it.
struct Reach {
    float pickBottom, pickTop;  // the bucket dug into the heap, the hook down on the pipe, the forks lifting the stack
    float dropBottom,
        dropTop;  // the bucket raised over the dump, the hook down in the trench, the forks setting the stack on its stand
};
Reach reachOf(int vehicle) {
    switch (vehicle) {
    case VehicleIndex::ExcavatorHook: return {0.1f, 0.8f, 0.1f, 0.8f};
    case VehicleIndex::ForkLifter: return {0.9f, 1.6f, 1.0f, 1.6f};
    default: return {0.1f, 0.85f, 2.6f, 3.6f};  // the bucket
    }
}
constexpr float kHeapHeight = 1.0f;    // solid, over the bucket's and the hook's pick-up band
constexpr float kPalletHeight = 0.7f;  // solid to a body, low enough for the forks to slide under the stacks
constexpr float kStandHeight = 0.9f;   // the forks set a stack on it; no wheel climbs it
constexpr float kRailHeight = 0.8f;    // round a trench the hook lays into

// A static solid box at the ground with its own look (nothing drawn when `look` is null).
GameObject* solidBlock(LevelKit& k, GameObject* parent, const std::string& name, const Vec3& at, const Vec3& size,
                       void (*look)(Engine&, GameObject*, const Vec3&, const Vec3&)) {
    GameObject* o = node(k.engine, parent, name, {at.x, size.y * 0.5f, at.z});
    if (look) look(k.engine, o, size, {0, -size.y * 0.5f, 0});
    o->addComponent<BoxCollider>(size);
    return o;
}

void lookOf(Load load, Engine& e, GameObject* o, const Vec3& size) {
    switch (load) {
    case Load::Sand: art::lookSandHeap(e, o, size, {}); break;
    case Load::Bricks: art::lookBricks(e, o, size, {}); break;
    case Load::Concrete: art::lookConcreteBlocks(e, o, size, {}); break;
    case Load::Stones: art::lookStones(e, o, size, {}); break;
    }
}

// Loads in a row at `at`, along the row's x; `active` says whether they show.
std::vector<Ref<GameObject>> pile(LevelKit& k, GameObject* parent, const std::string& name, const Vec3& at, int count,
                                  Load load, bool active, float y = 0) {
    std::vector<Ref<GameObject>> out;
    for (int i = 0; i < count; ++i) {
        const float x = 0.9f * (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1));
        GameObject* o = node(k.engine, parent, name + "_" + std::to_string(i), {at.x + x, y + 0.3f, at.z});
        lookOf(load, k.engine, o, {0.7f, 0.6f, 0.7f});
        o->setActive(active);
        out.emplace_back(o);
    }
    return out;
}

// Raises the bar to `v`: the action of a bay whose parking is part of the work (run once or
// twice by the zone; the second run changes nothing).
std::function<void()> barAtLeast(float v) {
    return [v] {
        GamePlayController* g = work::controller();
        Slider* bar = g ? g->progress_bar.get() : nullptr;
        if (bar && bar->value() < v) work::setProgress(v);
    };
}

struct Stages {
    const Plan& plan;
    std::vector<GameObject*> groups;  // one per stage; groups[0] is lh->checkpoint
    float before = 0;                 // the bar's value when the stage being built starts
};

int workOf(const Stage& s, bool last) {
    switch (s.work) {
    case Work::Carry: return s.loads;
    case Work::Crane: return s.loads;
    case Work::Tip: return static_cast<int>(s.bays.size());
    case Work::Park: return last ? 1 : 0;
    case Work::Drill:
    case Work::Plane: return static_cast<int>(s.pieces.size());
    case Work::Tutorial: return 1;
    }
    return 0;
}

// The load in the machine's bed, bucket or forks, whichever shows.
std::vector<GameObject*> loadsShown() {
    std::vector<GameObject*> out;
    GamePlayController* g = work::controller();
    PlayerControls* pc = g ? g->currentPlayerControl.get() : nullptr;
    if (!pc) return out;
    for (GameObject* o : {pc->stones.get(), pc->sands.get(), pc->concrete_blocks.get(), pc->bricks.get()})
        if (o && o->activeSelf()) out.push_back(o);
    return out;
}

// ---- one builder per kind of work --------------------------------------------------------------

void carry(LevelKit& k, const Stage& s, GameObject* g, const Stage* next, GameObject* nextGroup) {
    LevelHandler& lh = *k.lh;
    // The zones sit one level down, so a hand-over that removes "the zone's grandparent" removes
    // this stage's group.
    GameObject* zones = node(k.engine, g, "carry", {});
    const bool hook = s.vehicle == VehicleIndex::ExcavatorHook;
    const bool fork = s.vehicle == VehicleIndex::ForkLifter;
    const Reach r = reachOf(s.vehicle);
    const Vec2 area{3, 3};
    GameObject* pick = liftedZone(k, zones, "pickup_zone", s.pick, area, r.pickBottom, r.pickTop - r.pickBottom, kPick);
    GameObject* drop = liftedZone(k, zones, "drop_zone", s.drop, area, r.dropBottom, r.dropTop - r.dropBottom, kDrop);
    // What keeps the bodies out of the low bands, a little wider than the band's footprint.
    const Vec2 guard{area.x + 0.3f, area.y + 0.3f};
    float pileTop = 0, dropTop = 0;
    if (fork) {
        solidBlock(k, g, "pallets", s.pick, {guard.x, kPalletHeight, guard.y}, nullptr);
        // The stacks stand on pallets with a gap under them: the forks at rest slide into it.
        GameObject* base = node(k.engine, g, "pallet_boards", {s.pick.x, 0, s.pick.z});
        Mesh boards = Mesh::box({guard.x, 0.12f, guard.y});
        for (Vec3& v : boards.positions) v.y += 0.06f;
        art::addMesh(k.engine, base, std::move(boards),
                     scenery::finishMaterial(k.engine, {art::Ground::Gravel, 1.0f, Color(0.78f, 0.6f, 0.38f, 1)}),
                     false);
        pileTop = 0.55f;
        solidBlock(k, g, "stand", s.drop, {guard.x, kStandHeight, guard.y}, art::lookConcreteBlocks);
        dropTop = kStandHeight;
    } else {
        solidBlock(k, g, "heap", s.pick, {guard.x, kHeapHeight, guard.y},
                   s.load == Load::Sand ? art::lookSandHeap : (hook ? art::lookConcreteBlocks : art::lookStones));
        pileTop = kHeapHeight - 0.2f;
        if (hook) {
            // The trench is railed: the hook reaches over the rail, no machine drives in.
            for (int side = 0; side < 4; ++side) {
                const bool alongX = side < 2;
                const float off = (side % 2 ? 1.0f : -1.0f) * (alongX ? guard.y : guard.x) * 0.5f;
                const Vec3 at = s.drop + (alongX ? Vec3{0, 0, off} : Vec3{off, 0, 0});
                k.prop(g, "trench_rail_" + std::to_string(side), {at.x, kRailHeight * 0.5f, at.z},
                       alongX ? Vec3{guard.x, kRailHeight, 0.2f} : Vec3{0.2f, kRailHeight, guard.y},
                       Color::bytes(230, 60, 40));
            }
        }
    }
    // A brick drop before the last load hands over with its unload cutscene: the truck takes
    // the first stack, so the pile holds one more than is carried.
    const bool bricksOver = s.load == Load::Bricks && next;
    const int total = bricksOver ? 2 : s.loads;
    lh.total_garbage_collection = total;
    lh.garbage_collider = Ref<BoxCollider>(pick->getComponent<BoxCollider>());
    lh.dumper_collider = Ref<BoxCollider>(drop->getComponent<BoxCollider>());
    drop->getComponent<BoxCollider>()->setEnabled(false);  // opens with the first pick-up
    lh.garbagestone = pile(k, g, "garbagestone", s.pick, total, fork ? Load::Bricks : s.load, true, pileTop);
    lh.dumperstone = pile(k, g, "dumperstone", s.drop, total, fork ? Load::Bricks : s.load, false, dropTop);
    for (GameObject* z : {pick, drop}) {
        auto* cd = z->addComponent<CollisionDetector>();
        cd->handTrigger = true;
        cd->iscollection = z == pick;
        cd->dumpercol = Ref<GameObject>(drop);
        cd->issand = s.load == Load::Sand;
        cd->isbricks = s.load == Load::Bricks;
    }
    if (next) {
        auto* cd = drop->getComponent<CollisionDetector>();
        cd->newVehicle = true;
        cd->vehicleIndex = next->vehicle;
        cd->nextcheckpoint = Ref<GameObject>(nextGroup);
        // With the last load in, the drop closes: the machine that takes over drives off past it.
        cd->isEventHandleUsed = true;
        Ref<BoxCollider> box(drop->getComponent<BoxCollider>());
        const int loads = total;
        cd->onTrigerEvent = {[box, loads] {
            GamePlayController* gc = work::controller();
            if (gc && gc->lh && gc->lh->garbage_collection_index >= loads)
                if (BoxCollider* b = box.get()) b->setEnabled(false);
        }};
    }
    if (!next) {
        // The last load lands on the pile too (the level ends with the tool empty and the pile
        // whole), the moment it counts.
        auto* cd = drop->getComponent<CollisionDetector>();
        cd->isEventHandleUsed = true;
        cd->onTrigerEvent = {[landed = std::make_shared<bool>(false)] {
            GamePlayController* gc = work::controller();
            LevelHandler* level = gc ? gc->lh.get() : nullptr;
            if (!level || *landed || level->garbage_collection_index < level->total_garbage_collection) return;
            *landed = true;
            const int last = level->total_garbage_collection - 1;
            if (last >= 0 && last < static_cast<int>(level->dumperstone.size()))
                if (GameObject* o = level->dumperstone[last].get()) o->setActive(true);
            for (GameObject* l : loadsShown()) l->setActive(false);
        }};
    }
    if (s.standing) lh.isTwovehicles = true;
    if (hook) {
        // The hook's way to the drop is lit again each time it meets the pick-up.
        GameObject* way = k.zone(g, "hook_way", {s.drop.x, 3.2f, s.drop.z}, {1.2f, 0.2f, 1.2f}, kDrop);
        way->getComponent<BoxCollider>()->setEnabled(false);
        way->addComponent<Animator>()->setEnabled(false);
        way->setActive(false);
        pick->getComponent<CollisionDetector>()->nextcheckpoint = Ref<GameObject>(way);
    }
    if (s.load == Load::Bricks) {
        // Close, slow shots of the stack going onto the fork and coming off it.
        // From above the machine's mast: the machine stands right by the stack while the shot runs,
        // and a camera at its height ended inside the machine.
        const Vec3 up{0, 7.5f, 0}, look{0, 1, 0};
        auto closeShot = [&](const char* name, const Vec3& at, float side) {
            const Vec3 from = at + Vec3{5 * side, 0, -5} + up, to = at + Vec3{4 * side, -1.5f, -4} + up;
            return k.cutscene(name, {{from, at + look, to, at + look, CollisionDetector::kCutsceneSeconds}});
        };
        GameObject* load = closeShot("LoadBrickCutScene", s.pick, 1);
        GameObject* unload = closeShot("UnloadBrickCutscene", s.drop, -1);
        lh.LoadBrickCutScene = Ref<GameObject>(load);
        lh.UnloadBrickCutscene = Ref<GameObject>(unload);
    }
}

// The crane's hook takes a stone off the pallet (the pick-up zone hangs a fresh stone on it) and
// lowers it onto the wall: the stone's own collider strikes the wall, which counts it, and the
// hook then meets the drop zone on the wall's top, which opens the pallet again.
constexpr float kPalletTop = 0.6f, kWallTop = 1.1f;

void hangStone() {
    GamePlayController* g = work::controller();
    PlayerControls* pc = g ? g->currentPlayerControl.get() : nullptr;
    GameObject* hook = pc ? pc->CraneLifter.get() : nullptr;
    if (!hook || (pc->stones && !pc->stones->removalPending())) return;
    Engine& e = g->engine();
    GameObject* stone = node(e, hook, "stones", {0, -0.6f, 0});
    stone->tag = "stones";
    art::lookStones(e, stone, {0.55f, 0.55f, 0.55f}, {});
    stone->addComponent<BoxCollider>(Vec3{0.6f, 0.6f, 0.6f});
    stone->setActive(false);  // the pick-up shows it
    pc->stones = Ref<GameObject>(stone);
}

void crane(LevelKit& k, const Stage& s, GameObject* g) {
    LevelHandler& lh = *k.lh;
    GameObject* zones = node(k.engine, g, "crane", {});
    // The wall is solid and reaches past the drop zone over it, so the crane's body stops short.
    const Vec3 pallet{2.8f, kPalletTop, 2.8f}, wallSize{6, kWallTop, 1.6f};
    // The pallet is drawn only: a machine that drives onto it stays low, under the pick-up's
    // volume, which the lowered hook alone reaches; nothing solid meets a fresh stone there.
    GameObject* base = node(k.engine, g, "pallet", {s.pick.x, kPalletTop * 0.5f, s.pick.z});
    art::addMesh(k.engine, base, Mesh::box(pallet),
                 scenery::finishMaterial(k.engine, {art::Ground::Gravel, 1.0f, Color(0.8f, 0.65f, 0.45f, 1)}), true);
    GameObject* wall = k.prop(g, "crane_zone", {s.drop.x, kWallTop * 0.5f, s.drop.z}, wallSize,
                              Color::bytes(190, 190, 185));
    scenery::retexture(k.engine, wall, wallSize, {art::Ground::Concrete, 1.0f, Color(0.98f, 0.84f, 0.62f, 1)});
    wall->addComponent<CollisionDetector>();
    // Only the lowered hook reaches down into the zone; no machine's body is that tall.
    // The hook hangs 1.75..2.25 m up at rest and comes down to 0.9: the pick-up band sits on the
    // stone on the pallet and the drop band on the wall's top, both a quarter metre under the rest
    // pose and over the crane's body (1.1 m), which drives onto the drawn pallet.
    GameObject* pick = liftedZone(k, zones, "pickup_zone", s.pick, {1.8f, 1.8f}, 1.2f, 0.3f, kPick);
    GameObject* drop = liftedZone(k, zones, "drop_zone", s.drop, {5.0f, 0.9f}, 1.2f, 0.3f, kDrop);
    lh.total_garbage_collection = s.loads;
    lh.garbage_collider = Ref<BoxCollider>(pick->getComponent<BoxCollider>());
    lh.dumper_collider = Ref<BoxCollider>(drop->getComponent<BoxCollider>());
    drop->getComponent<BoxCollider>()->setEnabled(false);
    lh.garbagestone = pile(k, g, "garbagestone", s.pick, s.loads, Load::Stones, true, kPalletTop);
    lh.dumperstone = pile(k, g, "dumperstone", s.drop, s.loads, Load::Stones, false, kWallTop);
    for (GameObject* z : {pick, drop}) {
        auto* cd = z->addComponent<CollisionDetector>();
        cd->handTrigger = true;
        cd->iscollection = z == pick;
        cd->dumpercol = Ref<GameObject>(drop);
    }
    auto* pickCd = pick->getComponent<CollisionDetector>();
    pickCd->isEventHandleUsed = true;
    pickCd->onTrigerEvent = {hangStone};
}

void tip(LevelKit& k, const Stage& s, GameObject* g) {
    auto tipped = std::make_shared<int>(0);
    const int spots = static_cast<int>(s.bays.size());
    for (size_t i = 0; i < s.bays.size(); ++i) {
        const Vec3& at = s.bays[i];
        // Above the machine: only a raised bed's load reaches it.
        GameObject* z = liftedZone(k, g, "tip_zone_" + std::to_string(i), at, {3.6f, 3.6f}, 2.2f, 2.5f, kTip);
        auto* cd = z->addComponent<CollisionDetector>();
        scenery::Dressing d(k.engine);
        d.heap({at.x, 0, at.z}, {1.6f, 0.25f, 1.6f}, art::kEarth);
        d.build(z, "spot");
        // What the spot shows once tipped: the load lying on it and a green beacon for a red one.
        GameObject* heap = node(k.engine, g, "tipped_" + std::to_string(i), {at.x, 0, at.z});
        lookOf(s.load, k.engine, heap, {2.0f, 0.8f, 2.0f});
        heap->setActive(false);
        GameObject* done = k.zone(g, "tip_done_" + std::to_string(i), {at.x, 1, at.z}, {3.6f, 2, 3.6f}, kDone);
        done->getComponent<BoxCollider>()->setEnabled(false);
        done->setActive(false);
        // Counted: the spot is retired at once and its share of the load leaves the bed.
        cd->isEventHandleUsed = true;
        cd->onTrigerEvent = {
            [zone = Ref<GameObject>(z), heap = Ref<GameObject>(heap), done = Ref<GameObject>(done), tipped, spots] {
                GameObject* zo = zone.get();
                if (!zo) return;
                if (auto* r = zo->getComponent<MeshRenderer>()) r->setEnabled(false);
                if (GameObject* marker = zo->child(0)) marker->setActive(false);
                if (auto* b = zo->getComponent<BoxCollider>()) b->setEnabled(false);
                if (GameObject* h = heap.get()) h->setActive(true);
                if (GameObject* dn = done.get()) dn->setActive(true);
                ++*tipped;
                for (GameObject* l : loadsShown()) {
                    if (*tipped >= spots) l->setActive(false);
                    else l->setLocalPosition(l->localPosition() - Vec3{0, 0.6f / static_cast<float>(spots), 0});
                }
            }};
    }
}

GameObject* bay(LevelKit& k, GameObject* parent, const std::string& name, const Vec3& spot) {
    GameObject* z = k.zone(parent, name, {spot.x, 1.5f, spot.z}, {4, 3, 7}, kBay);
    z->setLocalEulerAngles({0, yawOf(spot), 0});
    z->addComponent<CollisionDetector>();
    return z;
}

// One level below the stage's group, so a hand-over's "grandparent" is the group.
GameObject* park(LevelKit& k, const Stage& s, GameObject* g, float total, bool last) {
    GameObject* z = bay(k, node(k.engine, g, "bay", {}), "parking_zone", s.bays.front());
    auto* cd = z->getComponent<CollisionDetector>();
    // The truck's job ends with its load off: in the last bay it parks as it unloads.
    cd->parksWithPartOn = last && s.vehicle == VehicleIndex::TruckTrailer;
    cd->issand = s.load == Load::Sand;  // a sand load is tipped as the dumper parks
    cd->isbricks = s.load == Load::Bricks;
    cd->isEventHandleUsed = true;
    cd->onTrigerEvent = {barAtLeast(total)};
    return z;
}

std::shared_ptr<Material> paintMaterial(Engine& e, const char* name, const Color& c) {
    return e.module<Assets>().getOrMake<Material>(name, [&] {
        auto m = std::make_shared<Material>("Standard", name);
        m->setColor(c);
        return m;
    });
}

// The drill's bit spans 2.25..3.1 m at rest (its mast raised) and comes down to 0.95 lowered: what
// it breaks reaches up to kDrillReach, so the bit breaks nothing until it is lowered.
constexpr float kDrillReach = 1.4f;

// Road pieces: raised ones stand 0.55 m above the finished road, sunken ones 0.55 m below it,
// both drawn where a player sees them (a lump, a wet patch) and all with a trigger from the
// ground to 1 m, where the road tools sweep.
constexpr Vec2 kPiece{3.2f, 3.0f};
constexpr float kStep = 0.55f;

void roadPiece(LevelKit& k, GameObject* g, const std::string& name, const Piece& p, Finish finish) {
    const bool raised = std::string(p.tag) == "plainer";
    const bool level = finish == Finish::Paint || finish == Finish::Wet;  // marks on the road itself
    const float y = level ? 0.0f : (raised ? kStep : -kStep);
    GameObject* o = node(k.engine, g, name, {p.pos.x, y, p.pos.z});
    o->tag = p.tag;
    Mesh look;
    std::shared_ptr<Material> mat;
    if (finish == Finish::Paint) {
        look = Mesh::box({0.3f, 0.02f, kPiece.y});
        for (Vec3& v : look.positions) v.y += 0.02f;
        mat = paintMaterial(k.engine, "levels/unpainted", Color::bytes(120, 120, 124));
    } else if (finish == Finish::Wet) {
        look = scenery::surfaceMesh(k.engine, {0, 0.02f, 0}, kPiece, scenery::kEarth);
        mat = scenery::finishMaterial(k.engine, {art::Ground::Earth, 1.6f, Color(1.25f, 1.15f, 1.0f, 1)});
    } else if (raised) {
        // A lump of pale gravel on the dark road bed: it has to stand out from the road it spoils.
        look = art::taperedBox({kPiece.x, 0.35f, kPiece.y}, 0.5f, 0.5f);
        for (Vec3& v : look.positions) v.y += -kStep + 0.175f;
        mat = scenery::finishMaterial(k.engine, {art::Ground::Gravel, 1.0f, Color(1.2f, 1.0f, 0.75f, 1)});
    } else {
        look = scenery::surfaceMesh(k.engine, {0, kStep + 0.02f, 0}, kPiece, scenery::kEarth);
        mat = scenery::finishMaterial(k.engine, {art::Ground::Earth, 1.0f, Color(1.05f, 0.8f, 0.55f, 1)});
    }
    art::addMesh(k.engine, o, std::move(look), mat, false);
    const float w = finish == Finish::Paint ? 0.8f : kPiece.x;
    o->addComponent<BoxCollider>(Vec3{w, 1.0f, kPiece.y}, Vec3{0, 0.5f - y, 0}, true);
}

void drillPiece(LevelKit& k, GameObject* g, const std::string& name, const Piece& p) {
    if (std::string(p.tag) == "stones") {
        const Vec3 size{1.6f, kDrillReach - 0.05f, 1.4f};
        GameObject* rock = k.prop(g, name, {p.pos.x, p.pos.y > 0 ? p.pos.y : size.y * 0.5f, p.pos.z}, size,
                                  Color::bytes(120, 108, 96), "stones");
        scenery::retexture(k.engine, rock, size, {art::Ground::Gravel, 1.0f, Color(0.72f, 0.66f, 0.6f, 1)});
        rock->getComponent<BoxCollider>()->setTrigger(true);
        rock->addComponent<Rigidbody>(300.0f, true);  // the drill knocks it loose: kinematic until then
        return;
    }
    // Old road: a cracked slab a little proud of the ground.
    GameObject* o = node(k.engine, g, name, {p.pos.x, 0, p.pos.z});
    o->tag = "plainroad";
    Mesh look = Mesh::box({kPiece.x, 0.12f, kPiece.y});
    for (Vec3& v : look.positions) v.y += 0.06f;
    art::addMesh(k.engine, o, std::move(look),
                 scenery::finishMaterial(k.engine, {art::Ground::Asphalt, 0.8f, Color(0.7f, 0.7f, 0.72f, 1)}), false);
    // Up to where the lowered bit works.
    o->addComponent<BoxCollider>(Vec3{kPiece.x, kDrillReach, kPiece.y}, Vec3{0, kDrillReach * 0.5f, 0}, true);
}

void pieces(LevelKit& k, const Stage& s, GameObject* g, Finish finish) {
    for (size_t i = 0; i < s.pieces.size(); ++i) {
        const std::string name = std::string(s.pieces[i].tag) + "_" + std::to_string(i);
        if (s.work == Work::Plane) roadPiece(k, g, name, s.pieces[i], finish);
        else drillPiece(k, g, name, s.pieces[i]);
    }
    if (s.work == Work::Tutorial) {
        // The hint marks the rock: the drill meets it where it meets the rock.
        const Piece& p = s.pieces.front();
        // The drill test's job is switching the drill on at the rock: the bit meets it as it comes.
        GameObject* hint = k.zone(g, "tutorial", {p.pos.x, 1.5f, p.pos.z}, {2.2f, 3, 2.0f}, {1, 0.85f, 0.1f, 0.5f});
        hint->tag = "tutorial";
    }
}

void setKind(LevelHandler& lh, int vehicle) {
    if (auto kind = machineKindOf(vehicle)) lh.kindFlag(*kind) = true;
}

void finishLooks(LevelKit& k, Finish f) {
    LevelHandler& lh = *k.lh;
    switch (f) {
    case Finish::None: break;
    case Finish::Earth: lh.normaroadmat = scenery::finishMaterial(k.engine, scenery::kEarth); break;
    case Finish::Asphalt:
        lh.normaroadmat = scenery::finishMaterial(k.engine, scenery::kAsphalt);
        lh.normalmesh = std::make_shared<Mesh>(
            scenery::surfaceMesh(k.engine, {0, 0.02f, 0}, kPiece, scenery::kAsphalt));
        break;
    case Finish::Paint: lh.normaroadmat = paintMaterial(k.engine, "levels/paint", Color::bytes(248, 248, 240)); break;
    case Finish::Wet:
        lh.normaroadmat = scenery::finishMaterial(k.engine, {art::Ground::Earth, 1.6f, Color(0.55f, 0.45f, 0.38f, 1)});
        break;
    }
}

// What the machine spawns with: the level's start-load record.
void loadNote(LevelKit& k, const Plan& p) {
    switch (p.stages.front().load) {
    case Load::Stones: k.startLoad(LevelKit::Carry::Stones); break;
    case Load::Sand: k.startLoad(LevelKit::Carry::Sand); break;
    case Load::Bricks: k.startLoad(LevelKit::Carry::Bricks); break;
    case Load::Concrete: k.startLoad(LevelKit::Carry::ConcreteBlocks); break;
    }
}

// Marks where the tools work, so the camera frames the tool and the place while the machine
// stands near it: the carry, crane and tip zones, and the pieces a tool works on.
void markWorkSpots(GameObject& o) {
    const std::string_view name = o.name;
    const bool zone = name.starts_with("pickup_zone") || name.starts_with("drop_zone") ||
                      name.starts_with("tip_zone_") || name == "crane_zone";
    const bool piece = name != "start_line" && (o.tag == "stones" || o.tag == "plainroad" || o.tag == "plainer" ||
                                                o.tag == "wetsand" || o.tag == "tutorial");
    if (zone || piece) {
        auto* spot = o.addComponent<WorkSpot>();
        if (const auto* box = o.getComponent<BoxCollider>())
            spot->radius = 0.5f * std::max(box->size().x, box->size().z);
    }
    for (int i = 0; i < o.childCount(); ++i) markWorkSpots(*o.child(i));
}

}  // namespace

int progressFor(const Plan& p) {
    int n = 0;
    for (size_t i = 0; i < p.stages.size(); ++i) n += workOf(p.stages[i], i + 1 == p.stages.size());
    return std::max(1, n);
}

void build(LevelKit& k, const Plan& p) {
    LevelHandler& lh = *k.lh;
    loadNote(k, p);
    lh.vehicleindex = p.stages.front().vehicle;
    for (const Stage& s : p.stages) setKind(lh, s.vehicle);
    lh.cutscene_time = 4;
    lh.levelend_cutscenetime = 3;
    lh.objective = p.objective;
    lh.secondobjective = p.secondObjective;
    lh.max_progressvalue = progressFor(p);
    finishLooks(k, p.finish);

    scenery::Dressing d(k.engine);
    p.site(k, d);
    if (p.dress) p.dress(k, d);
    k.startPoint({p.start.x, 0.2f, p.start.z}, p.startYaw);
    k.openingCutscene(p.opening.from, p.opening.to, p.opening.lookAt);
    if (p.closingRadius > 0) k.closingCutscene(p.closingCentre, p.closingRadius, p.closingHeight);
    else k.tunnelClosingCutscene({0, 0, -10}, p.closingCentre);
    if (p.finishedSize.x > 0) k.finishedRoad(p.finishedAt, p.finishedSize);

    // A machine that works standing (the OK press freezes it and closes the checkpoint again) has
    // its zones open from the start, placed where its tool is not at the start.
    const bool standing = p.stages.front().standing;
    std::vector<GameObject*> groups;
    groups.push_back(standing ? group(k, k.level, "stage_0", true) : k.checkpointGroup());
    for (size_t i = 1; i < p.stages.size(); ++i)
        groups.push_back(group(k, k.level, "stage_" + std::to_string(i), false));

    // The start line shows the bar as the machine leaves it (dumper levels keep theirs hidden).
    if (!standing) {
        GameObject* line = node(k.engine, groups[0], "start_line", {p.start.x, 0.5f, p.start.z});
        line->tag = "tutorial";
        line->addComponent<BoxCollider>(Vec3{1.0f, 1.0f, 1.0f}, Vec3{}, true);
        line->addComponent<StartLine>();
    }

    float done = 0;
    for (size_t i = 0; i < p.stages.size(); ++i) {
        const Stage& s = p.stages[i];
        const bool last = i + 1 == p.stages.size();
        GameObject* g = groups[i];
        const Stage* next = last ? nullptr : &p.stages[i + 1];
        GameObject* nextGroup = last ? nullptr : groups[i + 1];
        const float total = done + static_cast<float>(workOf(s, last));
        GameObject* parked = nullptr;
        switch (s.work) {
        case Work::Carry: carry(k, s, g, next, nextGroup); break;
        case Work::Crane: crane(k, s, g); break;
        case Work::Tip: tip(k, s, g); break;
        case Work::Park: parked = park(k, s, g, total, last); break;
        case Work::Drill:
        case Work::Plane:
        case Work::Tutorial: pieces(k, s, g, p.finish); break;
        }
        // A stage that does not hand over by itself ends in a bay: parked there, the machine (or
        // the next one) goes on to the next stage. The bay opens once the stage's work is done.
        if (!last && s.work != Work::Carry) {
            GameObject* hand = parked ? nullptr : group(k, g, "handover", false);
            GameObject* z = parked ? parked : bay(k, hand, "handover_bay", s.handover);
            auto* cd = z->getComponent<CollisionDetector>();
            cd->issand = true;  // the machine drives on: no standing collector
            cd->nextcheckpoint = Ref<GameObject>(nextGroup);
            cd->newVehicle = next->vehicle != s.vehicle;
            cd->vehicleIndex = next->vehicle;
            cd->onTrigerEvent.clear();
            if (hand) {
                auto* gate = g->addComponent<StageGate>();
                gate->bay = Ref<GameObject>(hand);
                gate->atLeast = total;
            }
        }
        done = total;
    }
    d.build(k.scenery(), "Dressing");
    markWorkSpots(*k.level);
    node(k.engine, k.level, "work_feedback", {})->addComponent<WorkFeedback>();
}

std::vector<LevelBuilder> builders(const std::vector<Plan>& plans) {
    std::vector<LevelBuilder> out;
    for (const Plan& p : plans) out.emplace_back([&p](LevelKit& k) { build(k, p); });
    return out;
}

}  // namespace sw::game::job
