// The gameplay HUD's panels: the part controls of each vehicle kind, and the HUD (pause and reset,
// progress, minimap, drill hint) with the panels above it (objective, pause, job done, results,
// loading). They are wired to the scene's single GamePlayController.
//
// Rules of use:
//  - Called once each while the Game_Play scene is built, on its canvas, before the controller
//    starts; every handle the controller reads is set here.
#pragma once
#include "game/play/game_play_controller.h"
#include "game/scenes/hud_kit.h"

namespace sw::game::hud {

// The part controls of each vehicle kind, in panel order (see vehicle_Controls in the controller).
void buildControlPanels(Ui& ui, GameObject* canvas, GamePlayController& gpc);
// The HUD and the panels above it.
void buildPanels(Ui& ui, GameObject* canvas, GamePlayController& gpc);

}  // namespace sw::game::hud
