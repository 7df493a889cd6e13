#include "platform/driving/driving_controls.h"

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/ui.h"

namespace sw {

namespace {
constexpr float kReverseBelowKmh = 1.0f;  // brake turns into reverse once the car nearly stands
}

bool DrivingControls::held(const char* child) const {
    GameObject* c = gameObject().findChild(child);
    if (!c || !c->activeInHierarchy()) return false;
    auto* h = c->getComponent<HoldControl>();
    return h && h->isActiveAndEnabled() && h->pressed();
}

void DrivingControls::onEnable() {
    if (CarController* c = car_.get()) c->setBrake(0);
}

void DrivingControls::onDisable() {
    gasInput = brakeInput = steerInput = 0;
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
    if (brakeInput > 0 && !gas && c->forwardSpeedKmh() < kReverseBelowKmh) {
        c->setBrake(0);
        c->setThrottle(-brakeInput);
    } else {
        c->setBrake(brakeInput);
        c->setThrottle(gasInput);
    }
}

}  // namespace sw
