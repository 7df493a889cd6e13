// The desktop backend drawn offscreen (SDL_VIDEODRIVER=offscreen, EGL): known regions of the
// frame must show what the scene and the UI put there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/desktop/desktop.h"
#include "platform/engine/bindings.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

extern "C" unsigned char* stbi_load(char const* filename, int* x, int* y, int* comp, int req_comp);
extern "C" void stbi_image_free(void* retval_from_stbi_load);

namespace sw {
namespace {

struct Px {
    int r, g, b;
};

class DesktopRender : public ::testing::Test {
protected:
    static constexpr int kW = 640, kH = 360;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string why;
        if (!reopen(true, &why)) GTEST_SKIP() << "no GL context here: " << why;
    }
    // A fresh engine and window; readBack off draws a player's frames straight into the window.
    bool reopen(bool readBack, std::string* why) {
        session.reset();
        engine = std::make_unique<Engine>(EngineConfig{"", 1, false});
        DesktopOptions o;
        o.width = kW;
        o.height = kH;
        o.rememberGeometry = false;
        o.audio = false;
        o.readBack = readBack;
        session = DesktopSession::open(*engine, o, why);
        return session != nullptr;
    }
    void TearDown() override {
        session.reset();
        engine.reset();
    }

    GameObject* cameraAt(const std::string& name, Vec3 pos, CameraClear clear, float depth) {
        GameObject* o = engine->createObject(name);
        o->setPosition(pos);
        auto* c = o->addComponent<Camera>();
        c->clear = clear;
        c->depth = depth;
        return o;
    }
    GameObject* box(Color c, Vec3 pos) {
        GameObject* o = engine->createObject("Box");
        o->setPosition(pos);
        auto mat = std::make_shared<Material>("Standard");
        mat->setColor(c);
        o->addComponent<MeshRenderer>(std::make_shared<Mesh>(Mesh::box({2, 2, 2})), mat);
        return o;
    }
    GameObject* canvas() {
        GameObject* c = engine->createObject("Canvas");
        c->addComponent<Canvas>();
        return c;
    }
    // A rectangle anchored bottom-left at reference position `pos` (its centre).
    GameObject* rect(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
        GameObject* o = engine->createObject(name, parent);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o;
    }
    Image* image(GameObject* o, Color c) {
        auto* i = o->addComponent<Image>();
        i->color = c;
        return i;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            session->pumpEvents();
            engine->frame(1.0 / 60.0);
        }
        std::string why;
        ASSERT_TRUE(session->readPixels(px, w, h, &why)) << why;
    }
    Px at(int x, int y) const {  // screen pixels, top-left origin
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    Px atRef(float rx, float ry) const {  // UI reference pixels, bottom-left origin
        float k = static_cast<float>(h) / 1080.0f;
        return at(static_cast<int>(rx * k), h - 1 - static_cast<int>(ry * k));
    }
    static bool near(Px p, Px want, int tol = 12) {
        return std::abs(p.r - want.r) <= tol && std::abs(p.g - want.g) <= tol && std::abs(p.b - want.b) <= tol;
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<DesktopSession> session;
    std::vector<uint8_t> px;
    int w = 0, h = 0;
};

TEST_F(DesktopRender, SceneAndUiLandWhereTheyShould) {
    cameraAt("Main", {0, 0, -5}, CameraClear::Skybox, 0);
    GameObject* sun = engine->createObject("Sun");
    sun->setEulerAngles({50, 0, 0});
    sun->addComponent<Light>();
    box(Color::bytes(230, 40, 30), {0, 0, 0});
    // A minimap-like camera into the top-right corner, cleared to a solid colour.
    GameObject* mini = cameraAt("Mini", {0, 50, 0}, CameraClear::SolidColor, 1);
    mini->getComponent<Camera>()->backgroundColor = Color::bytes(20, 200, 220);
    mini->getComponent<Camera>()->viewport = {0.8f, 0.8f, 0.2f, 0.2f};

    GameObject* c = canvas();
    image(rect(c, "Green", {200, 200}, {200, 200}), Color::bytes(0, 255, 0));
    Image* bar = image(rect(c, "Bar", {1450, 200}, {500, 100}), Color::bytes(255, 200, 0));
    bar->fillMethod = FillMethod::Horizontal;
    bar->setFillAmount(0.5f);
    GameObject* label = rect(c, "Label", {960, 900}, {900, 200});
    image(label, Color::bytes(20, 40, 160));
    GameObject* textObj = engine->createObject("Text", label);
    auto* t = textObj->addComponent<Text>();
    t->text = "HELLO";
    t->fontSize = 120;
    t->color = Color::white();
    frames(3);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    if (const char* dir = std::getenv("SW_DESKTOP_TEST_SHOTS")) {  // to look at by eye
        std::string why;
        EXPECT_TRUE(desktopScreenshot(*engine, std::string(dir) + "/scene_and_ui.png", &why)) << why;
    }

    // The lit red box fills the centre: red stays the dominant channel.
    Px centre = at(kW / 2, kH / 2 + 10);
    EXPECT_GT(centre.r, 120);
    EXPECT_GT(centre.r, 2 * centre.g);
    EXPECT_GT(centre.r, 2 * centre.b);
    // Sky above the box at the left edge: blue over red.
    Px sky = at(5, 5);
    EXPECT_GT(sky.b, sky.r + 20);
    // The minimap camera's rectangle is its clear colour.
    EXPECT_TRUE(near(at(kW - 20, 20), {20, 200, 220}));
    // UI image, exactly its colour; the half-filled bar coloured on its left half only.
    EXPECT_TRUE(near(atRef(200, 200), {0, 255, 0}, 2));
    EXPECT_TRUE(near(atRef(1300, 200), {255, 200, 0}, 2));
    EXPECT_FALSE(near(atRef(1620, 200), {255, 200, 0}, 40));
    // The label: white text pixels in its middle, none at its left end.
    int textPx = 0, panelPx = 0;
    for (float x = 760; x < 1160; x += 2)
        for (float y = 860; y < 940; y += 2) {
            Px p = atRef(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++textPx;
            if (near(p, {20, 40, 160}, 4)) ++panelPx;
        }
    EXPECT_GT(textPx, 20);
    EXPECT_GT(panelPx, 20);
    for (float x = 530; x < 620; x += 3) EXPECT_TRUE(near(atRef(x, 900), {20, 40, 160}, 4)) << x;
}

TEST_F(DesktopRender, NoCameraClearsAndStillDrawsTheUi) {
    GameObject* cam = cameraAt("Main", {0, 0, -5}, CameraClear::SolidColor, 0);
    cam->getComponent<Camera>()->setEnabled(false);
    box(Color::bytes(230, 40, 30), {0, 0, 0});
    image(rect(canvas(), "Panel", {960, 540}, {400, 200}), Color::bytes(250, 250, 250, 128));
    frames(2);
    Px clear = at(10, 10);
    EXPECT_TRUE(near(at(kW / 2, kH - 10), clear, 0));  // no box anywhere
    Px panel = at(kW / 2, kH / 2);                     // half-transparent white over the clear colour
    EXPECT_NEAR(panel.r, (250 + clear.r) / 2, 4);
}

// Text turns with its box: left-aligned in a box turned a quarter counter-clockwise, the word
// stands upright on the screen and starts at the box's lower end.
TEST_F(DesktopRender, TextTurnsWithItsBox) {
    for (float turn : {0.0f, 90.0f}) {
        SCOPED_TRACE(turn);
        std::string why;
        ASSERT_TRUE(reopen(true, &why)) << why;
        GameObject* box = rect(canvas(), "Box", {960, 540}, {900, 200});
        box->setLocalEulerAngles({0, 0, turn});
        auto* t = engine->createObject("Text", box)->addComponent<Text>();
        t->text = "HELLO";
        t->fontSize = 120;
        t->color = Color::white();
        t->alignment = TextAlign::MiddleLeft;
        frames(2);
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Px p = at(x, y); p.r > 200 && p.g > 200 && p.b > 200) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "no text drawn";
        const int across = x1 - x0, down = y1 - y0;
        if (turn == 0) {
            EXPECT_GT(across, 2 * down);
            EXPECT_LT(x1, kW / 2);  // the word's right end short of the box's middle
        } else {
            EXPECT_GT(down, 2 * across);
            EXPECT_GT(y0, kH / 2);  // its top end below the box's middle: it reads upwards
            EXPECT_NEAR((x0 + x1) / 2, kW / 2, 6);
        }
    }
}

// A game nobody reads frames from draws straight into the window; asked for a frame anyway it
// says why there is none rather than handing back a stale one.
TEST_F(DesktopRender, FramesStraightToTheWindowAreNotKept) {
    std::string why;
    ASSERT_TRUE(reopen(false, &why)) << why;
    cameraAt("Main", {0, 0, -5}, CameraClear::Skybox, 0);
    box(Color::bytes(230, 40, 30), {0, 0, 0});
    for (int i = 0; i < 3; ++i) engine->frame(1.0 / 60.0);
    EXPECT_FALSE(session->readPixels(px, w, h, &why));
    EXPECT_NE(why.find("straight to the window"), std::string::npos) << why;
}

TEST_F(DesktopRender, ScreenshotIsThePngOfTheLastFrame) {
    cameraAt("Main", {0, 0, -5}, CameraClear::SolidColor, 0)->getComponent<Camera>()->backgroundColor =
        Color::bytes(10, 20, 30);
    box(Color::bytes(230, 40, 30), {0, 0, 0});
    frames(2);
    auto file = std::filesystem::temp_directory_path() / ("sw_desktop_shot_" + std::to_string(::getpid()) + ".png");
    std::string why;
    ASSERT_TRUE(desktopScreenshot(*engine, file.string(), &why)) << why;
    int sw = 0, sh = 0, comp = 0;
    unsigned char* img = stbi_load(file.string().c_str(), &sw, &sh, &comp, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(sw, kW);
    EXPECT_EQ(sh, kH);
    EXPECT_EQ(std::memcmp(img, px.data(), px.size()), 0);  // top row first, as read back
    EXPECT_TRUE(near({img[0], img[1], img[2]}, {10, 20, 30}, 1));
    stbi_image_free(img);
    std::filesystem::remove(file);
    EXPECT_FALSE(desktopScreenshot(*engine, "/nonexistent-dir/x.png", &why));
}

// Keys press the on-screen controls, and only while those are active.
TEST_F(DesktopRender, ArrowKeyHoldsTheGasControlOnlyWhileActive) {
    engine->module<ControlBindings>().setTable(
        {{ControlBinding::Kind::Hold, "gas", "driving_controls", "gas", {"up", "w"}, "drive forward"}});
    GameObject* c = canvas();
    engine->createObject("EventSystem")->addComponent<EventSystem>();
    GameObject* driving = rect(c, "driving_controls", {960, 540}, {1920, 1080});
    GameObject* gas = rect(driving, "gas", {300, 300}, {190, 190});
    image(gas, Color::white());
    auto* hold = gas->addComponent<HoldControl>();
    int presses = 0, releases = 0;
    hold->onPress.push_back([&] { ++presses; });
    hold->onRelease.push_back([&] { ++releases; });
    auto key = [&](const char* k, bool down) { ASSERT_TRUE(session->simulateKey(k, down)); };
    key("Up", true);
    frames(3);
    EXPECT_TRUE(hold->pressed());
    EXPECT_TRUE(engine->module<Input>().getKey("up"));
    key("Up", false);
    frames(3);
    EXPECT_FALSE(hold->pressed());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);

    driving->setActive(false);
    key("W", true);
    frames(3);
    EXPECT_EQ(presses, 1);
    driving->setActive(true);  // still held: the control takes the press once it is back
    frames(3);
    EXPECT_TRUE(hold->pressed());
    key("W", false);
    frames(3);
    EXPECT_FALSE(hold->pressed());
}

}  // namespace
}  // namespace sw

