// Object model, lifecycle order, handles, routines, delayed calls, scenes and the main-thread queue.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"

using namespace sw;

namespace {
// Shared by the whole file: recorders append to it and tests compare it whole. Tests clear it
// between phases, so an expected list covers just what happened since the last clear.
std::vector<std::string> g_events;

// Turns lifecycle callbacks into text such as "r.awake". The label is read when the callback runs,
// so it has to be set before the first callback a test wants to check.
class Recorder : public Component {
    SW_COMPONENT(Recorder)
public:
    std::string label;
    // Off by default, so that running frames adds no update entries to the exact lists the tests
    // compare.
    bool logUpdate = false;
    void awake() override { g_events.push_back(label + ".awake"); }
    void onEnable() override { g_events.push_back(label + ".enable"); }
    void onDisable() override { g_events.push_back(label + ".disable"); }
    void start() override { g_events.push_back(label + ".start"); }
    void update() override {
        if (logUpdate) g_events.push_back(label + ".update");
    }
    void onDestroy() override { g_events.push_back(label + ".destroy"); }
};

// The label is set only after addComponent has returned, so an awake run inside that call would be
// logged without one. Tests that check awake or enable entries therefore hold activation back with
// a build scope, an inactive object or a scene builder.
Recorder* rec(GameObject* o, const std::string& label) {
    auto* r = o->addComponent<Recorder>();
    r->label = label;
    return r;
}

// gtest builds a new fixture for each test, so each has its own engine, while the event list and
// the log are global and must be emptied here. The engine member is constructed before the
// constructor body runs, so the clearing also drops whatever its construction logged.
struct EngineTest : ::testing::Test {
    EngineTest() {
        g_events.clear();
        Log::setEcho(false);
        Log::clear();
    }
    Engine e{EngineConfig{"", 1, false}};
};
}  // namespace

TEST_F(EngineTest, CreationEnableStartOrderParentsFirst) {
    {
        // Held-back callbacks run when this scope closes, which is why the check inside the block
        // sees an empty list and the one after it sees all six entries.
        Engine::BuildScope scope(e);
        GameObject* p = e.createObject("p");
        GameObject* c = e.createObject("c", p);
        rec(p, "p1");
        rec(p, "p2");
        rec(c, "c");
        EXPECT_TRUE(g_events.empty()) << "creation held back inside a build scope";
    }
    // Awake and enable come as a pair for each component, not as all awakes followed by all
    // enables. Components of one object keep the order they were added in, and the parent's come
    // before the child's.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"p1.awake", "p1.enable", "p2.awake", "p2.enable", "c.awake", "c.enable"}));
    g_events.clear();
    // Start is left to the next frame, so it is absent from the list above and alone in the list
    // below.
    e.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"p1.start", "p2.start", "c.start"}));
}

TEST_F(EngineTest, DeactivateReactivateAndLateActivation) {
    GameObject* o = e.createObject("o");
    // Deactivated before the recorder is attached, so that the label is in place by the time awake
    // finally runs.
    o->setActive(false);
    Recorder* r = rec(o, "r");
    EXPECT_TRUE(g_events.empty()) << "inactive object: nothing until first activation";
    o->setActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.awake", "r.enable"}));
    g_events.clear();
    o->setActive(false);
    o->setActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.disable", "r.enable"})) << "awake runs once";
    g_events.clear();
    // Switching the component itself gives the same two callbacks as switching its object, again
    // without a second awake.
    r->setEnabled(false);
    r->setEnabled(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.disable", "r.enable"}));
    g_events.clear();
    // Two frames, because one could not show that start is not repeated. It also runs once despite
    // the earlier switching off and on.
    e.frame();
    e.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.start"})) << "start once";
}

TEST_F(EngineTest, SpawnedInactiveTemplateIsCopiedWithHandlesRemapped) {
    struct Holder : Component {
        SW_COMPONENT(Holder)
        Ref<GameObject> part;
        Ref<GameObject> outside;
        // Reports the two handles by name, one pointing inside the template and one outside, so
        // the copy can be checked for both treatments. Recorder overrides no such method, yet its
        // label reaches the copy, so plain members do not depend on this.
        void fields(FieldVisitor& f) override {
            f("part", part);
            f("outside", outside);
        }
    };
    GameObject* other = e.createObject("other");
    GameObject* tmpl = e.createObject("Excavator");
    // Inactive before any component is attached, so the template itself logs nothing and the later
    // "t" entries can only come from the copy.
    tmpl->setActive(false);
    GameObject* arm = e.createObject("arm", tmpl);
    auto* h = tmpl->addComponent<Holder>();
    h->part = arm;
    h->outside = other;
    rec(tmpl, "t");
    GameObject* copy = e.instantiate(*tmpl, Vec3{1, 2, 3}, Quat::identity());
    EXPECT_TRUE(g_events.empty()) << "copy of an inactive template stays inactive";
    copy->setActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"t.awake", "t.enable"}));
    auto* ch = copy->getComponent<Holder>();
    EXPECT_EQ(copy->name, "Excavator");
    // The arm is the template's only child, so its counterpart is child 0 of the copy. A handle
    // copied as it stands would still give the template's own arm.
    EXPECT_EQ(ch->part.get(), copy->child(0)) << "handles into the template point at the copy";
    EXPECT_EQ(ch->outside.get(), other) << "handles outside the template are kept";
    EXPECT_EQ(copy->position(), (Vec3{1, 2, 3}));
}

