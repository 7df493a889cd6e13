// The menu's panel flow, quality from memory, the level page (states, fill, glide, the mode an
// animation belongs to) and the analytics names it logs.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ads/ads_setup.h"
#include "game/menu/spinner.h"
#include "menu_fixture.h"

using namespace sw;
using namespace sw::game;
using sw::game::testing::MenuFixture;

namespace {
// These are positions among a level card's children, and child 1 is the caption. Cards are
// addressed by position, so reordering or inserting children in the scene calls for a change here
// too.
constexpr int kPlay = 0, kOpen = 2, kDone = 3, kLock = 5;

struct LevelState {
    bool lock, open, done, playable, spinning;
};
// The play object is judged by its button and spinner and not by whether it is active, because a
// locked card has a play control as well, only one that cannot be pressed.
LevelState stateOf(MenuFixture& f, int mode, int level) {
    GameObject* play = f.part(mode, level, kPlay);
    return {f.part(mode, level, kLock)->activeSelf(), f.part(mode, level, kOpen)->activeSelf(),
            f.part(mode, level, kDone)->activeSelf(), play->getComponent<Button>()->interactable,
            play->getComponent<Spinner>()->enabled()};
}
// The position runs from 0 at the start of the list to 1 at its end.
float scrollOf(MenuFixture& f, int mode) {
    return f.obj("scrollRect_" + std::to_string(mode))->getComponent<ScrollView>()->normalizedPosition();
}
}  // namespace

TEST(MenuFlow, QualityLevelFollowsMemory) {
    // The table sits on both sides of each limit: 2047 MB is still the lowest quality, 2048 and
    // 3072 both belong to the middle one, and 3073 is the first value of the highest.
    struct C {
        int mb, quality;
    } cases[] = {{2047, 0}, {2048, 1}, {3072, 1}, {3073, 2}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.mb);
        MenuFixture f;
        // The memory size has to be set before the menu opens, since that is when the quality is
        // chosen.
        f.e.device().setSystemMemoryMB(c.mb);
        f.open();
        EXPECT_EQ(f.e.device().qualityLevel(), c.quality);
    }
}

TEST(MenuFlow, PanelsAndEventNamesAsWritten) {
    MenuFixture f;
    f.open();
    f.run(1);  // the analytics readiness check answers
    f.m->PlayButton();
    EXPECT_FALSE(f.active("mainmenu"));
    EXPECT_TRUE(f.active("modeselection"));
    // The names are matched letter for letter, unusual spellings included. The mode and level
    // events spell the same word differently, so neither list can be derived from the other.
    const char* modeEvents[3] = {"Road_Construction_Mode_Selected", "Tunnel_Consturction_Mode_Selected",
                                 "House_Consturction_Mode_Selected"};
    const char* levelEvents[3] = {"Road_Contruction_Level_Selected_", "Tunnel_Contruction_Level_Selected_",
                                  "House_Contruction_Level_Selected_"};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        Log::clear();
        f.m->ModeSelection(mode);
        EXPECT_EQ(f.store().getInt("modeId", -1), mode);
        EXPECT_TRUE(f.active("scrollRect_" + std::to_string(mode)));
        EXPECT_TRUE(f.active("levelselection"));
        EXPECT_EQ(Log::count(modeEvents[mode]), 1);
        // The call and the store count levels from 0 while the event counts from 1: in mode 0,
        // level 3 is selected, 3 is stored and the event ends in 4.
        f.m->LevelSelected(mode + 3);
        EXPECT_EQ(Log::count(std::string(levelEvents[mode]) + std::to_string(mode + 4)), 1);
        EXPECT_EQ(f.store().getInt("levelNo" + std::to_string(mode), -1), mode + 3);
        EXPECT_TRUE(f.active("vehicleselection"));
        EXPECT_TRUE(f.active("vehiclesObject"));
        // The two back calls retrace the path one page at a time, garage to level page to mode
        // page, so the next round starts where this one did.
        f.m->VehicleBackButton();
        f.m->LevelbackButton();
        EXPECT_TRUE(f.active("modeselection"));
        EXPECT_FALSE(f.active("scrollRect_" + std::to_string(mode)));
    }
    EXPECT_EQ(Log::count("", true), 0);
}

