// Spinner: keeps a UI object moving and turning, to draw the eye to the current level's play
// control: it swings about its pivot by up to swingDegrees and bobs by bobHeight reference
// pixels, both at `rate` cycles per second of real time. Disabled, it puts the object back where
// it found it.
#pragma once
#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace sw::game {

class Spinner : public Component {
    SW_COMPONENT(Spinner)
public:
    float swingDegrees = 8;
    float bobHeight = 6;
    float rate = 0.8f;

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void fields(FieldVisitor& f) override {
        f("swingDegrees", swingDegrees);
        f("bobHeight", bobHeight);
        f("rate", rate);
    }

private:
    double phase_ = 0;
    Vec2 base_;
    bool haveBase_ = false;
};

}  // namespace sw::game
