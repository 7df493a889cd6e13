// The garage (paint, colour unlocks, the camera swing) and the coin labels and profile.
#include <gtest/gtest.h>

#include "game/menu/garage_scroller.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/game_play_scene.h"
#include "menu_fixture.h"
#include "platform/engine/input.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::MenuFixture;

namespace {
// Tests compare the returned pointer with an entry of vehicleTex1, so a match means the very same
// texture object and not merely one that looks alike.
std::shared_ptr<Texture> mainTex(const Vehicle_Customization& r) { return r.vehicleMat1->getTexture("_MainTex"); }
}  // namespace

// Choosing a level opens the garage on the machine it is played with, whatever was in front
// before, and the garage names it; the hook excavator is shown as the excavator.
TEST(Garage, OpensOnTheChosenLevelsMachineAndSaysSo) {
    struct Case {
        int mode, level, vehicle;
        const char* line;
    };
    // Vehicle 0 stands in the table twice, for level 0 of mode 0 and level 4 of mode 2. Its model
    // and paint panel are the same in both, so the sentence and the tool on the arm tell the two
    // apart.
    const Case cases[] = {
        {0, 0, 0, "Excavator is the machine for this level!"},
        {0, 1, 2, "Dumper is the machine for this level!"},
        {0, 3, 3, "Roller is the machine for this level!"},
        {1, 0, 5, "Driller is the machine for this level!"},
        {1, 8, 4, "Crane is the machine for this level!"},
        {2, 0, 1, "Fork lifter is the machine for this level!"},
        {2, 4, 0, "Hook excavator is the machine for this level!"},
        {0, 5, 6, "Paver is the machine for this level!"},
        {0, 6, 8, "Paint machine is the machine for this level!"},
        {0, 7, 7, "Water truck is the machine for this level!"},
        {2, 5, 9, "Trailer truck is the machine for this level!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.level));
        // Each case gets a fixture of its own, so a machine or panel left in front by one case
        // cannot make the next one pass.
        MenuFixture f;
        f.store().setInt("modeId", c.mode);
        // The value 9 marks all nine levels of the mode as completed, which keeps late ones such
        // as level 8 of mode 1 open for the choice below.
        f.store().setInt("unlockLevelPref" + std::to_string(c.mode), 9);
        f.open();
        f.m->PlayButton();
        f.m->ModeSelection(c.mode);
        f.run(0.2);
        // Vehicle 3 goes in front, or 4 when 3 is the one wanted. The Roller case would otherwise
        // start on its own answer and prove nothing about LevelSelected.
        f.m->EnableVehicle(c.vehicle == 3 ? 4 : 3);  // something else in front before the choice
        f.m->LevelSelected(c.level);
        f.run(0.05);
        const int want = c.vehicle;
        EXPECT_EQ(GameConstants::selectedVehicle, want);
        // The comparison with want checks both sides at once: the wanted model and paint panel are
        // on, and those of the other vehicles are off.
        for (int v = 0; v < kGarageVehicles; ++v) {
            EXPECT_EQ(f.active("vehiclesObject/#" + std::to_string(v)), v == want) << v;
            EXPECT_EQ(f.active("customizationpanel_" + std::to_string(v)), v == want) << v;
        }
        ASSERT_TRUE(f.active("levelMachineText"));
        EXPECT_EQ(f.obj("levelMachineText/Text")->getComponent<Text>()->text, c.line);
        // The excavator wears the hook on the hook excavator's levels and its bucket on the others.
        const bool hooked = std::string(c.line).rfind("Hook", 0) == 0;
        // Searching backwards from position 0 can match only at the very start, so "Hook excavator
        // is..." gives true and "Excavator is..." gives false. For the other machines hooked is
        // false as well, and the excavator model, though hidden, must then carry its bucket.
        EXPECT_EQ(f.obj("vehiclesObject/Excavator/Base/Arm/Stick/Hook")->activeSelf(), hooked);
        EXPECT_EQ(f.obj("vehiclesObject/Excavator/Base/Arm/Stick/Bucket")->activeSelf(), !hooked);
    }
}

// The garage dumper shows an empty bed: nothing rides in it but the bed's own meshes.
TEST(Garage, DumperBedHoldsNoLoad) {
    MenuFixture f;
    f.open();
    GameObject* bed = f.obj("vehiclesObject/Dumper/Bed");
    ASSERT_NE(bed, nullptr);
    // A load would hang under the bed as a child object, while the bed's own meshes are not
    // children, so the count must be exactly zero.
    EXPECT_EQ(bed->childCount(), 0);
}

// Each machine's sheet gives its driving figures as play has them and what it works with.
TEST(Garage, SpecificationSheetsReadTheMachinesTuning) {
    MenuFixture f;
    f.open();
    // The figures are compared as finished label text, unit and decimals included: a weight shown
    // as "6 t" would fail against "6.0 t".
    const struct {
        int v;
        const char *speed, *weight, *runsOn;
    } cases[] = {{0, "7 km/h", "6.0 t", "Tracks"},
                 {2, "32 km/h", "8.0 t", "Wheels"},
                 {4, "15 km/h", "12.0 t", "Wheels"},
                 {6, "6 km/h", "9.0 t", "Tracks"},
                 {9, "35 km/h", "12.0 t", "Wheels"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        const std::string sheet = "vehiclespecs_" + std::to_string(c.v);
        // Rows are found by path, for example vehiclespecs_2/Row_TopSpeed/Value. When the object
        // is absent the lambda returns "(missing)", so a comparison with a figure fails with a
        // readable text and not on a null pointer.
        auto value = [&](const std::string& row) {
            GameObject* o = f.obj(sheet + "/Row_" + row + "/Value");
            return o ? o->getComponent<Text>()->text : std::string("(missing)");
        };
        EXPECT_EQ(value("TopSpeed"), c.speed);
        EXPECT_EQ(value("Weight"), c.weight);
        EXPECT_EQ(value("RunsOn"), c.runsOn);
        EXPECT_FALSE(value("WorksWith").empty());
    }
}

// Colour unlock keys end in the colour number followed directly by the vehicle number. While
// colours have one digit, the first digit is the colour and the rest the vehicle. With two-digit
// colours, colour 11 on vehicle 2 and colour 1 on vehicle 12 would both end in 112.
TEST(Garage, SceneKeepsColoursBelowTenAndRecordsComplete) {
    MenuFixture f;
    f.open();
    // One model, sheet, paint panel and record per vehicle, and a tab for each.
    const size_t n = static_cast<size_t>(f.obj("vehiclesObject")->childCount());
    ASSERT_EQ(n, static_cast<size_t>(kGarageVehicles));
    ASSERT_EQ(f.m->vC.size(), n);
    ASSERT_EQ(f.m->vehiclespecs.size(), n);
    ASSERT_EQ(f.m->customizationpanel.size(), n);
    for (size_t v = 0; v < n; ++v) EXPECT_NE(f.obj("EnableVehicle_" + std::to_string(v)), nullptr) << v;
    for (size_t v = 0; v < f.m->vC.size(); ++v) {
        SCOPED_TRACE(v);
        const int colours = f.m->customizationpanel[v]->childCount();
        EXPECT_GE(colours, 4);
        EXPECT_LE(colours, 6);
        // A swatch number is used directly as an index into vehicleTex1, so the list may be longer
        // than the panel but never shorter.
        EXPECT_GE(static_cast<int>(f.m->vC[v].vehicleTex1.size()), colours);
        EXPECT_TRUE(f.m->vC[v].vehicleMat1);
    }
}

// The first half earns the colour through a video and checks what changes on the spot. The second
// starts from a store that already holds the flag and checks when the garage takes it up.
TEST(Garage, VideoColourIsStoredUnderItsCompositeKeyAndStaysOpen) {
    {
        MenuFixture f;
        adFacadeLink().ShowRewardedVideo = [](std::function<void()> r) { r(); };
        f.open();
        // The colour calls take only a colour number. The vehicle they act on is the one in front,
        // so it must be chosen first.
        f.m->EnableVehicle(2);
        EXPECT_FALSE(f.interactable("customizationpanel_2/ChangeVehicleShader_3"));
        f.m->WatchVideoForColorChanger(3);
        // The ending 32 reads as colour 3, then vehicle 2. Swapping the two parts would orphan the
        // unlocks players already have stored.
        EXPECT_EQ(f.store().getInt("WatchVideoforColorchange32", 0), 1);
        EXPECT_TRUE(f.interactable("customizationpanel_2/ChangeVehicleShader_3"));
        // Child 0 of a swatch is its video badge, which has to go once the colour is open.
        EXPECT_FALSE(f.obj("customizationpanel_2/ChangeVehicleShader_3")->child(0)->activeSelf());
        const Vehicle_Customization& r = f.m->vC[2];
        EXPECT_EQ(mainTex(r), r.vehicleTex1[3]);
        // The matcap body shows the colour in its emission too; the plain trim only in its main texture.
        EXPECT_EQ(r.vehicleMat1->getTexture("_EmissionTex"), r.vehicleTex1[3]);
        ASSERT_TRUE(r.vehicleMat2);
        EXPECT_EQ(r.vehicleMat2->getTexture("_MainTex"), r.vehicleTex2[3]);
        EXPECT_FALSE(r.vehicleMat2->hasTexture("_EmissionTex"));
        EXPECT_TRUE(f.active("Confetti_particle"));
        // Nothing is called to stop the confetti; it has to end by itself within this time.
        f.run(3.1);
        EXPECT_FALSE(f.active("Confetti_particle"));
    }
    // A new run of the game with the same store.
    MenuFixture g;
    g.store().setInt("WatchVideoforColorchange32", 1);
    g.open();
    // Opening the menu does not yet apply the stored flag to the swatch. EnableVehicle does so
    // when the machine comes to the front, which is why the same check turns true after the next
    // call.
    EXPECT_FALSE(g.interactable("customizationpanel_2/ChangeVehicleShader_3"));
    g.m->EnableVehicle(2);
    EXPECT_TRUE(g.interactable("customizationpanel_2/ChangeVehicleShader_3"));
    // The flag opens one colour only: colour 3 says nothing about its neighbour 4.
    EXPECT_FALSE(g.interactable("customizationpanel_2/ChangeVehicleShader_4"));
}

// The paint picked in the garage is the paint of the machine the level spawns: the chassis of
// the machine in play draws with the chosen colour's texture.
TEST(Garage, ChosenPaintShowsOnTheMachineInPlay) {
    const struct {
        int mode, level, vehicle;
        const char* machine;
    } cases[] = {{0, 5, 6, "Paver"},
                 {0, 6, 8, "PaintMachine"},
                 {0, 7, 7, "WaterTruck"},
                 {2, 5, 9, "TruckTrailer"},
                 {1, 0, 5, "Driller"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        MenuFixture f;
        // The real scene builder is registered so that the load creates an actual machine whose
        // materials can be examined.
        f.e.registerScene("Game_Play", buildGamePlayScene);
        f.store().setInt("unlockLevelPref" + std::to_string(c.mode), 9);
        f.open();
        f.m->PlayButton();
        f.m->ModeSelection(c.mode);
        f.run(0.2);
        f.m->LevelSelected(c.level);
        // The level decides the vehicle, and the paint call below applies to that vehicle. With
        // another one selected, the texture taken from c.vehicle's record would not be the one
        // painted.
        ASSERT_EQ(GameConstants::selectedVehicle, c.vehicle);
        f.m->ChangeVehicleShader(2);
        // Holding the shared pointer keeps the texture alive across the scene change, so the
        // comparison in the level is with a live object and its address cannot have been reused.
        const std::shared_ptr<Texture> chosen = f.m->vC[static_cast<size_t>(c.vehicle)].vehicleTex1[2];
        f.m->VehicleSelectionPlay();
        // The load begins only after the loading bar has run, so the test steps frame by frame.
        // The limit of 600 turns a load that never comes into a failed assertion instead of an
        // endless loop.
        for (int i = 0; i < 600 && f.e.currentScene() != "Game_Play"; ++i) f.e.frame();
        ASSERT_EQ(f.e.currentScene(), "Game_Play");
        f.run(0.1);
        GamePlayController* gpc = GamePlayController::instance.get();
        ASSERT_NE(gpc, nullptr);
        GameObject* machine = gpc->current_vehicle.get();
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->name, c.machine);
        GameObject* body = machine->findChild("Body");
        ASSERT_NE(body, nullptr);
        // One match is enough, because parts of the chassis may use other materials. Renderers
        // without a material are passed over before their texture is asked for.
        int painted = 0;
        for (MeshRenderer* r : body->getComponents<MeshRenderer>())
            if (r->sharedMaterial() && r->sharedMaterial()->mainTexture() == chosen) ++painted;
        EXPECT_GT(painted, 0) << "the chassis shows colour 2";
    }
}

TEST(Garage, NoRewardLeavesTheColourLocked) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);  // no avatar entry over the menu
    f.open();
    f.m->EnableVehicle(1);
    f.m->WatchVideoForColorChanger(3);  // no facade: no video
    EXPECT_FALSE(f.m->colorUnlockPending()) << "nothing waits for a video that cannot come";
    EXPECT_TRUE(f.active("no_reward_Panel"));
    // The ending 31 is colour 3 on vehicle 1. The test asks whether the key exists at all, so even
    // a stored 0 would fail.
    EXPECT_FALSE(f.store().has("WatchVideoforColorchange31"));
    EXPECT_FALSE(f.interactable("customizationpanel_1/ChangeVehicleShader_3"));
    // The dialog takes every tap until it is closed: PLAY beside its card does not start the load.
    Ui& ui = f.e.module<Ui>();
    // Choosing a level brings up the garage with its PLAY control, and the second failed request
    // then opens the dialog over it.
    f.m->LevelSelected(0);
    f.m->WatchVideoForColorChanger(3);
    ASSERT_TRUE(f.active("no_reward_Panel"));
    std::string why;
    // Unlike a direct call of the handler, click goes through the interface and fails when
    // something lies on top, naming the covering object in why.
    EXPECT_FALSE(ui.click(f.obj("VehicleSelectionPlay"), &why));
    EXPECT_EQ(why, "covered by Canvas/no_reward_Panel");
    EXPECT_FALSE(ui.click(f.obj("EnableVehicle_2")));
    EXPECT_FALSE(f.active("loadingscreen"));
    EXPECT_TRUE(ui.click(f.obj("no_reward_Close")));
    f.run(0.05);
    EXPECT_FALSE(f.active("no_reward_Panel"));
    // The same click now succeeds, which shows that it was the dialog and not the state of the
    // button that held it back.
    EXPECT_TRUE(ui.click(f.obj("VehicleSelectionPlay"), &why)) << why;
    f.run(0.05);
    EXPECT_TRUE(f.active("loadingscreen"));
}

