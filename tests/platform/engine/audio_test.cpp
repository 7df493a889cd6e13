// Audio sources: restart on play, real-time end of a clip, loops, mute, many channels at once,
// what the null backend is asked, and the clip generators.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "platform/engine/audio.h"
#include "platform/engine/log.h"

using namespace sw;

namespace {
// Plays generated clips through AudioSource components and checks three views of the result: the
// state of the source, the calls recorded by the null backend, and the events kept by the Audio
// module. The fixture hangs its sources under one board object, creates them with source(), moves
// time on with seconds() and reads the records back through null() and count(). The AudioClipTest
// cases need no engine and check the sample data itself: lengths, levels, rendering on first use
// and WAV files.
constexpr double kDt = 1.0 / 60.0;

struct AudioTest : ::testing::Test {
    AudioTest() {
        Log::setEcho(false);
        Log::clear();
    }
    void seconds(double s) {
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5); i < n; ++i) e.frame(kDt);
    }
    // Sources become children of board, so their events carry the path "SoundManager_Script/" plus
    // the name given here. That full path is what count() has to be asked for.
    AudioSource* source(const std::string& name, std::shared_ptr<AudioClip> clip) {
        return e.createObject(name, board)->addComponent<AudioSource>(std::move(clip));
    }
    // Dereferences the pointer unchecked, so it may be used only while the null backend is the one
    // in use.
    NullAudioBackend& null() { return *e.module<Audio>().nullBackend(); }
    int count(AudioAction a, const std::string& path) {
        int n = 0;
        for (auto& ev : e.module<Audio>().events())
            if (ev.action == a && ev.source == path) ++n;
        return n;
    }
    Engine e{EngineConfig{"", 1, false}};
    // Has to stay below e: members are initialized in order of declaration, and this initializer
    // already calls the engine.
    GameObject* board = e.createObject("SoundManager_Script");
};
}  // namespace

TEST_F(AudioTest, PlayRestartsFromTheBeginningOnTheSameChannel) {
    auto* s = source("click", AudioClip::tone("beep", 440, 1.0f));
    s->play();
    seconds(0.4);
    EXPECT_NEAR(s->time(), 0.4f, 0.02f);
    s->play();
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    EXPECT_TRUE(s->isPlaying());
    std::vector<int> channels;
    for (auto& c : null().calls())
        if (c.op == NullAudioBackend::Op::Play) channels.push_back(c.channel);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0], channels[1]);
    EXPECT_EQ(count(AudioAction::Play, "SoundManager_Script/click"), 2);
    // Still a full second left after the restart.
    seconds(0.9);
    // 0.9 s after the restart the one-second tone still has 0.1 s left. Had play() carried on from
    // 0.4 s, the clip would have run out at 1.0 s.
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, NonLoopingSourceStopsAfterItsLengthInRealTimeEvenWhilePaused) {
    auto* s = source("star", AudioClip::tone("star", 880, 0.5f));
    // Stops game time, so the clip can reach its end only if sources run on real time.
    e.setTimeScale(0);
    s->play();
    seconds(0.45);
    EXPECT_TRUE(s->isPlaying());
    // Brings the total to 0.55 s, just past the clip's 0.5 s.
    seconds(0.1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(count(AudioAction::End, "SoundManager_Script/star"), 1);
    EXPECT_EQ(e.module<Audio>().channelsInUse(), 0) << "the channel is handed back";

    s->pitch = 2.0f;
    s->play();
    // At pitch 2 the 0.5 s clip lasts 0.25 s, so 0.3 s is enough to finish it.
    seconds(0.3);
    EXPECT_FALSE(s->isPlaying()) << "double pitch halves the time";
}

TEST_F(AudioTest, LoopingSourcePlaysUntilStopped) {
    // Four steps of 0.1 s, the rest included, make the 0.4 s loop.
    auto* music = source("music", AudioClip::musicLoop("menu", {0, 4, 7, AudioClip::kRest}, 0.1f));
    music->loop = true;
    music->play();
    seconds(1.5);  // almost four rounds of the 0.4 s loop
    EXPECT_TRUE(music->isPlaying());
    // The reported time wraps with the loop: after 1.5 s it is about 1.5 - 3 * 0.4 = 0.3, not 1.5.
    EXPECT_LT(music->time(), 0.4f);
    ASSERT_FALSE(null().calls().empty());
    EXPECT_TRUE(null().calls().back().loop);
    music->stop();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(null().calls().back().op, NullAudioBackend::Op::Stop);
}

TEST_F(AudioTest, MuteKeepsPlayingAndIsForwardedAndRecorded) {
    auto* typing = source("typing", AudioClip::noiseBurst("typingsound", 1.0f));
    typing->loop = true;
    typing->play();
    typing->setMute(true);
    EXPECT_TRUE(typing->isPlaying());
    // A reference to the backend's live list, so the checks further down see calls made after this
    // line.
    auto& calls = null().calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().op, NullAudioBackend::Op::Mute);
    EXPECT_EQ(count(AudioAction::Mute, "SoundManager_Script/typing"), 1);

    // Playing again while muted stays muted: the backend gets the mute right after the play.
    typing->play();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, NullAudioBackend::Op::Play);
    EXPECT_EQ(calls.back().op, NullAudioBackend::Op::Mute);
    typing->setMute(false);
    EXPECT_EQ(calls.back().op, NullAudioBackend::Op::Unmute);
}

