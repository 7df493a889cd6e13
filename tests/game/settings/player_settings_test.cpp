// The player's settings: kept across a restart, each acting where it says, and the keys a player
// chooses driving the controls instead of the old ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/audio/sound_board_setup.h"
#include "game/audio/sound_manager.h"
#include "game/scenes/scenes.h"
#include "game/settings/key_map.h"
#include "game/settings/player_settings.h"
#include "game/settings/settings_overlay.h"
#include "game/settings/settings_panel.h"
#include "platform/driving/camera_rig.h"
#include "platform/engine/audio.h"
#include "platform/engine/device.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"
#include "tests/temp_dir.h"

namespace sw::game {
namespace {

// Changes settings and key bindings through their API or by tapping the menu, then reads the
// result where it takes effect: the audio groups, the camera rig, the device, the pedals or the
// page's own text. Most effects are read after running frames, because that is when a changed
// value reaches its target. Restart tests open two engines in turn on one directory, so only what
// was stored can carry over. Pedals builds a bare canvas with two hold controls for the key and
// pad tests, while MenuPage loads the main menu for the page and focus ring tests.
std::unique_ptr<Engine> startIn(const std::string& dir) {
    Log::setEcho(false);
    return std::make_unique<Engine>(EngineConfig{dir, 1, false});
}

// A value other than the default for every setting.
int another(const SettingInfo& s) { return s.def == s.max ? s.min : s.max; }

TEST(PlayerSettings, EverySettingIsStoredUnderItsOwnKeyAndReadAfterARestart) {
    testing::TempDir dir;
    {
        // This engine lives only inside the block. It is gone before the second one opens the same
        // directory, which is what makes it a restart.
        auto e = startIn(dir.str());
        PlayerSettings& s = playerSettings(*e);
        for (const SettingInfo& info : kSettings) {
            EXPECT_EQ(s.get(info.id), info.def) << info.name;
            // The value has to differ from the default, or the second engine would pass without
            // having stored anything. Music defaults to its maximum of 100, so another() picks 0;
            // quality defaults to -1, so it picks 2.
            EXPECT_TRUE(s.set(info.id, another(info))) << info.name;
            // Searching backwards from position 0 can match only at the very start, so this is a
            // starts-with check.
            EXPECT_EQ(std::string(info.key).rfind("settings.", 0), 0u) << info.name;
        }
        EXPECT_EQ(rebindKey(*e, "gas", "t").ok, true);
    }
    auto e = startIn(dir.str());
    PlayerSettings& s = playerSettings(*e);
    for (const SettingInfo& info : kSettings) EXPECT_EQ(s.get(info.id), another(info)) << info.name;
    EXPECT_EQ(keysOf(*e, "gas"), std::vector<std::string>{"t"});
    // And they act from the first frame: the sound groups, the camera, the picture.
    auto* rig = e->createObject("driving_camera_rig")->addComponent<CameraRig>();
    // The rig is created before this frame and gets no values from the test, so what is read below
    // was put there by the settings during one frame.
    e->frame();
    EXPECT_EQ(e->module<Audio>().groupGain(AudioGroup::Music), 0.0f);
    EXPECT_EQ(e->module<Audio>().groupGain(AudioGroup::Effects), 0.0f);
    // The expected numbers follow from another(): a sensitivity stored in percent reaches the rig
    // as a factor, so 200 becomes 2.0, and the largest return delay is 5 seconds.
    EXPECT_FLOAT_EQ(rig->orbitSensitivity, 2.0f);
    EXPECT_FLOAT_EQ(rig->orbitReturnAfter, 5.0f);
    EXPECT_TRUE(rig->invertVertical);
    EXPECT_EQ(e->device().qualityLevel(), 2);
    EXPECT_FLOAT_EQ(s.controlScale(), 1.2f);
}

TEST(PlayerSettings, OutOfRangeValuesAreRefusedOrReadAsTheDefault) {
    const Log::Expected provoked(
        {"settings: stored music 250 is outside 0..100", "settings: stored quality 7 is outside -1..2"});
    Log::setEcho(false);
    Engine e(EngineConfig{"", 1, false});
    // Written straight to the store because set() would refuse them, and before playerSettings()
    // is first called, so the bad values are already there when the settings are read.
    e.store().setInt("settings.music_volume", 250);
    e.store().setInt("settings.quality", 7);
    // The count further down must cover only what reading the settings logs, so earlier lines are
    // dropped here.
    Log::clear();
    PlayerSettings& s = playerSettings(e);
    EXPECT_EQ(s.get(SettingId::MusicVolume), 100);
    EXPECT_EQ(s.get(SettingId::Quality), -1);
    // One error for each bad value, even though both were also replaced by their defaults.
    EXPECT_EQ(Log::count("settings: stored", true), 2);
    // One step past either end is enough: the delay goes up to 5 and a volume does not go below 0.
    EXPECT_FALSE(s.set(SettingId::ReturnBehind, 6));
    EXPECT_FALSE(s.set(SettingId::EffectsVolume, -1));
    EXPECT_EQ(s.get(SettingId::ReturnBehind), 2);
    // A refused value must leave the store untouched, not write the default in its place.
    EXPECT_FALSE(e.store().has("settings.return_behind"));
}

TEST(PlayerSettings, MusicAtZeroSilencesTheMusicChannelsAndNotTheEffects) {
    Log::setEcho(false);
    Engine e(EngineConfig{"", 1, false});
    buildSoundBoard(e);
    e.frame();
    SoundManager_Script* board = SoundManager_Script::instance.get();
    ASSERT_NE(board, nullptr);
    // Starts one sound of each kind, so that the volume change meets a music channel that is
    // already playing.
    board->MM_sound_On();
    board->buttonClickSound();
    playerSettings(e).set(SettingId::MusicVolume, 0);
    playerSettings(e).set(SettingId::EffectsVolume, 50);
    e.frame();
    GameObject* root = e.find("SoundManager_Script");
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < SoundManager_Script::kChannelCount; ++i) {
        // Channel i is expected to be child i of the board, so a change in the order of the
        // children breaks this loop and the two group checks after it.
        const AudioSource* src = root->child(i)->getComponent<AudioSource>();
        ASSERT_NE(src, nullptr);
        SCOPED_TRACE(root->child(i)->name);
        // Music must be exactly zero. An effect keeps its own volume and is scaled by the setting,
        // so at 50 a channel of volume 0.8 is heard at 0.4.
        if (src->group == AudioGroup::Music) EXPECT_EQ(src->heardVolume(), 0.0f);
        else EXPECT_FLOAT_EQ(src->heardVolume(), src->volume() * 0.5f);
    }
    EXPECT_EQ(root->child(0)->getComponent<AudioSource>()->group, AudioGroup::Music);
    EXPECT_EQ(root->child(2)->getComponent<AudioSource>()->group, AudioGroup::Effects);
    // What the device was told for the music playing now and the click.
    NullAudioBackend* nb = e.module<Audio>().nullBackend();
    ASSERT_NE(nb, nullptr);
    bool musicSilenced = false;
    // A single volume call of zero is enough, whichever source it was made for; the loop above has
    // already checked the sources one by one.
    for (const auto& c : nb->calls())
        if (c.op == NullAudioBackend::Op::Volume && c.volume == 0.0f) musicSilenced = true;
    EXPECT_TRUE(musicSilenced);
    EXPECT_TRUE(root->child(0)->getComponent<AudioSource>()->isPlaying()) << "silenced, not stopped";
}

TEST(PlayerSettings, QualityChoiceBeatsTheMemoryRuleAndAutoGoesBackToIt) {
    testing::TempDir dir;
    {
        auto e = startIn(dir.str());
        registerGameScenes(*e);
        e->device().setSystemMemoryMB(1024);  // the rule says low
        // The memory rule gives level 0 here, so a 2 or a 1 can only come from the player's
        // choice.
        playerSettings(*e).set(SettingId::Quality, 2);
        e->loadScene("Main_Menu");
        for (int i = 0; i < 3; ++i) e->frame();
        EXPECT_EQ(e->device().qualityLevel(), 2);
        playerSettings(*e).set(SettingId::Quality, 1);
        e->frame();
        EXPECT_EQ(e->device().qualityLevel(), 1) << "at once";
    }
    auto e = startIn(dir.str());
    registerGameScenes(*e);
    // The memory size belongs to this engine's device and is not stored, so it is set again; the
    // quality choice has to come back from the directory.
    e->device().setSystemMemoryMB(1024);
    e->loadScene("Main_Menu");
    for (int i = 0; i < 3; ++i) e->frame();
    EXPECT_EQ(e->device().qualityLevel(), 1) << "after a restart";
    // -1 is a choice like the others, meaning Auto, and it hands the level back to the memory rule
    // without a restart.
    playerSettings(*e).set(SettingId::Quality, -1);
    e->frame();
    EXPECT_EQ(e->device().qualityLevel(), 0) << "Auto: the memory rule";
}

TEST(PlayerSettings, CameraSettingsReachTheRig) {
    Log::setEcho(false);
    Engine e(EngineConfig{"", 1, false});
    auto* rig = e.createObject("driving_camera_rig")->addComponent<CameraRig>();
    PlayerSettings& s = playerSettings(e);
    e.frame();
    // The defaults are pushed to the rig too, before the player has changed anything.
    EXPECT_FLOAT_EQ(rig->orbitReturnAfter, 2.0f);
    EXPECT_FLOAT_EQ(rig->orbitSensitivity, 1.0f);
    s.set(SettingId::OrbitSensitivity, 150);
    s.set(SettingId::ReturnBehind, 0);
    s.set(SettingId::InvertVertical, 1);
    e.frame();
    EXPECT_FLOAT_EQ(rig->orbitSensitivity, 1.5f);
    // A setting of 0 does not mean zero seconds. It reaches the rig as a negative delay, which
    // stands for never returning.
    EXPECT_LT(rig->orbitReturnAfter, 0.0f) << "never";
    EXPECT_TRUE(rig->invertVertical);
}

TEST(PlayerSettings, VibrationPulsesOnlyWhenOn) {
    Log::setEcho(false);
    Engine e(EngineConfig{"", 1, false});
    PlayerSettings& s = playerSettings(e);
    // Nothing has been set yet, so this pulse also shows that vibration is on by default.
    s.pulse(40);
    EXPECT_EQ(e.device().vibrations(), 1);
    EXPECT_EQ(e.device().lastVibrationMs(), 40);
    s.set(SettingId::Vibration, 0);
    s.pulse(40);
    // The count stays at 1: with the setting off, the second pulse does not get as far as the
    // device.
    EXPECT_EQ(e.device().vibrations(), 1);
}

// ---- keys ---------------------------------------------------------------------------------------

struct Pedals {
    // Owns the whole scene. gas and brake point at components inside it and are valid only as long
    // as this object lives.
    Engine e{EngineConfig{"", 1, false}};
    HoldControl* gas = nullptr;
    HoldControl* brake = nullptr;
    Pedals() {
        Log::setEcho(false);
        GameObject* canvas = e.createObject("Canvas");
        canvas->addComponent<Canvas>();
        e.createObject("EventSystem")->addComponent<EventSystem>();
        GameObject* driving = e.createObject("driving_controls", canvas);
        // The pedals are 190 wide and 600 apart, so they cannot overlap. Their names are also the
        // action names that rebindKey() and keysOf() take.
        auto pedal = [&](const char* name, float x) {
            GameObject* o = e.createObject(name, driving);
            auto* rt = o->addComponent<RectTransform>();
            rt->anchoredPosition = {x, 0};
            rt->sizeDelta = {190, 190};
            o->addComponent<Image>();
            return o->addComponent<HoldControl>();
        };
        gas = pedal("gas", 300);
        brake = pedal("brake", -300);
        // This scene is put together by hand and loads no game scene, so the settings are
        // installed explicitly before the first frame.
        installPlayerSettings(e);
        e.frame();
    }
    // A key stays down until the matching call with down = false, so each test has to let go of
    // what it pressed. The frames give the input time to reach the pedal before it is checked.
    void key(const char* k, bool down, int frames = 3) {
        if (down) e.module<Input>().keyDown(k);
        else e.module<Input>().keyUp(k);
        for (int i = 0; i < frames; ++i) e.frame();
    }
};

TEST(KeyMap, AReboundKeyDrivesAndItsOldKeysDoNot) {
    Pedals p;
    p.key("w", true);
    EXPECT_TRUE(p.gas->pressed());
    p.key("w", false);
    EXPECT_FALSE(p.gas->pressed());

    RebindResult r = rebindKey(p.e, "gas", "t");
    EXPECT_TRUE(r.ok) << r.message;
    // Gas has two default keys, and choosing one new key must drop both of them.
    for (const char* old : {"w", "up"}) {
        p.key(old, true);
        EXPECT_FALSE(p.gas->pressed()) << old;
        p.key(old, false);
    }
    p.key("t", true);
    EXPECT_TRUE(p.gas->pressed());
    p.key("t", false);
    EXPECT_FALSE(p.gas->pressed());

    restoreDefaultKeys(p.e);
    p.key("w", true);
    EXPECT_TRUE(p.gas->pressed());
    p.key("w", false);
}

TEST(KeyMap, AKeyInUseIsSwappedWithAMessageAndBadKeysAreRefused) {
    Pedals p;
    // s belongs to the brake at this point, which makes this a swap and not a plain rebind.
    RebindResult r = rebindKey(p.e, "gas", "s");
    EXPECT_TRUE(r.ok);
    EXPECT_NE(r.message.find("Brake / reverse"), std::string::npos) << r.message;
    EXPECT_EQ(keysOf(p.e, "gas"), std::vector<std::string>{"s"});
    // Gas held up and w, the brake down and s. Gas is left with s alone, and the brake gives up s
    // and receives up, the first of gas's old keys. w now drives neither pedal.
    EXPECT_EQ(keysOf(p.e, "brake"), (std::vector<std::string>{"down", "up"}));
    p.key("s", true);
    EXPECT_TRUE(p.gas->pressed());
    EXPECT_FALSE(p.brake->pressed());
    p.key("s", false);
    p.key("up", true);
    EXPECT_TRUE(p.brake->pressed()) << "the brake took the gas's old key";
    p.key("up", false);

    for (const char* bad : {"escape", "mouse1", "", "pad:a", "h", "f11"})
        EXPECT_FALSE(rebindKey(p.e, "gas", bad).ok) << bad;
    EXPECT_FALSE(rebindKey(p.e, "no_such_action", "q").ok);
}

TEST(KeyMap, ThePadPressesThePedalsThroughTheSameTable) {
    Pedals p;
    Gamepad& pad = p.e.module<Gamepad>();
    std::string why;
    // Receives the reason when a pad call fails, and is printed by the assertion.
    ASSERT_TRUE(pad.attachVirtual(&why)) << why;
    ASSERT_TRUE(pad.setVirtualAxis("righttrigger", 1, &why));
    for (int i = 0; i < 3; ++i) p.e.frame();
    EXPECT_TRUE(p.gas->pressed());
    // A trigger resting slightly off zero must count as released: 0.1 lets go of the gas while 0.9
    // presses the brake.
    ASSERT_TRUE(pad.setVirtualAxis("righttrigger", 0.1f, &why));
    ASSERT_TRUE(pad.setVirtualAxis("lefttrigger", 0.9f, &why));
    for (int i = 0; i < 3; ++i) p.e.frame();
    EXPECT_FALSE(p.gas->pressed());
    EXPECT_TRUE(p.brake->pressed());
    // The left trigger is still at 0.9 here, so the brake can be released only by the pad going
    // away.
    ASSERT_TRUE(pad.detachVirtual(&why));
    for (int i = 0; i < 3; ++i) p.e.frame();
    EXPECT_FALSE(p.brake->pressed()) << "a pad pulled out lets go of everything";
    EXPECT_FALSE(pad.setVirtualAxis("bogus", 1, &why));
}

}  // namespace
}  // namespace sw::game