TEST(Garage, PaintResetsOnBackAndWhenTheMenuOpens) {
    MenuFixture f;
    f.open();
    f.m->EnableVehicle(0);
    f.m->ChangeVehicleShader(2);
    EXPECT_EQ(mainTex(f.m->vC[0]), f.m->vC[0].vehicleTex1[2]);
    f.m->VehicleBackButton();
    EXPECT_EQ(mainTex(f.m->vC[0]), f.m->vC[0].vehicleTex1[0]);
    // Both materials have to go back to colour 0; resetting only the first would leave the trim in
    // the old paint.
    EXPECT_EQ(f.m->vC[0].vehicleMat2->getTexture("_MainTex"), f.m->vC[0].vehicleTex2[0]);
    // A paint other than the first is put on again, so that the reopening has something to reset.
    f.m->ChangeVehicleShader(1);
    f.open();  // back from a level: the materials are the same shared assets
    EXPECT_EQ(mainTex(f.m->vC[0]), f.m->vC[0].vehicleTex1[0]);
}

// The scroller keeps an accumulated angle, and a press starts it from the pivot's present one. The
// test follows a single hold from the press, through a drag past the limit, to a release that
// comes after the garage has closed.
TEST(GarageScroller, ClampsThePitchAndForgetsAHoldWhenTheGarageCloses) {
    MenuFixture f;
    f.open();
    f.m->LevelSelected(0);
    Input& in = f.e.module<Input>();
    GameObject* pivot = f.obj("GaragePivot");
    // A pivot left at a small negative pitch still reads inside the clamp at the next press.
    pivot->setEulerAngles({-10, 90, 0});
    in.pointerDown(1, {960, 540});
    f.e.frame();
    // An angle of -10 degrees equals 350. Taken as 350 it would lie far above the upper limit of
    // 80, and the view would jump there on the first move.
    EXPECT_NEAR(f.obj("vehiclesObject")->getComponent<GarageScroller>()->accumulated().x, -10, 1e-3);
    // The pointer travels 200 times 20, or 4000 units, which is far more than the pitch range
    // needs, so the limit is surely reached and then pressed against.
    for (int i = 0; i < 200; ++i) {
        in.pointerMove(1, {960, 540.0f + 20.0f * static_cast<float>(i + 1)});
        f.e.frame();
    }
    EXPECT_NEAR(pivot->eulerAngles().x, 80, 1e-3) << "applied pitch stops at yMaxLimit";
    EXPECT_LT(f.obj("vehicleselection")->getComponent<CanvasGroup>()->alpha, 0.1f) << "controls fade while held";
    // Leaving the garage during the hold: the release is never seen by the scroller.
    f.m->VehicleBackButton();
    in.pointerUp(1, {960, 3000});
    f.e.frame();
    // Closing the garage must itself undo the hold: controls visible again, pivot back to pitch 0
    // and yaw 90, camera at its field of view of 60. Otherwise the next visit would open with
    // faded controls and a tilted view.
    EXPECT_FLOAT_EQ(f.obj("vehicleselection")->getComponent<CanvasGroup>()->alpha, 1.0f);
    EXPECT_NEAR(pivot->eulerAngles().x, 0, 1e-3);
    EXPECT_NEAR(pivot->eulerAngles().y, 90, 1e-3);
    EXPECT_FLOAT_EQ(f.obj("GarageCamera")->getComponent<Camera>()->fieldOfView, 60);
}

