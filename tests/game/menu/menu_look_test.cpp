// What the menu shows of its state: the mode cards' own pictures after the level page, the chosen
// tab and paint in the garage, the celebration of a bonus claim, the level page's soft fill edge
// and the solid backing of the panels that open over the main menu.
#include <gtest/gtest.h>

#include "game/effects/particle_burst.h"
#include "game/effects/ui_marks.h"
#include "menu_fixture.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::MenuFixture;

namespace {
// A control or mark that does not exist counts as unmarked, so this never dereferences null;
// checks that expect true also prove that the object is there.
bool marked(MenuFixture& f, const std::string& control) {
    GameObject* o = f.obj(control);
    GameObject* mark = o ? o->findChild("Selected") : nullptr;
    return mark && mark->activeSelf();
}
Rect rectOf(MenuFixture& f, const std::string& path) { return f.obj(path)->getComponent<RectTransform>()->worldRect(); }
// Shared edges count as covered, so a backing of exactly the control's size passes.
bool covers(const Rect& a, const Rect& b) {
    return a.x <= b.x && a.y <= b.y && a.xMax() >= b.xMax() && a.yMax() >= b.yMax();
}
}  // namespace

// Going into a mode and back must change the highlight and not the card's picture. The two are
// separate images, and the test checks that the highlight sits on an object of its own.
TEST(MenuLook, ModeCardsKeepTheirOwnPicturesAfterTheLevelPage) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    f.open();
    f.m->PlayButton();
    f.m->ModeSelection(1);
    f.run(0.5);
    f.m->LevelbackButton();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string card = "ModeSelection_" + std::to_string(i);
        EXPECT_EQ(f.obj(card)->getComponent<Image>()->sprite, "mode_" + std::to_string(i));
        // The size is asserted before the list is indexed, so a missing entry fails here and is
        // not read out of bounds.
        ASSERT_EQ(f.m->modeselect.size(), 3u);
        Image* highlight = f.m->modeselect[static_cast<size_t>(i)].get();
        ASSERT_NE(highlight, nullptr);
        EXPECT_NE(&highlight->gameObject(), f.obj(card));
        EXPECT_EQ(highlight->sprite, f.m->select_sprite);
    }
}

TEST(MenuLook, GarageMarksTheFrontVehicleAndThePaintInForce) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    f.open();
    f.m->PlayButton();
    f.m->ModeSelection(0);
    f.m->LevelSelected(0);
    f.run(0.1);
    // Straight after the level choice the marks must already agree with what is shown: the
    // excavator in front, in its first paint.
    EXPECT_TRUE(marked(f, "EnableVehicle_0"));
    EXPECT_TRUE(marked(f, "customizationpanel_0/ChangeVehicleShader_0"));
    f.m->EnableVehicle(2);
    f.m->ChangeVehicleShader(1);
    f.run(0.05);
    // Comparing each tab with v == 2 also proves that the mark left tab 0, so two tabs are never
    // marked together.
    for (int v = 0; v < kGarageVehicles; ++v) EXPECT_EQ(marked(f, "EnableVehicle_" + std::to_string(v)), v == 2) << v;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(marked(f, "customizationpanel_2/ChangeVehicleShader_" + std::to_string(c)), c == 1) << c;
    // The video badge stays child 0 of a swatch: the unlock addresses it by index.
    EXPECT_EQ(f.obj("customizationpanel_2/ChangeVehicleShader_4")->child(0)->name, "WatchVideoForColorChanger_4");
}

