// The mixer on SDL's dummy audio device: a clip carrying a MIDI file plays through the General
// MIDI soundfont when one is installed, and from its own samples (one log line) when none is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/desktop/mixer_audio.h"
#include "platform/engine/audio.h"
#include "platform/engine/log.h"
#include "platform/engine/midi.h"

namespace sw {
namespace {

std::shared_ptr<AudioClip> tuneClip() {
    MidiSong song;
    song.bars = 1;
    MidiPart p;
    p.program = 0;
    for (int i = 0; i < 4; ++i) p.notes.push_back({static_cast<double>(i), 1, 60 + 2 * i, 100});
    song.parts.push_back(p);
    auto clip = std::make_shared<AudioClip>("tune", 22050, renderSong(song, 22050));
    clip->midi = std::make_shared<const std::vector<uint8_t>>(toSmf(song));
    return clip;
}

// The playback of a looping tune and of a plain loop on a freshly opened mixer.
std::pair<std::string, std::string> playBoth() {
    Engine e{EngineConfig{"", 1, false}};
    if (!e.module<Audio>().setBackend(makeMixerAudio())) return {"no device", ""};
    auto* music = e.createObject("music")->addComponent<AudioSource>(tuneClip());
    music->loop = true;
    auto* hum = e.createObject("hum")->addComponent<AudioSource>(AudioClip::tone("hum", 100, 0.5f));
    hum->loop = true;
    music->play();
    hum->play();
    hum->pitch = 1.7f;
    for (int i = 0; i < 5; ++i) e.frame(1.0 / 60);
    return {music->playback(), hum->playback()};
}

struct SoundFontEnv {
    explicit SoundFontEnv(const char* v) { setenv("SW_SOUNDFONT", v, 1); }
    ~SoundFontEnv() { unsetenv("SW_SOUNDFONT"); }
};

}  // namespace

TEST(MixerAudio, TunePlaysThroughTheSoundfontOrFallsBackToItsSamples) {
    Log::setEcho(false);
    Log::clear();
    {
        SoundFontEnv none("");
        const auto [music, hum] = playBoth();
        if (music == "no device") GTEST_SKIP() << "no dummy audio device";
        EXPECT_EQ(music, "samples");
        EXPECT_EQ(hum, "samples");
        EXPECT_EQ(Log::count("no General MIDI soundfont"), 1);
        EXPECT_EQ(Log::count("", true), 0);
    }
    const char* font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    Log::clear();
    SoundFontEnv chosen(font);
    const auto [music, hum] = playBoth();
    EXPECT_EQ(music, "midi");
    EXPECT_EQ(hum, "samples");
    EXPECT_EQ(Log::count("tunes through the soundfont"), 1);
    EXPECT_EQ(Log::count("", true), 0);
}

}  // namespace sw
