// The work sites: solid dressing stops a machine at full gas and loose props give way to it; on
// the real "Game_Play" levels full gas from the start in eight directions keeps every machine on
// its site, above the ground and out of solid things (its camera too), and one that is lost anyway
// is put back at its start.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "platform/driving/car_controller.h"
#include "platform/engine/input.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

int levelCount(int mode) { return static_cast<int>(levelsOfMode(mode).size()); }

// A flat ground, the vehicle templates, and one of them driving along +z from the origin.
struct Yard {
    Engine e{EngineConfig{"", 1, false}};
    GameObject* car = nullptr;
    explicit Yard(int vehicle) {
        Log::setEcho(false);
        Log::clear();
        GameObject* ground = e.createObject("ground");
        ground->setLocalPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>(Vec3{200, 1, 200});
        GameObject* templates = e.createObject("templates");
        templates->setActive(false);
        const auto all = buildVehicleTemplates(e, templates);
        car = e.instantiate(*all[static_cast<size_t>(vehicle)], {0, 0.2f, 0}, Quat());
    }
    void gas(float seconds) {
        auto* c = car->getComponent<CarController>();
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            c->setThrottle(1);
            e.frame(1.0 / 60);
        }
    }
};

// Each kind of solid dressing stands 15 m ahead, across the way; the dumper (the fastest
// machine) at full gas must stop at its near face and not push through.
TEST(Sites, SolidDressingStopsAMachineAtFullGas) {
    using Put = void (*)(scenery::Dressing&);
    struct C {
        const char* name;
        Put put;
        float nearFace;
    } cases[] = {
        {"fence",
         [](scenery::Dressing& d) {
             d.fence({-6, 0, 15}, {6, 0, 15});
         },
         15},
        {"barrier row",
         [](scenery::Dressing& d) {
             for (float x = -3; x <= 3; x += 2) d.barrier({x, 0, 15}, 0);
         },
         14.7f},
        {"cabin",
         [](scenery::Dressing& d) {
             d.cabin({0, 0, 16.25f}, 0, Color::white());
         },
         15},
        {"toilet",
         [](scenery::Dressing& d) {
             d.toilet({0, 0, 15.6f}, 0);
         },
         15},
        // Its round side meets the bonnet a little way up.
        {"heap",
         [](scenery::Dressing& d) {
             d.heap({0, 0, 17}, {6, 2, 4}, Color::white());
         },
         15.6f},
        {"pipes",
         [](scenery::Dressing& d) {
             d.pipes({0, 0, 16.5f}, 0);
         },
         15},
        {"light tower",
         [](scenery::Dressing& d) {
             d.lightTower({0, 0, 16.5f}, 90);
         },
         15.7f},
        {"tree",
         [](scenery::Dressing& d) {
             d.tree({0, 0, 15.3f}, 1.2f, 0);
         },
         15},
        {"scaffold",
         [](scenery::Dressing& d) {
             d.scaffold({6, 0, 15}, {-6, 0, 15}, 2);
         },
         15},
        {"box wall",
         [](scenery::Dressing& d) {
             d.box({12, 3, 1}, {0, 1.5f, 15.5f}, Color::white());
         },
         15},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        Yard y(VehicleIndex::Dumper);
        scenery::Dressing d(y.e);
        c.put(d);
        d.build(y.e.createObject("site"), "Dressing");
        y.gas(12);
        // The dumper's nose is 2.1 m ahead of its origin.
        EXPECT_LT(y.car->position().z + 2.1f, c.nearFace + 0.3f);
        EXPECT_GT(y.car->position().z, 5.0f) << "it drove up to it";
        EXPECT_LT(std::fabs(y.car->position().x), 1.5f) << "and did not slide round it";
    }
}

