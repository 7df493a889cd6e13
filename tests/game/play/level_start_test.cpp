// Level start on the real "Game_Play" scene: the stored choice and its checks, the memory set-up,
// the debug switch, the opening cutscene, the typed objective and the OK press.
#include <gtest/gtest.h>

#include "game/analytics/analytics_logger.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/collision_detector.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "play_fixture.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::PlayFixture;

// Loads level 1 of mode 2. The vehicle is spawned kinematic and stays so until the OK press
// releases it, so it cannot roll away while the cutscene and the objective run.
TEST(LevelStart, StoredChoicePicksTheLevelAndSpawnsItsVehicleFrozen) {
    PlayFixture f;
    f.load(2, 1);
    ASSERT_NE(f.gpc, nullptr);
    EXPECT_EQ(f.gpc->modeindex, 2);
    EXPECT_EQ(f.gpc->current_level, 1);
    ASSERT_TRUE(f.gpc->lh);
    EXPECT_TRUE(f.gpc->lh->gameObject().activeSelf());
    EXPECT_TRUE(f.gpc->lh->IsCrane);
    ASSERT_NE(f.vehicle(), nullptr);
    EXPECT_EQ(f.vehicle()->name, "Crane");
    EXPECT_TRUE(f.vehicle()->getComponent<Rigidbody>()->isKinematic());
    // Compares pointers: the controller must hold the component of the vehicle just spawned, not
    // one from another object.
    EXPECT_EQ(f.gpc->currentPlayerControl.get(), f.vehicle()->getComponent<PlayerControls>());
    EXPECT_FLOAT_EQ(f.gpc->progress_bar->maxValue(), 3);
    EXPECT_EQ(Log::count("", true), 0);
}

// A mode outside 0 to 2 reads as 1 and a level outside the list reads as 1, not 0. The bad value
// is replaced rather than refused, so a level with a vehicle still starts.
TEST(LevelStart, StoredIndicesOutOfRangeReadAsTheirDefaults) {
    const Log::Expected provoked({"GamePlayController: level index -3 outside the 9 levels of mode 1",
                                  "GamePlayController: level index 99 outside the 9 levels of mode 0",
                                  "stored mode -1 is not 0, 1 or 2", "stored mode 7 is not 0, 1 or 2"});
    struct C {
        int mode, level, wantMode, wantLevel;
        const char* line;
    } cases[] = {
        // A stored mode out of range reads as mode 1, its level too ("levelNo1", default 1).
        {7, 0, 1, 1, "stored mode 7"},
        {-1, 0, 1, 1, "stored mode -1"},
        {0, 99, 0, 1, "level index 99"},
        {1, -3, 1, 1, "level index -3"},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.line);
        PlayFixture f;
        f.load(c.mode, c.level);
        ASSERT_NE(f.gpc, nullptr);
        EXPECT_EQ(f.gpc->modeindex, c.wantMode);
        EXPECT_EQ(f.gpc->current_level, c.wantLevel);
        // One line per bad value: the check must not report the same index twice during a start.
        EXPECT_EQ(Log::count(c.line, true), 1);
        EXPECT_NE(f.vehicle(), nullptr) << "the default level still starts";
    }
}

// After a bad stored mode, completion and Next must write under the mode that was really played.
// Using the stored 7 again would put the unlock and the next level under keys that the start of a
// level does not read.
TEST(LevelStart, ABadStoredModeIsTheModeThatCompletionAndNextWrite) {
    const Log::Expected provoked("stored mode 7 is not 0, 1 or 2; read as 1");
    PlayFixture f;
    // Stored so that mode 1 plays level 0; without it the default level 1 would be played, and
    // neither the unlocked count of 1 nor the next index of 1 would follow.
    f.e.store().setInt("levelNo1", 0);
    f.load(7, 0);
    ASSERT_NE(f.gpc, nullptr);
    ASSERT_EQ(f.gpc->modeindex, 1);
    f.gpc->LevelComplete(0);
    EXPECT_EQ(f.e.store().getInt("unlockLevelPref1", -1), 1);
    EXPECT_FALSE(f.e.store().has("unlockLevelPref7"));
    f.gpc->Game_Next();
    EXPECT_EQ(f.e.store().getInt("levelNo1", -1), 1);
    EXPECT_EQ(f.e.store().getInt("levelNo7", -1), 0) << "only the fixture wrote it";
}

