// MachineSound: the running sounds of a vehicle, driven each frame by its CarController.
//
//  - EngineSound: idles while the engine runs and rises in pitch and volume with the speed
//    (against the machine's top speed in that direction) and the load (the pedal held, or the
//    hydraulics at work: the sound board's lifter channel playing).
//  - ReverseBeeper: sounds exactly while the machine backs up: reverse engaged (throttle < 0)
//    or rolling backwards faster than kRollingKmh, engine running.
//  - TrackClatter (crawlers only): while the tracks turn, that is under way or turning on the
//    spot; faster travel clatters faster.
// The hydraulics and the drill are the sound board's lifter and drill channels, not these.
//
// Rules of use:
//  - addMachineSounds() puts the component on a vehicle root (which carries or will carry the
//    CarController) and the three sources on children of those names; copies of the vehicle find
//    their own children when they start.
//  - Engine off, the component disabled or the vehicle deactivated or removed: every one of its
//    sounds stops. While the game's time scale is 0 (pause) they are paused and carry on after.
#pragma once
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"

namespace sw {
class CarController;
}

namespace sw::game {

struct EngineTone {
    float pitch;
    float volume;
};

// The engine note for a speed (km/h, signed), the top speed the machine has in that direction
// and the pedal (throttle -1..1): pitch kIdlePitch and volume kIdleVolume at rest, rising
// monotonically with either. `working`: the hydraulics are driving a part, which loads the
// engine as a half-pressed pedal would (whichever is more).
EngineTone engineTone(float speedKmh, float topSpeedKmh, float throttle, bool working = false);
bool backingUp(float speedKmh, float throttle);
bool tracksTurning(float speedKmh, float steer);

class MachineSound : public Component {
    SW_COMPONENT(MachineSound)
public:
    static constexpr float kIdlePitch = 1.0f;
    static constexpr float kIdleVolume = 0.35f;
    static constexpr float kRollingKmh = 1.0f;
    // How quickly the engine note follows the target (per second): revs do not jump.
    static constexpr float kRevRate = 6.0f;
    static constexpr float kHydraulicLoad = 0.5f;

    bool crawler = false;

    void start() override;
    void lateUpdate() override;  // after the driving controls set this frame's pedals
    void onDisable() override;
    void fields(FieldVisitor& f) override;

private:
    void findParts();
    void silence();
    void setPaused(bool paused);
    Ref<CarController> car_;
    Ref<AudioSource> engine_, beeper_, tracks_;
    bool paused_ = false;
    float pitch_ = kIdlePitch;
};

// Adds the component and its sources (clips shared through the Assets module) to a vehicle root.
MachineSound* addMachineSounds(Engine& engine, GameObject* vehicleRoot, bool crawler);

}  // namespace sw::game
