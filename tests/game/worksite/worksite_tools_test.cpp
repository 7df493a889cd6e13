// The drill bit, the road plainer and the progress enabler on a small fixture level.
#include <gtest/gtest.h>

#include "worksite_fixture.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::SiteFixture;

namespace {

// A drill bit: a trigger that belongs to a kinematic body (as the vehicle's arm does).
Driller* drillAt(SiteFixture& f, const Vec3& pos, Driller::Axis axis = Driller::Axis::X) {
    GameObject* bit = f.e.createObject("bit", f.group);
    bit->setPosition(pos);
    bit->addComponent<Rigidbody>(10.0f, true);
    bit->addComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{}, true);
    auto* d = bit->addComponent<Driller>();
    // The axis is set before the caller runs a frame, so the component starts its first update
    // with the axis it will turn about.
    d->RotateAxis = axis;
    return d;
}

}  // namespace

// setRotarSpeed pulls a value outside 0 to 30000 to the nearer bound, so 50000 reads back as 30000
// and -5 as 0. An assignment to _rotarSpeed skips that step.
TEST(WorksiteTools, RotarSpeedClampsItsWritesAndTheControllersDirectWriteIsKept) {
    struct C {
        float write, want;
    } cases[] = {{50000, 30000}, {-5, 0}, {1234, 1234}, {30000, 30000}};
    for (const C& c : cases) {
        Driller::setRotarSpeed(c.write);
        EXPECT_FLOAT_EQ(Driller::RotarSpeed(), c.want) << c.write;
    }
    // Ten times the upper bound of the clamp, and it must come back unchanged: the getter does not
    // clamp either.
    Driller::_rotarSpeed = 300000;
    EXPECT_FLOAT_EQ(Driller::RotarSpeed(), 300000);
    EXPECT_FLOAT_EQ(DrillSpeed::_rotarSpeed, 300000) << "one value for every drill";
    // The speed is static and outlives the test, so a value left here would spin the drills of
    // later tests.
    Driller::_rotarSpeed = 0;
}

// The three angles start out different (10, 20, 30), so a turn written to the wrong axis, or two
// swapped angles, would show.
TEST(WorksiteTools, TheBitTurnsAboutItsAxisKeepingTheOtherAnglesAndNeverWraps) {
    struct C {
        Driller::Axis axis;
        int index;
    } cases[] = {{Driller::Axis::X, 0}, {Driller::Axis::Y, 1}, {Driller::Axis::Z, 2}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.index);
        SiteFixture f;
        Driller* d = drillAt(f, {60, 5, 60}, c.axis);
        d->gameObject().setLocalEulerAngles({10, 20, 30});
        f.frames(1);  // before its first frame the bit keeps its pose
        // Two frames at speed 0 must leave the angle at 0, so that the 450 measured below comes
        // from the 45 frames alone.
        Driller::_rotarSpeed = 0;
        f.frames(2);
        EXPECT_FLOAT_EQ(d->angle(), 0);
        Driller::_rotarSpeed = 600;  // 10 degrees a frame
        f.frames(45);
        EXPECT_NEAR(d->angle(), 450, 0.1) << "the angle grows past 360";
        const Vec3 e = d->gameObject().localEulerAngles();
        const float got[3] = {e.x, e.y, e.z};
        const float keep[3] = {10, 20, 30};
        // 45 frames of 10 degrees make 450, which the transform shows as 450 - 360 = 90. The
        // turned axis is set from angle() and not added to its starting value: for X the result is
        // 90, not 10 + 90 = 100.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], i == c.index ? 90 : keep[i], 0.05) << i;
        // Static state again: the next case runs a frame with its new drill before it sets the
        // speed itself.
        Driller::_rotarSpeed = 0;
    }
}

