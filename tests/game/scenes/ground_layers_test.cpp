// The flat layers a site's ground is made of (grass, asphalt, gravel, shoulders, markings, decks):
// where two of them cover the same patch of ground their tops must stand apart, or the depth
// buffer cannot tell which is nearer and the patch flickers between them from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "game/scenes/levels.h"
#include "platform/engine/render.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

struct Layer {
    std::string name;
    float x0, x1, z0, z1, top;
};

// The opaque, near-flat pieces lying on the ground, as world boxes.
std::vector<Layer> groundLayers(Engine& e) {
    std::vector<Layer> out;
    for (const DrawItem& item : e.module<Rendering>().gather().items) {
        if (item.material->color().a < 0.99f) continue;
        const Bounds b = item.mesh->bounds();
        Vec3 mn{FLT_MAX, FLT_MAX, FLT_MAX}, mx{-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (int k = 0; k < 8; ++k) {
            const Vec3 p = item.world.transformPoint(
                {k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y, k & 4 ? b.max.z : b.min.z});
            mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
            mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
        }
        if (mx.y - mn.y > 0.05f || std::fabs(mx.y) > 0.5f) continue;
        out.push_back({item.renderer ? item.renderer->gameObject().name : "?", mn.x, mx.x, mn.z, mx.z, mx.y});
    }
    return out;
}

// Two layers fight when they overlap by more than a sliver and their tops are within 2 mm: at the
// far end of a site that is about what a 24-bit depth buffer still tells apart.
std::vector<std::string> fights(const std::vector<Layer>& layers) {
    std::vector<std::string> out;
    for (size_t i = 0; i < layers.size(); ++i)
        for (size_t j = i + 1; j < layers.size(); ++j) {
            const Layer &a = layers[i], &b = layers[j];
            const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
            const float d = std::min(a.z1, b.z1) - std::max(a.z0, b.z0);
            if (w > 0.05f && d > 0.05f && std::fabs(a.top - b.top) < 0.002f)
                out.push_back(a.name + " and " + b.name + " at y " + std::to_string(a.top));
        }
    return out;
}

TEST(GroundLayers, TheCheckFindsTwoSurfacesAtOneHeight) {
    EXPECT_EQ(fights({{"Road", -5, 5, -75, 75, 0.02f}, {"WorkArea", 4, 20, 2, 18, 0.02f}}).size(), 1u);
    EXPECT_TRUE(fights({{"Road", -5, 5, -75, 75, 0.02f}, {"WorkArea", 5, 20, 2, 18, 0.02f}}).empty());  // side by side
    EXPECT_TRUE(fights({{"Road", -5, 5, -75, 75, 0.02f}, {"Line", 4.6f, 4.8f, -75, 75, 0.027f}}).empty());  // on top
}

TEST(GroundLayers, NoTwoOverlappingLayersOfAnyLevelShareAHeight) {
    for (int mode = 0; mode < 3; ++mode)
        for (int level = 0; level < static_cast<int>(levelsOfMode(mode).size()); ++level) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
            PlayFixture f;
            f.load(mode, level);
            const std::vector<Layer> layers = groundLayers(f.e);
            EXPECT_GT(layers.size(), 2u) << "the ground, at least, is a flat layer";
            for (const std::string& fault : fights(layers)) ADD_FAILURE() << fault;
        }
}

}  // namespace
}  // namespace sw::game
