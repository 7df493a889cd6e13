// The on-screen driving controls (`driving_controls`): four hold controls on children named
// `gas`, `brake`, `left` and `right`, plus the arrow keys and w/a/s/d, drive the current car.
//
// Each frame the held controls are read into gasInput / brakeInput (0..1) and steerInput (-1..1)
// and handed to the car: gas is throttle; brake brakes while the car rolls forwards and, held on
// once it stands, engages reverse (as phone driving games do) until it is let go; with neither
// pedal the car coasts to a stop and parks. The car moves only while this object is active: on deactivation the
// car is left with no throttle, no steer and full brake. Missing children are simply skipped.
#pragma once
#include "platform/driving/car_controller.h"

namespace sw {

class DrivingControls : public Component {
    SW_COMPONENT(DrivingControls)
public:
    float gasInput = 0;
    float brakeInput = 0;
    float steerInput = 0;
    bool useKeyboard = true;

    // The car to drive; when empty, the first active CarController in the scene.
    void setCar(Ref<CarController> c) { car_ = c; }
    CarController* car() const { return car_.get(); }

    void fields(FieldVisitor& f) override {
        f("car", car_);
        f("gasInput", gasInput);
        f("brakeInput", brakeInput);
        f("steerInput", steerInput);
    }
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    bool held(const char* child) const;
    Ref<CarController> car_;
    float stoodFor_ = 0;  // seconds the brake has held the car standing
    bool reversing_ = false;
};

}  // namespace sw
