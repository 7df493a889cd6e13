// Machine sounds: the engine note against speed and load, the reverse beeper exactly while
// backing up, the tracks' clatter, and every loop silenced when the machine stops sounding.
#include <gtest/gtest.h>

#include <cmath>

#include "game/audio/machine_clips.h"
#include "game/audio/machine_sound.h"
#include "game/audio/sound_board_setup.h"
#include "game/audio/sound_manager.h"
#include "platform/driving/car_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"

using namespace sw;
using namespace sw::game;

TEST(EngineTone, PitchAndVolumeFollowSpeedAndLoad) {
    struct Case {
        float speed, top, throttle;
        float pitch, volume;
        bool working = false;
    };
    const Case cases[] = {
        {0, 20, 0, 1.0f, 0.35f},         // idle rumble at rest
        {10, 20, 0, 1.55f, 0.525f},      // half speed, coasting
        {20, 20, 1, 2.3f, 0.95f},        // flat out, pedal down
        {40, 20, 1, 2.3f, 0.95f},        // past top speed (downhill): held at the top
        {-5, 5, -1, 2.3f, 0.95f},        // backing at the reverse top speed sounds as hard as forwards
        {0, 20, 1, 1.2f, 0.6f},          // pedal down against a wall: load without speed
        {10, 0, 0, 1.0f, 0.35f},         // no top speed set: idles rather than dividing by zero
        {0, 20, 0, 1.1f, 0.475f, true},  // the arm moving at rest loads the engine
        {0, 20, 1, 1.2f, 0.6f, true},    // the pedal's load, not both added
    };
    for (const Case& c : cases) {
        const EngineTone t = engineTone(c.speed, c.top, c.throttle, c.working);
        EXPECT_NEAR(t.pitch, c.pitch, 1e-4f) << c.speed << " km/h of " << c.top << ", throttle " << c.throttle;
        EXPECT_NEAR(t.volume, c.volume, 1e-4f) << c.speed << " km/h of " << c.top << ", throttle " << c.throttle;
    }
    float last = 0;
    for (float v = 0; v <= 20; v += 0.5f) {
        const float p = engineTone(v, 20, 0.5f).pitch;
        EXPECT_GT(p, last) << v;
        last = p;
    }
}

TEST(EngineTone, BackingUpAndTrackTurning) {
    struct Case {
        float speed, throttle, steer;
        bool backing, turning;
    };
    const Case cases[] = {
        {0, 0, 0, false, false},      // parked
        {12, 1, 0, false, true},      // driving forwards
        {8, 0, 0, false, true},       // coasting forwards
        {0, -1, 0, true, false},      // reverse engaged, not yet rolling
        {-4, -1, 0, true, true},      // backing under power
        {-3, 0, 0, true, true},       // rolling back off the pedal
        {-0.5f, 0, 0, false, false},  // a settle of the springs is not backing
        {0, 0, 1, false, true},       // a crawler turning on the spot
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backingUp(c.speed, c.throttle), c.backing) << c.speed << " " << c.throttle;
        EXPECT_EQ(tracksTurning(c.speed, c.steer), c.turning) << c.speed << " " << c.steer;
    }
}

TEST(MachineClips, LoopsAreAudibleAndWrapWithoutAJump) {
    for (auto make : {machineclips::engineIdle, machineclips::reverseBeeper, machineclips::trackClatter,
                      machineclips::hydraulicWhine, machineclips::drillRoar}) {
        auto c = make("clip");
        ASSERT_GT(c->sampleCount(), 1000);
        EXPECT_GT(c->rms(), 0.05f);
        EXPECT_LE(c->peak(), 0.81f);
        // The step across the wrap is no bigger than the loop's usual steps.
        const auto& s = c->samples();
        float biggest = 0;
        for (size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), biggest + 1e-6f) << c->rms() << " " << s.size();
    }
    // Made twice, a clip is the same sample for sample.
    EXPECT_EQ(machineclips::engineIdle("a")->samples(), machineclips::engineIdle("b")->samples());
}

namespace {

struct MachineFixture : ::testing::Test {
    Engine e{EngineConfig{"", 1, false}};
    GameObject* vehicle = nullptr;
    CarController* car = nullptr;
    AudioSource* engineSound = nullptr;
    AudioSource* beeper = nullptr;
    AudioSource* tracks = nullptr;

