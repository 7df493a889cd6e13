// Scene set-up of the sound board: the "SoundManager_Script" object, its 13 channel children
// (named below, in child order) and the clips, generated in code at start-up.
//
// Rules of use: call while building a scene (inside its builder or a BuildScope); the object is a
// root and the board marks itself to survive scene loads. Clips are registered with the Assets
// module under "sound/<name>", so a board built again by a later scene shares them (and then
// removes itself as a duplicate).
#pragma once
#include <array>
#include <string_view>

#include "platform/engine/engine.h"

namespace sw::game {

inline constexpr std::array<std::string_view, 13> kSoundChannelNames = {"MainMenuMusic", "GameplayMusic",
                                                                        "ButtonClick",   "LevelFailOrComplete",
                                                                        "Typing",        "Lifter",
                                                                        "CoinAddUp",     "Whoosh",
                                                                        "Driller",       "Ambience",
                                                                        "Badge",         "Star",
                                                                        "Applause"};

GameObject* buildSoundBoard(Engine& engine);

}  // namespace sw::game
