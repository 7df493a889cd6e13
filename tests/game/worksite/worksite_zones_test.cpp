// Task trigger zones on a small fixture level: garbage, parking, the animation trigger, hook
// levels, the carry cycle, vehicle hand-overs, the brick cutscenes and crane stones.
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "worksite_fixture.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::SiteFixture;

namespace {

// The fallback of 100 applies while nothing is stored, and completions() subtracts the same
// number: 300 coins give (300 - 100) / 200 = 1. The two values have to change together.
int storedCoins(SiteFixture& f) { return f.e.store().getInt("Coin", 100); }
// Each LevelComplete pays 200 at once, so the stored coins count the completions.
int completions(SiteFixture& f) { return (storedCoins(f) - 100) / 200; }

}  // namespace

// Entries are fed straight into onTriggerEnter, so the number and order of contacts are exact and
// do not depend on physics steps.
TEST(WorksiteZones, GarbageCountsEachPieceOncePerZoneAndCompletesOnAFullBar) {
    struct C {
        const char* what;
        bool ownValue;
        int pieces;   // distinct pieces entering once each
        int repeats;  // extra entries of the first piece (also through a second collider)
        float want;
        int wantCompletions;
    } cases[] = {
        {"three pieces fill a bar of 3", false, 3, 0, 3, 1},
        {"a piece entering again or by its second collider counts once", false, 1, 3, 1, 0},
        {"ten entries of 0.3 fill a bar of 3", true, 10, 0, 3, 1},
        {"entries past a full bar add nothing and complete nothing more", false, 5, 0, 3, 1},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        SiteFixture f;
        CollisionDetector* z = f.zone("zone");
        z->isAddedOnwnValue = c.ownValue;
        f.frames(1);
        std::vector<Collider*> pieces;
        for (int i = 0; i < c.pieces; ++i) pieces.push_back(f.piece("garbage_" + std::to_string(i), "garbage"));
        // A second collider on the same object. An entry through it must not count, so the zone
        // has to remember the piece and not the collider that touched it.
        Collider* second = pieces[0]->gameObject().addComponent<SphereCollider>(0.5f, Vec3{}, true);
        f.frames(1);
        for (Collider* p : pieces) z->onTriggerEnter(*p);
        // Alternates between the two colliders: three repeats enter by the first, the second and
        // the first again, and the progress stays at 1.
        for (int r = 0; r < c.repeats; ++r) z->onTriggerEnter(r % 2 ? *second : *pieces[0]);
        // Ten additions of 0.3 in floating point need not give exactly 3, hence the tolerance.
        EXPECT_NEAR(f.progress(), c.want, 1e-3);
        // The flag checked next cannot tell one completion from several; the coins can. With five
        // pieces the third fills the bar, and the last two must not pay again.
        EXPECT_EQ(completions(f), c.wantCompletions);
        EXPECT_EQ(f.gpc->levelcompletecheck, c.wantCompletions > 0);
    }
}

