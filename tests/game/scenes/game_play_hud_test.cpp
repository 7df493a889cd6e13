// The Game_Play scene's HUD set-up: the minimap follows whichever vehicle was spawned last, the
// results and pause panels sit above the HUD for drawing and presses, the results stars light in
// step with the star sounds, the progress bar's label tracks its value, nothing of the HUD lies
// under the top banner's strip, and the help overlay's arm keys press real pads showing the same
// arrows.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ads/ads_setup.h"
#include "game/settings/key_map.h"
#include "platform/engine/animator.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/minimap/minimap.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

bool inside(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

Minimap* minimapOf(PlayFixture& f) { return f.gpc ? f.gpc->minimap.as<sw::Minimap>().get() : nullptr; }

TEST(GamePlayHud, MinimapFollowsTheSpawnedVehicleAndDrawsIntoTheDisplay) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_NE(f.gpc, nullptr);
    Minimap* map = minimapOf(f);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->target().get(), f.vehicle());
    Camera* cam = map->camera.get();
    ASSERT_NE(cam, nullptr);
    // Hidden with its display during the opening cutscene.
    EXPECT_FALSE(cam->isActiveAndEnabled());

    f.pastCutscene();
    f.run(0.1);
    ASSERT_TRUE(f.gpc->Minimap->activeSelf());
    EXPECT_TRUE(cam->isActiveAndEnabled());
    const Vec3 v = f.vehicle()->position(), c = cam->gameObject().position();
    EXPECT_NEAR(c.x, v.x, 1e-3f);
    EXPECT_NEAR(c.z, v.z, 1e-3f);
    EXPECT_TRUE(cam->orthographic);
    // The viewport is the display's box on screen, not the whole screen.
    Ui& ui = f.e.module<Ui>();
    const Rect box = ui.layoutOf(*f.gpc->Minimap.get()).bounds();
    const Vec2 canvas = ui.canvasSize();
    EXPECT_NEAR(cam->viewport.x, box.x / canvas.x, 1e-4f);
    EXPECT_NEAR(cam->viewport.w, box.w / canvas.x, 1e-4f);
    EXPECT_LT(cam->viewport.w, 0.5f);

    // A vehicle handed over by a zone becomes the map's target.
    const int other = (f.gpc->lh->vehicleindex + 1) % static_cast<int>(f.gpc->Vehicles.size());
    GameObject* next = f.gpc->SpawnVehicle(other);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(map->target().get(), next);
}

// A level's top banner covers a strip along the top of the screen: the pause and reset controls,
// every other control, the progress bar and the minimap stay below it.
TEST(GamePlayHud, NothingOfTheHudUnderTheTopBannerStrip) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_NE(f.gpc, nullptr);
    const float top = f.e.module<Ui>().canvasSize().y - kTopBannerStrip;
    auto below = [&](GameObject* o) {
        ASSERT_NE(o, nullptr);
        EXPECT_LE(o->getComponent<RectTransform>()->worldRect().yMax(), top + 0.5f) << o->name;
    };
    int controls = 0;
    f.e.forEachObject([&](GameObject& o) {
        if (!o.getComponent<Button>()) return;
        ++controls;
        below(&o);
    });
    EXPECT_GE(controls, 2);
    below(f.gpc->Minimap.get());
    below(&f.gpc->progress_bar->gameObject());
}

TEST(GamePlayHud, OverlayPanelsCoverTheHudAndKeepTheirButtonsClickable) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_NE(f.gpc, nullptr);
    f.pastCutscene();
    f.run(0.1);
    Ui& ui = f.e.module<Ui>();
    GameObject* pauseButton = f.e.find("Game_Pause");
    ASSERT_NE(pauseButton, nullptr);
    const Vec2 pausePoint = ui.layoutOf(*pauseButton).center();
    const Vec2 mapPoint = ui.layoutOf(*f.gpc->Minimap.get()).center();
    EXPECT_EQ(ui.raycast(pausePoint) ? ui.raycast(pausePoint)->name : "", "Game_Pause");

    for (GameObject* panel : {f.gpc->levelcomplete_panel.get(), f.gpc->jobDone_panel.get(), f.gpc->pause_panel.get()}) {
        SCOPED_TRACE(panel->name);
        panel->setActive(true);
        f.e.frame();
        EXPECT_TRUE(inside(ui.raycast(pausePoint), panel));
        EXPECT_TRUE(inside(ui.raycast(mapPoint), panel));
        panel->setActive(false);
    }
    f.gpc->levelcomplete_panel->setActive(true);
    f.e.frame();
    for (const char* name : {"Game_Next", "Game_Restart", "Home_Button"}) {
        GameObject* b = f.gpc->levelcomplete_panel->findChild(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(inside(ui.raycast(ui.layoutOf(*b).center()), b)) << name;
    }
}