TEST_F(EngineTest, HandlesReadEmptyAfterRemovalAtEndOfFrame) {
    GameObject* o = e.createObject("o");
    Recorder* r = rec(o, "r");
    Ref<GameObject> ro(o);
    Ref<Recorder> rr(r);
    e.destroy(o);
    EXPECT_TRUE(ro) << "removal is deferred to the end of the frame";
    e.frame();
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rr);
    // Only the last entry is compared: the object was active when the recorder was attached, so
    // earlier entries may lack the label.
    EXPECT_EQ(g_events.back(), "r.destroy");
}

namespace {
struct Single : Component {
    SW_COMPONENT(Single)
    static inline Ref<Single> instance;
    void awake() override {
        // A second instance asks for its own object's removal and returns before the assignment
        // below, so the first one keeps the slot.
        if (instance) {
            engine().destroy(&gameObject());
            return;
        }
        instance = this;
    }
};
}  // namespace

TEST_F(EngineTest, StaticInstanceClearedOnlyForItsOwnObject) {
    // The static handle outlives each test's engine. It is reset so that nothing left in it can
    // make the first component here take itself for a duplicate.
    Single::instance = nullptr;
    GameObject* a = e.createObject("a");
    a->addComponent<Single>();
    GameObject* b = e.createObject("b");
    b->addComponent<Single>();
    e.frame();
    ASSERT_TRUE(Single::instance);
    EXPECT_EQ(&Single::instance->gameObject(), a) << "the duplicate's removal left the instance alone";
    e.destroy(a);
    e.frame();
    // Single has no onDestroy that resets the slot. The handle reads empty by itself once its
    // object has been removed.
    EXPECT_FALSE(Single::instance);
}

TEST_F(EngineTest, CallbackRemovingOthersBreaksNoWalk) {
    struct Killer : Component {
        SW_COMPONENT(Killer)
        Ref<GameObject> victim;
        // Points into the test's array, because two of the components are gone by the time the
        // counts are read.
        int* updates = nullptr;
        void update() override {
            ++*updates;
            // The handle reads empty once the victim has been removed, so a later frame does not
            // try to remove it again.
            if (victim) {
                // Removal waits for the end of the frame, so switching the victim off first is
                // what makes the running walk skip it.
                victim->setActive(false);
                engine().destroy(victim.get());
            }
        }
    };
    std::vector<Killer*> ks;
    std::vector<GameObject*> os;
    int updates[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        os.push_back(e.createObject("k" + std::to_string(i)));
        ks.push_back(os.back()->addComponent<Killer>());
        ks.back()->updates = &updates[i];
    }
    // In the walk k0 updates and switches off k1, k1 is skipped, k2 updates and switches off k0,
    // which has had its turn, and k3 updates. The counts are 1, 0, 1, 1.
    ks[0]->victim = os[1];  // removes the next one in the walk
    ks[2]->victim = os[0];  // and one already visited
    e.frame();
    EXPECT_EQ(updates[0], 1);
    EXPECT_EQ(updates[1], 0) << "deactivated before its turn: skipped";
    EXPECT_EQ(updates[2], 1);
    EXPECT_EQ(updates[3], 1);
    e.frame();
    // Of four root objects k0 and k1 have been removed, which leaves k2 and k3. The second frame
    // also shows that the walk still works after the removals.
    EXPECT_EQ(e.roots().size(), 2u);
}

