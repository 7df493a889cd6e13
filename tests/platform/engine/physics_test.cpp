/*
 * Builds small scenes and checks which contacts the physics reports, which body owns a collider,
 * what the spatial queries return and when bodies sleep or wake. PhysicsWorld makes the objects
 * and advances the engine one fixed step per frame; Recorder components turn the contact callbacks
 * into text lines that the tests compare. A Recorder's hook lets a test change the scene from
 * inside a callback, while contacts are still being reported. Contacts need a step to appear,
 * whereas queries and body ownership are in several tests checked straight after a change, with no
 * step between.
 */
#include "platform/engine/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {
namespace {

// Writes every contact it hears as "kind:otherObjectName:otherTag".
class Recorder : public Component {
    SW_COMPONENT(Recorder)
public:
    std::vector<std::string> log;
    // Optional extra action for a contact, given its kind and the other collider. Tests use it to
    // disable or destroy objects in the middle of a step.
    std::function<void(const std::string&, Collider&)> hook;
    // The line is stored before the hook runs, so the contact that triggered a removal is still in
    // the log afterwards.
    void note(const char* kind, Collider& o) {
        std::string line = std::string(kind) + ":" + o.gameObject().name + ":" + o.tag();
        log.push_back(line);
        if (hook) hook(kind, o);
    }
    void onTriggerEnter(Collider& o) override { note("enter", o); }
    void onTriggerStay(Collider& o) override { note("stay", o); }
    void onTriggerExit(Collider& o) override { note("exit", o); }
    void onCollisionEnter(Collider& o) override { note("hit", o); }
    // Counts exact matches of the whole line, so a wrong name or tag gives 0 and not a near hit.
    int count(const std::string& line) const {
        int n = 0;
        for (auto& l : log) n += l == line;
        return n;
    }
    void clear() { log.clear(); }
};

// A world of its own, for the fixture and for cases that each need a fresh one.
struct PhysicsWorld {
    Engine engine{EngineConfig{"", 1, false}};
    Physics& physics() { return engine.module<Physics>(); }
    // Runs n frames of one fixed step each. The extra microsecond keeps rounding from leaving a
    // frame just short of its step; even over 150 frames it adds up to only 0.00015 s, far too
    // little to cause an additional step.
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(engine.time().fixedDeltaTime + 1e-6);
    }
    // Makes an object with one box collider. The position is in world space even when a parent is
    // given, and size is the full edge length: the ground boxes at y = -0.5 with height 1 have
    // their top at y = 0. The object is placed before the collider is added, so the collider never
    // exists at the origin first.
    GameObject* box(const std::string& name, Vec3 pos, Vec3 size, bool trigger, GameObject* parent = nullptr) {
        GameObject* o = engine.createObject(name, parent);
        o->setPosition(pos);
        o->addComponent<BoxCollider>(size, Vec3{}, trigger);
        return o;
    }
};

// The test framework builds a new fixture for each test, so every TEST_F here starts with its own
// engine and an empty world.
class PhysicsTest : public ::testing::Test, public PhysicsWorld {};

TEST_F(PhysicsTest, TriggerEnterStayExitHeardOnBothSidesAndOnTheBodyObject) {
    // A kinematic "vehicle" with a child solid part drives through a static trigger zone.
    GameObject* zone = box("zone", {0, 0, 0}, {2, 2, 2}, true);
    zone->tag = "zone";
    auto* zoneRec = zone->addComponent<Recorder>();
    GameObject* car = engine.createObject("car");
    car->setPosition({-10, 0, 0});
    car->addComponent<Rigidbody>(1.0f, true);
    auto* carRec = car->addComponent<Recorder>();
    // The part is given in world space, so it sits exactly on the car and follows it when the car
    // is moved.
    GameObject* part = box("part", {-10, 0, 0}, {1, 1, 1}, false, car);
    part->tag = "body";
    auto* partRec = part->addComponent<Recorder>();

    steps(2);
    EXPECT_TRUE(zoneRec->log.empty());
    car->setPosition({0, 0, 0});
    steps(1);
    // The step that finds the contact reports both the enter and the first stay, in that order.
    // The other side is named by the part that touched and not by the car that carries it.
    EXPECT_EQ(zoneRec->log, (std::vector<std::string>{"enter:part:body", "stay:part:body"}));
    EXPECT_EQ(partRec->log, (std::vector<std::string>{"enter:zone:zone", "stay:zone:zone"}));
    EXPECT_EQ(carRec->log, partRec->log);  // the body's object hears its child's contacts
    steps(3);
    // One stay came with the enter and three more from these steps.
    EXPECT_EQ(zoneRec->count("stay:part:body"), 4);
    EXPECT_EQ(zoneRec->count("enter:part:body"), 1);
    car->setPosition({10, 0, 0});
    steps(1);
    EXPECT_EQ(zoneRec->log.back(), "exit:part:body");
    EXPECT_EQ(carRec->log.back(), "exit:zone:zone");
    steps(2);
    EXPECT_EQ(zoneRec->count("exit:part:body"), 1);
    // One enter, four stays and one exit make six, so the step that reports the exit adds no stay.
    EXPECT_EQ(zoneRec->log.size(), 6u);
}