    MachineFixture() {
        Log::setEcho(false);
        Log::clear();
        GameObject* ground = e.createObject("ground");
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>(Vec3{400, 1, 400});
        vehicle = e.createObject("Excavator");
        vehicle->setPosition({0, 1, 0});
        vehicle->addComponent<Rigidbody>(2000.0f);
        vehicle->addComponent<BoxCollider>(Vec3{2.4f, 0.7f, 3.4f});
        car = vehicle->addComponent<CarController>();
        car->maxEngineForce = 5000;
        car->maxSpeed = 15;
        car->maxReverseSpeed = 8;
        car->spinRate = 30;
        addMachineSounds(e, vehicle, true);
        engineSound = vehicle->findChild("EngineSound")->getComponent<AudioSource>();
        beeper = vehicle->findChild("ReverseBeeper")->getComponent<AudioSource>();
        tracks = vehicle->findChild("TrackClatter")->getComponent<AudioSource>();
    }
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) e.frame(1.0 / 60);
    }
};

}  // namespace

TEST_F(MachineFixture, EngineRisesWithSpeedAndBeeperSoundsExactlyWhileBackingUp) {
    seconds(1);
    ASSERT_TRUE(engineSound->isPlaying());
    EXPECT_NEAR(engineSound->pitch, MachineSound::kIdlePitch, 0.05f);
    EXPECT_FALSE(beeper->isPlaying());
    EXPECT_FALSE(tracks->isPlaying());

    car->setThrottle(1);
    float last = engineSound->pitch;
    for (int i = 0; i < 4; ++i) {
        seconds(0.5f);
        EXPECT_GT(engineSound->pitch, last) << "half second " << i;
        last = engineSound->pitch;
        EXPECT_FALSE(beeper->isPlaying());
        EXPECT_TRUE(tracks->isPlaying());
    }
    EXPECT_GT(car->forwardSpeedKmh(), 5.0f);
    EXPECT_GT(engineSound->volume(), MachineSound::kIdleVolume);

    // Reverse engaged while still rolling forwards: the gear is in, so the beeper sounds.
    car->setThrottle(-1);
    seconds(1.0f / 60);
    EXPECT_TRUE(beeper->isPlaying());
    bool backed = false;
    for (int i = 0; i < 300; ++i) {
        seconds(1.0f / 60);
        backed = backed || car->forwardSpeedKmh() < -2;
        ASSERT_TRUE(beeper->isPlaying()) << "frame " << i;
    }
    EXPECT_TRUE(backed);

    // Off the pedal and braked to a stand: the beeper stops once it no longer rolls back.
    car->setThrottle(0);
    car->setBrake(1);
    seconds(3);
    EXPECT_FALSE(beeper->isPlaying());
    EXPECT_FALSE(tracks->isPlaying());
    EXPECT_TRUE(engineSound->isPlaying());
    EXPECT_NEAR(engineSound->pitch, MachineSound::kIdlePitch, 0.1f);
}

TEST_F(MachineFixture, PauseHoldsTheLoopsAndEngineOffOrLeavingStopsThemAll) {
    seconds(0.5f);
    car->setThrottle(-1);
    seconds(1);
    ASSERT_TRUE(engineSound->isPlaying());
    ASSERT_TRUE(beeper->isPlaying());
    ASSERT_TRUE(tracks->isPlaying());

    e.setTimeScale(0);
    seconds(0.2f);
    EXPECT_TRUE(engineSound->isPaused());
    EXPECT_TRUE(beeper->isPaused());
    e.setTimeScale(1);
    seconds(0.2f);
    EXPECT_TRUE(engineSound->isPlaying());
    EXPECT_TRUE(beeper->isPlaying());

    car->setEngineOn(false);
    seconds(0.1f);
    for (AudioSource* s : {engineSound, beeper, tracks}) EXPECT_FALSE(s->isPlaying() || s->isPaused());
    car->setEngineOn(true);
    seconds(0.1f);
    EXPECT_TRUE(engineSound->isPlaying());

    // Handed over or the level left: the vehicle goes and nothing of it keeps sounding.
    vehicle->setActive(false);
    for (AudioSource* s : {engineSound, beeper, tracks}) EXPECT_FALSE(s->isPlaying() || s->isPaused());
    vehicle->setActive(true);
    seconds(0.1f);
    e.destroy(vehicle);
    seconds(0.1f);
    EXPECT_EQ(e.module<Audio>().playingCount(), 0);
    EXPECT_EQ(e.module<Audio>().channelsInUse(), 0);
}

TEST_F(MachineFixture, TheHydraulicsAtWorkLoadTheEngineAtRest) {
    SoundManager_Script::instance.reset();
    auto* board = buildSoundBoard(e)->getComponent<SoundManager_Script>();
    seconds(1);
    const float idle = engineSound->pitch;
    board->LifterSound(true);
    seconds(1);
    EXPECT_NEAR(engineSound->pitch, engineTone(0, 15, 0, true).pitch, 0.02f);
    EXPECT_GT(engineSound->pitch, idle + 0.05f);
    board->LifterSound(false);
    seconds(1);
    EXPECT_NEAR(engineSound->pitch, idle, 0.02f);
    SoundManager_Script::instance.reset();
}