TEST(MenuLook, BonusClaimBurstsCoinsFromTheClaimedCardWithoutCoveringTheScreen) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    f.open();
    f.run(1.2);
    ASSERT_TRUE(f.active("dailyBonusUIObject"));
    // The position is read before the click, since claiming changes the panel.
    const Vec2 card = f.obj("GiveBonus_0")->getComponent<RectTransform>()->worldPivot();
    ASSERT_TRUE(f.e.module<Ui>().click(f.obj("GiveBonus_0")));
    f.run(0.05);
    GameObject* p = f.obj("bonusparticles");
    ASSERT_TRUE(p && p->activeInHierarchy());
    EXPECT_EQ(p->getComponent<Image>(), nullptr);  // no full-screen wash
    auto* burst = p->getComponent<ParticleBurst>();
    ASSERT_NE(burst, nullptr);
    EXPECT_GT(burst->flying(), 10);
    // Every piece is still near the card it left a few frames ago.
    for (int i = 0; i < p->childCount(); ++i) {
        const Vec2 at = p->child(i)->getComponent<RectTransform>()->worldPivot();
        // The distance is measured in a straight line from the card, so pieces may fly in any
        // direction but must have started there.
        EXPECT_LT(std::hypot(at.x - card.x, at.y - card.y), 200) << i;
    }
    f.run(3.1);
    EXPECT_FALSE(f.active("bonusparticles"));
}

TEST(MenuLook, LevelPageFillHasASoftEdgeOnlyWhileItRuns) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    f.open();
    f.m->PlayButton();
    f.m->ModeSelection(0);
    GameObject* edge = f.obj("level_pagebg_edge");
    ASSERT_NE(edge, nullptr);
    bool seenMidway = false;
    // The fill is watched in steps of a sixtieth of a second, for ten seconds at most, until one
    // reading falls clearly between empty and full.
    for (int i = 0; i < 600 && !seenMidway; ++i) {
        f.run(1.0 / 60);
        const float fill = f.m->level_pagebg->fillAmount();
        if (fill > 0.2f && fill < 0.8f) {
            seenMidway = true;
            const Rect bg = rectOf(f, "level_pagebg");
            // The edge has to sit where the filled part ends. For a page that starts at 0 and is
            // 1000 wide, a fill of 0.25 puts it at 250.
            EXPECT_NEAR(edge->getComponent<RectTransform>()->worldRect().x, bg.x + bg.w * fill, 1.0f);
            EXPECT_GT(edge->getComponent<Image>()->color.a, 0.3f);
        }
    }
    // The checks on the edge stand inside the loop's condition, so this line makes sure that they
    // were in fact reached.
    EXPECT_TRUE(seenMidway);
    f.run(6);
    EXPECT_FLOAT_EQ(edge->getComponent<Image>()->color.a, 0);
}

TEST(MenuLook, PanelsOverTheMainMenuAreBackedSolidly) {
    MenuFixture f;
    f.open();  // first start: the avatar panel opens over the main menu
    ASSERT_TRUE(f.active("avatarPanel"));
    // These controls of the main menu must lie wholly behind each backing, or they would show
    // through beside the panel.
    const char* under[] = {"PlayButton", "RateUs", "dailyrewardbtn"};
    for (const char* panel : {"avatarPanel/Backing", "dailyBonusUIObject/Backing"}) {
        SCOPED_TRACE(panel);
        GameObject* b = f.obj(panel);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->getComponent<Image>()->color.a, 1);
        EXPECT_EQ(b->siblingIndex(), 0);  // drawn under the panel's content
        for (const char* w : under) EXPECT_TRUE(covers(rectOf(f, panel), rectOf(f, w))) << w;
    }
}

TEST(MenuLook, RateStarsKeepLightingAfterTheMainPanelWasAway) {
    MenuFixture f;
    f.store().setInt("Avatar", 1);
    f.open();
    // This counts the stars whose shine is on at the moment; a star that cannot be found adds
    // nothing.
    auto lit = [&] {
        int n = 0;
        for (int i = 0; i < 5; ++i)
            if (GameObject* s = f.obj("RateUs/Stars/Star_" + std::to_string(i) + "/shineobj_" + std::to_string(i)))
                n += s->activeSelf() ? 1 : 0;
        return n;
    };
    f.run(2.5);
    EXPECT_GE(lit(), 1);
    // The main panel is away for three seconds, long enough to interrupt the star animation, which
    // has to pick up again on return.
    f.m->PlayButton();
    f.run(3);
    f.m->ModeBackButton();
    int last = lit(), changes = 0;
    // Four readings two seconds apart must each differ from the one before. An animation that
    // stopped on return would leave the number unchanged.
    for (int step = 0; step < 4; ++step) {
        f.run(2.0);
        if (lit() != last) ++changes;
        last = lit();
    }
    EXPECT_EQ(changes, 4);
}
