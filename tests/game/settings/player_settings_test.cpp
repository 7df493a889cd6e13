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

std::unique_ptr<Engine> startIn(const std::string& dir) {
    Log::setEcho(false);
    return std::make_unique<Engine>(EngineConfig{dir, 1, false});
}

// A value other than the default for every setting.
int another(const SettingSpec& s) { return s.def == s.max ? s.min : s.max; }

TEST(PlayerSettings, EverySettingIsStoredUnderItsOwnKeyAndReadAfterARestart) {
    testing::TempDir dir;
    {
        auto e = startIn(dir.str());
        PlayerSettings& s = playerSettings(*e);
        for (const SettingSpec& spec : kSettings) {
            EXPECT_EQ(s.get(spec.id), spec.def) << spec.name;
            EXPECT_TRUE(s.set(spec.id, another(spec))) << spec.name;
            EXPECT_EQ(std::string(spec.key).rfind("settings.", 0), 0u) << spec.name;
        }
        EXPECT_EQ(rebindKey(*e, "gas", "t").ok, true);
    }
    auto e = startIn(dir.str());
    PlayerSettings& s = playerSettings(*e);
    for (const SettingSpec& spec : kSettings) EXPECT_EQ(s.get(spec.id), another(spec)) << spec.name;
    EXPECT_EQ(keysOf(*e, "gas"), std::vector<std::string>{"t"});
}

TEST(PlayerSettings, OutOfRangeValuesAreRefusedOrReadAsTheDefault) {
    const Log::Expected provoked({
        "settings: stored music 250 is outside 0..100",
        "settings: stored quality 7 is outside -1..2"
    });
    Log::setEcho(false);
    Engine e(EngineConfig{"", 1, false});
    e.store().setInt("settings.music_volume", 250);
    e.store().setInt("settings.quality", 7);
    Log::clear();
    PlayerSettings& s = playerSettings(e);
    EXPECT_EQ(s.get(SettingId::MusicVolume), 100);
    EXPECT_EQ(s.get(SettingId::Quality), -1);
    EXPECT_EQ(Log::count("settings: stored", true), 2);
    EXPECT_FALSE(s.set(SettingId::ReturnBehind, 6));
    EXPECT_FALSE(s.set(SettingId::EffectsVolume, -1));
    EXPECT_EQ(s.get(SettingId::ReturnBehind), 2);
    EXPECT_FALSE(e.store().has("settings.return_behind"));
}

TEST(PlayerSettings, MusicAtZeroSilencesTheMusicChannelsAndNotTheEffects) {
    Log::setEcho(false);
    Engine e(EngineConfig{"", 1, false});
    buildSoundBoard(e);
    e.frame();
    SoundManager_Script* board = SoundManager_Script::instance.get();
    ASSERT_NE(board, nullptr);
    board->MM_sound_On();
    board->buttonClickSound();
    playerSettings(e).set(SettingId::MusicVolume, 0);
    playerSettings(e).set(SettingId::EffectsVolume, 50);
    e.frame();
    GameObject* root = e.find("SoundManager_Script");
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < SoundManager_Script::kChannelCount; ++i) {
        const AudioSource* src = root->child(i)->getComponent<AudioSource>();
        ASSERT_NE(src, nullptr);
        SCOPED_TRACE(root->child(i)->name);
        if (src->group == AudioGroup::Music) EXPECT_EQ(src->heardVolume(), 0.0f);
        else EXPECT_FLOAT_EQ(src->heardVolume(), src->volume() * 0.5f);
    }
    EXPECT_EQ(root->child(0)->getComponent<AudioSource>()->group, AudioGroup::Music);
    EXPECT_EQ(root->child(2)->getComponent<AudioSource>()->group, AudioGroup::Effects);
    // What the device was told for the music playing now and the click.
    NullAudioBackend* nb = e.module<Audio>().nullBackend();
    ASSERT_NE(nb, nullptr);
    bool musicSilenced = false;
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
    e->device().setSystemMemoryMB(1024);
    e->loadScene("Main_Menu");
    for (int i = 0; i < 3; ++i) e->frame();
    EXPECT_EQ(e->device().qualityLevel(), 1) << "after a restart";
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
    EXPECT_FLOAT_EQ(rig->orbitReturnAfter, 2.0f);
    EXPECT_FLOAT_EQ(rig->orbitSensitivity, 1.0f);
    s.set(SettingId::OrbitSensitivity, 150);
    s.set(SettingId::ReturnBehind, 0);
    s.set(SettingId::InvertVertical, 1);
    e.frame();
    EXPECT_FLOAT_EQ(rig->orbitSensitivity, 1.5f);
    EXPECT_LT(rig->orbitReturnAfter, 0.0f) << "never";
    EXPECT_TRUE(rig->invertVertical);
}

