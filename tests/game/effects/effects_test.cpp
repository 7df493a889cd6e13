/*
 * Runs the cutscene, tween, coin-flight and timed-effect components inside a live engine and
 * checks what they leave behind: positions, angles, colours, active flags, the number of running
 * tweens and the lines in the log. For effects that start by themselves, a test fills in the
 * fields while the object is off and then switches it on, because enabling is what reads them;
 * coins and swipe hints wait for a call instead. Time moves only when a test steps frames, so
 * frame counts stand for seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/audio/sound_board_setup.h"
#include "game/audio/sound_manager.h"
#include "game/effects/cutscene_tweener.h"
#include "game/effects/timed_effects.h"
#include "game/effects/tween_components.h"
#include "platform/engine/animator.h"
#include "platform/engine/audio.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

// Each test gets a fresh engine, so its clock and tween count start from nothing. Log is static
// and outlives the engine; without the clear in SetUp, Log::count would also find lines from
// earlier tests.
struct Effects : ::testing::Test {
    Engine e{EngineConfig{"", 1, false}};
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
    }
    // With the default step 60 frames make one second, which is how the frame counts below are
    // derived.
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    GameObject* pose(const std::string& name, const Vec3& p, const Vec3& euler) {
        GameObject* o = e.createObject(name);
        o->setPosition(p);
        o->setEulerAngles(euler);
        return o;
    }
    GameObject* uiObj(GameObject* parent, const std::string& name) {
        GameObject* o = e.createObject(name, parent);
        o->addComponent<RectTransform>();
        return o;
    }
};

// ---- cutscene ------------------------------------------------------------------------------

TEST_F(Effects, OneShotRepeatsWithAJumpBackAndAHoldAndTurnsTheShorterWay) {
    auto sky = std::make_shared<Material>("Skybox");
    e.module<Rendering>().settings().skybox = sky;
    GameObject* cam = e.createObject("cam");
    GameObject* rig = e.createObject("CutsceneTweener");
    // Off while it is set up: enabling places the camera at once, so the camera and the shot list
    // must already be filled in.
    rig->setActive(false);
    auto* ct = rig->addComponent<CutsceneTweener>();
    ct->cameraObject = Ref<GameObject>(cam);
    // 350 -> 10 degrees of yaw: 20 degrees through 0, not 340 back through 180.
    ct->CameraTransform.push_back(
        {Ref<GameObject>(pose("a", {0, 5, 0}, {0, 350, 0})), Ref<GameObject>(pose("b", {10, 5, 0}, {0, 10, 0})), 1.0f});
    rig->setActive(true);
    EXPECT_NEAR(cam->position().x, 0, 1e-4f);
    frames(30);
    // At 0.75 of the turn the short way gives 350 + 15 = 5 degrees; the long way would give 350 -
    // 255 = 95 and fail.
    const float yaw = cam->eulerAngles().y;
    EXPECT_TRUE(yaw > 350 || yaw < 10) << yaw;
    // Out-quad at 0.5 s is 1 - 0.5 * 0.5 = 0.75, so x is 7.5. The camera moves about 0.17 a frame
    // here, so 0.3 allows for one frame of lag.
    EXPECT_NEAR(cam->position().x, 7.5f, 0.3f);  // half way in time, out-quad eased
    frames(31);                                  // the glide ends at 1 s: the camera holds its end pose
    EXPECT_NEAR(cam->position().x, 10, 1e-3f);
    // 64 frames are 1.07 s, still inside the 0.1 s hold that follows the 1 s glide.
    frames(3);
    EXPECT_NEAR(cam->position().x, 10, 1e-3f);
    // 69 frames are 1.15 s, about 0.05 s into the second glide, where x is at most 10 * (1 - 0.95
    // * 0.95) = 0.98. A few more frames here would break the bound of 1.
    frames(5);  // after 0.1 s of real time: back at the start, gliding again
    EXPECT_LT(cam->position().x, 1.0f);
    EXPECT_EQ(ct->shot(), 0);
    frames(120);
    EXPECT_GT(e.module<Tweens>().activeCount(), 0);  // still looping

    // The sky follows game time and stands while paused.
    EXPECT_NEAR(sky->getFloat("_Rotation"), static_cast<float>(e.time().time) * 0.4f, 1e-3f);
    const float turned = sky->getFloat("_Rotation");
    e.setTimeScale(0);
    frames(60);
    EXPECT_FLOAT_EQ(sky->getFloat("_Rotation"), turned);
}

// Switching the component off and on must stop the old sequence before a new one starts; otherwise
// two loops would pull at the same camera.
TEST_F(Effects, EnablingAgainDuringAGlideRunsOneLoopAndAnEmptyListIsAnErrorLine) {
    const Log::Expected provoked("CutsceneTweener on Empty: shot 0 of 0 does not exist; the cutscene stops");
    GameObject* cam = e.createObject("cam");
    GameObject* rig = e.createObject("CutsceneTweener");
    rig->setActive(false);
    auto* ct = rig->addComponent<CutsceneTweener>();
    ct->cameraObject = Ref<GameObject>(cam);
    // The two shots run at z 0 and z 100, each 1 s long, so the list has a second entry to advance
    // to and wrap from.
    for (int i = 0; i < 2; ++i)
        ct->CameraTransform.push_back({Ref<GameObject>(pose("s" + std::to_string(i), {0, 0, 100.0f * i}, {})),
                                       Ref<GameObject>(pose("e" + std::to_string(i), {10, 0, 100.0f * i}, {})), 1.0f});
    rig->setActive(true);
    const int oneLoop = e.module<Tweens>().activeCount();  // the sequence and its two tweens
    frames(30);
    ct->setEnabled(false);
    ct->setEnabled(true);  // restart at shot 0, placed at once
    EXPECT_NEAR(cam->position().x, 0, 1e-4f);
    // An old sequence left running would make this twice oneLoop.
    EXPECT_EQ(e.module<Tweens>().activeCount(), oneLoop);
    frames(67);  // 1 s glide + hold: shot 1 now
    EXPECT_EQ(ct->shot(), 1);
    EXPECT_EQ(e.module<Tweens>().activeCount(), oneLoop);
    // 134 frames since the restart are 2.23 s, past two rounds of 1.1 s, so the index has wrapped
    // from 1 to 0.
    frames(67);
    EXPECT_EQ(ct->shot(), 0);

    GameObject* empty = e.createObject("Empty");
    // The object is already active, so the empty list is reported while the component is being
    // added; no frame is needed before the count.
    empty->addComponent<CutsceneTweener>();
    EXPECT_EQ(Log::count("CutsceneTweener", true), 1);
}

// ---- tween components ----------------------------------------------------------------------

TEST_F(Effects, PathTweenerMovesAndTurnsOnTheSquareTimings) {
    GameObject* obj = e.createObject("mover");
    auto* pt = obj->addComponent<PathTweener>();
    // Switched off before the waypoints go in, so that the route started by the next enabling sees
    // all four.
    obj->setActive(false);
    for (int i = 0; i < 4; ++i)
        pt->pathTransforms.emplace_back(
            pose("wp" + std::to_string(i), {10.0f * (i + 1), 0, 0}, {0, 20.0f * (i + 1), 0}));
    obj->setActive(true);
    // Steps to an absolute game time rather than by a number of frames, so errors do not add up
    // over the checks. The 1e-6 keeps rounding in the summed time from costing an extra frame.
    auto at = [&](double s) {
        while (e.time().time < s - 1e-6) e.frame(1.0 / 60);
    };
    // Moves of d = 1 s start at 0, 3, 8, 15; turns at 1, 5, 11, 19.
    struct Check {
        double t;
        float x, yaw;
    };
    // For waypoint n, counted from 1, the move starts at n * n - 1 and the turn at n * n + n - 1.
    // For n = 3 that is 8 and 11, so x reaches 30 at 9 s and yaw reaches 60 at 12 s.
    const Check checks[] = {{1.0, 10, 0},   {2.0, 10, 20},  {3.0, 10, 20},  {4.0, 20, 20},  {5.0, 20, 20},
                            {6.0, 20, 40},  {8.0, 20, 40},  {9.0, 30, 40},  {11.0, 30, 40}, {12.0, 30, 60},
                            {15.0, 30, 60}, {16.0, 40, 60}, {19.0, 40, 60}, {20.0, 40, 80}};
    for (const Check& c : checks) {
        // 0.02 s is longer than one frame (0.0167 s), so even a step past the target stops short
        // of the boundary, before the next move or turn can begin. The tolerances cover the small
        // part still to go.
        at(c.t - 0.02);  // just before each boundary
        EXPECT_NEAR(obj->position().x, c.x, 0.6f) << "at " << c.t;
        EXPECT_NEAR(obj->eulerAngles().y, c.yaw, 1.5f) << "at " << c.t;
    }
    // The last turn ends at 20 s; a route that looped would still hold tweens after this second.
    frames(60);
    EXPECT_EQ(e.module<Tweens>().activeCount(), 0);
}

// Covers three rules: the delay holds back the image but not the text, the image carries two fades
// together, and the scale outlasts the fade by a second.
TEST_F(Effects, TweenManagerFadesItsImageTwiceTextsAtOnceAndScalesForDurationPlusOne) {
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* panel = uiObj(canvas, "panel");
    panel->setActive(false);
    auto* img = panel->addComponent<Image>();
    auto* label = uiObj(panel, "label")->addComponent<Text>();
    auto* tm = panel->addComponent<TweenManager>();
    // The slide is switched off so that the count of four below is three fades and one scale.
    tm->isPosition = false;
    tm->isFade = true;
    tm->fadedelay = 0.5f;
    tm->isScale = true;
    tm->startScale = 2;
    tm->endScale = 1;
    panel->setActive(true);
    // Own image: one fade with the default ease and one with `ease`; the label: one, at once.
    EXPECT_EQ(e.module<Tweens>().activeCount(), 4);
    EXPECT_FLOAT_EQ(img->color.a, 1);
    frames(15);  // 0.25 s: the image waits out its delay; the label is already fading
    EXPECT_FLOAT_EQ(img->color.a, 1);
    EXPECT_LT(label->color.a, 0.9f);
    // 90 frames in all: 0.5 s of delay and 1 s of fade have just passed, while the scale is still
    // on its way from 2 to 1.
    frames(75);  // 1.5 s
    EXPECT_NEAR(img->color.a, 0, 1e-4f);
    EXPECT_GT(panel->localScale().x, 1.05f);  // the scale step lasts 2 s
    // 121 frames are 2.02 s, just past the end of the scale.
    frames(31);
    EXPECT_NEAR(panel->localScale().x, 1, 1e-4f);
}

// A panel can be closed and reopened in mid-slide, so enabling must stop the earlier slide and put
// the panel back at startY; two slides would fight over one position.
TEST_F(Effects, TweenManagerRestartsItsSlideWhenEnabledAgainAndRunsBehindAPause) {
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* panel = uiObj(canvas, "panel");
    panel->setActive(false);
    auto* rt = panel->getComponent<RectTransform>();
    auto* tm = panel->addComponent<TweenManager>();
    tm->startY = -800;
    tm->endY = 0;
    // Game time stands still from here on, so movement shows that the slide runs on real time.
    e.setTimeScale(0);
    panel->setActive(true);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -800);
    frames(30);
    EXPECT_GT(rt->anchoredPosition.y, -500);
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -800);
    EXPECT_EQ(e.module<Tweens>().activeCount(), 1);  // the first slide was stopped
    frames(61);
    EXPECT_NEAR(rt->anchoredPosition.y, 0, 1e-3f);
}

// A clear isZ does not mean that z is left alone: enabling writes endZ straight away, so the 7 is
// lost, while x keeps its 1.
TEST_F(Effects, TweenManager3DWithZClearJumpsToEndZAndStays) {
    GameObject* o = e.createObject("prop");
    o->setLocalPosition({1, 2, 7});
    o->setActive(false);
    auto* t = o->addComponent<TweenManager3D>();
    t->isZ = false;
    t->startY = 5;
    t->endY = 0;
    t->endZ = 0;
    o->setActive(true);
    EXPECT_FLOAT_EQ(o->localPosition().z, 0);
    EXPECT_FLOAT_EQ(o->localPosition().y, 5);
    frames(70);
    EXPECT_NEAR(o->localPosition().y, 0, 1e-4f);
    EXPECT_FLOAT_EQ(o->localPosition().z, 0);
    EXPECT_FLOAT_EQ(o->localPosition().x, 1);
}

TEST_F(Effects, ScaleTweenPlaysTheStarOnceOnlyWhenItDoesNotLoop) {
    buildSoundBoard(e);
    frames(1);
    // The star sound is looked up by child position, so this index depends on the order in which
    // buildSoundBoard makes its sources.
    AudioSource* star = SoundManager_Script::instance->gameObject().child(11)->getComponent<AudioSource>();
    for (bool loop : {true, false}) {
        // Silences the source first, so that a sound from the previous round is not counted in
        // this one.
        star->stop();
        GameObject* s = e.createObject(loop ? "loop" : "once");
        s->setActive(false);
        auto* st = s->addComponent<ScaleTween>();
        st->isX = st->isY = true;
        st->endX = st->endY = 1;
        st->duration = 0.5f;
        st->isLoop = loop;
        s->setActive(true);
        EXPECT_FLOAT_EQ(s->localScale().z, 0);
        // Gathered over all 120 frames, since a short sound may be over before the loop ends. They
        // are 2 s, four times the 0.5 s duration, so a looping tween gets several chances to play
        // the sound wrongly.
        bool played = false;
        for (int i = 0; i < 120; ++i) {
            e.frame();
            played = played || star->isPlaying();
        }
        EXPECT_EQ(played, !loop) << (loop ? "looping" : "once");
    }
}

// All coins are made at the call, wait one second and then leave one per frame. Flights can
// overlap, so each must keep its own coins.
TEST_F(Effects, CurrencyCoinsLeaveOneFrameApartAfterASecondAndASecondCallFliesItsOwn) {
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* templates = e.createObject("Templates", canvas);
    templates->setActive(false);
    GameObject* coin = uiObj(templates, "coin");
    auto* target = uiObj(canvas, "target")->getComponent<RectTransform>();
    target->anchoredPosition = {600, 300};
    GameObject* box = uiObj(canvas, "CurrencyTweener");
    auto* ct = box->addComponent<CurrencyTweener>();
    ct->targetTransform = Ref<RectTransform>(target);
    ct->currencyTemplate = Ref<GameObject>(coin);
    ct->currencyAmount = 50;
    e.frame();
    ct->AddCurrency();
    EXPECT_EQ(box->childCount(), 50);
    // One frame short of the 1 s wait, so nothing may be flying yet.
    frames(59);
    EXPECT_EQ(e.module<Tweens>().activeCount(), 0);
    ct->AddCurrency();  // while the first flight waits: its list must not move under it
    // -1 means not seen yet. A flight that never lands keeps it and fails the EXPECT_GE checks
    // below.
    int frame = 0, first = -1, last = -1, lastOfAll = -1;
    // Children 0 to 49 belong to the first call and 50 to 99 to the second. World positions are
    // compared because coins and target have different parents.
    auto arrived = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (std::fabs(box->child(i)->getComponent<RectTransform>()->worldPivot().x - target->worldPivot().x) > 0.6f)
                return false;
        return true;
    };
    while (frame < 260) {
        e.frame();
        ++frame;
        if (e.module<Tweens>().activeCount() > 0 && first < 0) first = frame;
        if (last < 0 && arrived(0, 50)) last = frame;
        if (lastOfAll < 0 && arrived(0, 100)) lastOfAll = frame;
    }
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 3);  // 1 s of real time after the first call
    // The last of the first 50 leaves 49 frames after the first and lands within 0.5 s.
    EXPECT_GE(last, first + 49);
    EXPECT_LE(last, first + 49 + 31);
    // The second flight leaves a second after its call and sends its own 50, not the first 50 again.
    EXPECT_GE(lastOfAll, first + 59 + 49);
    // With first at most 3 this is at most 143, well inside the 260 frames of the loop.
    EXPECT_LE(lastOfAll, first + 60 + 49 + 31);
    // The arrival test looks only at x, so y is checked once everything has landed.
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(box->child(i)->getComponent<RectTransform>()->worldPivot().y, target->worldPivot().y, 0.6f) << i;
}

// ---- timed effects -------------------------------------------------------------------------

TEST_F(Effects, ShinerCyclesALoneObjectDarkAndAccumulatesThreeStars) {
    const Log::Expected provoked("EnableShiner on none: no shineobj; nothing shines");
    GameObject* lone = e.createObject("lone");
    GameObject* one = e.createObject("one", lone);
    // One entry and no starrate: the object ends up dark although it was created active.
    auto* cyc = lone->addComponent<EnableShiner>();
    cyc->shineobj = {Ref<GameObject>(one)};

    GameObject* row = e.createObject("row");
    auto* acc = row->addComponent<EnableShiner>();
    acc->starrate = true;
    std::vector<GameObject*> stars;
    for (int i = 0; i < 3; ++i) {
        stars.push_back(e.createObject("star_" + std::to_string(i), row));
        stars.back()->setActive(false);
        acc->shineobj.emplace_back(stars.back());
    }
    auto lit = [&] {
        int n = 0;
        for (GameObject* s : stars) n += s->activeSelf() ? 1 : 0;
        return n;
    };
    e.setTimeScale(0);  // real time: the row runs behind a results panel
    e.frame();
    const int expected[] = {1, 2, 3, 1, 2, 3, 1};
    // Each step is 120 frames, 2 s. A full row falls back to one star, not to none, so the first
    // star is lit at every check.
    for (int step = 0; step < 7; ++step) {
        EXPECT_EQ(lit(), expected[step]) << "step " << step;
        EXPECT_TRUE(stars[0]->activeSelf());
        EXPECT_FALSE(one->activeSelf());
        frames(120);
    }
    row->setActive(false);
    row->setActive(true);
    const int kept = lit();
    // 600 frames would be five steps. Five is no multiple of three, so a row still running would
    // show a different count.
    frames(600);
    EXPECT_EQ(lit(), kept);  // it does not start again

    GameObject* none = e.createObject("none");
    none->addComponent<EnableShiner>();
    e.frame();
    EXPECT_EQ(Log::count("EnableShiner", true), 1);
}

TEST_F(Effects, SpritesChangeEveryFrameWithNoDelayAndNoSpritesIsAnErrorLine) {
    const Log::Expected provoked("SpriteAnimationManager on anim: no sprites; nothing animates");
    GameObject* o = e.createObject("anim");
    o->setActive(false);
    o->addComponent<RectTransform>();
    auto* img = o->addComponent<Image>();
    auto* sa = o->addComponent<SpriteAnimationManager>();
    sa->sprites = {"f0", "f1", "f2"};
    sa->timeDelay = 0;
    o->setActive(true);
    std::string seen;
    for (int i = 0; i < 7; ++i) {
        // Read before the frame is stepped, so the first digit is the sprite set by enabling
        // itself.
        seen += img->sprite.back();
        e.frame();
    }
    EXPECT_EQ(seen, "0120120");

    sa->timeDelay = 6;  // six frame times a sprite
    o->setActive(false);
    // Seven steps left f1 showing, so f0 here proves that enabling starts the list over.
    o->setActive(true);
    EXPECT_EQ(img->sprite, "f0");
    frames(5);
    EXPECT_EQ(img->sprite, "f0");
    // Eight frames in all, between the change at six and the next at twelve.
    frames(3);
    EXPECT_EQ(img->sprite, "f1");

    sa->sprites.clear();
    o->setActive(false);
    o->setActive(true);
    frames(3);
    EXPECT_EQ(Log::count("SpriteAnimationManager", true), 1);
}

// Only one hint may show at a time, and the one switched off returns to its start pose instead of
// freezing in mid-swipe.
TEST_F(Effects, HintsRightThenLeftLeaveOnlyTheLeftFromItsStart) {
    const Log::Expected provoked("tuthandler on tuthandler: a hint animator is missing");
    GameObject* o = e.createObject("tuthandler");
    o->setActive(false);
    auto clip = std::make_shared<AnimationClip>("swipe", true);
    clip->key("", AnimProperty::Position, 0, Vec3{0, 0, 0}).key("", AnimProperty::Position, 1, Vec3{10, 0, 0});
    auto hint = [&](const std::string& n) {
        auto* a = e.createObject(n, o)->addComponent<Animator>();
        a->addClip(clip);
        a->defaultClip = "swipe";
        return a;
    };
    Animator* right = hint("rightanimator");
    Animator* left = hint("leftanimator");
    auto* th = o->addComponent<tuthandler>();
    th->rightanimator = Ref<Animator>(right);
    th->leftanimator = Ref<Animator>(left);
    o->setActive(true);
    EXPECT_FALSE(right->enabled());
    EXPECT_FALSE(left->enabled());
    th->setRightAnimator();
    // Half a second into a one-second swipe of 10 units, far enough to tell that the pose is reset
    // afterwards.
    frames(30);
    EXPECT_GT(right->gameObject().localPosition().x, 1);
    th->setLeftAnimator();
    EXPECT_FALSE(right->enabled());
    EXPECT_TRUE(left->enabled());
    EXPECT_FLOAT_EQ(right->gameObject().localPosition().x, 0);  // put back to its start
    th->leftanimator = {};
    th->setRightAnimator();  // one missing: nothing switches, one error line
    EXPECT_FALSE(right->enabled());
    EXPECT_EQ(Log::count("tuthandler", true), 1);
    // Switched on by hand, because the refused call above left it off and the next check needs
    // something to put out.
    right->setEnabled(true);
    th->offallanimator();  // one missing: the other still goes out
    EXPECT_FALSE(right->enabled());
    EXPECT_EQ(Log::count("tuthandler", true), 2);
}

}  // namespace
}  // namespace sw::game