namespace sw {
namespace {

TEST_F(DesktopRender, HelpOverlayAndFullScreenKeys) {
    engine->module<ControlBindings>().setTable(
        {{ControlBinding::Kind::Click, "drill", "", "drill_button", {"f", "pad:a"}, "drill on / off"}});
    GameObject* cam = cameraAt("Main", {0, 0, -5}, CameraClear::SolidColor, 0);
    cam->getComponent<Camera>()->backgroundColor = Color::bytes(200, 200, 200);
    frames(1);
    EXPECT_TRUE(near(at(40, 40), {200, 200, 200}, 1));
    ASSERT_TRUE(session->simulateKey("H", true));
    session->simulateKey("H", false);
    EXPECT_TRUE(session->helpVisible());
    frames(1);
    EXPECT_LT(at(40, 40).r, 100);  // the overlay's dark box over the top-left corner
    if (const char* dir = std::getenv("SW_DESKTOP_TEST_SHOTS")) {
        std::string why;
        EXPECT_TRUE(desktopScreenshot(*engine, std::string(dir) + "/help.png", &why)) << why;
    }
    EXPECT_NE(session->helpText().find("drill"), std::string::npos);
    EXPECT_EQ(session->helpText().find("pad"), std::string::npos) << "no pad, no pad buttons";
    // A pad plugged in (an SDL virtual joystick): the list names its buttons too.
    std::string why;
    ASSERT_TRUE(engine->module<Gamepad>().attachVirtual(&why)) << why;
    frames(3);
    EXPECT_TRUE(engine->module<Gamepad>().isConnected());
    EXPECT_NE(session->helpText().find("f   pad a"), std::string::npos) << session->helpText();
    ASSERT_TRUE(engine->module<Gamepad>().setVirtualButton("a", true, &why)) << why;
    frames(3);
    EXPECT_TRUE(engine->module<Gamepad>().held("pad:a")) << "the virtual pad's button arrives through SDL";
    ASSERT_TRUE(engine->module<Gamepad>().detachVirtual(&why)) << why;
    frames(3);
    EXPECT_FALSE(engine->module<Gamepad>().isConnected());
    session->simulateKey("F1", true);
    EXPECT_FALSE(session->helpVisible());

    session->simulateKey("F11", true);
    EXPECT_EQ(session->fullscreen(), engine->device().fullScreen());
    bool full = session->fullscreen();
    session->simulateKey("F11", true);
    EXPECT_NE(session->fullscreen(), full);
    EXPECT_EQ(session->fullscreen(), engine->device().fullScreen());
}

// A control that cannot be used now is drawn greyed but as solid as ever: nothing of what lies
// under it shows through.
TEST_F(DesktopRender, DisabledControlIsGreyedAndSolid) {
    GameObject* cam = cameraAt("Main", {0, 0, -5}, CameraClear::SolidColor, 0);
    cam->getComponent<Camera>()->backgroundColor = Color::bytes(10, 10, 10);
    GameObject* c = canvas();
    image(rect(c, "Under", {400, 400}, {400, 200}), Color::bytes(255, 0, 0));
    GameObject* btn = rect(c, "Off", {400, 400}, {300, 150});
    image(btn, Color::bytes(250, 210, 40));
    btn->addComponent<Button>()->interactable = false;
    frames(1);
    const Px p = atRef(400, 400);
    EXPECT_LT(std::abs(p.r - p.g), 60) << "greyed: " << p.r << "," << p.g << "," << p.b;
    EXPECT_LT(p.r - p.b, 80) << "solid: the red under it does not show through";
    EXPECT_TRUE(near(atRef(580, 400), {255, 0, 0}));  // the red beside it is untouched
}

// The game asks for full screen on entering play and drops it with each resolution step; the
// desktop window keeps the mode the player chose and the flag reads back what the window is.
TEST_F(DesktopRender, GameFullScreenRequestsLeaveTheWindowMode) {
    const bool chosen = session->fullscreen();
    engine->device().setFullScreen(!chosen);
    frames(1);
    EXPECT_EQ(session->fullscreen(), chosen);
    EXPECT_EQ(engine->device().fullScreen(), chosen);
    engine->device().setResolution(640, 360, !chosen);
    frames(1);
    EXPECT_EQ(session->fullscreen(), chosen);
    EXPECT_EQ(engine->device().screenWidth(), 640);
}

}  // namespace
}  // namespace sw