TEST_F(EngineTest, EulerRuleReadsBackWrittenAngles) {
    GameObject* o = e.createObject("o");
    struct Case {
        float written, read;
    };
    // Angles are read back in the range from 0 up to but not including 360: -30 becomes 330, 370
    // becomes 10 and 360 becomes 0.
    for (Case c : {Case{0, 0}, Case{45, 45}, Case{90, 90}, Case{180, 180}, Case{271.5f, 271.5f}, Case{359, 359},
                   Case{-30, 330}, Case{370, 10}, Case{360, 0}}) {
        o->setLocalEulerAngles({c.written, 0, 0});
        EXPECT_NEAR(o->localEulerAngles().x, c.read, 1e-4) << c.written;
    }
    // Quarter degrees are exact in a float, so adding 0.25 over 1440 steps gathers no rounding
    // error and the strict float comparison is fair.
    for (float t = 0; t < 360; t += 0.25f) {  // every quarter degree, up to just below 360
        o->setLocalEulerAngles({t, 0, 0});
        ASSERT_FLOAT_EQ(o->localEulerAngles().x, t);
    }
    // A spawned copy keeps the angles written on its template, with or without its own parent;
    // placed with another rotation it reads that rotation.
    o->setLocalEulerAngles({100, 0, 0});  // decomposes to (80, 180, 180)
    GameObject* holder = e.createObject("holder");
    for (GameObject* parent : {static_cast<GameObject*>(nullptr), holder}) {
        GameObject* copy = e.instantiate(*o, parent);
        Vec3 a = copy->localEulerAngles();
        EXPECT_NEAR(a.x, 100, 1e-3);
        EXPECT_NEAR(a.y, 0, 1e-3);
        EXPECT_NEAR(a.z, 0, 1e-3);
    }
    // An explicit rotation replaces the template's: the copy reads a yaw of 90 and a pitch of 0,
    // not the pitch of 100 written on the template.
    GameObject* turned = e.instantiate(*o, Vec3{}, Quat::euler({0, 90, 0}));
    EXPECT_NEAR(turned->localEulerAngles().y, 90, 1e-2);
    EXPECT_NEAR(turned->localEulerAngles().x, 0, 1e-2);
    // Written any other way: decomposed into [0, 360).
    o->setLocalRotation(Quat::euler({-30, 20, 10}));
    Vec3 d = o->localEulerAngles();
    EXPECT_NEAR(d.x, 330, 1e-2);
    EXPECT_NEAR(d.y, 20, 1e-2);
    EXPECT_NEAR(d.z, 10, 1e-2);
}

TEST(Rotation, EulerIsYawAfterPitchAfterRoll) {
    for (Vec3 d : {Vec3{0, 0, 0}, Vec3{30, 0, 0}, Vec3{0, 200, 0}, Vec3{0, 0, -75}, Vec3{-30, 20, 10},
                   Vec3{89, 359, 181}, Vec3{725, -400, 12.5f}}) {
        // The rightmost factor acts first: roll about z, then pitch about x, then yaw about y.
        // Swapping factors gives another rotation as soon as two of the angles are non-zero.
        Quat want = Quat::axisAngle({0, 1, 0}, d.y) * Quat::axisAngle({1, 0, 0}, d.x) * Quat::axisAngle({0, 0, 1}, d.z);
        Quat got = Quat::euler(d);
        // A quaternion and its negative are the same rotation, so the dot product of two equal
        // unit rotations may be 1 or -1. The absolute value accepts both, which matters for angles
        // beyond a full turn such as 725.
        EXPECT_NEAR(std::fabs(dot(want, got)), 1.0f, 1e-5f) << d.x << " " << d.y << " " << d.z;
    }
}