// The bit and the piece share one position, so they overlap from the start. What varies is the
// tag, the drill switch and whether the level has a finished-road material.
TEST(WorksiteTools, DrillWorkCountsEachPieceOnceAndNothingWhileTheDrillIsOff) {
    struct C {
        const char* what;
        const char* tag;
        bool drillOn, material;
        float want;
    } cases[] = {
        {"drill off: a road piece counts nothing", "plainroad", false, false, 0},
        {"drill off: a stone counts nothing", "stones", false, false, 0},
        {"road piece on a level without the finished-road material counts once", "plainroad", true, false, 1},
        {"road piece with the material counts once and takes it", "plainroad", true, true, 1},
        {"stone counts once", "stones", true, false, 1},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        SiteFixture f;
        // A maximum of 5 keeps a single count far from the end, so completing the level does not
        // mix into these cases.
        f.lh->max_progressvalue = 5;
        auto mat = std::make_shared<Material>("Standard", "finished");
        if (c.material) f.lh->normaroadmat = mat;
        Collider* piece = f.piece("piece", c.tag, {70, 0.5f, 70}, std::string(c.tag) == "stones", true);
        drillAt(f, {70, 0.5f, 70});
        f.frames(1);
        f.gpc->progress_bar->setMaxValue(5);
        f.gpc->drill_on = c.drillOn;
        // Taken after the first frame, so a later difference in root objects comes from the
        // drilling and not from the setup.
        const int before = static_cast<int>(f.e.roots().size());
        Ref<GameObject> pieceObj(&piece->gameObject());
        Ref<Collider> pieceRef(piece);  // a stone's box collider is removed: read it through a handle
        f.frames(10);                   // the bit stays on the piece for many physics steps
        EXPECT_FLOAT_EQ(f.progress(), c.want);
        if (!c.drillOn) {
            EXPECT_TRUE(pieceRef->enabled());
            // With the drill off, ten frames of contact must leave the collider on. The checks
            // below describe a drilled piece and do not apply.
            continue;
        }
        // Two outcomes are accepted: the handle is empty because the collider was removed, or the
        // collider is still there but disabled.
        EXPECT_TRUE(!pieceRef || !pieceRef->enabled());
        if (std::string(c.tag) == "plainroad") {
            EXPECT_EQ(static_cast<int>(f.e.roots().size()), before + 1) << "one broken road piece";
            // Compares against c.material so that both directions are covered: with no material on
            // the level, the piece must not end up with mat.
            EXPECT_EQ(pieceObj->getComponent<MeshRenderer>()->sharedMaterial() == mat, c.material);
            f.run(1.4);
            EXPECT_EQ(static_cast<int>(f.e.roots().size()), before) << "removed after 1.3 s";
        } else {
            // The text is matched exactly as it is logged, spelling included. A count of 1 after
            // ten frames shows that the stone branch ran once.
            EXPECT_EQ(Log::count("sotnes"), 1);
            f.run(1.1);
            // The Ref turns false when its object is destroyed, which is why the object is watched
            // through a handle and not a raw pointer.
            EXPECT_FALSE(pieceObj) << "the stone goes after 1 s";
        }
    }
}

// Both kinds of piece feed the same bar: one stone and one road piece give 1 + 1 = 2, the maximum.
TEST(WorksiteTools, AFullBarFromTheDrillCompletesTheLevelOnce) {
    SiteFixture f;
    f.lh->max_progressvalue = 2;
    f.piece("a", "stones", {80, 0.5f, 80}, true);
    f.piece("b", "plainroad", {80, 0.5f, 81});
    // At z 80.5 the bit's box, 1 unit deep, spans 80 to 81 and so meets both pieces without
    // moving.
    drillAt(f, {80, 0.5f, 80.5f});
    f.frames(1);
    f.gpc->progress_bar->setMaxValue(2);
    f.gpc->drill_on = true;
    f.frames(5);
    EXPECT_TRUE(f.gpc->levelcompletecheck);
    // The store starts from 100 coins and a completion pays 200, so 300 means exactly one; a
    // second would leave 500.
    EXPECT_EQ(f.e.store().getInt("Coin", 100), 300);
}

// In mode 1 the entry sets tutorialtrigger and completes the level if the drill is already
// running. In modes 0 and 2 the same entry shows the progress bar and completes nothing, even with
// the drill on.
TEST(WorksiteTools, TheTutorialZoneCompletesOnlyInTunnelMode) {
    struct C {
        int mode;
        bool drillOn;
        bool wantTrigger, wantComplete, wantBar;
    } cases[] = {
        {1, false, true, false, false},
        {1, true, true, true, false},
        {0, true, false, false, true},
        {2, true, false, false, true},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " drill " << c.drillOn);
        SiteFixture::Options o;
        o.mode = c.mode;
        SiteFixture f(o);
        f.lh->IsDriller = true;
        Driller* d = drillAt(f, {90, 5, 90});
        Collider* tut = f.piece("tutorial", "tutorial", {0, 0, 0});
        f.frames(1);
        f.gpc->drill_on = c.drillOn;
        // The handler is called directly. The piece lies at the origin, far from the bit at (90,
        // 5, 90), so physics adds no entry of its own and the log counts below stay exact.
        d->onTriggerEnter(*tut);
        EXPECT_EQ(f.gpc->tutorialtrigger, c.wantTrigger);
        EXPECT_EQ(f.gpc->levelcompletecheck, c.wantComplete);
        EXPECT_EQ(f.gpc->progress_bar->gameObject().activeSelf(), c.wantBar);
        EXPECT_EQ(f.gpc->tutorial_img->activeSelf(), !c.wantComplete) << "no hint over the closing cutscene";
        EXPECT_EQ(Log::count("tutorial check"), c.wantComplete ? 1 : 0);
        if (c.mode == 1) { EXPECT_EQ(Log::count(c.drillOn ? "Drill on  True" : "Drill on  False"), 1); }
        // The reverse order: the zone was entered first and the drill starts afterwards. DrillOn()
        // must then finish the level without a second entry.
        if (c.mode == 1 && !c.drillOn) {
            f.gpc->DrillOn();  // the tutorial's second half
            EXPECT_TRUE(f.gpc->levelcompletecheck);
        }
    }
}

