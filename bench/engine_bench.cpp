// Frame cost of the object model: 1000 objects each with a frame-step component.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {
class Spinner : public sw::Component {
    SW_COMPONENT(Spinner)
public:
    float angle = 0;
    void update() override {
        angle += 90.0f * engine().time().deltaTime;
        gameObject().setLocalEulerAngles({0, angle, 0});
    }
};
}  // namespace

static void BM_FrameThousandUpdaters(benchmark::State& state) {
    sw::Log::setEcho(false);
    sw::Engine e(sw::EngineConfig{"", 1, false});
    for (int i = 0; i < 1000; ++i) e.createObject("o" + std::to_string(i))->addComponent<Spinner>();
    // One untimed frame first, so work the engine does only on its first frame stays out of the
    // figure.
    e.frame();
    for (auto _ : state) e.frame();
    // One item per Spinner, so 50 iterations count as 50000 updates.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameThousandUpdaters);

static void BM_SpawnAndRemoveTemplate(benchmark::State& state) {
    sw::Log::setEcho(false);
    sw::Engine e(sw::EngineConfig{"", 1, false});
    sw::GameObject* t = e.createObject("Excavator");
    // Switched off, so the template's 20 Spinners stay idle and only the clone is activated in the
    // loop.
    t->setActive(false);
    for (int i = 0; i < 20; ++i) e.createObject("part" + std::to_string(i), t)->addComponent<Spinner>();
    for (auto _ : state) {
        sw::GameObject* c = e.instantiate(*t);
        c->setActive(true);
        e.destroy(c);
        // Inside the timed loop, so each iteration covers clone, activation, destroy call and one
        // whole frame.
        e.frame();
    }
}
BENCHMARK(BM_SpawnAndRemoveTemplate);