TEST_F(EngineTest, WorldTransformComposesParents) {
    GameObject* p = e.createObject("p");
    GameObject* c = e.createObject("c", p);
    p->setPosition({10, 0, 0});
    // A yaw of 90 degrees carries the child's local +z onto world +x, so its offset of 1 lands at
    // x = 10 + 1 = 11 and z = 0.
    p->setLocalEulerAngles({0, 90, 0});
    c->setLocalPosition({0, 0, 1});
    Vec3 w = c->position();
    EXPECT_NEAR(w.x, 11, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    // The world target minus the parent's position is (0, 5, 0), and a turn about y leaves that
    // unchanged, so the local y is 5.
    c->setPosition({10, 5, 0});
    EXPECT_NEAR(c->localPosition().y, 5, 1e-4);
}

// The cached world pose and active-in-hierarchy must follow every kind of write above them:
// each row reads the child once (filling the cache), changes something, then reads again.
TEST_F(EngineTest, CachedPoseAndActivityFollowWritesAbove) {
    struct Case {
        const char* what;
        std::function<void(GameObject& grand, GameObject& parent, GameObject& other)> change;
        // Where the child must end up, having started at (1, 0, 0) + (0, 0, 1) = (1, 0, 1). The
        // last row passes false to setParent, so the local offsets stay and are added to the new
        // parent's (0, 7, 0), giving (1, 7, 1).
        Vec3 childWorld;
        bool childActive;
        bool poseMoves = true;  // the pose version must move on whenever the pose may have
    };
    const Case cases[] = {
        {"grandparent moved",
         [](GameObject& g, GameObject&, GameObject&) {
             g.setPosition({5, 0, 0});
         },
         {6, 0, 1},
         true},
        {"parent turned",
         [](GameObject&, GameObject& p, GameObject&) {
             // The parent stays at (1, 0, 0), but its turn swings the child's offset from +z to
             // +x, giving (2, 0, 0).
             p.setLocalEulerAngles({0, 90, 0});
         },
         {2, 0, 0},
         true},
        {"grandparent scaled",
         [](GameObject& g, GameObject&, GameObject&) {
             // The scale reaches both offsets below it, the parent's x of 1 and the child's z of
             // 1, so each doubles.
             g.setLocalScale({2, 2, 2});
         },
         {2, 0, 2},
         true},
        {"pose from physics",
         [](GameObject& g, GameObject&, GameObject&) {
             g.setWorldPoseFromPhysics({0, 3, 0}, Quat::identity());
         },
         {1, 3, 1},
         true},
        {"grandparent off",
         [](GameObject& g, GameObject&, GameObject&) { g.setActive(false); },
         {1, 0, 1},
         false,
         false},
        {"reparented under an inactive, moved object",
         [](GameObject&, GameObject& p, GameObject& o) { p.setParent(&o, false); },
         {1, 7, 1},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* g = e.createObject("g");
        GameObject* p = e.createObject("p", g);
        GameObject* ch = e.createObject("c", p);
        GameObject* other = e.createObject("other");
        other->setPosition({0, 7, 0});
        other->setActive(false);
        p->setLocalPosition({1, 0, 0});
        ch->setLocalPosition({0, 0, 1});
        // These reads matter beyond their checks: they fill the caches, so a change that failed to
        // invalidate them would show as a stale value below.
        EXPECT_TRUE(ch->activeInHierarchy());
        EXPECT_NEAR(ch->position().x, 1, 1e-5);
        const uint64_t version = ch->worldPoseVersion();
        c.change(*g, *p, *other);
        // Only a move of the version is demanded. For the row that merely switches the grandparent
        // off, nothing is claimed either way.
        if (c.poseMoves) { EXPECT_NE(ch->worldPoseVersion(), version); }
        Vec3 w = ch->position();
        EXPECT_NEAR(w.x, c.childWorld.x, 1e-4);
        EXPECT_NEAR(w.y, c.childWorld.y, 1e-4);
        EXPECT_NEAR(w.z, c.childWorld.z, 1e-4);
        EXPECT_EQ(ch->activeInHierarchy(), c.childActive);
        // Removes this row's objects before the next row builds its own. In the last row the
        // parent and child hang under the other object by now and go with it.
        e.destroy(g);
        e.destroy(other);
        e.frame();
    }
}

namespace {
int g_inheritedUpdates = 0;
class UpdatingBase : public Component {
public:
    void update() override { ++g_inheritedUpdates; }
};
// Declares no step of its own: the frame must still find the one its base has.
class InheritsUpdate : public UpdatingBase {
    SW_COMPONENT(InheritsUpdate)
};
class OnlyLate : public Component {
    SW_COMPONENT(OnlyLate)
public:
    int late = 0;
    void lateUpdate() override { ++late; }
};
}  // namespace

TEST_F(EngineTest, StepsDeclaredInABaseClassRunAndLateOnlyComponentsStillWaitForStart) {
    // The counter is a global and lives longer than the engine, so it starts from zero here.
    g_inheritedUpdates = 0;
    e.createObject("a")->addComponent<InheritsUpdate>();
    GameObject* b = e.createObject("b");
    auto* late = b->addComponent<OnlyLate>();
    // Disabled before its first frame, so it has not been started. Two frames must then give no
    // late step.
    late->setEnabled(false);
    e.frame();
    e.frame();
    EXPECT_EQ(g_inheritedUpdates, 2);
    EXPECT_EQ(late->late, 0);
    // Once enabled, the component is started and gets its late step within the same frame, so the
    // count is 1 after one frame.
    late->setEnabled(true);
    e.frame();
    EXPECT_EQ(late->late, 1);
}

TEST_F(EngineTest, ComponentsOfTypeKeepsAwakeOrderSubtypesAndDropsRemoved) {
    GameObject* a = e.createObject("a");
    Recorder* r1 = rec(a, "r1");
    // Asking now, before the second object exists, means the later recorder has to be added to a
    // list already in use instead of being found by a first search.
    EXPECT_EQ(e.componentsOfType<Recorder>(), std::vector<Recorder*>{r1});  // registry made here
    GameObject* b = e.createObject("b");
    Recorder* r2 = rec(b, "r2");
    auto* late = b->addComponent<OnlyLate>();
    EXPECT_EQ(e.componentsOfType<Recorder>(), (std::vector<Recorder*>{r1, r2}));
    // Asking for the base type counts the two recorders and the late-only component.
    EXPECT_EQ(e.componentsOfType<Component>().size(), 3u);
    e.destroy(r1);
    EXPECT_EQ(e.componentsOfType<Recorder>(), std::vector<Recorder*>{r2});  // pending removal is out at once
    e.frame();
    e.destroy(b);
    e.frame();
    EXPECT_TRUE(e.componentsOfType<Recorder>().empty());
    EXPECT_TRUE(e.componentsOfType<OnlyLate>().empty());
    (void)late;
}

// A class deriving from a component class without its own SW_COMPONENT shares its base's slot in
// the look-up memo; the look-ups must still tell the two apart, both ways round.
class Quieter : public Recorder {};

TEST_F(EngineTest, LookUpsByTypeAnswerAsACastWouldWhateverWasAskedBefore) {
    GameObject* a = e.createObject("a");
    GameObject* b = e.createObject("b");
    a->addComponent<OnlyLate>();
    Recorder* r = rec(a, "r");
    auto* q = b->addComponent<Quieter>();
    for (int round = 0; round < 2; ++round) {  // the second round answers from what was learnt
        SCOPED_TRACE(round);
        EXPECT_EQ(a->getComponent<Recorder>(), r);
        EXPECT_EQ(b->getComponent<Recorder>(), q);  // a subclass is found by its base
        // Asked right after a look-up of Recorder succeeded on this object. An answer remembered
        // for the shared slot without regard to the exact type would wrongly return r here.
        EXPECT_EQ(a->getComponent<Quieter>(), nullptr);
        EXPECT_EQ(b->getComponent<Quieter>(), q);
        EXPECT_EQ(b->getComponent<OnlyLate>(), nullptr);
        EXPECT_EQ(a->getComponents<Component>().size(), 2u);
    }
}

TEST_F(EngineTest, StructureAndHierarchyEpochsMoveOnWithEveryChangeOfMakeUp) {
    GameObject* root = e.createObject("root");
    GameObject* a = e.createObject("a", root);
    GameObject* b = e.createObject("b", root);
    Recorder* r = rec(a, "r");
    struct Case {
        const char* what;
        std::function<void()> change;
        bool hierarchy;  // whether who is under whom changed
    };
    const std::vector<Case> cases = {
        {"object made", [&] { e.createObject("c", root); }, false},
        {"component attached", [&] { rec(b, "r2"); }, false},
        {"component removed",
         [&] {
             e.destroy(r);
             e.frame();
         },
         false},
        {"new parent", [&] { a->setParent(b); }, true},
        {"to the root", [&] { a->setParent(nullptr); }, true},
        {"new place among siblings", [&] { b->setSiblingIndex(0); }, false},
        {"object removed",
         [&] {
             e.destroy(a);
             e.frame();
         },
         false},
    };
    // The rows run in order on the same objects and build on each other: the recorder is removed
    // while its object still lives, and that object moves under b and back to the root before it
    // is destroyed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t structure = e.structureEpoch(), hierarchy = e.hierarchyEpoch();
        c.change();
        EXPECT_NE(e.structureEpoch(), structure);
        // Compares two booleans, so a row fails both when an expected hierarchy change is missed
        // and when an unexpected one is counted.
        EXPECT_EQ(e.hierarchyEpoch() != hierarchy, c.hierarchy);
    }
    // Taken afresh after the table. Moving, switching off and running a frame must together leave
    // it as it is.
    const uint64_t structure = e.structureEpoch();
    root->setPosition({1, 2, 3});
    b->setActive(false);
    e.frame();
    EXPECT_EQ(e.structureEpoch(), structure) << "moves and activity are not make-up";
}

namespace {
class Timed : public Component {
    SW_COMPONENT(Timed)
public:
    std::vector<std::string> log;
    bool flag = false;
    Routine gameWait() {
        log.push_back("begin");
        co_await Wait::seconds(1.0);
        log.push_back("game");
    }
    Routine realWait() {
        co_await Wait::realSeconds(1.0);
        log.push_back("real");
    }
    Routine condition() {
        // The condition is read through the component, so setting flag from the test is enough to
        // let a later frame resume the body.
        co_await Wait::until([this] { return flag; });
        log.push_back("cond");
        co_await Wait::frame();
        log.push_back("frame");
    }
    Routine noWait() {
        log.push_back("nowait");
        // Without a co_ keyword the function would not be a coroutine at all, so this line is what
        // makes a body with no wait possible.
        co_return;
    }
    Routine zero() {
        co_await Wait::seconds(0);
        log.push_back("zero");
    }
};
// Runs frames until the condition holds and returns how many it took, or -1 at the limit. The
// condition is tested after each frame, so one that already holds still costs a frame and gives 1.
int framesUntil(Engine& e, const std::function<bool()>& done, int limit = 1000) {
    for (int i = 1; i <= limit; ++i) {
        e.frame();
        if (done()) return i;
    }
    return -1;
}
}  // namespace

TEST_F(EngineTest, GameTimeWaitsStallWhilePausedRealTimeWaitsRunOn) {
    GameObject* o = e.createObject("o");
    auto* t = o->addComponent<Timed>();
    t->startRoutine(t->gameWait());
    t->startRoutine(t->realWait());
    EXPECT_EQ(t->log, (std::vector<std::string>{"begin"})) << "body runs at once up to its first wait";
    e.setTimeScale(0);
    // 120 frames are two seconds of real time at the default step, past the one-second real wait.
    // The game wait must not advance at all.
    for (int i = 0; i < 120; ++i) e.frame();
    EXPECT_EQ(t->log, (std::vector<std::string>{"begin", "real"}));
    e.setTimeScale(1);
    int n = framesUntil(e, [&] { return t->log.size() == 3; });
    // The full 60 frames are still owed after the pause, one second at 60 frames a second, so none
    // of the paused time was counted.
    EXPECT_EQ(n, 60);
}

TEST_F(EngineTest, ConditionFrameAndZeroWaits) {
    GameObject* o = e.createObject("o");
    auto* t = o->addComponent<Timed>();
    EXPECT_FALSE(t->startRoutine(t->noWait())) << "a routine that never waits is over at once";
    EXPECT_EQ(t->log, (std::vector<std::string>{"nowait"}));
    t->log.clear();
    t->startRoutine(t->condition());
    t->startRoutine(t->zero());
    EXPECT_TRUE(t->log.empty()) << "waiting 0 s still resumes on the next frame";
    e.frame();
    // The flag is still false, so of the two waiting routines only the zero wait has resumed.
    EXPECT_EQ(t->log, (std::vector<std::string>{"zero"}));
    t->flag = true;
    e.frame();
    EXPECT_EQ(t->log.back(), "cond");
    e.frame();
    EXPECT_EQ(t->log.back(), "frame");
}

TEST_F(EngineTest, RoutineEndsOnDeactivationNotOnDisable) {
    GameObject* o = e.createObject("o");
    auto* t = o->addComponent<Timed>();
    t->startRoutine(t->gameWait());
    t->setEnabled(false);
    // The condition is constantly false, so this simply runs 70 frames, enough for the one-second
    // wait that needs 60.
    framesUntil(
        e, [] { return false; }, 70);
    EXPECT_EQ(t->log.back(), "game") << "disabling the component does not stop it";
    t->setEnabled(true);
    t->log.clear();
    RoutineHandle h = t->startRoutine(t->gameWait());
    EXPECT_TRUE(t->routineRunning(h));
    o->setActive(false);
    EXPECT_FALSE(t->routineRunning(h));
    // Reactivation does not bring the routine back: after 70 more frames the log still holds only
    // "begin".
    o->setActive(true);
    framesUntil(
        e, [] { return false; }, 70);
    EXPECT_EQ(t->log, (std::vector<std::string>{"begin"}));
    o->setActive(false);
    EXPECT_FALSE(t->startRoutine(t->gameWait())) << "an inactive object starts nothing";
}

TEST_F(EngineTest, StoppedRoutineRunsItsGuards) {
    struct Guarded : Component {
        SW_COMPONENT(Guarded)
        int restored = 0;
        struct Guard {
            int* n;
            // The guard lives in the suspended routine's frame, so its destructor runs only when
            // the body finishes or that frame is destroyed. It writes through a pointer into the
            // component, which must still exist then.
            ~Guard() { ++*n; }
        };
        Routine body() {
            Guard g{&restored};
            co_await Wait::seconds(10);
        }
    };
    GameObject* o = e.createObject("o");
    auto* g = o->addComponent<Guarded>();
    RoutineHandle h = g->startRoutine(g->body());
    e.frame();
    g->stopRoutine(h);
    // The ten-second wait is far from over after one frame, so the count of 1 can only come from
    // the stop, and it shows that the guard ran once.
    EXPECT_EQ(g->restored, 1);
}

TEST_F(EngineTest, DelayedCallsAndCancel) {
    GameObject* o = e.createObject("o");
    auto* t = o->addComponent<Timed>();
    int a = 0, b = 0;
    t->invoke(
        "A", [&] { ++a; }, 0.5f);
    t->invoke(
        "B", [&] { ++b; }, 0.5f);
    EXPECT_TRUE(t->isInvoking("A"));
    // B had the same delay as A, so had the cancel failed, it would have fired around the same
    // frame and b would not be 0 below.
    t->cancelInvoke("B");
    EXPECT_FALSE(t->isInvoking("B"));
    int n = framesUntil(e, [&] { return a == 1; });
    EXPECT_EQ(n, 30);
    EXPECT_EQ(b, 0);
    e.setTimeScale(0);
    t->invoke(
        "A", [&] { ++a; }, 0.1f);
    // 30 frames are half a second of real time, well past the 0.1 s delay, yet with the time scale
    // at 0 no game time passes.
    for (int i = 0; i < 30; ++i) e.frame();
    EXPECT_EQ(a, 1) << "delayed calls run on game time";
}

TEST_F(EngineTest, DeferredRemovalAfterDelay) {
    GameObject* o = e.createObject("o");
    Ref<GameObject> r(o);
    e.destroy(o, 0.5f);
    // A delay of 0.5 s is 30 frames at the default step, and the handle already reads empty when
    // that frame returns.
    EXPECT_EQ(framesUntil(e, [&] { return !r; }), 30);
}

TEST_F(EngineTest, FixedStepCappedAtThreePerFrame) {
    struct Stepper : Component {
        SW_COMPONENT(Stepper)
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    auto* s = e.createObject("o")->addComponent<Stepper>();
    e.frame(1.0);  // clamped to 0.333 s of game time: nine steps owed, three taken
    EXPECT_EQ(s->steps, 3);
    s->steps = 0;
    for (int i = 0; i < 60; ++i) e.frame(1.0 / 60);
    // One second gives about 30 steps, so a step is about 1/30 s and 0.333 s holds nine whole
    // ones. The six not taken above are dropped, not made up later, or the count would be near 36.
    // The tolerance of 1 covers the part of a step left over.
    EXPECT_NEAR(s->steps, 30, 1);
    // Game time takes in the whole clamped 0.333 s, although only three fixed steps were run for
    // it.
    EXPECT_NEAR(e.time().time, 0.333 + 1.0, 1e-3);
}

TEST_F(EngineTest, SceneLoadRemovesOldBeforeCreatingNewAndLatestWins) {
    // Declares the error line that the unknown scene name provokes at the end. Undeclared, it
    // would reach the handler for unexpected errors.
    const Log::Expected provoked("scene load: no scene named 'Nope'");
    e.registerScene("A", [](Engine& en) { rec(en.createObject("a"), "a"); });
    e.registerScene("B", [](Engine& en) {
        rec(en.createObject("b1"), "b1");
        rec(en.createObject("b2"), "b2");
    });
    e.registerScene("C", [](Engine& en) { rec(en.createObject("c"), "c"); });
    GameObject* keep = e.createObject("service");
    rec(keep, "s");
    e.dontDestroyOnLoad(keep);
    e.loadScene("A");
    // The first frame performs the load and the second runs the start callbacks, so the list
    // cleared next holds nothing of scene A's beginning.
    e.frame();
    e.frame();
    g_events.clear();
    // A request only notes what to load, and the work is done in the next frame. C's builder does
    // not run, so no "c" entry appears below.
    e.loadScene("C");
    e.loadScene("B");  // the latest request wins
    e.frame();
    EXPECT_EQ(e.currentScene(), "B");
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"a.disable", "a.destroy", "b1.awake", "b1.enable", "b2.awake", "b2.enable"}));
    EXPECT_NE(e.find("service"), nullptr) << "survivors stay";
    EXPECT_EQ(e.find("a"), nullptr);
    g_events.clear();
    e.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"b1.start", "b2.start"}));
    e.loadScene("Nope");
    // No frame runs after the request, so the complaint is made by the call itself.
    EXPECT_EQ(Log::count("Nope", true), 1);
}

