// The tunes: the committed MIDI files are the songs in the code, every track ends on the loop
// point with no note left sounding, the note text reads as written, and the music channels carry
// the MIDI file with a stand-in rendering of the song's length.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "game/audio/sound_board_setup.h"
#include "game/audio/sound_manager.h"
#include "game/audio/tunes.h"
#include "platform/engine/log.h"

using namespace sw;
using namespace sw::game;

namespace {

// A file that cannot be opened gives an empty vector, so a missing MIDI file shows up as a failed
// comparison and not as a crash.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TrackSummary {
    uint32_t endTick = 0;
    int notesOn = 0;
    int stillSounding = 0;  // keys on at the end of the track
    // Turns false when a key is struck while its earlier strike is still on and no key of the
    // track was let go at that tick.
    bool restrikeOrder = true;
};

// Just enough of a reader for our own files: running status is never written, so none is read.
std::vector<TrackSummary> tracks(const std::vector<uint8_t>& f) {
    std::vector<TrackSummary> out;
    // The MThd chunk takes 14 bytes: a 4-byte name, a 4-byte length and 6 bytes of data.
    size_t p = 14;
    while (p + 8 <= f.size()) {
        EXPECT_EQ(std::string(f.begin() + static_cast<long>(p), f.begin() + static_cast<long>(p) + 4), "MTrk");
        const uint32_t len = (f[p + 4] << 24) | (f[p + 5] << 16) | (f[p + 6] << 8) | f[p + 7];
        size_t q = p + 8;
        const size_t end = q + len;
        TrackSummary t;
        std::map<int, int> on;
        uint32_t now = 0, lastOffAt = 0;
        while (q < end) {
            // Delta times hold seven bits a byte, high bits first, and a set top bit says another
            // byte follows: 0x81 0x40 is (1 << 7) | 0x40 = 192 ticks.
            uint32_t d = 0;
            while (f[q] & 0x80) d = (d << 7) | (f[q++] & 0x7f);
            d = (d << 7) | f[q++];
            now += d;
            const uint8_t st = f[q];
            // A meta event is 0xff, a type, a length and its data; the length is read as a single
            // byte, which holds for data under 128 bytes. The delta before it is already in now,
            // so a silent tail ahead of the end-of-track event counts towards endTick.
            if (st == 0xff) {
                const uint8_t ml = f[q + 2];
                q += 3 + ml;
            } else if ((st & 0xf0) == 0x90 || (st & 0xf0) == 0x80) {
                const int key = f[q + 1];
                // A note-on with velocity 0 is a note-off in MIDI and takes the other branch.
                if ((st & 0xf0) == 0x90 && f[q + 2] > 0) {
                    // When a note ends at the tick where the same key starts again, the off must
                    // come first; otherwise the late off would cut the new note.
                    if (on[key] > 0 && lastOffAt != now) t.restrikeOrder = false;
                    ++on[key];
                    ++t.notesOn;
                } else {
                    --on[key];
                    lastOffAt = now;
                }
                q += 3;
            } else if ((st & 0xf0) == 0xc0) {
                q += 2;
            } else {
                q += 3;
            }
        }
        t.endTick = now;
        for (auto& [k, n] : on) t.stillSounding += n;
        out.push_back(t);
        p = end;
    }
    return out;
}

}  // namespace

TEST(Tunes, CommittedMidiFilesAreTheSongsAndLoopCleanly) {
    const std::pair<const char*, MidiSong> songs[] = {{"menu.mid", menuTune()}, {"gameplay.mid", gameplayTune()}};
    for (const auto& [file, song] : songs) {
        const std::vector<uint8_t> bytes = toSmf(song);
        EXPECT_EQ(readFile(std::string(SW_SOURCE_DIR) + "/assets/music/" + file), bytes)
            << file << " is out of date: run scripts/make_tunes";
        ASSERT_GT(bytes.size(), 14u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
        const auto t = tracks(bytes);
        // One track more than the parts: track 0 is not held to the note count below.
        ASSERT_EQ(t.size(), song.parts.size() + 1) << file;
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i].endTick, static_cast<uint32_t>(song.lengthBeats() * kMidiTicksPerBeat))
                << file << " track " << i;
            EXPECT_EQ(t[i].stillSounding, 0) << file << " track " << i;
            EXPECT_TRUE(t[i].restrikeOrder) << file << " track " << i;
            if (i > 0) { EXPECT_GT(t[i].notesOn, 8) << file << " track " << i; }
        }
        EXPECT_GT(song.lengthSeconds(), 10.0) << "a loop long enough not to nag";
    }
}

TEST(Tunes, NoteTextReadsNamesLengthsAndRests) {
    const Log::Expected provoked(
        {"tunes: cannot read the note \"C:1\", skipped", "tunes: cannot read the note \"D5:0\", skipped",
         "tunes: cannot read the note \"X4:1\", skipped", "tunes: cannot read the note \"bad\", skipped"});
    Log::setEcho(false);
    Log::clear();
    // Starting at beat 8, C4 lasts to 9, the rest to 9.5, A4 to 10 and F#3 to 12. The four
    // rejected words take no time, so B9 starts at 12. Keys are 12 * (octave + 1) + semitone,
    // which makes B9 131, above MIDI's 127 and still accepted by the parser.
    const auto n = notesFromText("C4:1 | r:0.5 A4:0.5 F#3:2 | bad C:1 X4:1 D5:0 B9:0.25", 8, 90);
    ASSERT_EQ(n.size(), 4u);
    const std::pair<int, double> want[] = {{60, 8}, {69, 9.5}, {54, 10}, {131, 12}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(n[i].key, want[i].first) << i;
        EXPECT_DOUBLE_EQ(n[i].beat, want[i].second) << i;
        EXPECT_EQ(n[i].velocity, 90);
    }
    EXPECT_LT(n[0].beats, 1.0);  // a breath between notes
    EXPECT_EQ(Log::count("cannot read the note", true), 4);
}

TEST(Tunes, MusicChannelsCarryTheMidiFileAndASongLongStandIn) {
    Log::setEcho(false);
    SoundManager_Script::instance.reset();
    Engine e{EngineConfig{"", 1, false}};
    auto* sm = buildSoundBoard(e)->getComponent<SoundManager_Script>();
    const std::pair<int, MidiSong> music[] = {{0, menuTune()}, {1, gameplayTune()}};
    for (const auto& [ch, song] : music) {
        const auto& clip = sm->channel(ch)->clip();
        ASSERT_TRUE(clip && clip->midi) << ch;
        EXPECT_EQ(*clip->midi, toSmf(song));
        EXPECT_NEAR(clip->length(), song.lengthSeconds(), 1e-3);
        EXPECT_GT(clip->rms(), 0.03f);
        EXPECT_TRUE(sm->channel(ch)->loop);
    }
    // The same song at the same rate must give identical samples on repeated calls.
    EXPECT_EQ(renderSong(menuTune(), 22050), renderSong(menuTune(), 22050));
    // The clips are made before they are rendered: the count told up front is what renders.
    for (const MidiSong& song : {menuTune(), gameplayTune()})
        for (int rate : {22050, 44100, 1000})
            EXPECT_EQ(renderedSampleCount(song, rate), renderSong(song, rate).size()) << rate;
}
