// The reference scene in our engine, built as bench/peer/reference.gd builds it in the peer: a
// static ground, one raycast-wheel car driven from the first step, 100 box triggers counting the
// bodies that enter them, 10 falling unit boxes and 100 objects turned by a frame-step component.
// 3000 frames of 1/60 s run headless as fast as they go; prints one line,
// "ms_per_frame=<wall ms per frame> entries=<trigger entries> frames=<n>", like the peer's side.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/driving/car_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"

namespace {

int g_entries = 0;

// Counts bodies, not colliders: each body here has exactly one collider, as in the peer.
class EntryCounter : public sw::Component {
    SW_COMPONENT(EntryCounter)
public:
    void onTriggerEnter(sw::Collider&) override { ++g_entries; }
};

class Spinner : public sw::Component {
    SW_COMPONENT(Spinner)
public:
    float angle = 0;
    void update() override {
        angle += 10.0f * engine().time().deltaTime;
        gameObject().setLocalEulerAngles({0, angle, 0});
    }
};

void build(sw::Engine& e) {
    using sw::Vec3;
    e.setFixedDeltaTime(1.0f / 30.0f);
    e.module<sw::Physics>();
    sw::GameObject* ground = e.createObject("ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<sw::BoxCollider>(Vec3{400, 1, 400});

    sw::GameObject* car = e.createObject("car");
    car->setPosition({0, 1.5f, 0});
    car->addComponent<sw::Rigidbody>(800.0f);
    car->addComponent<sw::BoxCollider>(Vec3{2, 1, 4});
    auto* cc = car->addComponent<sw::CarController>();
    cc->wheelPositions = {{-1, 0, 1.5f}, {1, 0, 1.5f}, {-1, 0, -1.5f}, {1, 0, -1.5f}};  // front pair first
    cc->wheelRadius = 0.4f;
    cc->suspensionRestLength = 0.3f;
    cc->maxEngineForce = 3000.0f;  // shared by the rear pair: 1500 N on each
    cc->maxSpeed = 1e9f;
    cc->rebuild();
    cc->setThrottle(1);

    for (int i = 0; i < 100; ++i) {
        sw::GameObject* t = e.createObject("trigger" + std::to_string(i));
        t->setPosition({8.0f * static_cast<float>(i % 10) - 40, 1, 8.0f * static_cast<float>(i / 10) + 5});
        t->addComponent<sw::BoxCollider>(Vec3{4, 4, 4}, Vec3{}, true);
        t->addComponent<EntryCounter>();
    }
    for (int i = 0; i < 10; ++i) {
        sw::GameObject* b = e.createObject("box" + std::to_string(i));
        b->setPosition({2.0f * static_cast<float>(i) - 10, 3.0f + static_cast<float>(i), 20});
        b->addComponent<sw::Rigidbody>(1.0f);
        b->addComponent<sw::BoxCollider>(Vec3{1, 1, 1});
    }
    for (int i = 0; i < 100; ++i) {
        sw::GameObject* s = e.createObject("spinner" + std::to_string(i));
        s->setPosition({static_cast<float>(i % 10), 0, -10.0f - static_cast<float>(i / 10)});
        s->addComponent<Spinner>();
    }
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
    if (frames <= 0) frames = 3000;
    sw::Log::setEcho(false);
    sw::Engine e(sw::EngineConfig{"", 1, false});
    build(e);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) e.frame(1.0 / 60.0);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("ms_per_frame=%.4f entries=%d frames=%d\n", ms / frames, g_entries, frames);
    return 0;
}