TEST_F(EngineTest, BackgroundLoadCompletesWhenAskerIsRemoved) {
    e.registerScene("A", [](Engine& en) { en.createObject("asker"); });
    e.registerScene("B", [](Engine& en) { en.createObject("b"); });
    e.loadScene("A");
    e.frame();
    auto op = e.loadSceneAsync("B");
    // The object goes before any frame has advanced the load, so its completion must not depend on
    // who asked.
    e.destroy(e.find("asker"));
    // Bounded at ten frames, so that a stuck load fails the checks below instead of hanging the
    // test.
    for (int i = 0; i < 10 && !op->isDone; ++i) e.frame();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(e.currentScene(), "B");
}

TEST_F(EngineTest, MainThreadQueueRunsWorkAtItsPointOfTheFrame) {
    struct Probe : Component {
        SW_COMPONENT(Probe)
        std::atomic<int>* ran = nullptr;
        // -1 means that update has not run, which keeps that apart from an update that ran before
        // the posted work and saw 0.
        int seenAtUpdate = -1;
        void update() override { seenAtUpdate = ran->load(); }
    };
    std::atomic<int> ran{0};
    auto* p = e.createObject("p")->addComponent<Probe>();
    p->ran = &ran;
    std::thread worker([&] { e.post([&] { ran = 1; }); });
    // Joining first makes the check for 0 meaningful: the post has certainly returned, and still
    // nothing has run.
    worker.join();
    EXPECT_EQ(ran.load(), 0) << "nothing runs on the worker";
    e.frame();
    EXPECT_EQ(p->seenAtUpdate, 1) << "posted work runs before the frame steps";
}