TEST(Coins, CountUpStepsBy50AndEndsOnTheRealCount) {
    // From 100 with a bonus of 500 there are ten steps of 50 and ten sounds. With 120 the steps
    // give 150 and 200, and a third full step would reach 250, so it stops at the true 220 and
    // makes three sounds.
    struct C {
        int stored, bonus;
        std::vector<std::string> shown;
        int sounds;
    } cases[] = {
        {100, 500, {"100", "150", "200", "250", "300", "350", "400", "450", "500", "550", "600"}, 10},
        {100, 120, {"100", "150", "200", "220"}, 3},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.bonus);
        MenuFixture f;
        f.store().setInt("Coin", c.stored);
        f.store().setInt("Avatar", 1);
        f.open();
        f.run(1.2);  // the bonus is offered
        ASSERT_TRUE(f.active("dailyBonusUIObject"));
        // The scene's amount is replaced before the claim, so the expected steps depend on the
        // table alone.
        f.bonus()->dailyBonuses[0].integer = c.bonus;
        const int soundsBefore = f.soundPlays("CoinAddUp");
        f.bonus()->GiveBonus(0);
        std::vector<std::string> shown;
        // A text is recorded only when it differs from the last one. A value that stays for
        // several frames counts once, while a step that never reaches the label would be missing
        // from the list.
        for (int i = 0; i < 40; ++i) {
            f.e.frame();
            const std::string t = f.text("coinText_0");
            if (shown.empty() || shown.back() != t) shown.push_back(t);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(f.text("coinText_1"), c.shown.back());
        EXPECT_EQ(f.soundPlays("CoinAddUp") - soundsBefore, c.sounds);
    }
}