TEST(Sites, ConesAndSignsAreKnockedAsideNotWalls) {
    Yard y(VehicleIndex::Dumper);
    scenery::Dressing d(y.e);
    d.cones({-1, 0, 15}, {1, 0, 15}, 1);
    d.sign({0, 0, 25}, 0);
    GameObject* site = d.build(y.e.createObject("site"), "Dressing");
    y.gas(12);
    EXPECT_GT(y.car->position().z, 40.0f) << "the props never held the dumper up";
    int moved = 0, props = 0;
    for (int i = 0; i < site->childCount(); ++i) {
        GameObject* p = site->child(i);
        if (p->name != "Cone" && p->name != "Sign") continue;
        ++props;
        EXPECT_EQ(p->tag, "Untagged");
        moved += (p->position().z > 15.5f && p->name == "Cone") || (p->position().z > 25.5f) ? 1 : 0;
    }
    EXPECT_EQ(props, 4);
    EXPECT_GE(moved, 2);
}

// Past the cutscene and the objective, OK pressed: the player has the wheel.
void takeTheWheel(PlayFixture& f) {
    f.pastCutscene();
    f.typeOut();
    f.gpc->Ok_Dialogue_Btn();
    f.run(0.5);
    // Counted as done already, so no zone completes the level and freezes the machine mid-run;
    // the work pieces stay where they are, in the way.
    f.gpc->levelcompletecheck = true;
}

// How many solid colliders or rocks (trigger volumes a tool breaks), not the vehicle's own, reach
// within half a metre (at most its half height) of the middle of its chassis (well inside it, whatever it has run into). Zones are triggers a machine is meant to drive into.
int insideSomethingSolid(Engine& e, GameObject& vehicle) {
    GameObject* body = vehicle.findChild("Body");
    // Half a metre, or less for a machine whose chassis is not that deep: its own half height.
    float reach = 0.5f;
    if (auto* box = body->getComponent<BoxCollider>()) reach = std::min(reach, box->size().y * 0.5f);
    int n = 0;
    for (Collider* c : e.module<Physics>().overlapSphere(body->position(), reach, true)) {
        if (c->isTrigger() && c->gameObject().tag != "stones") continue;
        const GameObject* o = &c->gameObject();
        while (o && o != &vehicle) o = o->parent();
        n += o ? 0 : 1;
    }
    return n;
}

// Holds the on-screen gas pedal down as a finger does, until released.
struct Gas {
    PlayFixture& f;
    int finger = 0;
    bool held = false;  // false where the machine works standing and the pedals are put away
    explicit Gas(PlayFixture& fx) : f(fx) {
        GameObject* dc = f.gpc->driving_controls.get();
        held = dc && dc->activeInHierarchy() && f.e.module<Ui>().press(dc->findChild("gas"), &finger);
    }
    ~Gas() {
        if (held) f.e.module<Ui>().release(finger);
    }
};

// One test per level, so the cost of each stays small however many levels the tables grow to.
struct Level {
    int mode, level;
};
std::vector<Level> everyLevel() {
    std::vector<Level> out;
    for (int m = 0; m < 3; ++m)
        for (int l = 0; l < levelCount(m); ++l) out.push_back({m, l});
    return out;
}

class EveryLevel : public ::testing::TestWithParam<Level> {};