// Whether a body's parts meet a zone: wholly inside, across its edge, and in the corner of a
// turned zone's bounds that lies outside the zone itself.
TEST_F(PhysicsTest, BodyPartsMeetABoxZoneOnlyWhereTheyTouchIt) {
    struct Case {
        const char* what;
        // Turn about the vertical axis, in degrees.
        float zoneYaw;
        Vec3 at;
        int enters;  // parts heard entering
    };
    // The zone reaches 1 m from its centre along its own axes. Turned by 45 degrees, its bounds
    // reach 1.41 m, and a crate at (1.05, 1.05) with half size 0.15 lies within them. Along the
    // zone's own axis, however, its centre is 1.05 x 1.41 = 1.48 m out and its nearest corner
    // about 1.27 m, so it does not touch. A test on bounds alone would wrongly count 2 there.
    const Case cases[] = {
        {"wholly inside", 0, {0, 0, 0}, 2},
        {"across the edge", 0, {1.0f, 0, 0}, 2},
        {"outside", 0, {3, 0, 0}, 0},
        {"wholly inside a turned zone", 45, {0, 0, 0}, 2},
        {"in a turned zone's bounds but not in it", 45, {1.05f, 0, 1.05f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* zone = box("zone", {0, 0, 0}, {2, 2, 2}, true);
        zone->setLocalEulerAngles({0, c.zoneYaw, 0});
        auto* zoneRec = zone->addComponent<Recorder>();
        GameObject* crate = engine.createObject("crate");
        crate->setPosition(c.at);
        crate->addComponent<Rigidbody>(1.0f, true);
        crate->addComponent<BoxCollider>(Vec3{0.3f, 0.3f, 0.3f});
        // The lid lies on the crate and belongs to the same body, yet it must be heard as a
        // contact of its own.
        box("lid", c.at + Vec3{0, 0.2f, 0}, {0.2f, 0.1f, 0.2f}, false, crate);
        steps(1);
        EXPECT_EQ(zoneRec->count("enter:crate:Untagged") + zoneRec->count("enter:lid:Untagged"), c.enters);
        // Both objects go, and a step is run, before the next case. Otherwise its new zone would
        // also hear this crate.
        engine.destroy(zone);
        engine.destroy(crate);
        steps(1);
    }
}

TEST_F(PhysicsTest, ReEnablingAColliderInsideTheVolumeReportsEnterAgain) {
    GameObject* zone = box("zone", {0, 0, 0}, {4, 4, 4}, true);
    auto* zoneRec = zone->addComponent<Recorder>();
    GameObject* rock = box("rock", {0, 0, 0}, {1, 1, 1}, false);
    rock->addComponent<Rigidbody>(1.0f, true);
    steps(2);
    EXPECT_EQ(zoneRec->count("enter:rock:Untagged"), 1);
    rock->getComponent<BoxCollider>()->setEnabled(false);
    steps(2);
    EXPECT_EQ(zoneRec->count("exit:rock:Untagged"), 0);  // removal is silent
    // Emptied so that the comparison below sees only what enabling the collider brings.
    zoneRec->clear();
    rock->getComponent<BoxCollider>()->setEnabled(true);
    steps(1);
    EXPECT_EQ(zoneRec->log, (std::vector<std::string>{"enter:rock:Untagged", "stay:rock:Untagged"}));
    // The same through deactivating and activating the object.
    rock->setActive(false);
    // A step must pass while the rock is inactive, so that the physics sees it gone before it
    // comes back.
    steps(1);
    rock->setActive(true);
    steps(1);
    // Counted since the clear: one enter from enabling the collider and one from activating the
    // object.
    EXPECT_EQ(zoneRec->count("enter:rock:Untagged"), 2);
}

TEST_F(PhysicsTest, MovingChildTriggerOfAVehicleMeetsStaticSolidWithItsOwnTag) {
    // The wall fills z = 4.5 to 5.5, well away from the drill, which starts at the origin and
    // reaches only 0.25 m.
    GameObject* wall = box("road_piece", {0, 0, 5}, {4, 1, 1}, false);
    wall->tag = "plainroad";
    auto* wallRec = wall->addComponent<Recorder>();
    GameObject* car = engine.createObject("vehicle");
    car->addComponent<Rigidbody>(100.0f, true);
    auto* carRec = car->addComponent<Recorder>();
    // The arm has no collider of its own; it is a plain transform between the body and the drill.
    GameObject* arm = engine.createObject("arm", car);
    GameObject* drill = box("drill", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true, arm);
    drill->tag = "drill";
    auto* drillRec = drill->addComponent<Recorder>();
    steps(2);
    EXPECT_TRUE(drillRec->log.empty());
    // Only the arm moves (its own transform, relative to the body): the drill follows.
    arm->setLocalPosition({0, 0, 5});
    steps(1);
    // The drill now sits in the middle of the wall. The drill and the car's body object both hear
    // the wall, while the wall hears the drill under the drill's own name and tag.
    EXPECT_EQ(drillRec->count("enter:road_piece:plainroad"), 1);
    EXPECT_EQ(carRec->count("enter:road_piece:plainroad"), 1);
    EXPECT_EQ(wallRec->count("enter:drill:drill"), 1);
    EXPECT_EQ(wallRec->count("stay:drill:drill"), 1);
}

// Nothing writes the falling crate's pose but the step: its child trigger must still go with it.
TEST_F(PhysicsTest, TriggerCarriedByAFallingBodyMeetsTheGround) {
    GameObject* ground = box("ground", {0, -0.5f, 0}, {20, 1, 20}, false);
    auto* groundRec = ground->addComponent<Recorder>();
    GameObject* crate = engine.createObject("crate");
    crate->setPosition({0, 3, 0});
    crate->addComponent<Rigidbody>(1.0f);
    crate->addComponent<BoxCollider>(Vec3{1, 1, 1});
    // The sensor spans y = 2.15 to 2.65 and hangs 0.35 m below the crate's underside. When the
    // crate rests at y = 0.5 the sensor reaches into the ground, so the contact lasts.
    GameObject* sensor = box("sensor", {0, 2.4f, 0}, {0.5f, 0.5f, 0.5f}, true, crate);
    auto* sensorRec = sensor->addComponent<Recorder>();
    steps(5);
    EXPECT_TRUE(sensorRec->log.empty()) << "still in the air";
    steps(60);
    EXPECT_LT(crate->position().y, 1.0f);
    // One enter on each side over the whole fall and rest: if the trigger did not follow its body,
    // it would stay up at its starting height and hear nothing.
    EXPECT_EQ(sensorRec->count("enter:ground:Untagged"), 1);
    EXPECT_EQ(groundRec->count("enter:sensor:Untagged"), 1);
}

TEST_F(PhysicsTest, KinematicTriggerSeesStaticTriangleMeshOnce) {
    // A flat road piece of two triangles; the drill's box dips into it.
    GameObject* road = engine.createObject("road");
    road->tag = "plainroad";
    // The triangles share the diagonal from corner 0 to corner 2, which passes under the origin.
    // The drill, 1 m wide and centred there, therefore touches both at once.
    road->addComponent<MeshCollider>(std::vector<Vec3>{{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}},
                                     std::vector<int>{0, 1, 2, 0, 2, 3});
    GameObject* drill = box("drill", {0, 2, 0}, {1, 1, 1}, true);
    drill->addComponent<Rigidbody>(1.0f, true);
    auto* rec = drill->addComponent<Recorder>();
    steps(2);
    EXPECT_TRUE(rec->log.empty());
    // The box now spans y = -0.3 to 0.7, so the flat mesh at y = 0 cuts through it.
    drill->setPosition({0, 0.2f, 0});
    steps(2);
    // Two steps give one enter and two stays. Reporting by triangle would double each line.
    EXPECT_EQ(rec->log,
              (std::vector<std::string>{"enter:road:plainroad", "stay:road:plainroad", "stay:road:plainroad"}));
    auto hits = physics().overlapSphere({0, 0, 0}, 0.5f);
    ASSERT_EQ(hits.size(), 2u);  // the road once, however many triangles, and the drill
    // Results come in a fixed order, here that of creation: the road was made before the drill.
    EXPECT_EQ(hits[0]->gameObject().name, "road");
}

TEST_F(PhysicsTest, ColliderDisabledInsideACallbackHearsNothingMoreThatStep) {
    GameObject* zoneA = box("a", {0, 0, 0}, {2, 2, 2}, true);
    GameObject* zoneB = box("b", {0, 0, 0}, {2, 2, 2}, true);
    GameObject* mover = box("mover", {0, 0, 0}, {1, 1, 1}, false);
    mover->addComponent<Rigidbody>(1.0f, true);
    auto* moverRec = mover->addComponent<Recorder>();
    auto* aRec = zoneA->addComponent<Recorder>();
    auto* bRec = zoneB->addComponent<Recorder>();
    // The collider is fetched once and shared with the hook, which switches it off, and with the
    // end of the test, which switches it on again.
    auto* moverCol = mover->getComponent<BoxCollider>();
    // Zone a hears the first enter and switches the mover off: the mover's own half of that
    // enter, its stays and zone b's events are all dropped.
    aRec->hook = [&](const std::string& kind, Collider&) {
        if (kind == "enter") moverCol->setEnabled(false);
    };
    steps(1);
    // Zone a does not even get the stay that normally follows an enter in the same step.
    EXPECT_EQ(aRec->log, (std::vector<std::string>{"enter:mover:Untagged"}));
    EXPECT_TRUE(moverRec->log.empty());
    EXPECT_TRUE(bRec->log.empty());
    // Further steps confirm that nothing was merely postponed, such as a late exit for a or an
    // enter for b.
    steps(2);
    EXPECT_EQ(aRec->log.size(), 1u);
    EXPECT_TRUE(moverRec->log.empty());
    EXPECT_TRUE(bRec->log.empty());
    // The hook would otherwise switch the mover off again at its next enter, possibly before zone
    // b is told.
    aRec->hook = nullptr;
    moverCol->setEnabled(true);
    steps(1);
    EXPECT_EQ(bRec->count("enter:mover:Untagged"), 1);
}

TEST_F(PhysicsTest, ObjectAskedToGoInsideACallbackIsOutOfContactsAndQueriesAtOnce) {
    // Removal waits for the end of the frame, but one frame of 0.1 s runs three steps: after zone
    // a asks for the mover's removal, neither zone b nor the mover nor zone a hears of it again,
    // and queries no longer return it.
    GameObject* zoneA = box("a", {0, 0, 0}, {2, 2, 2}, true);
    GameObject* zoneB = box("b", {0, 0, 0}, {2, 2, 2}, true);
    GameObject* mover = engine.createObject("mover");
    mover->addComponent<Rigidbody>(1.0f, true);
    box("part", {0, 0, 0}, {1, 1, 1}, false, mover);  // a child collider: its parent is asked to go
    auto* aRec = zoneA->addComponent<Recorder>();
    auto* bRec = zoneB->addComponent<Recorder>();
    std::vector<std::string> moverHeard;  // the mover's recorder is gone once the frame ends
    // This recorder sits on the body's object, so it would hear the contacts of the child part.
    // The copy goes to a vector outside the object, which can still be read after the mover is
    // gone.
    mover->addComponent<Recorder>()->hook = [&](const std::string& kind, Collider& o) {
        moverHeard.push_back(kind + ":" + o.gameObject().name);
    };
    // Both start at values that the checks below reject, so the test fails if the hook never gets
    // as far as its queries.
    size_t overlapAfter = 99;
    bool rayHitAfter = true;
    aRec->hook = [&](const std::string& kind, Collider& other) {
        // Only the enter of the part counts; later calls must not ask for the removal again or
        // overwrite the two results.
        if (kind != "enter" || other.gameObject().name != "part") return;
        mover->destroy();
        // Passing false leaves triggers out. The two zones also overlap this sphere, so with them
        // in the count the result could not be 0.
        overlapAfter = physics().overlapSphere({0, 0, 0}, 0.1f, false).size();
        // The ray falls from y = 5 straight through the part, whose top is at 0.5, well within the
        // length of 10. Only the removal request can make it miss.
        rayHitAfter = physics().raycast({0, 5, 0}, {0, -1, 0}, 10).collider != nullptr;
    };
    engine.frame(0.1);
    EXPECT_EQ(aRec->log, (std::vector<std::string>{"enter:part:Untagged"}));
    EXPECT_TRUE(bRec->log.empty()) << bRec->log.size();
    EXPECT_TRUE(moverHeard.empty()) << moverHeard.size();
    EXPECT_EQ(overlapAfter, 0u);
    EXPECT_FALSE(rayHitAfter);
    steps(2);
    EXPECT_EQ(aRec->log.size(), 1u) << "no exit for a removed collider";
    EXPECT_TRUE(bRec->log.empty());
    // The two zones remain; the child's collider went with its parent.
    EXPECT_EQ(physics().colliderCount(), 2);
}

TEST_F(PhysicsTest, CallbackMayRemoveTheOtherObject) {
    GameObject* zone = box("zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* zoneRec = zone->addComponent<Recorder>();
    GameObject* rock = box("rock", {0, 0, 0}, {1, 1, 1}, false);
    rock->addComponent<Rigidbody>(1.0f, true);
    zoneRec->hook = [&](const std::string& kind, Collider& other) {
        // The object is asked to go while its own contact is still being reported, so the physics
        // must not use it for the stay or the exit that would otherwise follow.
        if (kind == "enter") other.gameObject().destroy();
    };
    steps(3);
    EXPECT_EQ(zoneRec->count("enter:rock:Untagged"), 1);
    EXPECT_EQ(zoneRec->count("exit:rock:Untagged"), 0);
    // Only the zone's collider is left.
    EXPECT_EQ(physics().colliderCount(), 1);
}

TEST_F(PhysicsTest, FallingBoxHitsStaticGroundOnce) {
    GameObject* ground = box("ground", {0, -0.5f, 0}, {20, 1, 20}, false);
    ground->tag = "ground";
    auto* groundRec = ground->addComponent<Recorder>();
    // The crate starts with its underside at y = 2.5 and has time in 60 steps to land and settle.
    GameObject* crate = box("crate", {0, 3, 0}, {1, 1, 1}, false);
    crate->addComponent<Rigidbody>(2.0f);
    auto* crateRec = crate->addComponent<Recorder>();
    steps(60);
    // The contact lasts for many steps after landing, but the hit is reported only when it begins.
    EXPECT_EQ(crateRec->count("hit:ground:ground"), 1);
    EXPECT_EQ(groundRec->count("hit:crate:Untagged"), 1);
    // Half the crate's height above the ground's top at y = 0. The tolerance leaves room for the
    // small sink or gap of a solver at rest.
    EXPECT_NEAR(crate->position().y, 0.5f, 0.08f);
    EXPECT_TRUE(crateRec->log.size() == 1);
}

TEST_F(PhysicsTest, NoSolidContactWithoutADynamicBodyAndNoneInsideOneBody) {
    box("ground", {0, -0.5f, 0}, {20, 1, 20}, false);
    // The frozen box reaches down to y = -0.1, so it really overlaps the ground. Its log stays
    // empty because neither of the two can be moved by forces.
    GameObject* k = box("frozen", {0, 0.4f, 0}, {1, 1, 1}, false);
    k->addComponent<Rigidbody>(1.0f, true);
    auto* kRec = k->addComponent<Recorder>();
    GameObject* d = engine.createObject("truck");
    d->setPosition({5, 2, 0});
    d->addComponent<Rigidbody>(1.0f);
    auto* dRec = d->addComponent<Recorder>();
    box("p1", {5, 2, 0}, {1, 1, 1}, false, d);
    box("p2", {5, 2.5f, 0}, {1, 1, 1}, false, d);  // overlaps p1: same body, never reported
    // The trigger fills the same space as p1, so it reaches the ground when p1 lands. It also
    // overlaps p1 and p2 from the start, which must not be reported, as they share one body.
    box("t", {5, 2, 0}, {1, 1, 1}, true, d);
    steps(60);
    EXPECT_TRUE(kRec->log.empty());
    for (auto& l : dRec->log) EXPECT_NE(l.find(":ground:"), std::string::npos) << l;  // never p1/p2/t
    EXPECT_EQ(dRec->count("hit:ground:Untagged"), 1);                                 // p1 lands (p2 sits above it)
    EXPECT_EQ(dRec->count("enter:ground:Untagged"), 1);  // the trigger t sees the static ground
}

TEST_F(PhysicsTest, OverlapSphereReturnsChildCollidersOnceInFixedOrder) {
    GameObject* truck = engine.createObject("truck");
    truck->addComponent<Rigidbody>(1.0f, true);
    GameObject* a = box("a", {0, 0, 0}, {1, 1, 1}, false, truck);
    GameObject* b = box("b", {0.5f, 0, 0}, {1, 1, 1}, false, truck);
    GameObject* far = box("far", {30, 0, 0}, {1, 1, 1}, false, truck);
    GameObject* wall = box("wall", {-1, 0, 0}, {1, 1, 1}, false);
    GameObject* zone = box("zone", {0, 0, 0}, {3, 3, 3}, true);
    // Without the last argument triggers are included, hence the zone in the list; passing false
    // below leaves the three solids.
    auto hits = physics().overlapSphere({0, 0, 0}, 1.0f);
    std::vector<std::string> names;
    for (Collider* c : hits) names.push_back(c->gameObject().name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "wall", "zone"}));
    EXPECT_EQ(physics().overlapSphere({0, 0, 0}, 1.0f, false).size(), 3u);
    (void)far;
    (void)a;
    (void)b;
    (void)wall;
    (void)zone;
    // Disabled colliders are out at once; a moved child is found where it went.
    a->getComponent<BoxCollider>()->setEnabled(false);
    // The truck stands at the origin, so this brings the far box from x = 30 to within the sphere.
    // No step runs before the next query, which must therefore read the new pose itself.
    far->setLocalPosition({0, 0, 0.2f});
    names.clear();
    for (Collider* c : physics().overlapSphere({0, 0, 0}, 1.0f)) names.push_back(c->gameObject().name);
    // "far" takes the place it was created in, before the wall, although it came into range last.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "far", "wall", "zone"}));
    EXPECT_TRUE(physics().overlapSphere({0, 50, 0}, 1.0f).empty());
}

TEST_F(PhysicsTest, KinematicToDynamicAndBackKeepsTriggerContact) {
    box("ground", {0, -0.5f, 0}, {20, 1, 20}, false);
    GameObject* zone = box("zone", {0, 1, 0}, {6, 4, 6}, true);
    auto* zoneRec = zone->addComponent<Recorder>();
    GameObject* car = box("car", {0, 0.5f, 0}, {1, 1, 1}, false);
    auto* rb = car->addComponent<Rigidbody>(1.0f, true);
    steps(2);
    EXPECT_EQ(zoneRec->count("enter:car:Untagged"), 1);
    // The contact must survive the change of kind. If the body were dropped and added anew, the
    // zone would hear a second enter.
    rb->setKinematic(false);
    EXPECT_FALSE(rb->isKinematic());
    steps(20);
    rb->setKinematic(true);
    steps(5);
    EXPECT_EQ(zoneRec->count("enter:car:Untagged"), 1);
    EXPECT_EQ(zoneRec->count("exit:car:Untagged"), 0);
    // One stay for each step: 2 kinematic, 20 dynamic and 5 kinematic again.
    EXPECT_EQ(zoneRec->count("stay:car:Untagged"), 27);
    EXPECT_NEAR(car->position().y, 0.5f, 0.08f);  // rested on the ground while dynamic
}

TEST_F(PhysicsTest, TeleportedDynamicBodyStaysWhereItWasPut) {
    box("ground", {0, -0.5f, 0}, {100, 1, 100}, false);
    GameObject* crate = box("crate", {0, 0.5f, 0}, {1, 1, 1}, false);
    auto* rb = crate->addComponent<Rigidbody>(1.0f);
    steps(10);
    // The crate lands 20 m away at the same height on the same wide ground, so it should neither
    // fall nor slide, nor be pulled back to the solver's old pose.
    crate->setPositionAndRotation({20, 0.5f, -7}, Quat::euler({0, 90, 0}));
    steps(10);
    EXPECT_NEAR(crate->position().x, 20, 0.05f);
    EXPECT_NEAR(crate->position().z, -7, 0.05f);
    EXPECT_NEAR(crate->position().y, 0.5f, 0.08f);
    // Velocities are kept through a teleport.
    rb->setUseGravity(false);
    // Moved twice, with the velocity set in between, so that the second move is the one that must
    // keep it.
    crate->setPosition({0, 10, 0});
    rb->setVelocity({1, 0, 0});
    crate->setPosition({0, 20, 0});
    // Read before a step has run, so the move itself must leave the velocity in place.
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
    steps(30);
    EXPECT_NEAR(crate->position().y, 20, 0.01f);
    // At 1 m/s the distance equals the time, 30 steps of the fixed length, or about 1 m. Gravity
    // is off, so the height stays at 20.
    EXPECT_NEAR(crate->position().x, 30 * engine.time().fixedDeltaTime, 0.1f);
}

TEST_F(PhysicsTest, ForceModes) {
    struct Case {
        ForceMode mode;
        float expectedSpeed;
    };
    float dt = 0.0334f;
    // With a mass of 2 and a value of 10, the four modes give about 0.167, 0.334, 5 and 10 m/s.
    // The first two are scaled by the step's length, and Force and Impulse are divided by the
    // mass.
    for (Case c : {Case{ForceMode::Force, 10 * dt / 2}, Case{ForceMode::Acceleration, 10 * dt},
                   Case{ForceMode::Impulse, 10.0f / 2}, Case{ForceMode::VelocityChange, 10}}) {
        GameObject* o = box("b", {0, 0, 0}, {1, 1, 1}, false);
        auto* rb = o->addComponent<Rigidbody>(2.0f);
        rb->setUseGravity(false);
        rb->addForce({10, 0, 0}, c.mode);
        steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-3f) << static_cast<int>(c.mode);
        steps(1);  // a force lasts one step
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-3f) << static_cast<int>(c.mode);
        // The next case puts its box in the same place. The step lets the removal take effect, so
        // that two overlapping bodies do not push each other and spoil the speed.
        o->destroy();
        steps(1);
    }
}

