// The game's own music, composed here as notes: the menu theme and the work-site groove. The
// sound board plays them on its two music channels; assets/music/*.mid are these songs written
// out by tools/make_tunes (a test keeps the files and the songs the same).
//
// Rules of use: each call builds the song afresh (cheap); musicClip() turns one into a looping
// clip carrying both the MIDI file and our own rendering of it, registered with the Assets module.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/midi.h"

namespace sw::game {

MidiSong menuTune();
MidiSong gameplayTune();

// Notes written as "E5:1 G5:0.5 r:0.5 | ..." (name with optional # and octave, then length in
// beats; r is a rest; bar lines are ignored), from beat `from`. An unreadable word is skipped
// with one error line.
std::vector<MidiNote> notesFromText(const std::string& text, double from = 0, int velocity = 96);

// "sound/<name>" in the Assets module: the song's MIDI file with its own rendering as stand-in.
std::shared_ptr<AudioClip> musicClip(Engine& engine, const std::string& name, const MidiSong& song);

}  // namespace sw::game
