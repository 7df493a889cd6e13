// Songs as notes, written out as Standard MIDI Files for a General MIDI synthesiser, and a small
// synthesiser of our own that renders the same notes to samples where no General MIDI one is at
// hand (no soundfont, the null backend, the browser).
//
// Rules of use:
//  - Times are in beats; a song's length is `bars * beatsPerBar` beats, and toSmf() ends every
//    track exactly there, so a player looping the file loops on the bar line.
//  - Parts name a General MIDI program (0..127) and a MIDI channel (0..15; channel 9 is the drum
//    kit, whose keys pick the drum). Out-of-range values are clamped.
//  - Everything is deterministic: the same song gives the same bytes and the same samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sw {

struct MidiNote {
    double beat = 0;    // start
    double beats = 1;   // length
    int key = 60;       // 60 is middle C
    int velocity = 96;  // 1..127
};

struct MidiPart {
    std::string name;
    int channel = 0;
    int program = 0;
    int volume = 100;  // channel volume, 0..127
    std::vector<MidiNote> notes;
};

struct MidiSong {
    std::string name;
    double bpm = 120;
    int beatsPerBar = 4;
    int bars = 8;
    std::vector<MidiPart> parts;

    double lengthBeats() const { return static_cast<double>(bars) * beatsPerBar; }
    double lengthSeconds() const { return lengthBeats() * 60.0 / bpm; }
};

inline constexpr int kMidiTicksPerBeat = 480;
inline constexpr int kMidiDrumChannel = 9;

// A format-1 Standard MIDI File: a tempo track, then one track per part.
std::vector<uint8_t> toSmf(const MidiSong& song);
// Mono samples in -1..1 at `rate`, exactly lengthSeconds() long, peaking at `peak`.
std::vector<float> renderSong(const MidiSong& song, int rate, float peak = 0.6f);
// How many samples renderSong makes at `rate`, without rendering.
size_t renderedSampleCount(const MidiSong& song, int rate);

}  // namespace sw