TEST_F(PhysicsTest, RaycastFindsTheNearestChildCollider) {
    GameObject* truck = engine.createObject("truck");
    truck->addComponent<Rigidbody>(1.0f, true);
    box("near", {0, 0, 5}, {1, 1, 1}, false, truck);
    box("farther", {0, 0, 8}, {1, 1, 1}, false, truck);
    // Nearer than both solids, so a ray that did not skip triggers would return it first.
    box("zone", {0, 0, 2}, {1, 1, 1}, true);
    RaycastHit hit = physics().raycast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name, "near");
    // The near box is centred at z = 5 and its face is at 4.5. The normal points back towards the
    // ray's start.
    EXPECT_NEAR(hit.distance, 4.5f, 0.05f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    // With triggers asked for, the zone wins, being the nearest of the three.
    hit = physics().raycast({0, 0, 0}, {0, 0, 1}, 20, true);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name, "zone");
    // A length of 3 ends before the near box at 4.5; the zone is within reach but is a trigger.
    EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, 3));
    // A zero direction is answered with no hit.
    EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 0}, 30));
}

TEST_F(PhysicsTest, SphereCastStopsInFrontOfTheFirstSolidSkippingTriggersAndTheIgnoredBody) {
    GameObject* truck = engine.createObject("truck");
    auto* own = truck->addComponent<Rigidbody>(1.0f, true);
    box("cab", {0, 0, 1.5f}, {1, 1, 1}, false, truck);
    box("zone", {0, 0, 3}, {1, 1, 1}, true);
    box("wall", {0, 0, 6}, {4, 4, 1}, false);
    // Passing beside the wall's edge within the radius still touches it.
    struct C {
        Vec3 from;
        float radius;
        // Body whose colliders the cast passes through; null ignores none, and then the truck's
        // own cab stops the sphere.
        const Rigidbody* ignore;
        // Null means that the cast should meet nothing.
        const char* hit;
        float distance;
    } cases[] = {
        {{0, 0, 0}, 0.5f, own, "wall", 5.5f - 0.5f},    {{0, 0, 0}, 0.5f, nullptr, "cab", 1.0f - 0.5f},
        {{2.3f, 0, 0}, 0.5f, own, "wall", 5.5f - 0.4f},  // a sphere grazing the edge meets it a little later
        {{2.6f, 0, 0}, 0.5f, own, nullptr, 0},          {{0, 0, 5.8f}, 0.2f, own, "wall", 0},  // starts inside
    };
    // The wall's face is at z = 5.5 and its side at x = 2. At x = 2.3 the centre passes 0.3 m
    // beside it, so a sphere of radius 0.5 touches the edge sqrt(0.25 - 0.09) = 0.4 m before the
    // face. At x = 2.6 the gap of 0.6 exceeds the radius and it goes by. Starting inside the wall
    // gives distance 0.
    for (const C& c : cases) {
        SCOPED_TRACE(c.hit ? c.hit : "nothing");
        RaycastHit hit = physics().sphereCast(c.from, c.radius, {0, 0, 1}, 20, c.ignore);
        if (!c.hit) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider->gameObject().name, c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 0.15f);
    }
    // The sphere would have to travel 5 m to touch the wall, and only 4 are allowed.
    EXPECT_FALSE(physics().sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 4, own)) << "the wall is out of reach";
    EXPECT_FALSE(physics().sphereCast({0, 0, 0}, 0.5f, {0, 0, 0}, 20));
}

