// The "Game_Play" scene: the level being played, built in code.
//
// Roots in declaration order: the service objects it calls (sound board, analytics logger; each
// removes itself when a survivor from an earlier scene exists), GamePlayController, the parent of
// spawned vehicles, the level containers, the UI canvas with every panel and control, the event
// system, the driving camera rig and controls, scenery, and last the inactive templates
// (vehicles, broken road piece, environment), so a name such as "Excavator" resolves to the
// vehicle in play before its template.
#pragma once

namespace sw {
class Engine;
}

namespace sw::game {
void buildGamePlayScene(Engine& engine);
}  // namespace sw::game
