/*
 * Turns held buttons and keys into pedal and steering values for one car on each update. An update
 * without a car looks one up first; then inputs are gathered, steering is passed on, and the
 * signed speed helps decide whether the brake input goes to the brake or becomes negative
 * throttle. That choice lives in reversing_ and its timer stoodFor_, which carry over between
 * updates and are cleared on disable.
 */
#include "platform/driving/driving_controls.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/ui.h"

namespace sw {

namespace {
constexpr float kStandingKmh = 1.0f;    // below this the car counts as standing
constexpr float kReverseAfter = 0.25f;  // s of brake at a standstill before reverse engages;
                                        // a tap to stop never backs the car up
}  // namespace

bool DrivingControls::held(const char* child) const {
    GameObject* c = gameObject().findChild(child);
    if (!c || !c->activeInHierarchy()) return false;
    auto* h = c->getComponent<HoldControl>();
    return h && h->isActiveAndEnabled() && h->pressed();
}

// Lets go of the full brake that onDisable left on the car.
void DrivingControls::onEnable() {
    if (CarController* c = car_.get()) c->setBrake(0);
}

void DrivingControls::onDisable() {
    gasInput = brakeInput = steerInput = 0;
    stoodFor_ = 0;
    reversing_ = false;
    CarController* c = car_.get();
    if (!c) return;
    c->setThrottle(0);
    c->setSteer(0);
    c->setBrake(1);
}

void DrivingControls::update() {
    if (!car_) {
        CarController* found = engine().findComponent<CarController>();
        if (!found) return;
        car_ = Ref<CarController>(found);
    }
    bool gas = held("gas"), brake = held("brake"), left = held("left"), right = held("right");
    if (useKeyboard)
        if (Input* in = engine().moduleIfPresent<Input>()) {
            gas = gas || in->getKey("up") || in->getKey("w");
            brake = brake || in->getKey("down") || in->getKey("s");
            left = left || in->getKey("left") || in->getKey("a");
            right = right || in->getKey("right") || in->getKey("d");
        }
    gasInput = gas ? 1.0f : 0.0f;
    brakeInput = brake ? 1.0f : 0.0f;
    steerInput = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);

    CarController* c = car_.get();
    c->setSteer(steerInput);
    const float speed = c->forwardSpeedKmh();
    // Gas cancels reverse even while the brake is held; the car then gets throttle 1 and brake 1
    // together.
    if (!brake || gas) {
        reversing_ = false;
        stoodFor_ = 0;
    } else if (!reversing_) {
        stoodFor_ = std::fabs(speed) < kStandingKmh ? stoodFor_ + engine().time().deltaTime : 0;
        // Rolling back at 3 km/h (speed -3) engages reverse at once, without the 0.25 s wait. Once
        // set, the speed is no longer asked.
        reversing_ = stoodFor_ >= kReverseAfter || speed < -kStandingKmh;
    }
    if (reversing_) {
        c->setBrake(0);
        c->setThrottle(-brakeInput);
    } else {
        c->setBrake(brakeInput);
        c->setThrottle(gasInput);
    }
}

}  // namespace sw