TEST_F(PhysicsTest, SphereCastMeetsAStaticTriangleMeshOnItsFaceEdgeOrCornerWhereverItIsPut) {
    // A square of two triangles, 2 x 2 about its object's origin in its local z = 0 plane.
    auto square = [&](const char* name, Vec3 pos, Vec3 euler, float scale) {
        GameObject* o = engine.createObject(name);
        // The object is placed and scaled before the collider is added, so the mesh has to be met
        // at the turned and scaled place and not at its local coordinates.
        o->setPositionAndRotation(pos, Quat::euler(euler));
        o->setLocalScale({scale, scale, scale});
        o->addComponent<MeshCollider>(std::vector<Vec3>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                                      std::vector<int>{0, 1, 2, 0, 2, 3});
        return o;
    };
    square("ahead", {0, 0, 6}, {0, 0, 0}, 2);     // world z = 6, x and y within 2
    square("right", {10, 0, 20}, {0, 90, 0}, 1);  // turned: world x = 10, z within 19..21
    box("block", {0, 0, 30}, {8, 8, 1}, false);   // a box beyond, for the nearest of both kinds
    const float r = 0.5f;
    struct C {
        const char* what;
        Vec3 from, dir;
        const char* hit;
        float distance;
    } cases[] = {
        {"face", {0, 0, 0}, {0, 0, 1}, "ahead", 5.5f},
        {"edge, passing 0.3 m beside it", {2.3f, 0, 0}, {0, 0, 1}, "ahead", 6 - std::sqrt(r * r - 0.09f)},
        {"corner", {2.3f, 2.3f, 0}, {0, 0, 1}, "ahead", 6 - std::sqrt(r * r - 0.18f)},
        {"from behind", {0, 0, 12}, {0, 0, -1}, "ahead", 5.5f},
        {"clear of it, on to the box", {2.6f, 0, 0}, {0, 0, 1}, "block", 29.5f - r},
        {"the turned one", {0, 0, 20}, {1, 0, 0}, "right", 9.5f},
        {"beside the turned one", {0, 0, 21.6f}, {1, 0, 0}, nullptr, 0},
    };
    // A sphere passing 0.3 m beside the square's edge stops 0.4 m before its plane, at 5.6. Off
    // the corner by 0.3 m both ways, the squared gap is 0.18, so it stops sqrt(0.07) = 0.26 m
    // before, at about 5.74. At 0.6 m it misses and runs on to the block's face at 29.5, less the
    // radius. The cast from z = 12 shows that the back of a triangle stops it too.
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit = physics().sphereCast(c.from, r, c.dir, 40);
        if (!c.hit) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider->gameObject().name, c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 0.02f);
        // The point touched lies one radius from where the sphere stops.
        EXPECT_NEAR((hit.point - (c.from + c.dir * hit.distance)).length(), r, 0.02f);
    }
}