TEST_F(AudioTest, NullBackendKeepsOnlyItsLatestCalls) {
    auto* engineSound = source("engine", AudioClip::tone("engine", 200, 1.0f));
    engineSound->loop = true;
    engineSound->play();
    // A machine sets its volume every frame: an hour of that must not grow the log.
    for (int i = 0; i < 20000; ++i) engineSound->setVolume(static_cast<float>(i % 100) / 100.0f);
    // Old calls may be dropped in blocks, so the size is checked as a range, from half of
    // kKeptCalls up to the full number.
    const auto& calls = null().calls();
    ASSERT_LE(calls.size(), NullAudioBackend::kKeptCalls);
    EXPECT_GE(calls.size(), NullAudioBackend::kKeptCalls / 2);
    EXPECT_EQ(calls.back().op, NullAudioBackend::Op::Volume);
    // The last i is 19999, and 19999 % 100 = 99 gives a volume of 0.99.
    EXPECT_FLOAT_EQ(calls.back().volume, 0.99f) << "the newest call is the last one kept";
}

TEST_F(AudioTest, TwentySourcesPlayAtOnceOnTheirOwnChannels) {
    // One clip shared by all twenty sources: channels have to be given out per source, not per
    // clip.
    auto clip = AudioClip::tone("t", 300, 2.0f);
    std::vector<AudioSource*> all;
    for (int i = 0; i < 20; ++i) all.push_back(source("ch" + std::to_string(i), clip));
    for (auto* s : all) s->play();
    seconds(0.5);
    EXPECT_EQ(e.module<Audio>().playingCount(), 20);
    EXPECT_EQ(e.module<Audio>().channelsInUse(), 20);
    std::set<int> channels;
    for (auto& c : null().calls())
        if (c.op == NullAudioBackend::Op::Play) channels.insert(c.channel);
    // A set drops duplicates, so twenty entries mean that no two sources were started on the same
    // channel.
    EXPECT_EQ(channels.size(), 20u);
}

TEST_F(AudioTest, StopsWhenDeactivatedRemovedOrGivenAnotherClip) {
    const Log::Expected provoked("AudioSource on SoundManager_Script/a: play() while disabled or inactive, skipped");
    auto* a = source("a", AudioClip::tone("a", 300, 5.0f));
    auto* b = source("b", AudioClip::tone("b", 300, 5.0f));
    auto* c = source("c", AudioClip::tone("c", 300, 5.0f));
    a->play();
    b->play();
    c->play();
    // Three ways of losing the sound follow, one for each source. The channel count further down
    // is 0 only if each of them handed its channel back.
    a->gameObject().setActive(false);
    EXPECT_FALSE(a->isPlaying());
    b->setClip(AudioClip::click("other"));
    EXPECT_FALSE(b->isPlaying());
    e.destroy(&c->gameObject());
    // One frame is run after destroy() before the channels are counted.
    e.frame(kDt);
    EXPECT_EQ(e.module<Audio>().channelsInUse(), 0);

    // Playing on an inactive source is refused with one error line.
    a->play();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(Log::count("AudioSource", true), 1);
}