// The start event carries the index after the range check, plus one. A stored 9 is replaced by 1
// and logged as 2, not as 10, and a stored -1 is logged as 2 as well.
TEST(LevelStart, StartEventNamesTheLevelPlayedWhenTheStoredIndexIsOutOfRange) {
    const Log::Expected provoked({"GamePlayController: level index -1 outside the 9 levels of mode 2",
                                  "GamePlayController: level index 9 outside the 9 levels of mode 0"});
    struct C {
        int mode, level;
        const char* want;
    } cases[] = {
        {0, 1, "Road_Construction_Level_Started_2"},
        {0, 9, "Road_Construction_Level_Started_2"},  // nine road levels: index 9 plays level 1
        {2, -1, "House_Construction_Level_Started_2"},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.level);
        // The logger instance is static, so the one built for the previous case is dropped before
        // a new engine builds its own. The reset after the loop does the same for the tests that
        // follow.
        AnalyticsLogger::Instance.reset();
        PlayFixture f;
        buildAnalyticsLogger(f.e);
        // The logger must be initialized before the level loads, because the start event is sent
        // during the load; the extra 0.5 s takes the run past the readiness delay.
        f.run(TelemetrySdk::kReadinessDelay + 0.5);
        ASSERT_TRUE(AnalyticsLogger::Instance && AnalyticsLogger::Instance->analyticsInitialized);
        f.load(c.mode, c.level);
        ASSERT_NE(f.gpc, nullptr);
        // Comparing the whole list also shows that a start sends exactly one event.
        EXPECT_EQ(f.e.module<TelemetrySdk>().events(), std::vector<std::string>{c.want});
    }
    AnalyticsLogger::Instance.reset();
}

// A device with 3072 MB still gets the reduced set-up, with the workers hidden and a far clip
// plane of 250. One megabyte more shows the workers and moves the plane out to 400.
TEST(LevelStart, MemoryThresholdIsInclusiveAt3072) {
    struct C {
        int mb;
        bool workers;
        float far;
    } cases[] = {{2048, false, 250}, {3072, false, 250}, {3073, true, 400}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.mb);
        PlayFixture f;
        f.load(0, 0, {}, c.mb);
        EXPECT_EQ(f.gpc->workers->activeSelf(), c.workers);
        ASSERT_NE(f.gpc->playerCamera(), nullptr);
        EXPECT_FLOAT_EQ(f.gpc->playerCamera()->farClipPlane, c.far);
    }
}

TEST(LevelStart, DebugKeepsTheScenesChoiceAndLeavesTheMusic) {
    // Mode 2's level 1 is started on the scene's own record, which names no start point.
    const Log::Expected provoked("GamePlayController: the level has no starting_point");
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        PlayFixture f;
        // Wraps the real scene builder under a name of its own, so that the fields can be set on
        // the built controller before it starts. The store holds mode 0 and level 0, which differ
        // from the scene's 2 and 1, so the result shows which of the two sources was used.
        f.e.registerScene("Game_Play_debug", [debug](Engine& e) {
            buildGamePlayScene(e);
            auto* g = e.find("GamePlayController")->getComponent<GamePlayController>();
            g->debug = debug;
            g->modeindex = 2;
            g->current_level = 1;
        });
        f.e.store().setInt("modeId", 0);
        f.e.store().setInt("levelNo0", 0);
        f.e.loadScene("Game_Play_debug");
        f.e.frame();
        f.e.frame();
        // The scene is loaded here without the fixture's load, so the controller is taken from its
        // static instance.
        auto* g = GamePlayController::instance.get();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->modeindex, debug ? 2 : 0);
        EXPECT_EQ(g->current_level, debug ? 1 : 0);
        AudioSource* music = SoundManager_Script::instance->channel(1);
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(music->isPlaying(), !debug) << "gameplay music starts only outside debug";
    }
}