TEST(GamePlayHud, ResultsStarsLightOneByOneWithTheStarSounds) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_NE(f.gpc, nullptr);
    f.pastCutscene();
    f.gpc->LevelComplete(0);
    GameObject* results = f.gpc->levelcomplete_panel.get();
    int guard = 0;
    while (!results->activeSelf() && guard++ < 60 * 20) f.e.frame();
    ASSERT_TRUE(results->activeSelf());
    GameObject* row = results->findChild("Stars");
    ASSERT_NE(row, nullptr);
    auto lit = [&] {
        int n = 0;
        for (int i = 0; i < 3; ++i)
            if (GameObject* s = row->findChild("Star_" + std::to_string(i)))
                if (GameObject* l = s->findChild("Lit"); l && l->activeSelf()) ++n;
        return n;
    };
    const float step = GamePlayController::kStarInterval;
    EXPECT_EQ(lit(), 0);
    for (int expected = 1; expected <= 3; ++expected) {
        f.run(step * 0.5);
        EXPECT_EQ(lit(), expected - 1) << "before star " << expected;
        f.run(step * 0.5 + 0.05);
        EXPECT_EQ(lit(), expected) << "after star " << expected;
    }
    f.run(2);
    EXPECT_EQ(lit(), 3);
}

TEST(GamePlayHud, ProgressLabelShowsTheShareOfWorkDone) {
    PlayFixture f;
    f.load(0, 0, [](LevelHandler& lh) { lh.max_progressvalue = 4; });
    ASSERT_NE(f.gpc, nullptr);
    Slider* bar = f.gpc->progress_bar.get();
    ASSERT_NE(bar, nullptr);
    bar->gameObject().setActive(true);
    const Text* label = bar->gameObject().findChild("ProgressLabel")->getComponent<Text>();
    f.e.frame();
    EXPECT_EQ(label->text, "PROGRESS  0%");
    bar->setValue(1);
    f.e.frame();
    EXPECT_EQ(label->text, "PROGRESS  25%");
    bar->setValue(4);
    f.e.frame();
    EXPECT_EQ(label->text, "PROGRESS  100%");
}

}  // namespace
}  // namespace sw::game

namespace sw::game {
namespace {

// Which steering hint shows: a hint is shown while its animator plays (a reset shrinks it away).
struct Hints {
    bool right, left;
};
Hints hintsOf(testing::PlayFixture& f) {
    auto shown = [&](const char* name) {
        GameObject* h = f.e.resolvePath(std::string("steer_hints/") + name);
        return h && h->getComponent<Animator>()->enabled() && h->localScale().x > 0.5f;
    };
    return {shown("rightanimator"), shown("leftanimator")};
}

TEST(GamePlayHud, SteeringHintsTakeTurnsOnAModesFirstLevelAndGoOutWhenThePlayerSteers) {
    struct C {
        int level;
        bool steer;
    } cases[] = {{0, false}, {0, true}, {1, false}};
    for (const C& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.steer ? ", steering" : ""));
        testing::PlayFixture f;
        f.load(2, c.level);
        f.pastCutscene();
        f.typeOut();
        ASSERT_TRUE(f.okShown());
        f.gpc->Ok_Dialogue_Btn();
        f.run(1.0);
        const Hints first = hintsOf(f);
        if (c.level != 0) {
            EXPECT_FALSE(first.right || first.left);
            continue;
        }
        EXPECT_TRUE(first.right);
        EXPECT_FALSE(first.left);
        if (c.steer) {
            int finger = 0;
            ASSERT_TRUE(f.e.module<Ui>().press(f.e.resolvePath("driving_controls/left"), &finger));
            f.run(0.1);
            const Hints off = hintsOf(f);
            EXPECT_FALSE(off.right || off.left);
            continue;
        }
        f.run(2.0);
        const Hints second = hintsOf(f);
        EXPECT_FALSE(second.right);
        EXPECT_TRUE(second.left);
        f.run(2.0);
        const Hints done = hintsOf(f);
        EXPECT_FALSE(done.right || done.left);
    }
}

// Every key the help overlay lists for the arm pads presses a pad of "Game_Play", and the arrow
// the help shows is the arrow on that pad.
TEST(GamePlayHud, HelpKeysPressRealPadsWithTheArrowsTheyShow) {
    PlayFixture f;
    f.load(0, 0);
    ASSERT_NE(f.gpc, nullptr);
    int checked = 0;
    for (const ControlBinding& b : defaultBindings()) {
        if (b.scope == "driving_controls" || b.kind != ControlBinding::Kind::Hold) continue;
        SCOPED_TRACE(std::string(b.control));
        std::vector<GameObject*> pads;
        for (const Ref<GameObject>& panel : f.gpc->vehicle_Controls)
            if (GameObject* p = panel.get())
                if (GameObject* pad = p->findChild(std::string(b.control))) pads.push_back(pad);
        ASSERT_FALSE(pads.empty()) << "a key for a control no panel has";
        for (GameObject* pad : pads) {
            const Text* caption = nullptr;
            for (int i = 0; i < pad->childCount() && !caption; ++i) caption = pad->child(i)->getComponent<Text>();
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(std::string(b.label).substr(0, caption->text.size()), caption->text) << b.label;
        }
        ++checked;
    }
    EXPECT_GE(checked, 6);
}

}  // namespace
}  // namespace sw::game