TEST(Coins, StoredCountShowsAtOnceWithoutCounting) {
    MenuFixture f;
    f.store().setInt("Coin", 1250);
    f.open(1);
    f.e.frame();
    EXPECT_EQ(f.text("coinText_0"), "1250");
    // The extra half second would let a count that starts late be heard.
    f.run(0.5);
    EXPECT_EQ(f.soundPlays("CoinAddUp"), 0);
}

TEST(Profile, FirstStartThenBadge) {
    MenuFixture f;
    f.open();
    EXPECT_TRUE(f.active("avatarPanel"));
    EXPECT_FALSE(f.active("userDp"));
    f.m->ChooseAvatar(2);
    EXPECT_TRUE(f.active("selectedAvatarPanel"));
    EXPECT_EQ(f.obj("selectedAvatar")->getComponent<Image>()->sprite, "avatar_2");
    // The confirm stores the field's text as it is, whether or not editing ended.
    f.m->avatarnameField->setTextWithoutNotify("Ada\x01 Lovelace of Many Bridges");
    const uint64_t commits = f.store().commits();
    f.m->UserDPShow();
    EXPECT_EQ(f.store().commits(), commits + 1) << "the name and the chosen flag are one commit";
    // The count runs: "Ada" 3, space 4, "Lovelace" 12, space 13, "of" 15, space 16. The space at
    // the end is therefore kept, and the dropped control byte does not use up a place.
    const std::string want = "Ada Lovelace of ";  // control byte dropped, 16 code points
    EXPECT_EQ(f.store().getString("name", "?"), want);
    EXPECT_EQ(f.store().getInt("Avatar", 0), 1);
    EXPECT_FALSE(f.active("avatarPanel"));
    EXPECT_EQ(f.text("userDpName"), want);
    EXPECT_EQ(f.text("companyname"), want);
    EXPECT_EQ(f.obj("userDp")->getComponent<Image>()->sprite, "avatar_2");
    // Opening again reads the profile back from the store: the chosen flag keeps the avatar panel
    // shut, and the badge shows the stored picture.
    f.open();
    EXPECT_FALSE(f.active("avatarPanel"));
    EXPECT_TRUE(f.active("userDp"));
    EXPECT_EQ(f.obj("profileuserDp")->getComponent<Image>()->sprite, "avatar_2");
}