// A "plainer" piece takes mesh and material independently and drops by 0.55 only when a mesh is
// supplied. In the "wetsand" cases a mesh without a material changes nothing; with both, the piece
// rises by 0.55. The count and the disabled collider are expected in every case, even when the
// look stays the same.
TEST(WorksiteTools, RoadPlainerLevelsEachPieceOnceWithWhatTheLevelSupplies) {
    struct C {
        const char* tag;
        bool mesh, mat;
        float wantDy;
        bool wantMesh, wantMat;
    } cases[] = {
        {"plainer", true, true, -0.55f, true, true}, {"plainer", true, false, -0.55f, true, false},
        {"plainer", false, true, 0, false, true},    {"plainer", false, false, 0, false, false},
        {"wetsand", true, true, 0.55f, true, true},  {"wetsand", true, false, 0, false, false},
        {"wetsand", false, false, 0, false, false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tag << " mesh " << c.mesh << " mat " << c.mat);
        SiteFixture f;
        auto mesh = std::make_shared<Mesh>(Mesh::box({4, 0.1f, 3}));
        auto mat = std::make_shared<Material>("Standard", "finished");
        if (c.mesh) f.lh->normalmesh = mesh;
        if (c.mat) f.lh->normaroadmat = mat;
        GameObject* roller = f.e.createObject("sweep", f.group);
        auto* plainer = roller->addComponent<RoadPlainer>();
        Collider* piece = f.piece("piece", c.tag, {10, 0.2f, 10});
        f.frames(1);
        f.gpc->progress_bar->setMaxValue(5);
        f.lh->vehicleindex = VehicleIndex::Roller;
        // A contact before PartSwitch() must leave the piece untouched, so that it can still be
        // counted once the vibration is on.
        plainer->onTriggerStay(*piece);
        EXPECT_FLOAT_EQ(f.progress(), 0) << "the roller's vibration is off";
        EXPECT_TRUE(piece->enabled());
        f.gpc->PartSwitch();
        plainer->onTriggerStay(*piece);
        // The second contact repeats the first on purpose. Neither the count nor the height may
        // change again, or a "plainer" piece would sink by 1.1.
        plainer->onTriggerStay(*piece);
        EXPECT_FLOAT_EQ(f.progress(), 1) << "each piece counts once";
        EXPECT_FALSE(piece->enabled());
        // For a "plainer" piece with a mesh this is 0.2 - 0.55 = -0.35, for "wetsand" with both
        // supplies 0.2 + 0.55 = 0.75.
        EXPECT_NEAR(piece->gameObject().position().y, 0.2f + c.wantDy, 1e-5);
        auto* r = piece->gameObject().getComponent<MeshRenderer>();
        EXPECT_EQ(r->mesh == mesh, c.wantMesh);
        EXPECT_EQ(r->sharedMaterial() == mat, c.wantMat);
    }
}

// The pieces lie along z at 102, 105 and 108, so the sweep meets the tutorial object first and
// then the two that count.
TEST(WorksiteTools, RoadPlainerThroughPhysicsAndTheProgressEnabler) {
    SiteFixture f;
    f.lh->IsRoller = true;
    f.lh->max_progressvalue = 2;
    GameObject* sweep = f.e.createObject("sweep", f.group);
    sweep->setPosition({100, 0.5f, 100});
    sweep->addComponent<Rigidbody>(10.0f, true);
    sweep->addComponent<BoxCollider>(Vec3{2, 1, 1}, Vec3{}, true);
    sweep->addComponent<RoadPlainer>();
    sweep->addComponent<ProgressEnabler>();
    f.piece("t", "tutorial", {100, 0.5f, 102});
    f.piece("p0", "plainer", {100, 0.2f, 105});
    f.piece("p1", "wetsand", {100, 0.2f, 108});
    f.frames(1);
    f.gpc->progress_bar->setMaxValue(2);
    f.lh->vehicleindex = VehicleIndex::Roller;
    f.gpc->PartSwitch();
    // Steps of 1 unit match the depth of the sweep's box, so no stretch of the path is skipped.
    // Three frames at each stop give physics time to report the contact.
    for (int z = 100; z <= 110; ++z) {
        sweep->setPosition({100, 0.5f, static_cast<float>(z)});
        f.frames(3);
        // At 103 the sweep has passed the tutorial object at 102 and not yet reached the piece at
        // 105, so the bar is visible but still at 0.
        if (z == 103) {
            EXPECT_TRUE(f.gpc->progress_bar->gameObject().activeSelf()) << "the tutorial object shows the bar";
            EXPECT_FLOAT_EQ(f.progress(), 0);
        }
    }
    EXPECT_FLOAT_EQ(f.progress(), 2);
    EXPECT_TRUE(f.gpc->levelcompletecheck);
}