namespace sw {
namespace {

// Escape clicks the pause button; on the pause panel it clicks resume instead.
TEST_F(DesktopRender, EscapeClicksPauseThenResume) {
    engine->module<ControlBindings>().setTable(
        {{ControlBinding::Kind::Click, "pause", "", "Game_Pause", {"escape"}, "pause"},
         {ControlBinding::Kind::Click, "pause", "pause_panel", "Game_Resume", {"escape"}, "resume"}});
    GameObject* c = canvas();
    engine->createObject("EventSystem")->addComponent<EventSystem>();
    GameObject* pauseBtn = rect(c, "Game_Pause", {100, 980}, {130, 130});
    image(pauseBtn, Color::white());
    GameObject* panel = rect(c, "pause_panel", {960, 540}, {1920, 1080});
    image(panel, Color::bytes(0, 0, 0, 200));
    GameObject* resume = rect(panel, "Game_Resume", {960, 540}, {400, 120});
    image(resume, Color::white());
    panel->setActive(false);
    pauseBtn->addComponent<Button>()->onClick.push_back([&] { panel->setActive(true); });
    int resumed = 0;
    resume->addComponent<Button>()->onClick.push_back([&] { ++resumed, panel->setActive(false); });

    session->simulateKey("Escape", true);
    session->simulateKey("Escape", false);
    frames(4);
    EXPECT_TRUE(panel->activeSelf());
    session->simulateKey("Escape", true);
    session->simulateKey("Escape", false);
    frames(4);
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace sw

namespace sw {
namespace {

// A focused name field shows a text cursor after its text; an unfocused one does not.
TEST_F(DesktopRender, FocusedInputFieldShowsACursor) {
    GameObject* c = canvas();
    GameObject* fieldObj = rect(c, "Name", {960, 540}, {800, 150});
    image(fieldObj, Color::bytes(30, 30, 30));
    GameObject* label = engine->createObject("Text", fieldObj);
    auto* t = label->addComponent<Text>();
    t->color = Color::white();
    t->fontSize = 80;
    t->alignment = TextAlign::MiddleLeft;
    auto* field = fieldObj->addComponent<InputField>();
    field->textComponent = Ref<Text>(t);
    auto whiteInBox = [&] {
        int n = 0;
        for (float x = 560; x < 1360; x += 2)
            for (float y = 480; y < 600; y += 2)
                if (Px p = atRef(x, y); p.r > 200 && p.g > 200 && p.b > 200) ++n;
        return n;
    };
    frames(1);
    EXPECT_EQ(whiteInBox(), 0);
    field->focus();
    frames(1);
    EXPECT_GT(whiteInBox(), 10);
}

}  // namespace
}  // namespace sw

TEST(WindowSize, ParsesWidthByHeightWithinLimits) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {
        {"1280x720", true, 1280, 720},       {"1920X1080", true, 1920, 1080},  {"320x180", true, 320, 180},
        {"16384x16384", true, 16384, 16384}, {"319x180", false, 0, 0},         {"320x179", false, 0, 0},
        {"16385x720", false, 0, 0},          {"1280x", false, 0, 0},           {"x720", false, 0, 0},
        {"1280*720", false, 0, 0},           {"1280x720x1", false, 0, 0},      {"-1280x720", false, 0, 0},
        {"1280 x720", false, 0, 0},          {"99999999999x720", false, 0, 0}, {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(sw::parseWindowSize(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w) << c.text;
            EXPECT_EQ(h, c.h) << c.text;
        } else {
            EXPECT_EQ(w, -1) << c.text << ": left as it was";
        }
    }
}