TEST_P(EveryLevel, FullGasInEightDirectionsStaysOnTheSiteAboveTheGroundAndOutOfSolids) {
    const int mode = GetParam().mode, level = GetParam().level;
    PlayFixture f;
    f.load(mode, level);
    ASSERT_NE(f.vehicle(), nullptr);
    takeTheWheel(f);
    GameObject* start = f.gpc->lh->starting_point.get();
    ASSERT_NE(start, nullptr);
    GameObject* ground = f.gpc->lh->gameObject().findChild("Ground");
    ASSERT_NE(ground, nullptr);
    const Vec3 half = ground->getComponent<BoxCollider>()->size() * 0.5f;
    for (int dir = 0; dir < 8; ++dir) {
        SCOPED_TRACE("heading " + std::to_string(dir * 45));
        GameObject* v = f.vehicle();
        v->setPositionAndRotation(start->position() + Vec3{0, 0.3f, 0},
                                  Quat::euler({0, start->eulerAngles().y + 45.0f * static_cast<float>(dir), 0}));
        v->getComponent<Rigidbody>()->resetVelocities();
        // The pedal itself: the keys reach the pedals through the player's key map, not here.
        auto gas = std::make_unique<Gas>(f);
        float lowest = 1e9f, furthest = -1e9f;
        int inside = 0, cameraInside = 0;
        for (int s = 0; s < 60 * 60; ++s) {
            f.e.frame();
            const Vec3 p = v->position();
            lowest = std::min(lowest, p.y);
            furthest = std::max({furthest, std::fabs(p.x) - half.x, std::fabs(p.z) - half.z});
            if (s % 10 == 0) {
                inside = std::max(inside, insideSomethingSolid(f.e, *v));
                const Vec3 c = f.gpc->playerCamera()->gameObject().position();
                cameraInside += f.e.module<Physics>().overlapSphere(c, 0.05f, false).empty() ? 0 : 1;
            }
        }
        gas.reset();
        f.run(0.2);
        EXPECT_GT(lowest, -1.0f);
        EXPECT_LT(furthest, 0.0f);
        EXPECT_EQ(inside, 0) << "something solid got inside the chassis";
        EXPECT_EQ(cameraInside, 0) << "the player camera went inside a collider";
    }
    EXPECT_EQ(Log::count("left the site", false) + Log::count("fell below", false), 0)
        << "the banks should hold every machine";
}

bool under(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

TEST_P(EveryLevel, DressingKeepsOffTheWayFromTheStartToEachZoneAndPiece) {
    PlayFixture f;
    f.load(GetParam().mode, GetParam().level);
    if (!f.gpc->lh->checkpoint) GTEST_SKIP() << "the machine works standing: there is no way to drive";
    takeTheWheel(f);
    GameObject* level = &f.gpc->lh->gameObject();
    GameObject* scenery = level->findChild("Scenery");
    ASSERT_NE(scenery, nullptr);
    const Vec3 from = f.gpc->lh->starting_point->position() + Vec3{0, 1.0f, 0};
    const Rigidbody* own = f.vehicle()->getComponent<Rigidbody>();
    int zones = 0;
    std::vector<GameObject*> stack{f.gpc->lh->checkpoint.get()};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o || !o->activeInHierarchy()) continue;
        for (int i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
        if (!o->getComponent<BoxCollider>()) continue;  // a zone or a work piece: somewhere to get to
        ++zones;
        SCOPED_TRACE(o->name);
        Vec3 to = o->position();
        to.y = from.y;
        // A machine's width swept along the straight way there.
        RaycastHit hit = f.e.module<Physics>().sphereCast(from, 1.0f, to - from, (to - from).length(), own);
        EXPECT_FALSE(hit && under(&hit.collider->gameObject(), scenery))
            << "dressing " << (hit ? hit.collider->gameObject().name : "") << " stands in the way";
    }
    EXPECT_GT(zones, 0);
}

INSTANTIATE_TEST_SUITE_P(Sites, EveryLevel, ::testing::ValuesIn(everyLevel()),
                         [](const ::testing::TestParamInfo<Level>& i) {
                             return "mode" + std::to_string(i.param.mode) + "_level" + std::to_string(i.param.level);
                         });