TEST_F(AudioTest, PitchReachesTheBackendWhenItChangesAudiblyAndScalesTheTimeline) {
    auto* s = source("engine", AudioClip::tone("hum", 100, 1.0f));
    s->loop = true;
    auto pitches = [&] {
        std::vector<float> p;
        for (auto& c : null().calls())
            if (c.op == NullAudioBackend::Op::Pitch) p.push_back(c.volume);
        return p;
    };
    s->play();
    seconds(0.1);
    EXPECT_TRUE(pitches().empty());  // the clip's own rate needs no call
    // The pitch is a plain field with no setter to report the change, so it reaches the backend
    // during the frames that follow.
    s->pitch = 1.5f;
    seconds(0.1);
    s->pitch = 1.5005f;  // too small to hear
    seconds(0.1);
    // One entry only: the step from 1.5 to 1.5005 was not sent.
    EXPECT_EQ(pitches(), std::vector<float>{1.5f});
    const float before = s->time();
    seconds(0.2);
    // 0.2 s at pitch 1.5 moves the timeline by 0.3 s. It goes from about 0.4 to 0.7, short of the
    // one-second loop end, so the plain difference holds.
    EXPECT_NEAR(s->time() - before, 0.3f, 0.03f);
    // A restart begins at the clip's rate on the backend and then takes the source's again.
    null().clear();
    s->stop();
    s->play();
    // No frame runs between play() and this check, so play() itself sends the pitch. It sends the
    // exact 1.5005, although that step was too small to be sent before.
    EXPECT_EQ(pitches(), std::vector<float>{1.5005f});
}

TEST_F(AudioTest, PauseHoldsTheTimeline) {
    auto* s = source("p", AudioClip::tone("p", 300, 0.5f));
    s->play();
    seconds(0.2);
    s->pause();
    EXPECT_TRUE(s->isPaused());
    EXPECT_FALSE(s->isPlaying());
    // Twice the clip's length passes during the pause. Played time is 0.2 s before it and 0.4 s at
    // the first check after it, and only the last 0.2 s crosses 0.5 s.
    seconds(1.0);
    s->unPause();
    seconds(0.2);
    EXPECT_TRUE(s->isPlaying());
    seconds(0.2);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, ABackendThatCannotOpenLeavesTheGameMuted) {
    const Log::Expected provoked("audio: broken could not open (no device), running muted");
    // Inherits the null backend's other behaviour and changes only its name and the result of
    // open().
    struct Broken : NullAudioBackend {
        const char* name() const override { return "broken"; }
        bool open(int, std::string* why) override {
            *why = "no device";
            return false;
        }
    };
    EXPECT_FALSE(e.module<Audio>().setBackend(std::make_unique<Broken>()));
    EXPECT_EQ(Log::count("no device", true), 1);
    ASSERT_NE(e.module<Audio>().nullBackend(), nullptr);
    // Broken is itself a NullAudioBackend, so the pointer check above could not tell it from the
    // fallback. The name does.
    EXPECT_STREQ(e.module<Audio>().backend().name(), "null");
}

TEST(AudioClipTest, GeneratorsAreAudibleAndOfTheRightLength) {
    struct Case {
        std::shared_ptr<AudioClip> clip;
        float seconds;
    } cases[] = {
        {AudioClip::tone("tone", 440, 0.5f), 0.5f},
        {AudioClip::tone("square", 220, 0.25f, {}, Wave::Square), 0.25f},
        {AudioClip::click("click"), 0.03f},
        {AudioClip::noiseBurst("noise", 0.3f, 9), 0.3f},
        {AudioClip::chirp("chirp", 300, 1200, 0.4f), 0.4f},
        {AudioClip::musicLoop("loop", {0, 3, 7, 12, AudioClip::kRest, 7}, 0.2f), 1.2f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.clip->name);
        // A length may be off by one sample at most, which leaves room for rounding seconds to a
        // whole number of samples.
        EXPECT_NEAR(c.clip->length(), c.seconds, 1.0f / c.clip->sampleRate());
        EXPECT_GT(c.clip->peak(), 0.1f);
        EXPECT_GT(c.clip->rms(), 0.01f);
        EXPECT_LE(c.clip->peak(), 1.0f);
        auto pcm = c.clip->toInt16();
        EXPECT_EQ(static_cast<int>(pcm.size()), c.clip->sampleCount());
    }
    EXPECT_GT(AudioClip::tone("zero", 440, 0.0f)->sampleCount(), 0) << "no empty clips";
    auto back = AudioClip::fromInt16("pcm", 8000, {0, 16384, -16384});
    // 16384 is half of 32768, the full scale of 16-bit samples, so it becomes 0.5.
    EXPECT_NEAR(back->samples()[1], 0.5f, 1e-4f);
}