namespace sw::game {
namespace {

// The page on the main menu, worked as a player does: the gear, a key row and a key, escape.
struct MenuPage {
    Engine e{EngineConfig{"", 1, false}};
    MenuPage() {
        Log::setEcho(false);
        // Stored before the scene is loaded, so the menu finds a player who is already set up when
        // it is created.
        e.store().setInt("ConsentAccepted", 1);
        e.store().setInt("Avatar", 1);
        e.store().setString("name", "Dana");
        e.store().setInt("DailyBonusDay", 0);
        registerGameScenes(e);
        e.loadScene("Main_Menu");
        // Gives the menu 120 frames to settle. The bonus window is closed if it is there, and its
        // absence is no error.
        run(120);
        if (GameObject* close = e.find("CloseBonus", true)) tap(close);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) e.frame();
    }
    // A missing object gives false instead of a crash, so ASSERT_TRUE(tap(...)) checks both that
    // the control exists and that it took the click. The frames run either way.
    bool tap(GameObject* o) {
        bool ok = o && e.module<Ui>().click(o);
        run(4);
        return ok;
    }
    bool tap(const char* name) { return tap(e.find(name, true)); }
    // Press and release each get two frames, so the next key starts from a clean release.
    void key(const char* k) {
        e.module<Input>().keyDown(k);
        run(2);
        e.module<Input>().keyUp(k);
        run(2);
    }
    // Follows the path to the label without null checks, so call it only while the page with the
    // key rows is open.
    std::string message() { return e.find("KeysMessage", true)->findChild("Text")->getComponent<Text>()->text; }
};

TEST(SettingsPage, TheGearOpensItAKeyRowTakesTheNextKeyAndEscapeCancelsOrCloses) {
    MenuPage m;
    ASSERT_TRUE(m.tap("SettingsButton"));
    ASSERT_NE(m.e.find("SettingsPanel", true), nullptr) << "the gear opens the page";
    ASSERT_TRUE(m.tap("SettingsTab_4"));
    ASSERT_TRUE(m.tap("Key_gas"));
    // The row is waiting for a key, so the wait uses up this escape. The one at the end of the
    // test finds no row waiting and closes the page.
    m.key("escape");
    EXPECT_EQ(keysOf(m.e, "gas"), (std::vector<std::string>{"up", "w"})) << "escape cancels";
    EXPECT_NE(m.e.find("SettingsPanel", true), nullptr) << "and does not close the page";
    ASSERT_TRUE(m.tap("Key_gas"));
    m.key("d");
    EXPECT_EQ(keysOf(m.e, "gas"), std::vector<std::string>{"d"});
    EXPECT_NE(m.message().find("Steer right"), std::string::npos) << m.message();
    // d was a key of steer right, so the swap of the KeyMap tests happens here too: it loses d,
    // receives gas's first key, up, and the row's label shows the new pair.
    EXPECT_EQ(m.e.find("Key_steer_right", true)->findChild("Label")->getComponent<Text>()->text, "RIGHT / UP");
    ASSERT_TRUE(m.tap("KeysRestore"));
    EXPECT_EQ(keysOf(m.e, "gas"), (std::vector<std::string>{"up", "w"}));
    // A pad's button while a key is awaited cancels the wait.
    std::string why;
    ASSERT_TRUE(m.e.module<Gamepad>().attachVirtual(&why)) << why;
    ASSERT_TRUE(m.tap("Key_brake"));
    // choosing() names the action whose row is waiting for a key and is empty when none is.
    EXPECT_EQ(m.e.find("SettingsPanel", true)->getComponent<SettingsPanel>()->choosing(), "brake");
    ASSERT_TRUE(m.e.module<Gamepad>().setVirtualButton("b", true, &why));
    m.run(2);
    EXPECT_EQ(m.e.find("SettingsPanel", true)->getComponent<SettingsPanel>()->choosing(), "");
    // The button is released and the pad removed before the page is used again, so no pad input is
    // left to act on it.
    ASSERT_TRUE(m.e.module<Gamepad>().setVirtualButton("b", false, &why));
    ASSERT_TRUE(m.e.module<Gamepad>().detachVirtual(&why));
    m.run(2);

    ASSERT_TRUE(m.tap("SettingsTab_0"));
    ASSERT_TRUE(m.tap("music_minus"));
    // One tap on minus takes 5 off the default of 100.
    EXPECT_EQ(playerSettings(m.e).get(SettingId::MusicVolume), 95);
    EXPECT_EQ(m.e.find("music_value", true)->findChild("Text")->getComponent<Text>()->text, "95 %");
    ASSERT_TRUE(m.tap("vibration_toggle"));
    EXPECT_FALSE(playerSettings(m.e).on(SettingId::Vibration));
    m.key("escape");
    EXPECT_EQ(m.e.find("SettingsPanel", true), nullptr) << "the back key closes the page";
    EXPECT_NE(m.e.find("PlayButton", true), nullptr);
}

}  // namespace
}  // namespace sw::game