TEST(Sites, AVehicleLostOffTheSiteIsPutBackUprightAtItsStartWithOneLogLine) {
    PlayFixture f;
    f.load(0, 1);
    takeTheWheel(f);
    GameObject* start = f.gpc->lh->starting_point.get();
    ASSERT_NE(start, nullptr);
    struct C {
        const char* name;
        Vec3 at;
        Vec3 euler;
        const char* line;
    } cases[] = {
        {"fallen through the ground", {5, -12, 5}, {0, 0, 0}, "fell below the ground"},
        {"past the east edge, on its roof", {120, 1, 0}, {0, 30, 180}, "left the site"},
        {"past the north edge", {0, 1, 95}, {20, 0, 0}, "left the site"},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clear();
        GameObject* v = f.vehicle();
        v->setPositionAndRotation(c.at, Quat::euler(c.euler));
        f.run(0.1);
        EXPECT_LT((v->position() - start->position()).length(), 0.6f);
        EXPECT_GT(dot(v->up(), Vec3{0, 1, 0}), 0.99f);
        EXPECT_EQ(Log::count("site guard", false), 1);
        EXPECT_EQ(Log::count(c.line, false), 1);
        f.run(1.0);
        EXPECT_EQ(Log::count("site guard", false), 1) << "once put back it stays put";
        EXPECT_LT((v->position() - start->position()).length(), 0.6f);
    }
}

// The tunnel is a closed bore: a machine driven straight down it at full gas stops at the rock
// face at its end, on every tunnel level, instead of driving out of the back onto the hillside.
TEST(Sites, TheTunnelEndsAtARockFace) {
    for (int level = 0; level < levelCount(1); ++level) {
        SCOPED_TRACE(level);
        PlayFixture f;
        f.load(1, level);
        takeTheWheel(f);
        GameObject* face = f.gpc->lh->gameObject().findChild("RockFace");
        ASSERT_NE(face, nullptr);
        GameObject* v = f.vehicle();
        if (!f.gpc->driving_controls->activeInHierarchy()) continue;  // a machine that works standing
        v->setPositionAndRotation({0, 0.3f, 39}, Quat());             // past the work, facing the bore's end
        v->getComponent<Rigidbody>()->resetVelocities();
        float furthest = -1e9f;
        {
            Gas gas(f);
            for (int i = 0; i < 9 * 60; ++i) {
                f.e.frame();
                furthest = std::max(furthest, v->position().z);
            }
        }
        EXPECT_LT(furthest, 48.5f) << "stopped by the face";
        EXPECT_GT(furthest, 44.0f) << "it did drive down the bore";
    }
}

// Stuck with the gas held, away from the job, a machine is put back at its start after 10 s; one
// pushing just as long near its start (where the work is) is left to the player.
TEST(Sites, AMachineStuckAwayFromTheJobIsPutBackAfterTenSeconds) {
    struct C {
        const char* what;
        bool awayFromTheJob;
    } cases[] = {{"against the far bank", true}, {"by the start", false}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFixture f;
        f.load(0, 1);
        takeTheWheel(f);
        Log::clear();
        GameObject* v = f.vehicle();
        GameObject* start = f.gpc->lh->starting_point.get();
        // A wall right in front of the machine, wherever it stands.
        const Vec3 at = c.awayFromTheJob ? Vec3{-48, 0.3f, 0} : start->position() + Vec3{0, 0.3f, 0};
        v->setPositionAndRotation(at, Quat::euler({0, 0, 0}));
        v->getComponent<Rigidbody>()->resetVelocities();
        GameObject* wall = f.e.createObject("TestWall", &f.gpc->lh->gameObject());
        wall->setPosition(at + Vec3{0, 1.5f, 4.5f});
        wall->addComponent<BoxCollider>(Vec3{12, 3, 1});
        {
            Gas gas(f);
            ASSERT_TRUE(gas.held);
            f.run(8);
            EXPECT_EQ(Log::count("stuck away from the job", false), 0) << "not before 10 s";
            f.run(4);
        }
        EXPECT_EQ(Log::count("stuck away from the job", false), c.awayFromTheJob ? 1 : 0);
        const float fromStart = (v->position() - start->position()).length();
        if (c.awayFromTheJob) {
            EXPECT_LT(fromStart, 3.0f) << "back at the start";
        } else {
            EXPECT_LT((v->position() - at).length(), 3.0f) << "left where it is";
        }
    }
}

}  // namespace
}  // namespace sw::game
