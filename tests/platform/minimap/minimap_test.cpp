#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/minimap/minimap.h"

namespace sw {
namespace {

// Moves its object during update(), as a driven vehicle does.
class Mover : public Component {
    SW_COMPONENT(Mover)
public:
    Vec3 step{0.5f, 0.1f, -0.25f};
    void update() override { gameObject().translate(step); }
};

class MinimapTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{"", 1, false}};
    GameObject* car = nullptr;
    GameObject* mapCam = nullptr;
    Camera* cam = nullptr;
    Minimap* map = nullptr;

    void SetUp() override {
        Log::clear();
        car = engine.createObject("car");
        car->setPosition({3, 1.5f, -7});
        mapCam = engine.createObject("minimap_camera");
        cam = mapCam->addComponent<Camera>();
        map = mapCam->addComponent<Minimap>();
        map->height = 80;
        map->orthographicSize = 25;
    }
    void near3(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }
};

TEST_F(MinimapTest, FollowsTargetXZAtItsOwnHeightLookingDown) {
    map->setTarget(car);
    EXPECT_TRUE(map->target() == Ref<GameObject>(car));
    car->addComponent<Mover>();
    for (int i = 0; i < 30; ++i) {
        engine.frame(1.0 / 60);
        // Same frame as the move: the map runs after update().
        Vec3 p = car->position();
        near3(mapCam->position(), {p.x, 80, p.z});
    }
    EXPECT_GT(car->position().y, 4.0f);  // the car climbed; the map did not
    near3(mapCam->forward(), {0, -1, 0});
    EXPECT_TRUE(cam->orthographic);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 25);

    // North stays up on the map whichever way the car turns...
    car->setEulerAngles({0, 130, 0});
    engine.frame(1.0 / 60);
    near3(mapCam->up(), {0, 0, 1});
    near3(mapCam->right(), {1, 0, 0});
    // ...unless the map turns with it: then the car's heading is up.
    map->rotateWithTarget = true;
    car->setEulerAngles({10, 130, 5});  // pitch and roll do not tip the map
    engine.frame(1.0 / 60);
    Vec3 f = car->forward();
    near3(mapCam->up(), Vec3{f.x, 0, f.z}.normalized(), 1e-3f);
    near3(mapCam->forward(), {0, -1, 0}, 1e-4f);
}

TEST_F(MinimapTest, MissingTargetOrCameraIsOneErrorLineUntilSet) {
    const Log::Expected provoked(
        {"Minimap on minimap_camera: no camera to drive", "Minimap on minimap_camera: no target"});
    Vec3 start = mapCam->position();
    for (int i = 0; i < 60; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(Log::count("no target", true), 1);
    EXPECT_EQ(mapCam->position(), start);

    map->setTarget(car);
    engine.frame(1.0 / 60);
    EXPECT_NEAR(mapCam->position().x, 3, 1e-4f);
    engine.destroy(car);  // the vehicle is replaced
    for (int i = 0; i < 60; ++i) engine.frame(1.0 / 60);
    EXPECT_FALSE(map->target());
    EXPECT_EQ(Log::count("no target", true), 2);

    // A camera given by reference wins over the one on the object; when it goes, one line.
    GameObject* other = engine.createObject("other");
    GameObject* car2 = engine.createObject("car2");
    car2->setPosition({-4, 0, 9});
    map->setTarget(car2);
    Camera* otherCam = other->addComponent<Camera>();
    map->camera = otherCam;
    engine.frame(1.0 / 60);
    near3(other->position(), {-4, 80, 9});
    EXPECT_NEAR(mapCam->position().x, 3, 1e-4f);  // its own object's camera left alone
    engine.destroy(cam);
    engine.destroy(other);
    for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(Log::count("no camera", true), 1);
    EXPECT_EQ(Log::count("no target", true), 2);
}

TEST_F(MinimapTest, ViewportIsTheGivenRectsScreenBox) {
    Ui& ui = engine.module<Ui>();
    ui.setScreenSize({1920, 1080});
    GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    canvas->addComponent<RectTransform>();
    GameObject* panel = engine.createObject("MinimapPanel", canvas);
    auto* rt = panel->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};  // top-right corner
    rt->anchoredPosition = {-20, -20};
    rt->sizeDelta = {400, 300};
    map->viewRect = rt;
    map->setTarget(car);
    engine.frame(1.0 / 60);
    auto expectView = [&](float x, float y, float w, float h) {
        EXPECT_NEAR(cam->viewport.x, x, 1e-5f);
        EXPECT_NEAR(cam->viewport.y, y, 1e-5f);
        EXPECT_NEAR(cam->viewport.w, w, 1e-5f);
        EXPECT_NEAR(cam->viewport.h, h, 1e-5f);
    };
    expectView(1500.0f / 1920, 760.0f / 1080, 400.0f / 1920, 300.0f / 1080);

    // A wider phone: the canvas grows to 2340 reference pixels and the corner goes with it.
    ui.setScreenSize({2340, 1080});
    engine.frame(1.0 / 60);
    expectView(1920.0f / 2340, 760.0f / 1080, 400.0f / 2340, 300.0f / 1080);
    // Scaled up on a taller screen: reference pixels stay, so the share of the screen does too.
    ui.setScreenSize({4680, 2160});
    engine.frame(1.0 / 60);
    expectView(1920.0f / 2340, 760.0f / 1080, 400.0f / 2340, 300.0f / 1080);
}

TEST_F(MinimapTest, MarkerPointsWhereTheTargetFacesOnTheMap) {
    GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* arrow = engine.createObject("PlayerMarker", canvas);
    arrow->addComponent<RectTransform>();
    map->marker = arrow->addComponent<Image>();
    map->setTarget(car);
    struct Case {
        float carYaw;
        bool rotate;
        Vec2 arrowTip;  // where the marker's up ends up on screen
    };
    const Case cases[] = {
        {0, false, {0, 1}},
        {90, false, {1, 0}},
        {180, false, {0, -1}},
        {-90, false, {-1, 0}},
        {45, false, {0.7071f, 0.7071f}},
        {90, true, {0, 1}},
        {215, true, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "yaw " << c.carYaw << (c.rotate ? " rotating map" : ""));
        map->rotateWithTarget = c.rotate;
        car->setEulerAngles({0, c.carYaw, 0});
        engine.frame(1.0 / 60);
        // The UI's own rotation of the marker's up axis.
        Vec2 tip = engine.module<Ui>().layoutOf(*arrow).toReference.applyVector({0, 1});
        EXPECT_NEAR(tip.x, c.arrowTip.x, 1e-3f);
        EXPECT_NEAR(tip.y, c.arrowTip.y, 1e-3f);
    }
}

}  // namespace
}  // namespace sw