TEST(MenuFlow, ReturnFromTheLastLevelOpensThatModesPage) {
    MenuFixture f;
    f.store().setInt("modeId", 2);
    GameConstants::islevelselection = true;
    f.open();
    // The request is used up by the opening; left set, it would send later openings to the level
    // page too.
    EXPECT_FALSE(GameConstants::islevelselection);
    EXPECT_FALSE(f.active("mainmenu"));
    EXPECT_TRUE(f.active("scrollRect_2"));
}

// Two kinds of key feed the page: one per mode holding the number of completed levels, and one per
// level and mode for a video unlock. In the table u is the first and flags lists the levels given
// the second.
TEST(LevelPage, StatesAfterThePageFill) {
    struct C {
        const char* name;
        int u;
        std::vector<int> flags;
        std::vector<LevelState> want;  // per level, after the fill
        float glide;
    };
    // A level opened by video looks like the current one but does not spin, so only one card on
    // the page draws the eye.
    const LevelState L{true, false, false, false, false}, D{false, false, true, true, false},
        Cur{false, true, false, true, true}, V{false, true, false, true, false};
    // In the second case u = 3 makes levels 0 to 2 done and level 3 current, and the flag opens
    // level 5. The flags on 0 and 2 change nothing, as those levels are done already. The list
    // glides to level 3 out of a last index of 8, or 0.375.
    C cases[] = {
        {"first start", 0, {}, {Cur, L, L, L, L, L, L, L, L}, 0.0f},
        {"u = 3, video flags on 2 and 5, flag on 0 ignored", 3, {0, 2, 5}, {D, D, D, Cur, L, V, L, L, L}, 3.0f / 8.0f},
        {"every level completed", 9, {}, {D, D, D, D, D, D, D, D, D}, 1.0f},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFixture f;
        f.store().setInt("unlockLevelPref1", c.u);
        // The level comes before the mode in the key, so level 5 of mode 1 is unlockLevelPref51.
        for (int l : c.flags) f.store().setInt("unlockLevelPref" + std::to_string(l) + "1", 1);
        f.open();
        f.m->ModeSelection(1);
        // With all nine levels completed, u is 9 and points past the last card, so there is no
        // current level to look at.
        if (c.u < 9) {
            const LevelState opening = stateOf(f, 1, c.u);
            EXPECT_FALSE(opening.lock) << "the current level's lock goes at once";
            EXPECT_FALSE(opening.playable) << "its play control waits for the fill";
        }
        f.run(1.5);
        const float mid = f.obj("level_pagebg")->getComponent<Image>()->fillAmount();
        EXPECT_GT(mid, 0.3f);
        EXPECT_LT(mid, 1.0f);
        f.run(1.6);
        EXPECT_FLOAT_EQ(f.obj("level_pagebg")->getComponent<Image>()->fillAmount(), 1.0f);
        EXPECT_TRUE(f.active("Content_LevelsSelectionOfMode_1"));
        for (int l = 0; l < 9; ++l) {
            SCOPED_TRACE(l);
            const LevelState s = stateOf(f, 1, l), w = c.want[l];
            EXPECT_EQ(s.lock, w.lock);
            EXPECT_EQ(s.open, w.open);
            EXPECT_EQ(s.done, w.done);
            EXPECT_EQ(s.playable, w.playable);
            EXPECT_EQ(s.spinning, w.spinning);
        }
        // The glide runs after the fill, so its end is checked only after this further wait.
        f.run(3.1);
        EXPECT_NEAR(scrollOf(f, 1), c.glide, 1e-4);
    }
}