// At level 1 the tunnel object stays hidden in the tunnel mode and in the road mode alike, while
// the traffic object is hidden in the first and shown in the second.
TEST(LevelStart, TunnelObjectOnlyFromLevelIndex4OfTheTunnelMode) {
    PlayFixture f;
    f.load(1, 1);
    EXPECT_FALSE(f.gpc->tunnel->activeSelf());
    EXPECT_FALSE(f.gpc->modecarsobj[0]->activeSelf()) << "tunnel mode hides the traffic";
    PlayFixture road;
    road.load(0, 1);
    EXPECT_FALSE(road.gpc->tunnel->activeSelf());
    EXPECT_TRUE(road.gpc->modecarsobj[0]->activeSelf());
}

// While the cutscene runs, the objective text is a single space, the panel is closed and the
// player camera is off. When its time is up, the cutscene object goes and the panel, the minimap,
// the camera and the vehicle controls come on together.
TEST(LevelStart, CutsceneThenPanelsPartsAndPlayerCamera) {
    PlayFixture f;
    f.load(0, 0);
    GameObject* cs = f.gpc->lh->cutscene.get();
    ASSERT_NE(cs, nullptr);
    EXPECT_TRUE(cs->activeSelf());
    EXPECT_EQ(f.objectiveText(), " ");
    EXPECT_FALSE(f.gpc->playerCamera()->enabled());
    // Stops 0.2 s short of the end, and the next run goes 0.1 s past it, so the switch is caught
    // between the two.
    f.run(f.gpc->lh->cutscene_time - 0.2);
    EXPECT_FALSE(f.gpc->Objective_Panel->activeSelf()) << "the cutscene runs its whole time";
    f.run(0.3);
    EXPECT_FALSE(cs->activeSelf());
    EXPECT_TRUE(f.gpc->Objective_Panel->activeSelf());
    EXPECT_TRUE(f.gpc->Minimap->activeSelf());
    EXPECT_TRUE(f.gpc->playerCamera()->enabled());
    EXPECT_TRUE(f.gpc->vehicle_Controls[0]->activeSelf());
}

// The panel opens without waiting, but the steps tied to the end of a cutscene do not run: no
// typing, no OK button, no controls and no player camera. The text stays empty instead of holding
// the space set for a cutscene.
TEST(LevelStart, LevelWithoutCutsceneOpensThePanelAndTypesNothing) {
    PlayFixture f;
    // The change is made on the built scene before its first frame, so the level starts without a
    // cutscene instead of losing one midway.
    f.load(0, 0, [](LevelHandler& lh) { lh.cutscene.reset(); });
    EXPECT_TRUE(f.gpc->Objective_Panel->activeSelf());
    f.typeOut();
    EXPECT_EQ(f.objectiveText(), "");
    EXPECT_FALSE(f.okShown());
    EXPECT_FALSE(f.gpc->vehicle_Controls[0]->activeSelf()) << "no parts are taken";
    EXPECT_FALSE(f.gpc->playerCamera()->enabled());
}

// Typing adds to a text that already holds one space. A full stop or exclamation mark is followed
// by a line break, and the space after it in the objective is kept. The OK button needs the
// objective to end with such a mark: a full stop in the middle is not enough, and an empty
// objective shows none.
TEST(Objective, TypedTextAndOkButton) {
    struct C {
        // Some literals below are split after an escape, because the letters b, e and c that
        // follow would otherwise be read as further hex digits.
        const char* objective;
        const char* text;
        bool ok;
    } cases[] = {
        {"Ab. Cd!", " Ab.\n Cd!\n", true},
        {"Go there", " Go there", false},
        {"Stop. Then wait", " Stop.\n Then wait", false},
        {"", " ", false},
        {"\xC3\x9C"
         "ber die Br\xC3\xBC"
         "cke \xE2\x82\xAC!",
         " \xC3\x9C"
         "ber die Br\xC3\xBC"
         "cke \xE2\x82\xAC!\n",
         true},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.objective);
        PlayFixture f;
        f.load(0, 0, [&](LevelHandler& lh) { lh.objective = c.objective; });
        f.pastCutscene();
        bool alwaysValid = true;
        // Checks the text after every one of 480 frames, since a character of several bytes could
        // be cut in a half-typed text and look right again at the end.
        for (int i = 0; i < 8 * 60; ++i) {
            f.e.frame();
            alwaysValid = alwaysValid && isValidUtf8(f.objectiveText());
        }
        EXPECT_TRUE(alwaysValid) << "never split inside a character";
        EXPECT_EQ(f.objectiveText(), c.text);
        EXPECT_EQ(f.okShown(), c.ok);
    }
}