// A worker posting while the main thread runs frames (the case TSan is there for): every item runs
// on the main thread, in the order posted, and always at the queue's point of the frame, after the
// Input phase and before the fixed and frame steps.
namespace {
// A plain int will do because the frame callbacks and the posted items are all meant to run on the
// main thread.
int g_stage = 0;  // 1 after the Input phase, 2 in a fixed step, 3 in update()
struct StageModule : EngineModule {
    explicit StageModule(Engine&) {}
    void run(Phase p, const Time&) override {
        if (p == Phase::Input) g_stage = 1;
    }
};
struct StageProbe : Component {
    SW_COMPONENT(StageProbe)
    void fixedUpdate() override { g_stage = 2; }
    // The value stays at 3 until the next Input phase, so an item run too late, or too early in
    // the following frame, sees something other than 1.
    void update() override { g_stage = 3; }
};
}  // namespace

TEST_F(EngineTest, MainThreadQueueTakesWorkPostedWhileFramesRun) {
    constexpr int kItems = 2000;
    e.module<StageModule>();
    e.createObject("probe")->addComponent<StageProbe>();
    const std::thread::id mainId = std::this_thread::get_id();
    std::vector<int> order;
    int offThread = 0, outOfPlace = 0;
    std::thread worker([&] {
        for (int i = 0; i < kItems; ++i) {
            // The index is captured by value because the loop moves on before the item runs. The
            // rest is captured by reference and changed without a lock, which holds only while the
            // items run on the main thread.
            e.post([&, i] {
                order.push_back(i);
                offThread += std::this_thread::get_id() != mainId;
                outOfPlace += g_stage != 1;
            });
            // Gives way now and then, so that posting overlaps with running frames instead of
            // finishing in one burst.
            if (i % 64 == 0) std::this_thread::yield();
        }
    });
    // A step of 0.05 s is longer than one fixed step, so frames pass through the fixed stage too.
    // The frame limit ends the loop if items go missing.
    for (int f = 0; f < 100000 && static_cast<int>(order.size()) < kItems; ++f) e.frame(0.05);
    worker.join();
    // With the worker finished, one more frame takes whatever was still queued when the loop
    // ended.
    e.frame();
    // An assertion that stops the test, because the loop below indexes order up to kItems.
    ASSERT_EQ(static_cast<int>(order.size()), kItems);
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(outOfPlace, 0);
}