TEST(Profile, BadAvatarIndicesAndStoredNames) {
    // The expected messages are declared before the fixture, so they are in force when opening the
    // menu logs the first of them and until the fixture is gone.
    const Log::Expected provoked(
        {"MainMenuHandler: ChooseAvatar(6) has no picture", "MainMenuHandler: stored avatar index 99 has no picture"});
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    f.store().setInt("avatarindex", 99);
    // The name holds a proper two-byte character, a lone byte that is not valid UTF-8, a control
    // byte and more characters than the limit. The label must cope with all four at once.
    f.store().setString("name", std::string("\xC3\xA9l\xE9ve\x07 with a rather long surname"));
    f.open();
    EXPECT_EQ(f.obj("userDp")->getComponent<Image>()->sprite, "avatar_0");
    EXPECT_EQ(Log::count("avatar index 99", true), 1);
    const std::string shown = f.text("userDpName");
    EXPECT_TRUE(isValidUtf8(shown));
    // The limit counts characters and not bytes, so an accented letter of two bytes takes one
    // place.
    EXPECT_LE(InputField::codePointCount(shown), kNameCharacterLimit);
    // Clearing the log first makes the count at the end belong to the ChooseAvatar call alone.
    Log::clear();
    f.m->ChooseAvatar(6);
    EXPECT_EQ(f.store().getInt("avatarindex", -1), 99) << "an index without a picture is not stored";
    EXPECT_EQ(Log::count("ChooseAvatar(6)", true), 1);
}