// Typing runs on game time, unlike the results sequence, so a time scale of 0 holds it. Setting
// the scale back to 1 continues from the same place, and the full text at the end shows that
// nothing was lost or typed twice.
TEST(Objective, PausingHoldsTheTyping) {
    PlayFixture f;
    f.load(0, 0, [](LevelHandler& lh) { lh.objective = "Dig the stones out now."; });
    f.pastCutscene();
    f.run(0.2);
    const std::string partial = f.objectiveText();
    // More than one byte means that a letter has been typed after the leading space, so the pause
    // really falls inside the typing.
    ASSERT_GT(partial.size(), 1u);
    f.e.setTimeScale(0);
    f.run(1.0);
    EXPECT_EQ(f.objectiveText(), partial);
    f.e.setTimeScale(1);
    f.typeOut();
    EXPECT_EQ(f.objectiveText(), " Dig the stones out now.\n");
    EXPECT_TRUE(f.okShown());
}

// The OK press puts the text back to a single space, and TypeTextDelay adds to it. An empty
// objective therefore leaves that space, and the next one gives the space, its words and a line
// break, with nothing left over from the first objective.
TEST(Objective, SecondObjectiveAppendsAndAnEmptyOneShowsNoOk) {
    PlayFixture f;
    f.load(0, 0);
    f.pastCutscene();
    f.typeOut();
    f.gpc->Ok_Dialogue_Btn();
    f.gpc->ok_dialogue_btn->setActive(false);  // the OK press leaves it to its hidden panel
    f.gpc->TypeTextDelay("");
    f.typeOut();
    EXPECT_EQ(f.objectiveText(), " ");
    EXPECT_FALSE(f.okShown());
    f.gpc->TypeTextDelay("Next.");
    f.typeOut();
    EXPECT_EQ(f.objectiveText(), " Next.\n");
    EXPECT_TRUE(f.okShown());
}

TEST(OkPress, PlayerDrivesOrWatches) {
    {
        // An ordinary level: the press shows the checkpoint and the driving controls and releases
        // the body from kinematic, so the player can drive.
        PlayFixture f;
        f.load(0, 0);
        f.pastCutscene();
        f.typeOut();
        ASSERT_TRUE(f.okShown());
        f.gpc->Ok_Dialogue_Btn();
        EXPECT_FALSE(f.gpc->Objective_Panel->activeSelf());
        EXPECT_EQ(f.objectiveText(), " ");
        EXPECT_TRUE(f.gpc->lh->checkpoint->activeSelf());
        EXPECT_TRUE(f.gpc->driving_controls->activeSelf());
        EXPECT_FALSE(f.vehicle()->getComponent<Rigidbody>()->isKinematic());
    }
    {
        PlayFixture f;
        // On a collector level the same press leaves the checkpoint and the controls hidden and
        // the vehicle frozen, so the player watches.
        f.load(0, 0, [](LevelHandler& lh) { lh.iscollector = true; });
        f.pastCutscene();
        f.typeOut();
        f.gpc->Ok_Dialogue_Btn();
        EXPECT_FALSE(f.gpc->lh->checkpoint->activeSelf());
        EXPECT_FALSE(f.gpc->driving_controls->activeSelf());
        EXPECT_TRUE(f.vehicle()->getComponent<Rigidbody>()->isKinematic());
    }
}

// The press comes 0.3 s into the typing. It must end the typing as well as reset the text, or the
// remaining letters would go on filling the hidden panel and the text would not stay a single
// space.
TEST(OkPress, StopsTheTypingMidway) {
    PlayFixture f;
    f.load(0, 0);
    f.pastCutscene();
    f.run(0.3);
    f.gpc->Ok_Dialogue_Btn();
    f.typeOut();
    EXPECT_EQ(f.objectiveText(), " ");
}

