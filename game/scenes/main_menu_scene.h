// The "Main_Menu" scene, built in code.
//
// Roots in declaration order: the service objects (sound board, analytics logger, TimeManagement;
// each removes itself when a survivor from an earlier scene exists), "MainMenuHandler",
// "DailyBonus" (always active), the garage stage "vehiclesObject" (one model for every machine a
// level is played with, the two excavators sharing one, with their GarageScroller), the garage camera pivot, the sun, the UI canvas with every panel, and the
// event system. Objects are named after the fields that hold them, controls after the operation
// they call with its argument ("ModeSelection_1", "GiveBonus_0", "ChangeVehicleShader_3").
//
// Set-up the code relies on: three level lists of nine buttons (children 0 play control, 2 open
// marker, 3 done marker, 5 lock overlay holding the video-unlock control of levels 1 and up), all
// locked; per vehicle a specification panel and a paint panel of 4 to 6 colour buttons whose child 0 is the
// video badge (colours 3 and up start locked); six avatars; a 16-code-point name field; seven
// daily-bonus coin entries. The garage shows the vehicle GameConstants::selectedVehicle names;
// choosing a level puts that level's machine in front and names it under the tabs (the excavator
// wears its hook for the hook excavator's levels, its bucket for the others). Each sheet
// reads its figures from the machine's driving tuning. Garage models paint with the materials
// "garage/<template name>/body" and ".../trim", which the machines in play draw with too.
#pragma once

namespace sw {
class Engine;
}

namespace sw::game {

inline constexpr int kMenuLevelsPerMode = 9;
inline constexpr int kGarageVehicles = 10;
inline constexpr int kNameCharacterLimit = 16;
inline constexpr int kDailyBonusAmounts[7] = {100, 150, 200, 250, 300, 400, 500};
inline constexpr int kGarageColours[kGarageVehicles] = {4, 5, 6, 4, 5, 6, 5, 5, 5, 5};
inline constexpr int kFirstLockedColour = 3;

void buildMainMenuScene(Engine& engine);

}  // namespace sw::game
