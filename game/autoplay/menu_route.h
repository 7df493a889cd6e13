// The autoplay player's way to a level through the game's own screens: the consent gate of the
// first scene, the avatar and name entry, the daily bonus, the main menu, the mode and level
// pages and the garage, tapping (and, for the name, typing) as a player does, until "Game_Play"
// runs the chosen level. After a level it taps the results' home control to get back. An ad on
// screen, or the countdown to one, is closed first, as a player would.
//
// Rules of use:
//  - Each step only reads which screen is up and taps the control a player would; a control the
//    dispatcher refuses (covered, not yet interactable) is tried again on a later frame.
//  - menuRouteAvailable() says whether the game has the first scene and the menu to go through.
//  - Main thread only; the game advances only through runFrame.
#pragma once
#include <string>

#include "game/autoplay/autoplay_player.h"

namespace sw::game {

struct RouteOutcome {
    bool started = false;
    std::string why;  // when not started: "locked", or where the way was lost
};

bool menuRouteAvailable(Engine& engine);

// From wherever the game is (first scene, menu, a finished level) to level `level` of `mode`.
RouteOutcome routeToLevel(Engine& engine, int mode, int level, const FrameRunner& runFrame);

}  // namespace sw::game