// The bar is still hidden once the objective has been typed, so it is the OK press that shows it
// on this level.
TEST(OkPress, ForkLifterShowsTheProgressBar) {
    PlayFixture f;
    f.load(2, 0);
    f.pastCutscene();
    f.typeOut();
    EXPECT_FALSE(f.gpc->progress_bar->gameObject().activeSelf());
    f.gpc->Ok_Dialogue_Btn();
    EXPECT_TRUE(f.gpc->progress_bar->gameObject().activeSelf());
}

// Without isEscavator the dumper shows the stones, and with it the sand. The call sets both
// objects, so a second call after the flag has changed also hides the load shown before.
TEST(SandStone, DumperLoadFollowsTheFlagsAndSkipsMissingLoads) {
    PlayFixture f;
    f.load(0, 1);
    PlayerControls* pc = f.gpc->currentPlayerControl.get();
    ASSERT_NE(pc, nullptr);
    f.gpc->Sand_Stone_OnOff();
    EXPECT_TRUE(pc->stones->activeSelf());
    EXPECT_FALSE(pc->sands->activeSelf());
    f.gpc->lh->isEscavator = true;
    f.gpc->Sand_Stone_OnOff();
    EXPECT_TRUE(pc->sands->activeSelf());
    EXPECT_FALSE(pc->stones->activeSelf());

    PlayFixture roller;
    // IsDumper is forced on a level whose vehicle has neither load, so the call takes the dumper
    // path with both loads missing and has to pass over them without logging an error.
    roller.load(1, 1, [](LevelHandler& lh) { lh.IsDumper = true; });
    roller.gpc->Sand_Stone_OnOff();  // a roller carries neither load: nothing to switch
    EXPECT_EQ(Log::count("", true), 0);
}

// What a vehicle carries from the start, dressed from the level's start-load record on the real
// scene: the road level's loaded dumper as built, and the other loads with the record's flags
// (and the vehicle) changed before the first frame.
TEST(StartLoad, TheVehicleStartsDressedWithItsLevelsLoad) {
    struct C {
        const char* name;
        int vehicle;  // -1: as the level has it
        // The last three flags are copied onto the record. With all of them false the vehicle
        // carries stones, which is the first case.
        bool trailer, sand, blocks, bricks;
        const char* shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {"road level 2: the loaded dumper", -1, false, false, false, false, "stones", {"sands", "concrete_blocks"}},
        {"concrete blocks on the dumper", -1, false, false, true, false, "concrete_blocks", {"stones", "sands"}},
        {"bricks on the trailer", VehicleIndex::TruckTrailer, true, false, false, true, "bricksblock", {}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        PlayFixture f;
        f.load(0, 1, [&](LevelHandler& lh) {
            GameObject* record = lh.gameObject().findChild("start_load");
            // A failed assert here returns from the lambda alone and not from the test; it keeps
            // the lines below from using a null record.
            ASSERT_NE(record, nullptr);
            auto* cd = record->getComponent<CollisionDetector>();
            cd->issand = c.sand;
            cd->isconcrete_blocks = c.blocks;
            cd->isbricks = c.bricks;
            if (c.vehicle >= 0) lh.vehicleindex = c.vehicle;
            // The two flags change together with the vehicle index, so that the level does not
            // describe its truck and trailer as a dumper.
            if (c.trailer) lh.IsDumper = false, lh.IsTrailer = true;
        });
        ASSERT_NE(f.vehicle(), nullptr);
        GameObject* shown = f.part(c.shown);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->activeSelf());
        // The loads that were not chosen must be switched off as well, or the dumper would show
        // two at once. The bricks case lists none to check.
        for (const char* h : c.hidden) EXPECT_FALSE(f.part(h)->activeSelf()) << h;
        // The record is never a place to drive into.
        EXPECT_EQ(f.gpc->lh->gameObject().findChild("start_load")->getComponent<BoxCollider>(), nullptr);
    }
    EXPECT_EQ(Log::count("", true), 0);
}