// A blank name reads as "Player" on every label; a long one is drawn small enough to stay in its
// box, and a short one keeps the scene's size.
TEST(Profile, BlankNameShowsPlayerAndLongNamesFitTheirBoxes) {
    {
        MenuFixture f;
        f.open();
        f.m->avatarnameField->setTextWithoutNotify("   ");
        f.m->UserDPShow();
        for (const char* label : {"userDpName", "profileuserDpName", "companyname"})
            EXPECT_EQ(f.text(label), "Player") << label;
    }
    // The names cover a long run of a wide letter, a short name that needs no change, and eight
    // characters of three bytes each, which a cut at a byte position could split.
    struct C {
        const char* name;
    } cases[] = {{"WWWWWWWWWWWWWWWWWWWWW"},
                 {"Bob"},
                 {"\xE5\xBB\xBA\xE7\xAD\x91\xE5\xBB\xBA\xE7\xAD\x91\xE5\xBB\xBA\xE7\xAD\x91\xE5\xBB\xBA\xE7\xAD\x91"}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFixture f;
        f.store().setInt("Avatar", 1);
        f.store().setString("name", c.name);
        f.open();
        for (const char* label : {"userDpName", "profileuserDpName", "companyname"}) {
            SCOPED_TRACE(label);
            Text* t = f.obj(label)->getComponent<Text>();
            const float box = f.obj(label)->getComponent<RectTransform>()->worldRect().w;
            // nameWidth gives the width for a font size of 1, so multiplying by the label's size
            // gives the drawn width to hold against the box.
            EXPECT_LE(MainMenuHandler::nameWidth(t->text) * t->fontSize, box) << "the name stays inside its box";
            EXPECT_TRUE(isValidUtf8(t->text));
            const float base = std::string(label) == "userDpName"          ? 34.0f
                               : std::string(label) == "profileuserDpName" ? 48.0f
                                                                           : 38.0f;
            // Shrinking has a floor, and a name still too wide at that size is shortened instead.
            // The small tolerance absorbs rounding in the float product.
            EXPECT_GE(t->fontSize, base * MainMenuHandler::kSmallestNameShare - 1e-3f) << "still readable";
        }
    }
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    f.store().setString("name", "Bob");
    f.open();
    EXPECT_EQ(f.obj("userDpName")->getComponent<Text>()->fontSize, 34) << "a short name keeps the scene's size";
    EXPECT_EQ(f.text("userDpName"), "Bob");
    f.store().setString("name", "WWWWWWWWWWWWWWWWWWWWW");
    f.open();
    // The ellipsis is one character but three bytes in UTF-8, hence the last three bytes of the
    // string.
    const std::string cut = f.text("userDpName");
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6")
        << "a name too long to read whole ends in an ellipsis: " << cut;
    EXPECT_EQ(cut.substr(0, 3), "WWW");
}