// A card says four things: its state (one place for PLAY, DONE and LOCKED), its number, its
// caption and, when closed, the video offer. None may sit on another or leave the card.
TEST(LevelPage, CardKeepsStateNumberCaptionAndVideoApart) {
    MenuFixture f;
    f.open();
    // On a fresh store level 3 is locked, so its card has the video offer that the other parts
    // must keep clear of.
    GameObject* card = f.obj("Content_LevelsSelectionOfMode_0")->child(3);
    auto box = [](GameObject* o) { return o->getComponent<RectTransform>()->worldRect(); };
    GameObject* lock = card->child(kLock);
    const Rect state = box(lock->findChild("State"));
    EXPECT_EQ(box(card->child(kOpen)), state);
    EXPECT_EQ(box(card->child(kDone)), state);
    struct Part {
        const char* name;
        Rect r;
    };
    const Part parts[] = {{"state", state},
                          {"number", box(card->child(kPlay))},
                          {"caption", box(card->child(1))},
                          {"video", box(lock->findChild("WatcVideoToUnlock_3"))}};
    const Rect whole = box(card);
    for (size_t i = 0; i < std::size(parts); ++i) {
        SCOPED_TRACE(parts[i].name);
        // A part lies wholly inside the card exactly when cutting it with the card's rectangle
        // leaves it unchanged.
        EXPECT_EQ(whole.intersect(parts[i].r), parts[i].r) << "inside the card";
        // Starting at i + 1 compares each pair once and never a part with itself.
        for (size_t j = i + 1; j < std::size(parts); ++j) {
            const Rect both = parts[i].r.intersect(parts[j].r);
            // Parts that merely touch share an area of zero width or height and do not count as
            // overlapping.
            EXPECT_TRUE(both.w <= 0 || both.h <= 0) << "overlaps " << parts[j].name;
        }
    }
}

TEST(LevelPage, AnimationsStayWithTheModeTheyWereStartedFor) {
    MenuFixture f;
    f.open();
    f.m->ModeSelection(1);
    f.run(1);
    f.m->LevelbackButton();  // leaves mode 1 before its fill ends
    f.m->ModeSelection(2);
    f.run(1);
    // The first fill and jump were ended with the page: mode 1's list stays as the back left it.
    EXPECT_FALSE(f.obj("Content_LevelsSelectionOfMode_1")->activeSelf());
    f.run(2.1);
    EXPECT_TRUE(stateOf(f, 2, 0).playable);
    EXPECT_FALSE(stateOf(f, 1, 0).playable);
    EXPECT_FALSE(f.obj("Content_LevelsSelectionOfMode_1")->activeSelf());
    // A refresh mid-fill restarts it instead of running a second one beside it.
    f.m->VehicleBackButton();
    f.run(0.5);
    // The number of running animations is taken in the middle of the fill. If the refresh added a
    // fill without ending the old one, the number would rise.
    const int before = f.e.module<Tweens>().activeCount();
    f.m->refreshLevel();
    EXPECT_EQ(f.e.module<Tweens>().activeCount(), before);
    f.run(0.5);
    EXPECT_LT(f.obj("level_pagebg")->getComponent<Image>()->fillAmount(), 0.5f);
}

// The glide target divides the current level by the last index, 3 / 8 on a full page. With one
// button that becomes 0 / 0, which is not a number, so this list needs its own answer of 0.
TEST(LevelPage, AListOfOneButtonGlidesToItsStart) {
    MenuFixture f;
    f.open();
    GameObject* list = f.obj("Content_LevelsSelectionOfMode_0");
    // Destroyed objects stay among the children until a frame has run. That is why the loop can
    // walk the list by index, and why the count is checked only after the frame.
    for (int i = 1; i < list->childCount(); ++i) f.e.destroy(list->child(i));
    f.e.frame();
    ASSERT_EQ(list->childCount(), 1);
    f.m->ModeSelection(0);
    f.run(6.5);
    const float pos = scrollOf(f, 0);
    EXPECT_FALSE(std::isnan(pos));
    EXPECT_FLOAT_EQ(pos, 0.0f);
}