// A rendered clip knows its length at once and renders once, at the first use of its samples,
// even when two threads (the game and a mixer) reach for them together; it holds exactly the
// count it was made with.
TEST(AudioClipTest, RendererRunsOnceAtFirstUse) {
    // Atomic because either thread may be the one that runs the renderer.
    std::atomic<int> runs{0};
    // The renderer makes the promised four samples, then two, which have to be padded with
    // silence, then seven, which have to be cut to four.
    const std::pair<size_t, size_t> cases[] = {{4, 4}, {4, 2}, {4, 7}};  // count, what the renderer makes
    for (const auto& [count, made] : cases) {
        AudioClip clip("song", 8000, count, [&runs, made = made] {
            ++runs;
            return std::vector<float>(made, 0.25f);
        });
        runs = 0;
        EXPECT_EQ(clip.sampleCount(), static_cast<int>(count));
        EXPECT_FLOAT_EQ(clip.length(), static_cast<float>(count) / 8000.0f);
        EXPECT_EQ(runs, 0);
        // Both threads ask for the samples at about the same time. Each has to see the complete
        // result, whichever of them starts the rendering.
        std::thread mixer([&] { EXPECT_EQ(clip.samples().size(), count); });
        EXPECT_EQ(clip.samples().size(), count);
        // Joined before runs is read, so both requests are over, and before clip leaves its scope
        // while the thread could still use it.
        mixer.join();
        EXPECT_EQ(runs, 1);
        EXPECT_FLOAT_EQ(clip.samples().front(), 0.25f);
        EXPECT_FLOAT_EQ(clip.samples().back(), made < count ? 0.0f : 0.25f) << "padded with silence";
        EXPECT_EQ(clip.toInt16().size(), count);
        EXPECT_EQ(runs, 1);
    }
}

TEST(AudioClipTest, WavFilesRoundTripAndBadFilesSayWhy) {
    std::string dir = ::testing::TempDir();
    auto chirp = AudioClip::chirp("chirp", 300, 900, 0.2f);
    std::string why;
    ASSERT_TRUE(chirp->saveWav(dir + "/sw_chirp.wav", &why)) << why;
    auto back = AudioClip::loadWav(dir + "/sw_chirp.wav", "chirp", &why);
    ASSERT_NE(back, nullptr) << why;
    EXPECT_EQ(back->sampleRate(), chirp->sampleRate());
    ASSERT_EQ(back->sampleCount(), chirp->sampleCount());
    // Checks every 97th sample, with 1e-3 of room for rounding on the way through the file.
    for (int i = 0; i < back->sampleCount(); i += 97) EXPECT_NEAR(back->samples()[i], chirp->samples()[i], 1e-3f);

    {
        // The inner scope closes the stream, so the bytes are on disk before loadWav() reads them.
        std::ofstream bad(dir + "/sw_bad.wav", std::ios::binary);
        const char bytes[] = "RIFF\x10\x00\x00\x00WAVEdata\xff\xff\xff\x7f";
        // The text contains zero bytes, so its length is taken from the array. The -1 leaves out
        // the terminator.
        bad.write(bytes, sizeof bytes - 1);  // a data chunk claiming 2 GB
    }
    EXPECT_EQ(AudioClip::loadWav(dir + "/sw_bad.wav", "bad", &why), nullptr);
    EXPECT_NE(why.find("past the end"), std::string::npos) << why;
    EXPECT_EQ(AudioClip::loadWav(dir + "/sw_missing.wav", "x", &why), nullptr);
    EXPECT_NE(why.find("cannot open"), std::string::npos);
}