// A level's meshes are prepared while it loads and enabled in its first frame: what is enabled
// must be the mesh as it is then, whatever changed after the preparing.
TEST_F(PhysicsTest, PreparedTriangleMeshesAreTheMeshAsEnabled) {
    const std::vector<Vec3> square{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const std::vector<int> tris{0, 1, 2, 0, 2, 3};
    struct C {
        const char* what;
        float scaleAfter;  // 0: left as prepared
        float zAfter;      // the square's own z offset after preparing (a reshaped mesh)
        float distance;    // of a ray along +z from the origin; the object stands at z = 5
    } cases[] = {
        {"as prepared", 0, 0, 5},
        {"reshaped after preparing", 0, 2, 7},
        {"rescaled after preparing (the offset scales too)", 2, 1, 7},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* level = engine.createObject("level");
        // The level is inactive while it is filled, so the wall's collider is prepared before it
        // is first enabled.
        level->setActive(false);
        GameObject* wall = engine.createObject("wall", level);
        wall->setPosition({0, 0, 5});
        auto* mesh = wall->addComponent<MeshCollider>(square, tris);
        if (c.zAfter != 0) {
            // Prepared first with the offset, so that a stale tree would answer differently.
            physics().prepareMeshes({level});
            std::vector<Vec3> moved = square;
            for (Vec3& v : moved) v.z = c.zAfter;
            // The shape is replaced after the preparing, which makes the prepared data out of
            // date; using it would put the hit at 5 and not at 7.
            mesh->setMesh(moved, tris);
            // An offset of 1 scaled by 2 lies 2 m in front of the object at z = 5, so this case
            // also expects 7.
            if (c.scaleAfter != 0) wall->setLocalScale({c.scaleAfter, c.scaleAfter, c.scaleAfter});
        } else {
            // The list may contain a null entry, and the level after it must still be handled.
            physics().prepareMeshes({nullptr, level});
        }
        level->setActive(true);
        // Cast straight after activation with no step between, so the collider has to be in the
        // world by then.
        RaycastHit hit = physics().raycast({0, 0, 0}, {0, 0, 1}, 40);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider, mesh);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // Each case has its own wall on the same ray. One left over at z = 5 would be hit before
        // the next one at 7.
        engine.destroy(level);
        steps(1);
    }
}