namespace sw::game {
namespace {

TEST(FocusRing, OutlinesTheControlItIsOnAndGoesWithThePad) {
    MenuPage m;
    Gamepad& pad = m.e.module<Gamepad>();
    std::string why;
    ASSERT_TRUE(pad.attachVirtual(&why)) << why;
    // The ring needs a few frames with the pad attached before it has picked a control.
    m.run(3);
    GameObject* overlay = m.e.find("SettingsOverlay");
    ASSERT_NE(overlay, nullptr);
    FocusRing* ring = overlay->getComponent<FocusRing>();
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(ring->focused(), nullptr);
    EXPECT_EQ(ring->focused()->name, "PlayButton") << "the page's main action, nearest the centre";
    Ui& ui = m.e.module<Ui>();
    const Rect target = ui.layoutOf(*ring->focused()).bounds();
    // Starts from the first bar and grows to the rectangle that encloses all four, which is the
    // ring's outer edge.
    Rect around = ui.layoutOf(*ring->bars[0]->ownerObject()).bounds();
    for (int i = 1; i < 4; ++i) {
        const Rect b = ui.layoutOf(*ring->bars[i]->ownerObject()).bounds();
        // The new corner is worked out first because the width is measured from it. A box from 10
        // to 15 joined with one from 0 to 3 gives x0 = 0 and a width of 15.
        const float x0 = std::min(around.x, b.x), y0 = std::min(around.y, b.y);
        around = {x0, y0, std::max(around.xMax(), b.xMax()) - x0, std::max(around.yMax(), b.yMax()) - y0};
    }
    EXPECT_TRUE(ring->ring->activeSelf());
    EXPECT_LT(around.x, target.x);
    EXPECT_LT(around.y, target.y);
    EXPECT_GT(around.xMax(), target.xMax());
    EXPECT_GT(around.yMax(), target.yMax());
    // The difference covers both sides together, so the ring may stand out by less than 30 a side
    // on average.
    EXPECT_LT(around.w - target.w, 60.0f) << "close round it";
    ASSERT_TRUE(pad.detachVirtual(&why)) << why;
    m.run(2);
    EXPECT_EQ(ring->focused(), nullptr);
    EXPECT_FALSE(ring->ring->activeSelf()) << "no pad, no ring";
}

}  // namespace
}  // namespace sw::game
