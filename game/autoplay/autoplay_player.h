// The autoplay player: plays the level in play in "Game_Play" as a player would, for the driver's
// `autoplay` command and the `--autoplay` run, so that a test can let a level finish and watch
// what follows.
//
// It acts only through the Ui module's pointer helpers (click, press, release) on the controls a
// player sees: the objective's OK button, the driving controls `gas`/`brake`/`left`/`right`, the
// arrow controls of the active `vehicle_Controls_N` panel, the drill button and a part switch. It reads the
// scene to plan (the vehicle's pose and speed, the live trigger zones and work pieces of the open
// level, the tool's height, the progress bar) and never moves objects, calls game code or writes
// the store.
//
// Rules of use:
//  - The game advances only through the `runFrame` callback, one runner frame per call, so a run
//    is as deterministic as a driven one.
//  - playLevel() hands back once the level starts completing (GamePlayController's
//    levelcompletecheck), when the limit of game time has passed, or when no level is in play;
//    every control it held is released (and the releases delivered) before it returns.
//  - Main thread only.
#pragma once
#include <functional>
#include <string>

namespace sw {
class Engine;
}

namespace sw::game {

struct AutoplayLevelResult {
    bool ok = false;  // false: it could not play (error says why)
    std::string error;
    std::string result;      // "completed", "timeout" or "no level"
    double gameSeconds = 0;  // game time from the start of play to the hand-back
};

using FrameRunner = std::function<void()>;

// How the player plays. Work does the job; the other two are what a new player tries first, and
// on a level whose work needs the machine's working part they must never count any work:
//  - DriveOnly: gas, brake and steering only, never a part control: the machine's tool, in its
//    rest pose, driven over every live zone and piece in turn, then the machine driven off in
//    each of the eight directions, and round again.
//  - RestPose: the same drive, with the part worked about its rest pose all the while: a turret
//    swung round, the tool jogged up and back down in short taps, the drill switched on; a
//    part switch (a roller's vibration, a paint nozzle...) switched on and at once off again.
enum class PlayStyle { Work, DriveOnly, RestPose };

// Plays the level in play until it starts completing or `limitSeconds` of game time have passed.
AutoplayLevelResult playLevel(Engine& engine, double limitSeconds, const FrameRunner& runFrame,
                              PlayStyle style = PlayStyle::Work);

}  // namespace sw::game