TEST_F(PhysicsTest, AColliderMovedUnderAnotherBodyBelongsToItFromTheNextStep) {
    GameObject* truck = engine.createObject("truck");
    truck->setPosition({0, 5, 0});
    auto* truckBody = truck->addComponent<Rigidbody>(1.0f, true);
    GameObject* crate = box("crate", {10, 5, 0}, {1, 1, 1}, false);
    auto* c = crate->getComponent<BoxCollider>();
    steps(1);
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
    // Changing the parent keeps the crate where it stands in the world, 10 m beside the truck.
    crate->setParent(truck);
    steps(1);
    EXPECT_EQ(c->attachedRigidbody(), truckBody);
    truck->setPosition({0, 5, 20});  // carried along
    steps(1);
    // The truck moved 20 m along z, so the crate should now be at (10, 5, 20). The ray comes down
    // on it from above and must find this same collider.
    EXPECT_EQ(physics().raycast({10, 20, 20}, {0, -1, 0}, 30).collider, c);
    crate->setParent(nullptr);
    steps(1);
    EXPECT_EQ(c->attachedRigidbody(), nullptr) << "static again";
}

TEST_F(PhysicsTest, BodyAddedAfterItsCollidersAndRemovedAgain) {
    box("ground", {0, -0.5f, 0}, {20, 1, 20}, false);
    GameObject* crate = box("crate", {0, 3, 0}, {1, 1, 1}, false);
    // Four corners and five triangles: the last one names corners 7, 8 and 9, which do not exist.
    // The collider must still attach to a body, and that body must still fall.
    auto* mc = crate->addComponent<MeshCollider>(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                                 std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2, 7, 8, 9});
    EXPECT_EQ(mc->attachedRigidbody(), nullptr);
    auto* rb = crate->addComponent<Rigidbody>(1.0f);
    // Ownership changes as soon as the body is added, for both colliders on the object, without
    // waiting for a step.
    EXPECT_EQ(mc->attachedRigidbody(), rb);
    EXPECT_EQ(crate->getComponent<BoxCollider>()->attachedRigidbody(), rb);
    steps(40);
    EXPECT_LT(crate->position().y, 1.0f);
    float y = crate->position().y;
    engine.destroy(rb);
    steps(1);
    EXPECT_EQ(mc->attachedRigidbody(), nullptr);  // static again
    // Read again after the removal has taken effect, as the height to compare with. With no body
    // left, ten more steps must not move the crate at all, hence the exact comparison.
    y = crate->position().y;
    steps(10);
    EXPECT_FLOAT_EQ(crate->position().y, y);
}

