// The same scene run twice in one binary gives the same transforms, bit for bit.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"

using namespace sw;

namespace {
// Runs a seeded pile of boxes in a fresh engine and reduces the final transforms to one hash.
// Wobble pushes each box with draws from the engine's random source, so the seed reaches the
// physics. Equal seeds must then give equal hashes, and different seeds must not.
class Wobble : public Component {
    SW_COMPONENT(Wobble)
public:
    void fixedUpdate() override {
        if (auto* rb = getComponent<Rigidbody>())
            rb->addForce({engine().random().range(-5.0f, 5.0f), 0, engine().random().range(-5.0f, 5.0f)});
    }
};

uint64_t hashTransforms(Engine& e) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        uint32_t bits;
        // Copies the raw bits, so the comparison is exact and even 0.0 and -0.0 count as
        // different.
        std::memcpy(&bits, &f, sizeof bits);
        // Each value is folded into the running hash, so the order in which objects are visited
        // counts as well.
        h = (h ^ bits) * 1099511628211ull;
    };
    e.forEachObject([&](GameObject& o) {
        Vec3 p = o.position();
        Quat q = o.rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    });
    return h;
}

uint64_t runOnce(uint64_t seed) {
    Engine e(EngineConfig{"", seed, false});
    e.registerScene("pile", [](Engine& en) {
        GameObject* ground = en.createObject("ground");
        ground->addComponent<BoxCollider>(Vec3{50, 1, 50});
        ground->setPosition({0, -0.5f, 0});
        for (int i = 0; i < 20; ++i) {
            GameObject* b = en.createObject("box" + std::to_string(i));
            // Five columns, stacked upwards: box 7 is in column 2 of row 1, at x 1.8 and y 2.1.
            b->setPosition({static_cast<float>(i % 5) * 0.9f, 1.0f + static_cast<float>(i / 5) * 1.1f, 0});
            b->addComponent<BoxCollider>(Vec3{0.8f, 0.8f, 0.8f});
            b->addComponent<Rigidbody>(1.0f);
            b->addComponent<Wobble>();
        }
    });
    e.loadScene("pile");
    for (int i = 0; i < 240; ++i) e.frame();
    return hashTransforms(e);
}
}  // namespace

TEST(Determinism, SameSeedSameTransformsDifferentSeedDiffers) {
    Log::setEcho(false);
    uint64_t a = runOnce(7);
    uint64_t b = runOnce(7);
    uint64_t c = runOnce(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c) << "the seed reaches the random draws";
}
