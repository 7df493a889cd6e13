/*
 * Composes two looping songs as lists of timed notes and wraps a song as an audio clip. Melodies
 * are written as text and parsed by notesFromText; the accompaniment is generated bar by bar from
 * a chord table, with times counted in beats from the start of the song. Each tune fills its parts
 * first and then copies them into the song, which musicClip turns into MIDI bytes at once and into
 * samples on demand.
 */
#include "game/audio/tunes.h"

#include <array>
#include <cctype>
#include <sstream>
#include <tuple>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"

namespace sw::game {

// Keeps a running beat position: each readable word, rest or note, moves it on by the written
// length. G#5:1.5 at beat 12 gives key 12 * (5 + 1) + 7 + 1 = 80 at beat 12, and the next word
// starts at 13.5. A skipped word does not move the position, so the notes after it come earlier by
// its length.
std::vector<MidiNote> notesFromText(const std::string& text, double from, int velocity) {
    // Semitones above the C that starts the octave, in letter order. Octaves turn over at C, so A4
    // is 69 and lies above C4, which is 60.
    static constexpr std::array<int, 7> kSemis = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    std::vector<MidiNote> out;
    std::string spaced = text;
    for (char& ch : spaced)
        if (ch == '|') ch = ' ';  // bar lines are for the reader
    std::istringstream in(spaced);
    std::string word;
    double at = from;
    while (in >> word) {
        const size_t colon = word.find(':');
        double beats = 0;
        try {
            // A word with no colon, or with a length stod cannot read, ends up as 0 beats and is
            // rejected below together with zero and negative lengths.
            beats = colon == std::string::npos ? 0 : std::stod(word.substr(colon + 1));
        } catch (...) { beats = 0; }
        const std::string pitch = word.substr(0, colon);
        if (beats <= 0 || pitch.empty()) {
            Log::error("tunes: cannot read the note \"" + word + "\", skipped");
            continue;
        }
        // Only a lower-case r is a rest, while note letters may be in either case.
        if (pitch != "r") {
            const auto letter = static_cast<unsigned char>(pitch[0]);
            const int idx = std::toupper(letter) - 'A';
            size_t i = 1;
            int sharp = 0;
            if (i < pitch.size() && pitch[i] == '#') sharp = 1, ++i;
            // Exactly one digit must remain after the letter and the optional sharp, so C, C10 and
            // Bb4 are refused. The length test comes first and keeps pitch[i] inside the string.
            const bool octaveOk = i + 1 == pitch.size() && std::isdigit(static_cast<unsigned char>(pitch[i]));
            if (idx < 0 || idx > 6 || !octaveOk) {
                Log::error("tunes: cannot read the note \"" + word + "\", skipped");
                continue;
            }
            const int octave = pitch[i] - '0';
            // The note sounds for nine tenths of its length, which leaves a gap before the next
            // one, so a repeated key is heard as two notes. The position still moves on by the
            // full length.
            out.push_back({at, beats * 0.9, 12 * (octave + 1) + kSemis[static_cast<size_t>(idx)] + sharp, velocity});
        }
        at += beats;
    }
    return out;
}

namespace {

struct Chord {
    int root;                  // MIDI key of the bass root (octave 2)
    std::array<int, 3> tones;  // the voicing, octave 3 to 4
};

void add(std::vector<MidiNote>& to, const std::vector<MidiNote>& notes) {
    to.insert(to.end(), notes.begin(), notes.end());
}

MidiPart part(std::string name, int channel, int program, int volume) {
    MidiPart p;
    p.name = std::move(name);
    p.channel = channel;
    p.program = program;
    p.volume = volume;
    return p;
}

}  // namespace

// Bright and bouncy in C: vibraphone tune, electric piano off the beat, strings under, a walking
// bass and a light kit. Eight bars; the last bar's G leads back into the first's C.
MidiSong menuTune() {
    MidiSong s;
    s.name = "Site Works - menu";
    s.bpm = 112;
    s.bars = 8;
    // One chord per bar, indexed by bar number without a bounds check: raising s.bars needs as
    // many more chords here, and four more beats of melody for each bar.
    const std::array<Chord, 8> chords = {{{36, {60, 64, 67}},
                                          {45, {57, 60, 64}},
                                          {41, {53, 57, 60}},
                                          {43, {55, 59, 62}},
                                          {36, {60, 64, 67}},
                                          {40, {55, 59, 64}},
                                          {41, {57, 60, 65}},
                                          {43, {55, 59, 62}}}};
    MidiPart lead = part("vibraphone", 0, 11, 110);
    lead.notes = notesFromText(
        "E5:1 G5:1 C6:1.5 B5:0.5 | A5:1 G5:0.5 E5:0.5 C5:2 | F5:1 A5:1 C6:1 A5:1 | G5:3 r:1 |"
        "E5:1 G5:1 C6:1.5 D6:0.5 | E6:1 D6:0.5 B5:0.5 G5:2 | A5:1 C6:1 F6:1 E6:0.5 D6:0.5 | D6:2 B5:1 G5:1",
        0, 100);
    MidiPart keys = part("electric piano", 1, 4, 80);
    MidiPart pad = part("strings", 2, 48, 60);
    MidiPart bass = part("bass", 3, 33, 105);
    MidiPart kit = part("drums", kMidiDrumChannel, 0, 90);
    // Four beats to the bar, so bar 2 starts at beat 8. Notes are added voice by voice, not in
    // time order, and the crash for beat 0 comes last of all.
    for (int bar = 0; bar < s.bars; ++bar) {
        const Chord& c = chords[static_cast<size_t>(bar)];
        const double b = bar * 4.0;
        for (int k : c.tones) {
            pad.notes.push_back({b, 4, k, 60});
            // The same three tones as the strings, an octave higher and on the half beats: in bar
            // 1 they fall at 4.5, 5.5, 6.5 and 7.5.
            for (double off : {0.5, 1.5, 2.5, 3.5}) keys.notes.push_back({b + off, 0.4, k + 12, 70});
        }
        // Root twice, then the fifth and the octave: over the first chord the keys are 36, 36, 43
        // and 48. Each length ends just before the next start, so the line never overlaps itself.
        for (auto [at, len, key] : std::array<std::tuple<double, double, int>, 4>{
                 {{0, 1.4, c.root}, {1.5, 0.4, c.root}, {2, 0.9, c.root + 7}, {3, 0.9, c.root + 12}}})
            bass.notes.push_back({b + at, len, key, 100});
        for (double at : {0.0, 2.0, 2.5}) kit.notes.push_back({b + at, 0.25, 36, 100});
        for (double at : {1.0, 3.0}) kit.notes.push_back({b + at, 0.25, 38, 90});
        // Eighth notes, with those on the beat louder than those between.
        for (int i = 0; i < 8; ++i) kit.notes.push_back({b + i * 0.5, 0.25, 42, i % 2 ? 55 : 75});
    }
    kit.notes.push_back({0, 1, 49, 90});  // a crash on the top of the loop
    // The parts are copied here, so a note added to one of them after this line would not reach
    // the song.
    s.parts = {lead, keys, pad, bass, kit};
    return s;
}

// The work-site groove in A minor: marimba riff, brass stabs, a driving eighth-note bass and a
// busier kit. Am G F E, twice.
MidiSong gameplayTune() {
    MidiSong s;
    s.name = "Site Works - work site";
    s.bpm = 126;
    s.bars = 8;
    // Half as many chords as bars: the loop takes bar % 4, so bar 5 uses the G chord again. The
    // last one has G sharp (56), as the melody does in those bars.
    const std::array<Chord, 4> chords = {
        {{45, {57, 60, 64}}, {43, {55, 59, 62}}, {41, {53, 57, 60}}, {40, {56, 59, 64}}}};
    MidiPart lead = part("marimba", 0, 12, 115);
    lead.notes = notesFromText(
        "A4:0.5 C5:0.5 E5:0.5 A5:0.5 G5:0.5 E5:0.5 D5:0.5 E5:0.5 | D5:0.5 G4:0.5 B4:0.5 D5:0.5 G5:1 r:1 |"
        "C5:0.5 F5:0.5 A5:0.5 F5:0.5 E5:0.5 F5:0.5 A5:1 | G#5:1.5 B5:0.5 E5:2 |"
        "A5:0.5 E5:0.5 C5:0.5 E5:0.5 A5:0.5 B5:0.5 C6:1 | B5:0.5 G5:0.5 D5:0.5 G5:0.5 B5:1 A5:0.5 G5:0.5 |"
        "A5:0.5 F5:0.5 C5:0.5 F5:0.5 A5:0.5 C6:0.5 B5:0.5 A5:0.5 | G#5:1 E5:0.5 F5:0.5 G#5:1 B5:1",
        0, 105);
    MidiPart brass = part("brass", 1, 61, 85);
    MidiPart bass = part("bass", 2, 34, 110);
    MidiPart kit = part("drums", kMidiDrumChannel, 0, 100);
    // Semitones above the chord's root, one for each eighth of the bar; over the root 45 they give
    // 45, 45, 57, 45, 52, 45, 57, 52.
    static constexpr std::array<int, 8> kBassSteps = {0, 0, 12, 0, 7, 0, 12, 7};
    for (int bar = 0; bar < s.bars; ++bar) {
        const Chord& c = chords[static_cast<size_t>(bar % 4)];
        const double b = bar * 4.0;
        for (int k : c.tones)
            for (double at : {0.5, 2.5}) brass.notes.push_back({b + at, 0.35, k, 85});
        for (int i = 0; i < 8; ++i)
            bass.notes.push_back({b + i * 0.5, 0.4, c.root + kBassSteps[static_cast<size_t>(i)], i % 2 ? 85 : 110});
        for (double at : {0.0, 1.5, 2.0}) kit.notes.push_back({b + at, 0.25, 36, 110});
        for (double at : {1.0, 3.0}) kit.notes.push_back({b + at, 0.25, 38, 100});
        // The last eighth of each bar takes another drum key, which leads into the next bar.
        for (int i = 0; i < 8; ++i) kit.notes.push_back({b + i * 0.5, 0.25, i == 7 ? 46 : 42, i % 2 ? 60 : 80});
        if (bar % 4 == 3) add(kit.notes, {{b + 3.5, 0.25, 45, 90}, {b + 3.75, 0.25, 41, 95}});  // a fill into the turn
    }
    kit.notes.push_back({0, 1, 49, 95});
    s.parts = {lead, brass, bass, kit};
    return s;
}

std::shared_ptr<AudioClip> musicClip(Engine& engine, const std::string& name, const MidiSong& song) {
    // The key comes from the name alone, so different songs need different names. The outer lambda
    // may borrow its arguments, but the renderer inside copies the song, because it runs later,
    // when the caller's song may be gone. The sample count and the rendering use the same rate, so
    // the announced length fits the samples.
    return engine.module<Assets>().getOrMake<AudioClip>("sound/" + name, [&] {
        // Rendered when first heard as samples: a backend with a synthesiser plays the MIDI
        // instead, and a headless run hears nothing, so start-up does not wait for whole songs.
        auto clip = std::make_shared<AudioClip>("sound/" + name, AudioClip::kDefaultRate,
                                                renderedSampleCount(song, AudioClip::kDefaultRate),
                                                [song] { return renderSong(song, AudioClip::kDefaultRate, 0.5f); });
        clip->midi = std::make_shared<const std::vector<uint8_t>>(toSmf(song));
        return clip;
    });
}

}  // namespace sw::game