// A body that comes or goes inside another's subtree takes over, or hands back, exactly the
// colliders between it and any deeper body, at once (not at the next step).
TEST_F(PhysicsTest, NestedBodyTakesAndHandsBackTheCollidersUnderIt) {
    // The tree is truck, then bed, with the load and the crate under the bed. The truck and the
    // crate start with bodies; the bed gets its own later, in between.
    GameObject* truck = box("truck", {0, 2, 0}, {2, 1, 4}, false);
    GameObject* bed = box("bed", {0, 3, 0}, {2, 0.2f, 2}, false, truck);
    GameObject* load = box("load", {0, 3.5f, 0}, {1, 1, 1}, true, bed);
    GameObject* crate = box("crate", {0, 4.5f, 0}, {1, 1, 1}, false, bed);
    auto* outer = truck->addComponent<Rigidbody>(500.0f, true);
    auto* own = crate->addComponent<Rigidbody>(1.0f, true);
    // Reads the owner as it stands now, so the checks below catch a change that is put off until
    // the next step.
    auto bodyOf = [](GameObject* o) { return o->getComponent<BoxCollider>()->attachedRigidbody(); };
    for (GameObject* o : {truck, bed, load}) EXPECT_EQ(bodyOf(o), outer) << o->name;
    EXPECT_EQ(bodyOf(crate), own);

    auto* inner = bed->addComponent<Rigidbody>(50.0f, true);
    EXPECT_EQ(bodyOf(truck), outer);
    EXPECT_EQ(bodyOf(bed), inner);
    EXPECT_EQ(bodyOf(load), inner) << "a trigger under the new body moves with it";
    EXPECT_EQ(bodyOf(crate), own) << "a deeper body keeps its own";

    // Disabling a body counts as its going: its colliders return to the nearest body above, here
    // the truck's.
    inner->setEnabled(false);
    for (GameObject* o : {truck, bed, load}) EXPECT_EQ(bodyOf(o), outer) << o->name;
    EXPECT_EQ(bodyOf(crate), own);
    own->setEnabled(false);
    // The bed's body is already disabled, so the crate's collider skips it and goes to the
    // truck's.
    EXPECT_EQ(bodyOf(crate), outer);
    steps(2);  // and the step after agrees
    for (GameObject* o : {truck, bed, load, crate}) EXPECT_EQ(bodyOf(o), outer) << o->name;
}

TEST_F(PhysicsTest, ABodyPutDownAtRestSleepsWithinAFewStepsOneInTheAirFallsFirst) {
    box("ground", {0, -0.5f, 0}, {20, 1, 20}, false);
    // Its underside is exactly on the ground's top, so there is no fall to wait out before it may
    // sleep.
    GameObject* resting = box("resting", {0, 0.5f, 0}, {1, 1, 1}, false);
    auto* restingBody = resting->addComponent<Rigidbody>(1.0f);
    GameObject* high = box("high", {3, 2.5f, 0}, {1, 1, 1}, false);
    auto* highBody = high->addComponent<Rigidbody>(1.0f);
    steps(8);
    EXPECT_TRUE(restingBody->isSleeping());
    EXPECT_NEAR(resting->position().y, 0.5f, 0.05f);
    // It started 2 m above the ground and is still falling. Being put down a few steps ago is not
    // enough to sleep without something underneath.
    EXPECT_FALSE(highBody->isSleeping());
    steps(30);
    EXPECT_NEAR(high->position().y, 0.5f, 0.05f) << "fell and landed";
    // Moved by code at rest, it is put down anew: in the air it falls again.
    high->setPosition({3, 2.5f, 0});
    steps(8);
    EXPECT_FALSE(highBody->isSleeping());
    // It started again from 2.5, so being below 2.3 proves that it is really falling and not
    // hanging asleep in the air.
    EXPECT_LT(high->position().y, 2.3f);
    steps(30);
    EXPECT_NEAR(high->position().y, 0.5f, 0.05f);
}