TEST(JsonNumbers, ShortestTextThatReadsBack) {
    struct Case {
        Json value;
        const char* text;
    };
    // The float 0.1f must print as "0.1", not with the extra digits it gains as a double. The last
    // product overflows to infinity, which JSON cannot express, so it becomes null.
    for (const Case& c : {Case{Json(1234.567891), "1234.567891"}, Case{Json(0.1f), "0.1"}, Case{Json(3), "3"},
                          Case{Json(2.0), "2"}, Case{Json(-0.25), "-0.25"}, Case{Json(1e300 * 1e10), "null"}}) {
        EXPECT_EQ(c.value.dump(), c.text);
    }
}

// Nobody reads the log in a player's session: it keeps the latest lines only, so a long session
// does not grow with it.
TEST(LogTest, KeepsOnlyTheLatestLinesForTakeAndPeek) {
    const Log::Expected provoked("after");
    Log::setEcho(false);
    Log::clear();
    for (size_t i = 0; i < Log::kKept + 500; ++i) Log::info("line " + std::to_string(i));
    const auto kept = Log::peek();
    ASSERT_EQ(kept.size(), Log::kKept);
    EXPECT_EQ(kept.front().text, "line 500");
    EXPECT_EQ(kept.back().text, "line " + std::to_string(Log::kKept + 499));
    // Peek left the lines in place, so take still returns all of them. Take empties the log, as
    // the next check shows.
    const auto taken = Log::take();
    EXPECT_EQ(taken.size(), Log::kKept);
    EXPECT_TRUE(Log::take().empty());
    Log::error("after");
    EXPECT_EQ(Log::take().size(), 1u);
    // The line has already been taken, yet it is still counted, so the count does not depend on
    // the lines waiting to be read.
    EXPECT_EQ(Log::count("after", true), 1);
    Log::clear();
}