TEST(Profile, BarsRiseFromZeroEachOpening) {
    MenuFixture f;
    f.open();
    // The second round matters most: the bars were left at their final fill and have to start from
    // near zero again.
    for (int round = 0; round < 2; ++round) {
        f.m->UserProfile();
        f.e.frame();
        EXPECT_LT(f.m->profileFiller[4]->fillAmount(), 0.2f);
        f.run(1.1);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(f.m->profileFiller[i]->fillAmount(), MainMenuHandler::kProfileFills[i]);
        f.m->UserProfileBack();
        EXPECT_FALSE(f.active("profile_panel"));
    }
}

TEST(Loading, PlayDisablesInputAndLoadsWhenTheBarIsFull) {
    MenuFixture f;
    f.open();
    f.m->LevelSelected(0);
    f.m->VehicleSelectionPlay();
    // With the event system off, a second tap on PLAY or on another control cannot interfere with
    // the load under way.
    EXPECT_FALSE(f.m->eventsystem->activeSelf());
    EXPECT_TRUE(f.active("loadingscreen"));
    // After one second the bar is still running and the menu scene must be in place; after two the
    // level has to be loaded.
    f.run(1.0);
    EXPECT_EQ(f.e.currentScene(), "Main_Menu");
    f.run(1.0);
    EXPECT_EQ(f.e.currentScene(), "Game_Play");
}
