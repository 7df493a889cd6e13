// The sounds of the machines, synthesised at start-up: layered harmonics, shaped noise and
// envelopes, each from a fixed seed so every run (and the null backend's record) is the same.
//
// Rules of use: each function returns a new clip; share them through the Assets module
// ("sound/<name>") rather than making them per vehicle. Loops hold a whole number of their basic
// cycles, so they wrap without a click. The engine, clatter and whine loops are made at the
// machine's idle rate: a source's pitch raises them from there.
#pragma once
#include <memory>
#include <string>

#include "platform/engine/audio.h"

namespace sw::game::machineclips {

// A diesel at idle: firing pulses with their harmonics over a rumble of shaped noise (loop).
std::shared_ptr<AudioClip> engineIdle(std::string name);
// The reversing alarm: a bright half-second beep and a half-second gap (loop).
std::shared_ptr<AudioClip> reverseBeeper(std::string name);
// Track links striking the sprockets, each clank a little different (loop).
std::shared_ptr<AudioClip> trackClatter(std::string name);
// The hydraulic pump winding up as a valve opens (one shot, about 0.2 s).
std::shared_ptr<AudioClip> hydraulicStart(std::string name);
// The pump's steady whine with oil hiss and a low hum (loop).
std::shared_ptr<AudioClip> hydraulicWhine(std::string name);
// The drill: a heavy motor with the grinding bit beating at its turning rate (loop).
std::shared_ptr<AudioClip> drillRoar(std::string name);

}  // namespace sw::game::machineclips