// Strict mode: an error line no expectation matches reaches the handler (the tests' failure) and
// the unexpected list; an expectation covers its needles only while it lives, nested ones each
// their own; info lines and a game without strict mode never count.
TEST(LogTest, StrictModeTellsEachUndeclaredErrorLineOnce) {
    Log::setEcho(false);
    Log::clear();
    std::vector<std::string> heard;
    // Replaces the handler that fails tests with one that collects. It refers to a local vector,
    // so it must be replaced again before the test returns.
    Log::setUnexpectedHandler([&](const std::string& line) { heard.push_back(line); });
    Log::info("zone: nothing wrong");
    Log::error("zone: a missing reference");
    {
        const Log::Expected outer("missing reference");
        Log::error("zone: a missing reference, declared");
        {
            // Repeats the outer needle on purpose: when this one ends, the outer expectation must
            // still cover "missing reference", while "bad index" is no longer covered.
            const Log::Expected inner({"missing reference", "bad index"});
            Log::error("zone: bad index 9");
        }
        Log::error("zone: bad index 10");               // the inner expectation has gone
        Log::error("zone: a missing reference again");  // the outer one still holds its needle
    }
    Log::error("zone: a missing reference after");
    // With strict mode off, the next error is logged but must be missing from both the handler's
    // lines and the unexpected list.
    Log::setStrict(false);
    Log::error("zone: a player's game only logs");
    Log::setStrict(true);
    const std::vector<std::string> want = {"zone: a missing reference", "zone: bad index 10",
                                           "zone: a missing reference after"};
    // Back to the failing handler before checking, so a mistake here still fails the test.
    Log::setUnexpectedHandler([](const std::string& line) { ADD_FAILURE() << "unexpected error line: " << line; });
    EXPECT_EQ(heard, want);
    EXPECT_EQ(Log::unexpected(), want);
    // The log is global, so the unexpected lines provoked here are removed before another test
    // runs.
    Log::clear();
    EXPECT_TRUE(Log::unexpected().empty());
}