// A crate that has come to rest sleeps; whatever then changes what holds it up, or moves against
// it, wakes it, and a zone around it keeps hearing it.
TEST(PhysicsSleep, ASleepingCrateWakesWhenWhatHoldsItChangesOrSomethingMovesAgainstIt) {
    // The objects of one case, handed to its two functions so that they can change the scene and
    // judge it.
    struct World {
        GameObject* ground;  // static box, top at y = 0
        GameObject* lift;    // resting dynamic body with a deck part one metre up at x = 10
        GameObject* deck;
        GameObject* crate;      // on the ground at x = 0
        GameObject* deckCrate;  // on the lift's deck
        GameObject* pusher;     // kinematic, standing 2.5 m from the crate
    };
    struct Case {
        const char* what;
        // Applied once the crates are asleep. It may run steps of its own when the change has to
        // be gradual.
        std::function<void(PhysicsWorld&, World&)> act;
        // Judged on the two crates after the act and a second of steps.
        std::function<bool(const World&)> moved;
    };
    // A crate resting on the ground stands at y = 0.5, so below 0.3 it has sunk through. It is
    // used to tell a proper landing from that.
    auto fell = [](const GameObject* c) { return c->position().y < 0.3f; };
    const std::vector<Case> cases = {
        {"ground moved down",
         [](PhysicsWorld&, World& w) {
             // The ground's top drops from 0 to -3, so a crate that wakes falls well past the -1
             // it is judged by.
             w.ground->setPosition({0, -3.5f, 0});
         },
         [](const World& w) { return w.crate->position().y < -1; }},
        {"ground collider disabled",
         [](PhysicsWorld&, World& w) { w.ground->getComponent<BoxCollider>()->setEnabled(false); },
         [](const World& w) { return w.crate->position().y < -1; }},
        {"ground removed", [](PhysicsWorld& t, World& w) { t.engine.destroy(w.ground); },
         [](const World& w) { return w.crate->position().y < -1; }},
        {"a kinematic pusher left standing, then driven into it",
         [](PhysicsWorld& t, World& w) {
             for (int i = 1; i <= 30; ++i) {
                 // The pusher advances 0.1 m a step from x = -3 to 0. Its front face ends at 0.5,
                 // so the crate, half a metre deep on that side, must be driven to about x = 1.
                 // Small moves let the contact push, where one jump would put the two inside each
                 // other.
                 w.pusher->setPosition({-3 + 0.1f * static_cast<float>(i), 0.5f, 0});
                 t.steps(1);
             }
         },
         [](const World& w) { return w.crate->position().x > 0.5f; }},
        {"a dynamic box dropped on it",
         [](PhysicsWorld& t, World&) {
             // Placed off centre and 1.5 m clear of the crate's top, so the crate has to be woken
             // by a body that arrives later.
             t.box("drop", {0.3f, 3, 0}, {1, 1, 1}, false)->addComponent<Rigidbody>(1.0f);
         },
         [](const World& w) { return !w.crate->getComponent<Rigidbody>()->isSleeping(); }},
        {"the lift's deck part moved from under its load",
         [](PhysicsWorld&, World& w) {
             // The deck goes 4 m aside while the lift itself stays put. Its load falls from 1.85
             // onto the base, whose top is at 0.5, and comes to rest near y = 1.
             w.deck->setLocalPosition({4, 1, 0});
         },
         [](const World& w) { return w.deckCrate->position().y < 1.3f; }},  // down onto the base
        {"the lift's deck part raised",
         [](PhysicsWorld& t, World& w) {
             for (int i = 1; i <= 20; ++i) {
                 // Raised 0.05 m a step, 1 m in all, so the deck's top goes from 1.35 to 2.35 and
                 // the crate on it from 1.85 to about 2.85.
                 w.deck->setLocalPosition({0, 1 + 0.05f * static_cast<float>(i), 0});
                 t.steps(1);
             }
         },
         [](const World& w) { return w.deckCrate->position().y > 2.5f; }},
        {"a force on it",
         [](PhysicsWorld&, World& w) {
             // With a mass of 1 this gives 5 m/s at once, enough to slide more than half a metre
             // before friction stops it.
             w.crate->getComponent<Rigidbody>()->addForce({0, 0, 5}, ForceMode::Impulse);
         },
         [](const World& w) { return w.crate->position().z > 0.5f; }},
        {"put up in the air",
         [](PhysicsWorld&, World& w) {
             w.crate->setPosition({0, 3, 0});
         },
         [fell](const World& w) { return w.crate->position().y < 1.0f && !fell(w.crate); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, since the acts remove the ground or displace the crates for
        // good.
        PhysicsWorld t;
        World w{};
        w.ground = t.box("ground", {0, -0.5f, 0}, {40, 1, 40}, false);
        w.lift = t.engine.createObject("lift");
        w.lift->setPosition({10, 0.25f, 0});
        w.lift->addComponent<Rigidbody>(50.0f);
        t.box("base", {10, 0.25f, 0}, {3, 0.5f, 3}, false, w.lift);
        // World height 1.25 is 1 m above the lift's origin at 0.25, which is the local height of 1
        // that the two deck cases start from.
        w.deck = t.box("deck", {10, 1.25f, 0}, {2, 0.2f, 2}, false, w.lift);
        w.crate = t.box("crate", {0, 0.5f, 0}, {1, 1, 1}, false);
        w.crate->addComponent<Rigidbody>(1.0f);
        w.deckCrate = t.box("deckCrate", {10, 1.85f, 0}, {1, 1, 1}, false);
        w.deckCrate->addComponent<Rigidbody>(1.0f);
        // Kinematic and 2 m clear of the crate, face to face, so it neither touches the crate nor
        // enters the zone while the scene settles.
        w.pusher = t.box("pusher", {-3, 0.5f, 0}, {1, 1, 1}, false);
        w.pusher->addComponent<Rigidbody>(1.0f, true);
        GameObject* zone = t.box("zone", {0, 0.5f, 0}, {3, 3, 3}, true);
        auto* zoneRec = zone->addComponent<Recorder>();
        t.steps(150);
        // All three must be asleep first; a body still awake would react to the act anyway and the
        // case would show nothing.
        ASSERT_TRUE(w.crate->getComponent<Rigidbody>()->isSleeping());
        ASSERT_TRUE(w.deckCrate->getComponent<Rigidbody>()->isSleeping());
        ASSERT_TRUE(w.lift->getComponent<Rigidbody>()->isSleeping());
        // The crate is inside the zone from the first step, so one stay is due for each of the 150
        // steps, asleep or awake.
        EXPECT_EQ(zoneRec->count("stay:crate:Untagged"), 150) << "a zone hears a crate asleep in it";
        c.act(t, w);
        // Time for the woken crates to fall, slide or be lifted before they are judged.
        t.steps(30);
        EXPECT_TRUE(c.moved(w));
    }
}

}  // namespace
}  // namespace sw
