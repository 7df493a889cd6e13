#include "game/scenes/scenes.h"

#include "game/scenes/game_play_scene.h"

#include "platform/engine/engine.h"

namespace sw {

void registerGameScenes(Engine& engine) {
    engine.registerScene("First", [](Engine&) {});
    engine.registerScene("Game_Play", game::buildGamePlayScene);
}

}  // namespace sw
