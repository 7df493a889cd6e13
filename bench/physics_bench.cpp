/*
 * Times physics steps by themselves: the world is built once, then each iteration moves ten
 * kinematic cars and runs the physics phase directly instead of a whole engine frame. Counter
 * gives every zone a stay callback, so reporting overlaps is part of the measured cost. The same
 * cars and zones serve all iterations.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"

namespace sw {
namespace {

class Counter : public Component {
    SW_COMPONENT(Counter)
public:
    int n = 0;
    void onTriggerStay(Collider&) override { ++n; }
};

// One physics step of a work site: 100 trigger zones on a grid, 10 kinematic vehicles driving
// through them, a static ground.
void BM_PhysicsStep100Triggers10Bodies(benchmark::State& state) {
    Engine engine{EngineConfig{"", 1, false}};
    Physics& physics = engine.module<Physics>();
    GameObject* ground = engine.createObject("ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>(Vec3{200, 1, 200});
    for (int i = 0; i < 100; ++i) {
        GameObject* z = engine.createObject("zone" + std::to_string(i));
        z->setPosition({static_cast<float>(i % 10) * 6 - 30, 1, static_cast<float>(i / 10) * 6 - 30});
        z->addComponent<BoxCollider>(Vec3{3, 2, 3}, Vec3{}, true);
        z->addComponent<Counter>();
    }
    std::vector<GameObject*> cars;
    for (int i = 0; i < 10; ++i) {
        GameObject* c = engine.createObject("car" + std::to_string(i));
        // Cars share the zones' spacing of 6, so car 3 drives along z -12, through zones 30 to 39.
        c->setPosition({-30, 1, static_cast<float>(i) * 6 - 30});
        c->addComponent<Rigidbody>(1.0f, true);
        c->addComponent<BoxCollider>(Vec3{2, 1, 3});
        engine.createObject("part", c)->addComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{0, 1, 0});
        cars.push_back(c);
    }
    Time t = engine.time();
    float x = -30;
    for (auto _ : state) {
        // x climbs by 0.2 a step and jumps back to -30 once past 30, about 300 steps a sweep.
        x = x > 30 ? -30 : x + 0.2f;
        for (GameObject* c : cars) c->setPosition({x, 1, c->position().z});
        physics.run(Phase::Physics, t);
    }
}
BENCHMARK(BM_PhysicsStep100Triggers10Bodies);

}  // namespace
}  // namespace sw
