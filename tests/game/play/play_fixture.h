// A loaded "Game_Play" scene for the play tests: the chosen mode and level are stored first, the
// scene is loaded, and a test may change the level record before the controller's first frame.
#pragma once
#include <functional>
#include <string>

#include "game/audio/sound_manager.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/game_play_scene.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw::game::testing {

struct PlayFixture {
    Engine e{EngineConfig{"", 1, false}};
    GamePlayController* gpc = nullptr;

    PlayFixture() {
        Log::setEcho(false);
        Log::clear();
        e.registerScene("Game_Play", buildGamePlayScene);
    }

    // Stores the choice, loads the scene (creation runs), lets `edit` change the level record, then
    // runs the first frame (level start).
    void load(int mode, int level, const std::function<void(LevelHandler&)>& edit = {}, int memoryMB = 4096) {
        e.device().setSystemMemoryMB(memoryMB);
        e.store().setInt("modeId", mode);
        e.store().setInt("levelNo" + std::to_string(mode), level);
        e.loadScene("Game_Play");
        e.frame();
        gpc = GamePlayController::instance.get();
        if (gpc && gpc->lh && edit) edit(*gpc->lh);
        e.frame();
    }
    // Runs frames of 1/60 s until `seconds` of real time have passed.
    void run(double seconds) {
        const int n = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < n; ++i) e.frame();
    }
    // Through the opening cutscene and the objective's typing.
    void pastCutscene() { run((gpc && gpc->lh ? gpc->lh->cutscene_time : 0) + 0.05); }
    void typeOut() { run(8); }

    GameObject* vehicle() const { return gpc ? gpc->current_vehicle.get() : nullptr; }
    GameObject* part(const char* name) const {
        GameObject* v = vehicle();
        return v ? find(v, name) : nullptr;
    }
    static GameObject* find(GameObject* o, std::string_view name) {
        if (o->name == name) return o;
        for (int i = 0; i < o->childCount(); ++i)
            if (GameObject* f = find(o->child(i), name)) return f;
        return nullptr;
    }
    std::string objectiveText() const { return gpc && gpc->objectives ? gpc->objectives->text : "<none>"; }
    bool okShown() const { return gpc && gpc->ok_dialogue_btn && gpc->ok_dialogue_btn->activeSelf(); }
    bool lifterPlaying() const {
        auto* sb = SoundManager_Script::instance.get();
        AudioSource* ch = sb ? sb->channel(5) : nullptr;
        return ch && ch->isPlaying();
    }
};

}  // namespace sw::game::testing