TEST(PlayerSettings, VibrationPulsesOnlyWhenOn) {
    Log::setEcho(false);
    Engine e(EngineConfig{"", 1, false});
    PlayerSettings& s = playerSettings(e);
    s.pulse(40);
    EXPECT_EQ(e.device().vibrations(), 1);
    EXPECT_EQ(e.device().lastVibrationMs(), 40);
    s.set(SettingId::Vibration, 0);
    s.pulse(40);
    EXPECT_EQ(e.device().vibrations(), 1);
}

// ---- keys ---------------------------------------------------------------------------------------

struct Pedals {
    Engine e{EngineConfig{"", 1, false}};
    HoldControl* gas = nullptr;
    HoldControl* brake = nullptr;
    Pedals() {
        Log::setEcho(false);
        GameObject* canvas = e.createObject("Canvas");
        canvas->addComponent<Canvas>();
        e.createObject("EventSystem")->addComponent<EventSystem>();
        GameObject* driving = e.createObject("driving_controls", canvas);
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
        installPlayerSettings(e);
        e.frame();
    }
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
    RebindResult r = rebindKey(p.e, "gas", "s");
    EXPECT_TRUE(r.ok);
    EXPECT_NE(r.message.find("Brake / reverse"), std::string::npos) << r.message;
    EXPECT_EQ(keysOf(p.e, "gas"), std::vector<std::string>{"s"});
    EXPECT_EQ(keysOf(p.e, "brake"), (std::vector<std::string>{"down", "up"}));
    p.key("s", true);
    EXPECT_TRUE(p.gas->pressed());
    EXPECT_FALSE(p.brake->pressed());
    p.key("s", false);
    p.key("up", true);
    EXPECT_TRUE(p.brake->pressed()) << "the brake took the gas's old key";
    p.key("up", false);

    for (const char* bad : {"escape", "mouse1", "", "pad:a"}) EXPECT_FALSE(rebindKey(p.e, "gas", bad).ok) << bad;
    EXPECT_FALSE(rebindKey(p.e, "no_such_action", "q").ok);
}

TEST(KeyMap, ThePadPressesThePedalsThroughTheSameTable) {
    Pedals p;
    Gamepad& pad = p.e.module<Gamepad>();
    std::string why;
    ASSERT_TRUE(pad.attachVirtual(&why)) << why;
    ASSERT_TRUE(pad.setVirtualAxis("righttrigger", 1, &why));
    for (int i = 0; i < 3; ++i) p.e.frame();
    EXPECT_TRUE(p.gas->pressed());
    ASSERT_TRUE(pad.setVirtualAxis("righttrigger", 0.1f, &why));
    ASSERT_TRUE(pad.setVirtualAxis("lefttrigger", 0.9f, &why));
    for (int i = 0; i < 3; ++i) p.e.frame();
    EXPECT_FALSE(p.gas->pressed());
    EXPECT_TRUE(p.brake->pressed());
    ASSERT_TRUE(pad.detachVirtual(&why));
    for (int i = 0; i < 3; ++i) p.e.frame();
    EXPECT_FALSE(p.brake->pressed()) << "a pad pulled out lets go of everything";
    EXPECT_FALSE(pad.setVirtualAxis("bogus", 1, &why));
}

}  // namespace
}  // namespace sw::game
