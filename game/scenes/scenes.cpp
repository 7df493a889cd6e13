#include "game/scenes/scenes.h"

#include "game/ads/ads_setup.h"
#include "game/core/game_constants.h"
#include "game/scenes/first_scene.h"
#include "game/scenes/game_play_scene.h"
#include "game/scenes/main_menu_scene.h"

#include "platform/engine/engine.h"

namespace sw {

void registerGameScenes(Engine& engine) {
    game::GameConstants::setStoreMergeRules(engine.store());
    engine.registerScene("First", game::buildFirstScene);
    engine.registerScene("Main_Menu", game::buildMainMenuScene);
    engine.registerScene("Game_Play", game::buildGamePlayScene);
    engine.registerScene(game::kAdsTestScene, game::buildAdsTestScene);
}

}  // namespace sw