// The outcome depends on two things: without a second objective the level completes at once, and
// with one it goes on only if there is a next checkpoint. The zone's actions fire once in the
// first case and twice when a second objective is set.
TEST(WorksiteZones, ParkingFreezesOnTheZoneAndCompletesOrOpensTheSecondObjective) {
    struct C {
        const char* what;
        std::string second;
        bool next, issand, newVehicle;
        int wantActions;
        bool wantComplete;
    } cases[] = {
        {"no second objective completes at once", "", true, false, false, 1, true},
        {"second objective, no next zone: the level completes", "Tip it!", false, false, false, 2, true},
        {"second objective opens the next zone", "Now dump it.", true, false, false, 2, false},
        {"sand task hides the excavator panel", "Now dump it.", true, true, false, 2, false},
        {"hand-over to the loader", "Drive the loader!", true, false, true, 2, false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        SiteFixture f;
        f.lh->secondobjective = c.second;
        CollisionDetector* z = f.zone("parking", {5, 1, 8});
        // A yaw of 90 makes the snap visible: the vehicle has to take over the zone's rotation as
        // well as its position.
        z->gameObject().setEulerAngles({0, 90, 0});
        GameObject* next = f.e.createObject("next", f.group);
        // Starts hidden, so that finding it active later proves the zone opened it.
        next->setActive(false);
        if (c.next) z->nextcheckpoint = Ref<GameObject>(next);
        z->issand = c.issand;
        z->newVehicle = c.newVehicle;
        z->vehicleIndex = 1;
        int actions = 0;
        z->isEventHandleUsed = true;
        z->onTrigerEvent.push_back([&actions] { ++actions; });
        f.gpc->vehicle_Controls[0]->setActive(true);
        f.gpc->vehicle_Controls[5]->setActive(true);
        f.frames(1);
        // Kept from before the entry, because after a hand-over f.vehicle() returns the new
        // machine while the freeze and the snap apply to the old one.
        GameObject* oldVehicle = f.vehicle();
        // The body is made dynamic and the controls are shown first; otherwise the checks for a
        // frozen vehicle and hidden controls could pass without the zone doing anything.
        f.body()->setKinematic(false);
        f.gpc->driving_controls->setActive(true);

        z->onTriggerEnter(f.vehicleBody());

        EXPECT_EQ(actions, c.wantActions);
        EXPECT_TRUE(oldVehicle->getComponent<Rigidbody>()->isKinematic());
        EXPECT_FALSE(f.gpc->driving_controls->activeSelf());
        EXPECT_NEAR((oldVehicle->position() - Vec3{5, 1, 8}).length(), 0, 1e-4);
        EXPECT_NEAR(oldVehicle->eulerAngles().y, 90, 1e-3);
        EXPECT_FALSE(z->getComponent<MeshRenderer>()->enabled());
        EXPECT_FALSE(z->gameObject().child(0)->activeSelf());
        // With its collider off the zone gets no further contacts, so a vehicle standing on it
        // does not park twice.
        EXPECT_FALSE(z->getComponent<BoxCollider>()->enabled());
        EXPECT_EQ(f.gpc->levelcompletecheck, c.wantComplete);
        // What follows concerns the second objective, which a completed level never reaches.
        if (c.wantComplete) continue;
        EXPECT_TRUE(next->activeSelf());
        EXPECT_TRUE(f.gpc->Objective_Panel->activeSelf());
        // Panel 0 and iscollector go together: both are on for an ordinary second objective and
        // both stay off for a sand task.
        EXPECT_EQ(f.panel(0), !c.issand);
        EXPECT_EQ(f.lh->iscollector, !c.issand);
        if (c.newVehicle) {
            ASSERT_NE(f.vehicle(), nullptr);
            EXPECT_EQ(f.vehicle()->name, "Loader");
            EXPECT_FALSE(oldVehicle->activeSelf());
            EXPECT_EQ(f.lh->vehicleindex, 1);
            // Panel 5 was switched on in the setup, so this shows that the hand-over closes it as
            // it opens panel 9.
            EXPECT_FALSE(f.panel(5));
            EXPECT_TRUE(f.panel(9));
            EXPECT_TRUE(f.gpc->currentPlayerControl->vehicle->activeSelf());
            EXPECT_FALSE(f.task->activeSelf()) << "the zone group leaves with the swap";
        } else {
            EXPECT_EQ(f.vehicle(), oldVehicle);
        }
        // After 1.5 s the check looks for the first three characters, such as "Now" of "Now dump
        // it.", so it does not depend on the whole sentence being in place.
        f.run(1.5);
        EXPECT_NE(f.gpc->objectives->text.find(c.second.substr(0, 3)), std::string::npos) << f.gpc->objectives->text;
    }
}

// Both paths to a hand-over, parking and the last drop, must reject a bad index before they touch
// the old vehicle. Index 1 is valid in this fixture, so 2 is the first past the end, and -1 covers
// the lower side.
TEST(WorksiteZones, HandOverWithAVehicleIndexOutsideVehiclesKeepsTheOldVehicle) {
    // Declares the error lines provoked here, one for each pairing of zone and index. It stands
    // outside the loop because both passes log.
    const Log::Expected provoked({"CollisionDetector drop: vehicleIndex -1 has no template in Vehicles",
                                  "CollisionDetector drop: vehicleIndex 2 has no template in Vehicles",
                                  "CollisionDetector parking: vehicleIndex -1 has no template in Vehicles",
                                  "CollisionDetector parking: vehicleIndex 2 has no template in Vehicles"});
    for (int bad : {2, -1}) {
        SCOPED_TRACE(bad);
        SiteFixture f;
        f.lh->secondobjective = "Next.";
        // A total of 1 with the index already at 1 makes the next drop count as the last load, so
        // no pick-up is needed to reach the hand-over.
        f.lh->total_garbage_collection = 1;
        f.lh->garbage_collection_index = 1;
        CollisionDetector* park = f.zone("parking");
        park->nextcheckpoint = Ref<GameObject>(f.e.createObject("next", f.group));
        park->newVehicle = true;
        park->vehicleIndex = bad;
        CollisionDetector* drop = f.zone("drop");
        drop->handTrigger = true;
        drop->issand = true;
        drop->newVehicle = true;
        drop->vehicleIndex = bad;
        f.frames(1);
        GameObject* old = f.vehicle();
        park->onTriggerEnter(f.vehicleBody());
        Collider* hand = f.piece("hand", "hand");
        // Runs after the failed parking hand-over, which also shows that the first failure leaves
        // the level able to handle the next zone.
        drop->onTriggerEnter(*hand);
        EXPECT_EQ(f.vehicle(), old);
        EXPECT_TRUE(old->activeSelf());
        // A successful swap switches the task group off and opens panel 9, so both have to be
        // unchanged here.
        EXPECT_TRUE(f.task->activeSelf());
        EXPECT_FALSE(f.panel(9));
        // One line from the parking zone and one from the drop zone.
        EXPECT_EQ(Log::count("vehicleIndex " + std::to_string(bad), true), 2);
    }
}

// One zone carries both roles. The animation part reacts to whatever enters, while the pick-up
// part waits for a piece tagged "hand".
TEST(WorksiteZones, AnimationTriggerFiresOnEveryEntryAndTheHandStepStillRuns) {
    // No garbagestone is set up, so the pick-up at the end reports index 0 as absent and still
    // raises the load counter.
    const Log::Expected provoked("CollisionDetector pick: no garbagestone 0 (the scene set up 0)");
    SiteFixture f;
    f.lh->total_garbage_collection = 3;
    CollisionDetector* pick = f.zone("pick");
    CollisionDetector* drop = f.zone("drop");
    pick->animtrigger = true;
    pick->handTrigger = true;
    pick->iscollection = true;
    pick->dumpercol = Ref<GameObject>(&drop->gameObject());
    // A third zone supplies the level's dumper_collider, so it differs from the collider of
    // dumpercol. One must go off and the other on, which could not be told apart if both were the
    // same object.
    CollisionDetector* pile = f.zone("pile");
    f.lh->garbage_collider = Ref<BoxCollider>(pick->getComponent<BoxCollider>());
    f.lh->dumper_collider = Ref<BoxCollider>(pile->getComponent<BoxCollider>());
    f.frames(1);
    auto* anim = f.vehicle()->addComponent<Animator>();
    anim->addClip(std::make_shared<AnimationClip>("move"));
    anim->addTrigger("exmoveright", "move");
    // Switched off first, so that the check after the entry sees the zone turn it on.
    f.lh->dumper_collider->setEnabled(false);

    Collider* other = f.piece("rock", "Untagged");
    pick->onTriggerEnter(*other);
    EXPECT_TRUE(anim->triggerSet("exmoveright"));
    EXPECT_FALSE(drop->getComponent<BoxCollider>()->enabled()) << "the partner's collider is switched off";
    EXPECT_TRUE(f.lh->dumper_collider->enabled()) << "and the level's drop collider on";
    EXPECT_EQ(f.lh->garbage_collection_index, 0) << "no hand, no pick-up";
    // Cleared so that the next check proves a second firing and not what is left of the first.
    anim->resetTrigger("exmoveright");
    pick->onTriggerEnter(*f.piece("hand", "hand"));
    EXPECT_TRUE(anim->triggerSet("exmoveright"));
    EXPECT_EQ(f.lh->garbage_collection_index, 1);
}

// With IsEsacvatorHook set, an entry activates the next checkpoint and enables its Animator;
// without it, the same entry changes neither.
TEST(WorksiteZones, HookLevelsReopenTheNextCheckpointOnEveryEntry) {
    for (bool hook : {true, false}) {
        SCOPED_TRACE(hook);
        SiteFixture f;
        f.lh->IsEsacvatorHook = hook;
        CollisionDetector* z = f.zone("zone");
        GameObject* next = f.e.createObject("next", f.group);
        auto* anim = next->addComponent<Animator>();
        anim->setEnabled(false);
        next->setActive(false);
        z->nextcheckpoint = Ref<GameObject>(next);
        f.frames(1);
        for (int i = 0; i < 2; ++i) {
            // The tag is "Untagged" because hook levels do not ask who enters, and each pass uses
            // a new piece.
            z->onTriggerEnter(*f.piece("any_" + std::to_string(i), "Untagged"));
            EXPECT_EQ(next->activeSelf(), hook);
            EXPECT_EQ(anim->enabled(), hook);
            // Closes the checkpoint again between the entries. Without this the second pass would
            // succeed on the state left by the first.
            next->setActive(false);
            anim->setEnabled(false);
        }
    }
}

namespace {

// Plain pointers to components in the fixture's scene. They own nothing and are valid only as long
// as the SiteFixture that made them.
struct Carry {
    CollisionDetector* pick;
    CollisionDetector* drop;
    Collider* hand;
};

// Builds a pick-up and a drop zone that take turns, and is called before the first frame. The
// loads parameter is the number of round trips, pileSize the stones to take and dropPileSize the
// stones that can appear at the drop. The piles may be smaller than the task, which is how the
// error lines are provoked.
Carry carryTask(SiteFixture& f, int loads, int pileSize, int dropPileSize) {
    f.lh->total_garbage_collection = loads;
    // One count for each drop, so the bar is full exactly when the last load arrives.
    f.lh->max_progressvalue = loads;
    Carry c;
    c.pick = f.zone("pick", {20, 1, 20});
    c.drop = f.zone("drop", {30, 1, 20});
    for (CollisionDetector* z : {c.pick, c.drop}) {
        z->handTrigger = true;
        // Both zones point at the drop zone, since the pick-up has to open the drop's collider and
        // the drop has to close it again.
        z->dumpercol = Ref<GameObject>(&c.drop->gameObject());
    }
    c.pick->iscollection = true;
    f.lh->garbage_collider = Ref<BoxCollider>(c.pick->getComponent<BoxCollider>());
    f.lh->dumper_collider = Ref<BoxCollider>(c.drop->getComponent<BoxCollider>());
    for (int i = 0; i < pileSize; ++i)
        f.lh->garbagestone.emplace_back(f.e.createObject("g" + std::to_string(i), f.group));
    for (int i = 0; i < dropPileSize; ++i) {
        GameObject* d = f.e.createObject("d" + std::to_string(i), f.group);
        // Hidden at first: a drop before the last one reveals the stone at its own index.
        d->setActive(false);
        f.lh->dumperstone.emplace_back(d);
    }
    // The cycle starts with the pick-up open and the drop closed, so nothing can be delivered
    // before something was taken.
    c.drop->getComponent<BoxCollider>()->setEnabled(false);
    c.hand = f.piece("hand", "hand");
    return c;
}

}  // namespace

// A single load makes the first drop the last one as well; three loads also cover the drops in
// between, which reopen the pick-up.
TEST(WorksiteZones, CarryCycleSwapsTheCollidersCountsLoadsAndCompletesOnTheLast) {
    for (int loads : {1, 3}) {
        SCOPED_TRACE(loads);
        SiteFixture f;
        f.gpc->progress_bar->setMaxValue(static_cast<float>(loads));
        // The drop pile needs one stone fewer than there are loads, because the last load stays on
        // the vehicle and reveals none.
        Carry c = carryTask(f, loads, loads, loads - 1);
        int actions = 0;
        c.drop->isEventHandleUsed = true;
        c.drop->onTrigerEvent.push_back([&actions] { ++actions; });
        f.frames(1);
        // Read after the first frame and kept for the whole loop, which is valid because no zone
        // here swaps the vehicle.
        PlayerControls* pc = f.gpc->currentPlayerControl.get();
        for (int i = 1; i <= loads; ++i) {
            c.pick->onTriggerEnter(*c.hand);
            EXPECT_EQ(f.lh->garbage_collection_index, i);
            EXPECT_FALSE(f.lh->garbage_collider->enabled());
            EXPECT_TRUE(c.drop->getComponent<BoxCollider>()->enabled());
            EXPECT_TRUE(pc->stones->activeSelf());
            // The counter is already raised by the pick-up, so load i hides the stone at index i -
            // 1.
            EXPECT_FALSE(f.lh->garbagestone[i - 1]->activeSelf());
            // Reset before each drop, so the count below belongs to that drop alone.
            actions = 0;
            c.drop->onTriggerEnter(*c.hand);
            EXPECT_FLOAT_EQ(f.progress(), static_cast<float>(i));
            if (i < loads) {
                EXPECT_EQ(actions, 2) << "a drop before the last fires the actions twice";
                EXPECT_TRUE(f.lh->garbage_collider->enabled());
                EXPECT_FALSE(c.drop->getComponent<BoxCollider>()->enabled());
                EXPECT_FALSE(pc->stones->activeSelf());
                EXPECT_TRUE(f.lh->dumperstone[i - 1]->activeSelf());
                EXPECT_FALSE(f.gpc->levelcompletecheck);
            } else {
                EXPECT_EQ(actions, 1);
                EXPECT_TRUE(pc->stones->activeSelf()) << "the last load stays on the vehicle";
                EXPECT_TRUE(f.gpc->levelcompletecheck);
            }
        }
        // The flag stays set after the first completion, so the coins are what shows that the last
        // drop completed the level once.
        EXPECT_EQ(completions(f), 1);
        EXPECT_EQ(Log::count("", true), 0);
    }
}

TEST(WorksiteZones, PilesSmallerThanTheTaskSkipTheirStepWithAnErrorLine) {
    const Log::Expected provoked({"CollisionDetector drop: no dumperstone 0 (the scene set up 0)",
                                  "CollisionDetector pick: no garbagestone 1 (the scene set up 1)"});
    SiteFixture f;
    // Three loads with one stone to take and none to reveal: the first drop already lacks
    // dumperstone 0, and the second pick-up lacks garbagestone 1.
    Carry c = carryTask(f, 3, 1, 0);
    f.frames(1);
    c.pick->onTriggerEnter(*c.hand);
    c.drop->onTriggerEnter(*c.hand);
    EXPECT_EQ(Log::count("no dumperstone 0", true), 1);
    // That this second pick-up gets through at all shows that the failed reveal did not stop the
    // drop from finishing its work.
    c.pick->onTriggerEnter(*c.hand);
    EXPECT_EQ(Log::count("no garbagestone 1", true), 1);
    EXPECT_EQ(f.lh->garbage_collection_index, 2) << "the rest of the pick-up still runs";
    // The drop zone is open again after the failed step, so a short pile cannot leave the task
    // stuck.
    EXPECT_TRUE(c.drop->getComponent<BoxCollider>()->enabled());
}

// With one load the first drop is the last. On a sand task with newVehicle set, it hands over the
// machine instead of completing the level.
TEST(WorksiteZones, SandLastLoadHandsOverTheDumper) {
    SiteFixture f;
    f.lh->IsDumper = true;
    f.lh->isEscavator = true;
    f.lh->isTwovehicles = true;
    f.lh->secondobjective = "Drive the dumper.";
    Carry c = carryTask(f, 1, 1, 0);
    c.drop->issand = true;
    c.pick->issand = true;
    c.drop->newVehicle = true;
    // The dumper sits at its kind's index, as in the game's own list.
    GameObject* templates = f.gpc->Vehicles[0]->parent();
    // Pads the list until its size equals VehicleIndex::Dumper, so the template appended next
    // lands at exactly that index. It adds nothing if the list already has that length.
    while (static_cast<int>(f.gpc->Vehicles.size()) < VehicleIndex::Dumper)
        f.gpc->Vehicles.emplace_back(SiteFixture::vehicleTemplate(f.e, templates, "Spare"));
    f.gpc->Vehicles.emplace_back(SiteFixture::vehicleTemplate(f.e, templates, "Dumper"));
    c.drop->vehicleIndex = VehicleIndex::Dumper;
    GameObject* next = f.e.createObject("next", f.group);
    next->setActive(false);
    c.drop->nextcheckpoint = Ref<GameObject>(next);
    f.gpc->vehicle_Controls[0]->setActive(true);
    f.frames(1);
    // Saved before the drop, since f.vehicle() names a different object afterwards.
    GameObject* old = f.vehicle();
    c.pick->onTriggerEnter(*c.hand);
    // Read from the excavator's controls here. The same expression after the drop reads the
    // dumper's, so the two checks cover different machines.
    EXPECT_TRUE(f.gpc->currentPlayerControl->sands->activeSelf());
    c.drop->onTriggerEnter(*c.hand);
    EXPECT_FALSE(old->activeSelf());
    ASSERT_NE(f.vehicle(), old);
    EXPECT_EQ(f.vehicle()->name, "Dumper");
    EXPECT_FALSE(f.panel(0));
    EXPECT_TRUE(f.panel(2));
    EXPECT_TRUE(next->activeSelf());
    // Cleared by the hand-over, since the second vehicle is now the one in play.
    EXPECT_FALSE(f.lh->isTwovehicles);
    EXPECT_EQ(f.lh->vehicleindex, VehicleIndex::Dumper) << "the record names the machine in play";
    EXPECT_TRUE(f.gpc->currentPlayerControl->sands->activeSelf()) << "Sand_Stone_OnOff dresses the dumper";
    // The only load is delivered, yet the level stays open because the next checkpoint still has
    // to be done.
    EXPECT_FALSE(f.gpc->levelcompletecheck);
}

// Each cutscene takes the camera for 3 s and then gives it back. The drop's vehicle swap waits for
// the end of its cutscene, and it happens without newVehicle being set.
TEST(WorksiteZones, BrickCutscenesSwitchTheCamerasAndEndWithTheHandOver) {
    SiteFixture f;
    // Two loads, so the drop below comes before the last one and still leads to a hand-over.
    Carry c = carryTask(f, 2, 2, 1);
    GameObject* load = f.e.createObject("LoadBrickCutScene", f.lh->gameObject().parent());
    GameObject* unload = f.e.createObject("UnloadBrickCutscene", f.lh->gameObject().parent());
    load->setActive(false);
    unload->setActive(false);
    f.lh->LoadBrickCutScene = Ref<GameObject>(load);
    f.lh->UnloadBrickCutscene = Ref<GameObject>(unload);
    for (CollisionDetector* z : {c.pick, c.drop}) {
        z->isbricks = true;
        z->vehicleIndex = 1;
    }
    f.frames(1);
    // The camera has to be on beforehand, or the check that the cutscene switches it off would
    // prove nothing.
    f.camera()->setEnabled(true);
    GameObject* old = f.vehicle();
    c.pick->onTriggerEnter(*c.hand);
    EXPECT_FALSE(f.camera()->enabled());
    EXPECT_TRUE(load->activeSelf());
    EXPECT_TRUE(f.body()->isKinematic());
    EXPECT_TRUE(f.gpc->currentPlayerControl->bricks->activeSelf());
    // Just past the 3 s of the cutscene: camera, cutscene object and vehicle body must all be back
    // as they were.
    f.run(3.1);
    EXPECT_TRUE(f.camera()->enabled());
    EXPECT_FALSE(load->activeSelf());
    EXPECT_FALSE(f.body()->isKinematic());

    c.drop->onTriggerEnter(*c.hand);  // before the last load
    EXPECT_FALSE(f.camera()->enabled());
    EXPECT_TRUE(unload->activeSelf());
    EXPECT_FALSE(f.gpc->currentPlayerControl->bricks->activeSelf());
    // At 2.9 s the old vehicle is still in play, and the further 0.2 s reach 3.1 and pass the end.
    // The pair pins the swap to the end of the cutscene and not to the entry.
    f.run(2.9);
    EXPECT_EQ(f.vehicle(), old);
    f.run(0.2);
    EXPECT_TRUE(f.camera()->enabled());
    EXPECT_FALSE(unload->activeSelf());
    EXPECT_NE(f.vehicle(), old);
    // The template at index 1, the vehicleIndex given to both zones.
    EXPECT_EQ(f.vehicle()->name, "Loader");
    EXPECT_FALSE(f.task->activeSelf());
    EXPECT_TRUE(f.gpc->Objective_Panel->activeSelf());
}

// The drop hands over at once and switches off the task group while the pick-up's cutscene still
// holds the camera. The camera must come back at that moment, since the new vehicle would
// otherwise be driven without a view.
TEST(WorksiteZones, ABrickDropDuringTheLoadCutsceneLeavesThePlayerCameraOn) {
    SiteFixture f;
    Carry c = carryTask(f, 1, 1, 0);
    GameObject* load = f.e.createObject("LoadBrickCutScene", f.lh->gameObject().parent());
    load->setActive(false);
    f.lh->LoadBrickCutScene = Ref<GameObject>(load);
    for (CollisionDetector* z : {c.pick, c.drop}) {
        z->isbricks = true;
        z->newVehicle = true;
        z->vehicleIndex = 1;
    }
    f.frames(1);
    f.camera()->setEnabled(true);
    GameObject* old = f.vehicle();
    c.pick->onTriggerEnter(*c.hand);
    f.run(1);
    // An ASSERT, because the rest has no meaning unless the cutscene is really running when the
    // drop arrives.
    ASSERT_FALSE(f.camera()->enabled());
    c.drop->onTriggerEnter(*c.hand);  // the last load, within the load cutscene's 3 s
    EXPECT_FALSE(f.task->activeSelf());
    EXPECT_NE(f.vehicle(), old);
    EXPECT_TRUE(f.camera()->enabled()) << "the stopped cutscene gave the camera back";
    EXPECT_FALSE(load->activeSelf());
    // Runs to 4 s after the pick-up, past the point where the load cutscene would have ended by
    // itself, to show that nothing switches the camera off later.
    f.run(3);
    EXPECT_TRUE(f.camera()->enabled());
    EXPECT_FALSE(f.gpc->levelcompletecheck);
}

// Without IsCrane the same contacts must leave the progress, the completion flag and the stones
// alone.
TEST(WorksiteZones, CraneStonesCountOnlyOnCraneLevels) {
    for (bool crane : {true, false}) {
        SCOPED_TRACE(crane);
        SiteFixture f;
        f.lh->IsCrane = crane;
        f.lh->max_progressvalue = 2;
        CollisionDetector* wall = f.zone("wall");
        f.frames(1);
        f.gpc->progress_bar->setMaxValue(2);
        Collider* a = f.piece("stone_a", "stones", {50, 5, 50}, true, true, false);
        Collider* b = f.piece("stone_b", "stones", {55, 5, 50}, true, true, false);
        f.frames(1);
        // A handle taken before the contact, because a counted stone is destroyed and the raw
        // pointer a must not be used after that.
        Ref<GameObject> stoneA(&a->gameObject());
        wall->onCollisionEnter(*a);
        // A stone in contact can report more than once; the repeat must not add to the progress.
        wall->onCollisionEnter(*a);
        EXPECT_FLOAT_EQ(f.progress(), crane ? 1 : 0);
        if (crane) {
            EXPECT_FALSE(a->enabled());
            // The counted stone has its collider off and its body released, so it can fall away
            // during the second before it is removed.
            EXPECT_FALSE(a->gameObject().getComponent<Rigidbody>()->isKinematic());
        }
        // The second stone brings the count to 2 and fills the bar, so on a crane level this
        // contact also completes it.
        wall->onCollisionEnter(*b);
        EXPECT_EQ(f.gpc->levelcompletecheck, crane);
        f.run(1.1);
        EXPECT_EQ(static_cast<bool>(stoneA), !crane) << "a counted stone is removed after 1 s";
    }
}

// The same rule with a real contact: nothing calls onCollisionEnter here, so the solver has to
// deliver it to the zone.
TEST(WorksiteZones, ADynamicStoneHittingTheSolidZoneCountsOnceThroughPhysics) {
    SiteFixture f;
    f.lh->IsCrane = true;
    GameObject* wall = f.e.createObject("wall", f.group);
    wall->setPosition({40, 0.5f, 40});
    // A solid box, 1 unit high and centred at y 0.5, so its top face is at y 1.
    wall->addComponent<BoxCollider>(Vec3{4, 1, 4});
    wall->addComponent<CollisionDetector>();
    f.frames(1);
    // A stone without a box collider: its sphere is switched off when it counts.
    GameObject* stone = f.e.createObject("stone", f.group);
    stone->tag = "stones";
    // The sphere of radius 0.5 starts with its lowest point at y 2.5 and falls 1.5 units before it
    // lands.
    stone->setPosition({40, 3, 40});
    stone->addComponent<SphereCollider>(0.5f);
    stone->addComponent<Rigidbody>(200.0f, false);
    // Long enough for the fall and for some time after the landing, so a contact counted more than
    // once would show as progress above 1.
    f.run(1.5);
    EXPECT_FLOAT_EQ(f.progress(), 1);
}