TEST(LevelPage, VideoUnlockOpensTheLevelAtOnceAndTheDialogCloses) {
    MenuFixture f;
    int asked = 0;
    std::function<void()> reward;
    // The reward is kept instead of being paid at once, which lets the test look at the page
    // between the request and the payment.
    adFacadeLink().ShowRewardedVideo = [&](std::function<void()> r) {
        ++asked;
        reward = std::move(r);
    };
    f.store().setInt("Avatar", 1);  // no avatar panel over the page
    f.store().setInt("DAILY_BONUS_DONT_SHOW_AGAIN", 0);
    f.open();
    f.m->ModeSelection(1);
    f.run(3.2);
    // The path leads through card 6 and its child 5, the lock part, to the video control.
    GameObject* video = f.obj("Content_LevelsSelectionOfMode_1/#6/#5/WatcVideoToUnlock_6");
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(f.e.module<Ui>().click(video));
    f.run(0.1);
    ASSERT_EQ(asked, 1);
    EXPECT_TRUE(stateOf(f, 1, 6).lock) << "nothing opens before the reward";
    reward();
    EXPECT_EQ(f.store().getInt("unlockLevelPref61", 0), 1);
    // No frame runs between the reward and these checks, so the card has to change within the
    // reward call itself.
    EXPECT_FALSE(stateOf(f, 1, 6).lock);
    EXPECT_TRUE(stateOf(f, 1, 6).open);
    EXPECT_TRUE(f.active("Confetti_particle"));
    EXPECT_TRUE(f.active("levelcongratulation_dialogue"));
    // Once the card has faded in, the page still shows through the dimmed screen around it.
    f.run(0.5);
    EXPECT_LT(f.obj("levelcongratulation_dialogue")->getComponent<Image>()->color.a, 0.9f);
    EXPECT_FLOAT_EQ(f.obj("levelcongratulation_dialogue/Card")->getComponent<Image>()->color.a, 1.0f);
    f.m->OK_Congraltuation_Reward();
    EXPECT_FALSE(f.active("Confetti_particle"));
    EXPECT_FALSE(f.active("levelcongratulation_dialogue"));
}

// A video can outlast the menu that asked for it. The reward callback must therefore write the
// unlock without relying on the menu object, and touch the page only if that object still exists.
TEST(LevelPage, RewardAfterTheMenuIsGoneStillStoresTheUnlock) {
    MenuFixture f;
    std::function<void()> reward;
    adFacadeLink().ShowRewardedVideo = [&](std::function<void()> r) { reward = std::move(r); };
    f.store().setInt("modeId", 0);
    f.open();
    f.m->WatcVideoToUnlock(4);
    f.e.loadScene("Game_Play");
    f.e.frame();
    ASSERT_FALSE(MainMenuHandler::instance);
    reward();
    // The ending 40 is level 4 of mode 0.
    EXPECT_EQ(f.store().getInt("unlockLevelPref40", 0), 1);
}

// The menu's top banner covers a strip along the top of the screen: no control of the menu, on any
// of its pages or panels, lies under it.
TEST(MenuFlow, NoControlUnderTheTopBannerStrip) {
    MenuFixture f;
    f.open();
    // Heights grow upwards on this canvas, so the strip begins at the canvas height less its own,
    // and a control's upper edge must not pass that line.
    const float top = f.e.module<Ui>().canvasSize().y - kTopBannerStrip;
    int controls = 0;
    f.e.forEachObject([&](GameObject& o) {
        if (!o.getComponent<Button>()) return;
        ++controls;
        const Rect r = o.getComponent<RectTransform>()->worldRect();
        EXPECT_LE(r.yMax(), top + 0.5f) << o.name;
    });
    // Without a least number, a walk that found no buttons would pass with nothing checked.
    EXPECT_GT(controls, 20);
}

TEST(LevelPage, AFinishedLevelsCardShowsItsBestTime) {
    MenuFixture f;
    f.store().setInt("unlockLevelPref0", 2);  // levels 0 and 1 done
    // The time is kept in tenths of a second: 754 is 75.4 seconds, shown as 1:15.4.
    f.store().setInt(GameConstants::bestTimeKey(0, 1), 754);
    f.store().setInt("modeId", 0);
    f.open();
    f.m->refreshLevel();
    GameObject* list = f.obj("Content_LevelsSelectionOfMode_0");
    auto best = [&](int level) { return list->child(level)->child(MainMenuHandler::kBestTime); };
    // Level 0 is done but has no stored time, so its label stays hidden instead of showing a time
    // of zero.
    EXPECT_FALSE(best(0)->activeSelf()) << "done, but no time kept";
    ASSERT_TRUE(best(1)->activeSelf());
    EXPECT_EQ(best(1)->getComponentInChildren<Text>(true)->text, "BEST 1:15.4");
    EXPECT_FALSE(best(2)->activeSelf());
}
