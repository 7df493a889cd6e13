/*
 * Turns a vehicle's speed, pedal and steering into the state of up to three looping sources.
 * lateUpdate() reads the CarController, feeds the readings to engineTone(), backingUp() and
 * tracksTurning(), and applies the answers through run(), which starts or stops a source only on a
 * change. Pausing is settled before that, since run() does not restart a paused source.
 * addMachineSounds() builds the child objects that findParts() later looks up by name.
 */
#include "game/audio/machine_sound.h"

#include <algorithm>
#include <cmath>

#include "game/audio/machine_clips.h"
#include "game/audio/sound_manager.h"
#include "platform/driving/car_controller.h"
#include "platform/engine/assets.h"

namespace sw::game {

// A top speed of zero or less counts as standing still, which avoids the division. At 30 of 60
// km/h with half pedal, s and load are both 0.5, giving pitch 1 + 0.55 + 0.1 = 1.65 and volume
// 0.35 + 0.175 + 0.125 = 0.65.
EngineTone engineTone(float speedKmh, float topSpeedKmh, float throttle, bool working) {
    const float s = topSpeedKmh > 0 ? std::clamp(std::fabs(speedKmh) / topSpeedKmh, 0.0f, 1.0f) : 0.0f;
    const float load = std::max(std::clamp(std::fabs(throttle), 0.0f, 1.0f),
                                working ? MachineSound::kHydraulicLoad : 0.0f);
    // Revs climb with road speed; a pedal held adds load, heard as a harder, slightly higher note.
    return {MachineSound::kIdlePitch + 1.1f * s + 0.2f * load,
            std::min(1.0f, MachineSound::kIdleVolume + 0.35f * s + 0.25f * load)};
}

bool backingUp(float speedKmh, float throttle) { return throttle < 0.0f || speedKmh < -MachineSound::kRollingKmh; }

bool tracksTurning(float speedKmh, float steer) {
    return std::fabs(speedKmh) > MachineSound::kRollingKmh || std::fabs(steer) > 0.01f;
}

namespace {

void run(AudioSource* s, bool on) {
    if (!s) return;
    if (on && !s->isPlaying() && !s->isPaused()) s->play();
    else if (!on && (s->isPlaying() || s->isPaused())) s->stop();
}

}  // namespace

// A missing child yields an empty handle, as TrackClatter does on a vehicle that is no crawler, so
// code using these handles tests them first.
void MachineSound::findParts() {
    car_ = Ref<CarController>(gameObject().getComponent<CarController>());
    auto source = [&](const char* child) {
        GameObject* o = gameObject().findChild(child);
        return Ref<AudioSource>(o ? o->getComponent<AudioSource>() : nullptr);
    };
    engine_ = source("EngineSound");
    beeper_ = source("ReverseBeeper");
    tracks_ = source("TrackClatter");
}

void MachineSound::start() { findParts(); }

void MachineSound::silence() {
    for (AudioSource* s : {engine_.get(), beeper_.get(), tracks_.get()}) run(s, false);
    // Cleared because the sources are now stopped: a stale true would make the next
    // setPaused(false) unpause sources that are not paused.
    paused_ = false;
    // A restarted engine begins from idle rather than from its last revs.
    pitch_ = kIdlePitch;
}

void MachineSound::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (AudioSource* s : {engine_.get(), beeper_.get(), tracks_.get()})
        if (s) paused ? s->pause() : s->unPause();
}

void MachineSound::onDisable() { silence(); }

void MachineSound::lateUpdate() {
    CarController* car = car_.get();
    if (!car || !car->isActiveAndEnabled() || !car->engineOn()) {
        silence();
        return;
    }
    const Time& t = engine().time();
    setPaused(t.timeScale == 0.0f);
    if (paused_) return;

    const float speed = car->forwardSpeedKmh();
    const float throttle = car->throttle();
    const SoundManager_Script* board = SoundManager_Script::instance.get();
    const AudioSource* lifter = board ? board->channel(5) : nullptr;
    const EngineTone tone = engineTone(speed, speed < 0 || throttle < 0 ? car->maxReverseSpeed : car->maxSpeed,
                                       throttle, lifter && lifter->isPlaying());
    // Closes part of the gap each frame: at 0.02 s the step is 0.12, so 1.0 moves to 1.12 towards
    // a target of 2.0. The cap stops frames longer than 1/6 s from overshooting.
    pitch_ += (tone.pitch - pitch_) * std::min(1.0f, t.deltaTime * kRevRate);
    if (AudioSource* e = engine_.get()) {
        e->pitch = pitch_;
        e->setVolume(tone.volume);
        run(e, true);
    }
    run(beeper_.get(), backingUp(speed, throttle));
    if (AudioSource* tr = tracks_.get(); tr && crawler) {
        const bool turning = tracksTurning(speed, car->steer());
        const float s = std::clamp(std::fabs(speed) / std::max(1.0f, car->maxSpeed), 0.0f, 1.0f);
        // Turning sets a floor of 0.2, so steering on the spot plays at 0.7 + 0.26 = 0.96; full
        // speed reaches 2.0.
        tr->pitch = 0.7f + 1.3f * std::max(s, turning ? 0.2f : 0.0f);
        tr->setVolume(0.35f + 0.45f * s);
        run(tr, turning);
    }
}

void MachineSound::fields(FieldVisitor& f) {
    f("crawler", crawler);
    f("car", car_);
    f("engine", engine_);
    f("beeper", beeper_);
    f("tracks", tracks_);
}

MachineSound* addMachineSounds(Engine& engine, GameObject* vehicleRoot, bool crawler) {
    Assets& assets = engine.module<Assets>();
    auto clip = [&](const std::string& name, auto make) {
        return assets.getOrMake<AudioClip>("sound/" + name, [&] { return make("sound/" + name); });
    };
    auto source = [&](const char* child, std::shared_ptr<AudioClip> c, float volume) {
        GameObject* o = engine.createObject(child, vehicleRoot);
        auto* s = o->addComponent<AudioSource>(std::move(c));
        s->loop = true;
        s->setVolume(volume);
        return s;
    };
    source("EngineSound", clip("engine", machineclips::engineIdle), MachineSound::kIdleVolume);
    source("ReverseBeeper", clip("reverseBeeper", machineclips::reverseBeeper), 0.6f);
    if (crawler) source("TrackClatter", clip("trackClatter", machineclips::trackClatter), 0.35f);
    auto* m = vehicleRoot->addComponent<MachineSound>();
    m->crawler = crawler;
    return m;
}

}  // namespace sw::game
