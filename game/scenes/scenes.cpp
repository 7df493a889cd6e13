/*
 * Prepares the engine's store and the player's settings, then ties each scene name to the function
 * that builds it.
 */
#include "game/scenes/scenes.h"

#include "game/ads/ads_setup.h"
#include "game/core/game_constants.h"
#include "game/scenes/first_scene.h"
#include "game/scenes/game_play_scene.h"
#include "game/scenes/main_menu_scene.h"
#include "game/settings/settings_overlay.h"

#include "platform/engine/engine.h"

namespace sw {

void registerGameScenes(Engine& engine) {
    // The store gets its merge rules first, so set-up that uses the store belongs below this line.
    game::GameConstants::setStoreMergeRules(engine.store());
    // The player's settings and keys act from the first frame on.
    game::installPlayerSettings(engine);
    engine.registerScene("First", game::buildFirstScene);
    engine.registerScene("Main_Menu", game::buildMainMenuScene);
    engine.registerScene("Game_Play", game::buildGamePlayScene);
    engine.registerScene(game::kAdsTestScene, game::buildAdsTestScene);
}

}  // namespace sw
