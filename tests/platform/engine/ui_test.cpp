// UI layout, the pointer dispatcher, the controls and the Input module.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

using namespace sw;

namespace {

struct UiTest : ::testing::Test {
    UiTest() {
        Log::setEcho(false);
        Log::clear();
        canvas = e.createObject("Canvas");
        canvas->addComponent<Canvas>();
        dispatcher = e.createObject("EventSystem");
        dispatcher->addComponent<EventSystem>();
        e.frame();
    }

    // Makes an image of the given size, on the canvas if parent is null. The anchors keep their
    // defaults, which the tests rely on to be the parent's centre: on the 1920 by 1080 reference
    // screen, pos {0, 0} puts the widget's middle at (960, 540). Positions are in reference pixels
    // with y going up.
    GameObject* widget(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
        GameObject* o = e.createObject(name, parent ? parent : canvas);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        o->addComponent<Image>();
        return o;
    }
    Button* button(const std::string& name, Vec2 pos, Vec2 size, int* clicks, GameObject* parent = nullptr) {
        auto* b = widget(name, parent, pos, size)->addComponent<Button>();
        b->onClick.push_back([clicks] { ++*clicks; });
        return b;
    }
    // Runs frames until every queued pointer event has been consumed.
    void settle() {
        // The cap of 100 frames lets a test go on to its checks, instead of hanging, if the queue
        // never empties.
        for (int i = 0; i < 100 && ui.busy(); ++i) e.frame();
    }

    Engine e{EngineConfig{"", 1, false}};
    Ui& ui = e.module<Ui>();
    Input& input = e.module<Input>();
    GameObject* canvas = nullptr;
    GameObject* dispatcher = nullptr;
};

void expectRect(const Rect& r, const Rect& want) {
    EXPECT_NEAR(r.x, want.x, 1e-3f);
    EXPECT_NEAR(r.y, want.y, 1e-3f);
    EXPECT_NEAR(r.w, want.w, 1e-3f);
    EXPECT_NEAR(r.h, want.h, 1e-3f);
}

TEST_F(UiTest, RectFromAnchorsPivotScaleAndRotation) {
    struct Case {
        const char* what;
        Vec2 aMin, aMax, pos, size, pivot;
        Vec3 scale;
        float rotZ;
        Rect want;
    };
    // want is the lower left corner and size of the box round the widget. Centred: the middle is
    // (960 + 100, 540 + 50), and less half of 200 by 100 that gives (960, 540). Stretched:
    // sizeDelta adds to the parent's size, so 1920 - 20 = 1900 with 10 left on each side. Quarter
    // turn: 200 by 100 becomes 100 by 200 round (960, 540), so the corner is (910, 440).
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100}, {0.5f, 0.5f}, {1, 1, 1}, 0, {960, 540, 200, 100}},
        {"stretched, inset", {0, 0}, {1, 1}, {0, 0}, {-20, -20}, {0.5f, 0.5f}, {1, 1, 1}, 0, {10, 10, 1900, 1060}},
        {"bottom-left pivot", {0, 0}, {0, 0}, {10, 20}, {100, 50}, {0, 0}, {1, 1, 1}, 0, {10, 20, 100, 50}},
        {"top-right anchor", {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1, 1}, {1, 1, 1}, 0, {1810, 1020, 100, 50}},
        {"scaled about corner pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {0, 0},
         {2, 2, 1},
         0,
         {960, 540, 200, 200}},
        {"scaled about centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {0.5f, 0.5f},
         {0.5f, 0.5f, 1},
         0,
         {935, 515, 50, 50}},
        {"quarter turn",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {0.5f, 0.5f},
         {1, 1, 1},
         90,
         {910, 440, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = e.createObject("w", canvas);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = c.aMin;
        rt->anchorMax = c.aMax;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        rt->pivot = c.pivot;
        // Scale and rotation are set on the object, not on the RectTransform, and both act about
        // the pivot: scale 2 with the pivot in the lower left corner keeps that corner at (960,
        // 540) and doubles the size.
        o->setLocalScale(c.scale);
        o->setLocalEulerAngles({0, 0, c.rotZ});
        expectRect(rt->worldRect(), c.want);
    }
}

TEST_F(UiTest, ParentScaleAndRotationCarryTheSubtree) {
    GameObject* parent = widget("parent", nullptr, {0, 0}, {100, 100});
    GameObject* child = widget("child", parent, {50, 0}, {10, 10});
    parent->setLocalScale({2, 2, 1});
    // The child's offset of 50 is scaled along with its size: the middle is at 960 + 100 = 1060
    // and the box is 20 wide, so x starts at 1050.
    expectRect(child->getComponent<RectTransform>()->worldRect(), {1050, 530, 20, 20});

    parent->setLocalEulerAngles({0, 0, 90});  // the child swings round the parent's pivot
    expectRect(child->getComponent<RectTransform>()->worldRect(), {950, 630, 20, 20});
    EXPECT_TRUE(child->getComponent<RectTransform>()->containsPoint({960, 640}));
    EXPECT_FALSE(child->getComponent<RectTransform>()->containsPoint({1060, 540}));

    // A wider screen widens the canvas; a stretched child follows, pixels convert by height.
    ui.setScreenSize({1200, 540});
    GameObject* full = e.createObject("full", canvas);
    auto* rt = full->addComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    expectRect(rt->worldRect(), {0, 0, 2400, 1080});
    // Screen y goes down from the top and reference y goes up from the bottom, so y = 0 becomes
    // 1080.
    Vec2 p = ui.screenToReference({600, 0});  // top middle of the window
    EXPECT_NEAR(p.x, 1200, 1e-3f);
    EXPECT_NEAR(p.y, 1080, 1e-3f);
}

TEST_F(UiTest, ClickReachesOnlyTheTopMostControl) {
    int under = 0, over = 0, overlay = 0;
    // Both sit on the canvas, and the later one draws on top. Under spans x 860 to 1060 and Over
    // 910 to 1110, so Under's centre at 960 lies beneath Over while x = 870 is Under's alone.
    Button* a = button("Under", {0, 0}, {200, 200}, &under);
    Button* b = button("Over", {50, 0}, {200, 200}, &over);

    std::string why;
    // click() aims at the centre of the control and refuses if something else would take the press
    // there, naming it in why.
    EXPECT_FALSE(ui.click(&a->gameObject(), &why));
    EXPECT_EQ(why, "covered by Canvas/Over");

    // An accepted click is just queued: the press goes out in the next frame and the release in
    // the one after, so it takes two frames to count.
    ASSERT_TRUE(ui.click(&b->gameObject(), &why)) << why;
    e.frame();  // down
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(over, 0);
    e.frame();  // up over the same control: the click
    EXPECT_FALSE(ui.busy());
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);

    // Where only the lower one lies, a raw tap reaches it.
    input.pointerDown(1, {870, 540});
    input.pointerUp(1, {870, 540});
    e.frame();
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 1);

    // A nested canvas earlier in the hierarchy but with a higher sort order draws over both.
    GameObject* top = e.createObject("Overlay", canvas);
    // Sibling index 0 would put the overlay beneath the two buttons; the sort order of its own
    // canvas outranks that.
    top->setSiblingIndex(0);
    top->addComponent<Canvas>()->sortOrder = 10;
    button("Modal", {0, 0}, {600, 600}, &overlay, top);
    EXPECT_FALSE(ui.click(&b->gameObject(), &why));
    EXPECT_EQ(why, "covered by Canvas/Overlay/Modal");
    input.pointerDown(2, {1010, 540});
    input.pointerUp(2, {1010, 540});
    e.frame();
    EXPECT_EQ(overlay, 1);
    EXPECT_EQ(over, 1);
}

TEST_F(UiTest, ReleaseOverAnotherControlIsNoClick) {
    int left = 0, right = 0;
    button("L", {-300, 0}, {100, 100}, &left);
    button("R", {300, 0}, {100, 100}, &right);
    // L is centred on 960 - 300 = 660 and R on 1260. A click needs the down and the up on the same
    // control, so this drag from one to the other counts for neither.
    input.pointerDown(3, {660, 540});
    e.frame();
    input.pointerMove(3, {1260, 540});
    input.pointerUp(3, {1260, 540});
    e.frame();
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
}

TEST_F(UiTest, NothingReactsWhileTheDispatcherIsInactive) {
    int clicks = 0;
    Button* b = button("B", {0, 0}, {100, 100}, &clicks);
    auto* hold = widget("Hold", nullptr, {400, 0}, {100, 100})->addComponent<HoldControl>();
    int released = 0;
    hold->onRelease.push_back([&] { ++released; });

    int finger = 0;
    std::string why;
    ASSERT_TRUE(ui.press(&hold->gameObject(), &finger, &why)) << why;
    e.frame();
    ASSERT_TRUE(hold->pressed());

    dispatcher->setActive(false);
    EXPECT_FALSE(ui.click(&b->gameObject(), &why));
    EXPECT_EQ(why, "no active input dispatcher");
    // This tap is swallowed, not saved up: after the dispatcher is active again the count ends at
    // 1, from the later click alone.
    input.pointerDown(4, {960, 540});
    input.pointerUp(4, {960, 540});
    e.frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->pressed());

    // A hold pressed before still hears its release, so nothing sticks.
    ASSERT_TRUE(ui.release(finger, &why)) << why;
    settle();
    EXPECT_FALSE(hold->pressed());
    EXPECT_EQ(released, 1);

    dispatcher->setActive(true);
    ASSERT_TRUE(ui.click(&b->gameObject(), &why)) << why;
    settle();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, NonInteractableControlRefusesAndStillCovers) {
    int under = 0, off = 0;
    button("Under", {0, 0}, {300, 300}, &under);
    Button* b = button("Off", {0, 0}, {100, 100}, &off);
    b->interactable = false;
    std::string why;
    EXPECT_FALSE(ui.click(&b->gameObject(), &why));
    EXPECT_EQ(why, "not interactable");
    input.pointerDown(5, {960, 540});
    input.pointerUp(5, {960, 540});
    e.frame();
    EXPECT_EQ(off, 0);
    EXPECT_EQ(under, 0);  // the disabled button takes the tap and does nothing with it

    // A canvas group above can lock a control that is interactable itself.
    b->interactable = true;
    // The group sits on the canvas and so governs the controls below it. interactable = false
    // locks the button, while blocksRaycasts = false takes it out of the search for what a press
    // hits, hence the different reason.
    auto* group = canvas->addComponent<CanvasGroup>();
    group->interactable = false;
    EXPECT_FALSE(ui.click(&b->gameObject(), &why));
    EXPECT_EQ(why, "not interactable");
    group->interactable = true;
    group->blocksRaycasts = false;
    EXPECT_FALSE(ui.click(&b->gameObject(), &why));
    EXPECT_EQ(why, "nothing takes a press at its centre");
}

// Greyed out is for a control that cannot be pressed now; a progress bar (a slider nobody may
// drag) keeps its own colours.
TEST_F(UiTest, OnlyPressableControlsLookDisabled) {
    int clicks = 0;
    button("Off", {0, 0}, {100, 100}, &clicks)->interactable = false;
    button("On", {200, 0}, {100, 100}, &clicks);
    widget("Bar", nullptr, {0, 300}, {400, 40})->addComponent<Slider>()->interactable = false;
    std::map<std::string, bool> seen;
    ui.forEachDrawable([&](const Drawable& d) { seen[d.object->name] = d.disabled; });
    EXPECT_EQ(seen, (std::map<std::string, bool>{{"Bar", false}, {"Off", true}, {"On", false}}));
}

TEST_F(UiTest, TwoHoldsAtOnceAndReleaseWhenHidden) {
    auto* left = widget("left", nullptr, {-400, 0}, {100, 100})->addComponent<HoldControl>();
    auto* gas = widget("gas", nullptr, {400, 0}, {100, 100})->addComponent<HoldControl>();
    std::vector<std::string> log;
    left->onPress.push_back([&] { log.push_back("left+"); });
    left->onRelease.push_back([&] { log.push_back("left-"); });
    gas->onPress.push_back([&] { log.push_back("gas+"); });
    gas->onRelease.push_back([&] { log.push_back("gas-"); });

    int f1 = 0, f2 = 0;
    std::string why;
    ASSERT_TRUE(ui.press(&left->gameObject(), &f1, &why)) << why;
    ASSERT_TRUE(ui.press(&gas->gameObject(), &f2, &why)) << why;
    EXPECT_NE(f1, f2);
    e.frame();
    EXPECT_TRUE(left->pressed());
    EXPECT_TRUE(gas->pressed());
    EXPECT_EQ(input.heldCount(), 2);

    ASSERT_TRUE(ui.release(f1, &why));
    settle();
    EXPECT_FALSE(left->pressed());
    EXPECT_TRUE(gas->pressed());
    EXPECT_EQ(gas->pressValue(), 1.0f);
    // A spawned copy of a held control starts unpressed.
    EXPECT_FALSE(e.instantiate(gas->gameObject(), canvas)->getComponent<HoldControl>()->pressed());

    // Hiding the panel under a held finger reports the release at once, and only once.
    gas->gameObject().setActive(false);
    EXPECT_FALSE(gas->pressed());
    // The finger itself is still down, so lifting it succeeds, but the log gains no second gas-.
    // Lifting it once more fails, since f2 is no longer held.
    ASSERT_TRUE(ui.release(f2, &why));
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"left+", "gas+", "left-", "gas-"}));
    EXPECT_FALSE(ui.release(f2, &why));
}

TEST_F(UiTest, PointerStateAndMouseAxes) {
    input.pointerDown(7, {100, 100});
    e.frame();
    EXPECT_TRUE(input.getMouseButtonDown(0));
    EXPECT_TRUE(input.getMouseButton(0));
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);

    input.pointerMove(7, {120, 90});
    input.pointerMove(7, {130, 80});
    e.frame();
    EXPECT_FALSE(input.getMouseButtonDown(0));
    // Moves within a frame add up, at a tenth per pixel: 130 - 100 = 30 gives 3, and 80 - 100 =
    // -20 gives -2.
    EXPECT_NEAR(input.axis("Mouse X"), 3.0f, 1e-5f);
    EXPECT_NEAR(input.axis("Mouse Y"), -2.0f, 1e-5f);

    // A second finger is not the primary pointer: its movement leaves the axes alone.
    input.pointerDown(8, {500, 500});
    input.pointerMove(8, {900, 500});
    e.frame();
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);
    EXPECT_TRUE(input.pointerHeld(8));

    input.pointerUp(7, {130, 80});
    e.frame();
    EXPECT_TRUE(input.getMouseButtonUp(0));
    // Finger 8 is still down here, yet the mouse button reads up: it follows the primary pointer,
    // not whichever finger is held.
    EXPECT_FALSE(input.getMouseButton(0));
    // The up state lasts one frame; in the next one the pointer itself is forgotten.
    e.frame();
    EXPECT_FALSE(input.getMouseButtonUp(0));
    EXPECT_EQ(input.pointer(7), nullptr);

    // Key names match whatever their case: Left goes in and left is asked for. The down and up
    // flags hold for one frame, while getKey() holds until the key is lifted.
    input.keyDown("Left");
    e.frame();
    EXPECT_TRUE(input.getKeyDown("left"));
    EXPECT_EQ(input.axis("Horizontal"), -1.0f);
    e.frame();
    EXPECT_FALSE(input.getKeyDown("left"));
    EXPECT_TRUE(input.getKey("left"));
    input.keyUp("left");
    e.frame();
    EXPECT_TRUE(input.getKeyUp("left"));
    EXPECT_FALSE(input.getKey("left"));
}

TEST_F(UiTest, SliderClampsAndMovesItsFill) {
    GameObject* o = widget("progress_bar", nullptr, {0, 0}, {1000, 40});
    auto* s = o->addComponent<Slider>();
    GameObject* fill = e.createObject("Fill", o);
    auto* fr = fill->addComponent<RectTransform>();
    fr->anchorMin = {0, 0};
    fr->anchorMax = {1, 1};
    fr->sizeDelta = {0, 0};
    // The slider shows its value by moving the fill's right anchor to value / max, so the fill is
    // given stretched anchors and no size of its own.
    s->fillRect = fr;
    std::vector<float> changes;
    s->onValueChanged.push_back([&](float v) { changes.push_back(v); });
    s->setMaxValue(10);

    struct Case {
        float set, want;
    };
    // The second 2.5 is there to show that setting the same value fires no event: four calls,
    // three changes.
    for (Case c : {Case{12, 10}, Case{-1, 0}, Case{2.5f, 2.5f}, Case{2.5f, 2.5f}}) {
        s->setValue(c.set);
        EXPECT_EQ(s->value(), c.want) << c.set;
    }
    EXPECT_EQ(changes, (std::vector<float>{10, 0, 2.5f}));
    EXPECT_NEAR(fr->anchorMax.x, 0.25f, 1e-6f);
    // Lowering the maximum below the value pulls the value down with it, from 2.5 to 2, and the
    // fill is then full.
    s->setMaxValue(2);
    EXPECT_EQ(s->value(), 2.0f);
    EXPECT_NEAR(fr->anchorMax.x, 1.0f, 1e-6f);

    // A press on the bar sets the value where it lands.
    input.pointerDown(9, {460 + 250, 540});
    e.frame();
    // The bar starts at 960 - 500 = 460, so the press is a quarter along: 0.25 * 2 = 0.5. The
    // press alone sets it, with no release.
    EXPECT_NEAR(s->value(), 0.5f, 1e-4f);
}

struct ScrollFixture : UiTest {
    ScrollFixture() {
        // The view spans x 460 to 1460 and the content is 3000 wide, fixed to the view's left edge
        // by its anchors and pivot. That leaves 2000 to scroll, so contentLeft() is 460 minus 2000
        // times the position.
        view = widget("Levels", nullptr, {0, 0}, {1000, 300});
        sv = view->addComponent<ScrollView>();
        GameObject* c = e.createObject("Content", view);
        content = c->addComponent<RectTransform>();
        content->anchorMin = {0, 0};
        content->anchorMax = {0, 1};
        content->pivot = {0, 0.5f};
        content->sizeDelta = {3000, 0};
        c->addComponent<Image>();
        sv->content = content;
        e.frame();
    }
    float contentLeft() { return content->worldRect().x; }
    GameObject* view = nullptr;
    ScrollView* sv = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(ScrollFixture, PositionClampsAndNarrowContentReadsZero) {
    struct Case {
        float set, want, left;
    };
    for (Case c : {Case{0.5f, 0.5f, 460 - 1000}, Case{1.5f, 1, 460 - 2000}, Case{-0.2f, 0, 460}}) {
        sv->setNormalizedPosition(c.set);
        EXPECT_EQ(sv->normalizedPosition(), c.want) << c.set;
        EXPECT_NEAR(contentLeft(), c.left, 1e-2f) << c.set;
    }
    // Content narrower than the 1000 of the view has nothing to scroll, so the position reads 0
    // even after 0.7 is set, and the left edges meet.
    content->sizeDelta = {500, 0};
    sv->setNormalizedPosition(0.7f);
    EXPECT_EQ(sv->normalizedPosition(), 0.0f);
    EXPECT_NEAR(contentLeft(), 460, 1e-2f);
}

TEST_F(ScrollFixture, DragScrollsCarriesOnAndClips) {
    std::string why;
    sv->inertia = false;
    ASSERT_TRUE(ui.drag(&content->gameObject(), -400, 0, 10, &why)) << why;
    settle();
    EXPECT_NEAR(sv->normalizedPosition(), 0.2f, 1e-4f);  // 400 of the 2000 the content is wider than the view
    EXPECT_EQ(sv->velocity(), 0.0f);

    sv->inertia = true;
    ASSERT_TRUE(ui.drag(view, -200, 0, 10, &why)) << why;
    settle();
    // Settling may already include some carrying on after the release, so 0.2 + 200 / 2000 = 0.3
    // is a lower bound, not an exact value.
    float atRelease = sv->normalizedPosition();
    EXPECT_GT(atRelease, 0.3f - 1e-4f);
    EXPECT_GT(std::abs(sv->velocity()), 100.0f);
    for (int i = 0; i < 300; ++i) e.frame();
    float rest = sv->normalizedPosition();
    EXPECT_GT(rest, atRelease + 0.05f);  // inertia carried it on
    // Below 1 means that it slowed down by itself and was not stopped by the end of the content.
    EXPECT_LT(rest, 1.0f);
    e.frame();
    EXPECT_EQ(sv->normalizedPosition(), rest);  // and it came to rest

    // Content is clipped to the view for drawing and for presses.
    int clicks = 0;
    int drawn = 0;
    sv->setNormalizedPosition(0);
    button("Far", {0, 0}, {100, 100}, &clicks, &content->gameObject())
        ->gameObject()
        .getComponent<RectTransform>()
        ->anchoredPosition = {2500, 0};
    // A clipped control is still handed to the callback, with the view's box as its clip, whose
    // bottom is at 540 - 150 = 390.
    ui.forEachDrawable([&](const Drawable& d) {
        if (d.object->name != "Far") return;
        ++drawn;
        EXPECT_TRUE(d.clipped);
        expectRect(d.clip, {460, 390, 1000, 300});
    });
    EXPECT_EQ(drawn, 1);
    EXPECT_FALSE(ui.click(e.find("Far"), &why));
    EXPECT_EQ(why, "nothing takes a press at its centre");
}

TEST(InputFieldClean, LimitIsCountedInCodePointsAndTextIsCleaned) {
    struct Case {
        const char* what;
        std::string in;
        int limit;
        std::string want;
    };
    // Some strings are split in two because a hex escape takes in every hex digit that follows:
    // \xFFb would be read as one number. The limit counts code points, not bytes, so a 4-byte one
    // uses up one of the three; 0 means no limit.
    const Case cases[] = {
        {"2-byte character at the limit", "ab\xC3\xA9z", 3, "ab\xC3\xA9"},
        {"4-byte character at the limit", "ab\xF0\x9F\x98\x80z", 3, "ab\xF0\x9F\x98\x80"},
        {"no limit", "ab\xF0\x9F\x98\x80z", 0, "ab\xF0\x9F\x98\x80z"},
        {"stray and cut bytes dropped",
         "a\xFF"
         "b\xC3",
         0, "ab"},
        {"overlong and surrogate dropped", "x\xC0\xAFy\xED\xA0\x80z", 0, "xyz"},
        {"control characters stripped",
         "a\tb\nc\x7F\xC2\x85"
         "d",
         0, "abcd"},
        {"format directives kept as they are", "%s%n%x", 0, "%s%n%x"},
    };
    for (const Case& c : cases) EXPECT_EQ(InputField::clean(c.in, c.limit), c.want) << c.what;
    EXPECT_EQ(InputField::codePointCount("ab\xC3\xA9\xF0\x9F\x98\x80"), 4);
}

TEST_F(UiTest, TypingFiresEventsAndRespectsTheLimit) {
    GameObject* o = widget("avatarnameField", nullptr, {0, 0}, {400, 80});
    auto* field = o->addComponent<InputField>();
    auto* label = e.createObject("Text", o)->addComponent<Text>();
    auto* hint = e.createObject("Placeholder", o)->addComponent<Text>();
    field->textComponent = label;
    field->placeholder = hint;
    field->characterLimit = 3;
    std::vector<std::string> changes, ends;
    field->onValueChanged.push_back([&](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.push_back([&](const std::string& s) { ends.push_back(s); });

    std::string why;
    // Typing past the limit is no error: type() succeeds, and x, y and z are dropped without a
    // change event. The rest goes in one character at a time, with an event each, and the edit
    // ends once.
    ASSERT_TRUE(ui.type(o, "h\xC3\xA9\xF0\x9F\x98\x80xyz", &why)) << why;
    EXPECT_EQ(field->text(), "h\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(changes, (std::vector<std::string>{"h", "h\xC3\xA9", "h\xC3\xA9\xF0\x9F\x98\x80"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"h\xC3\xA9\xF0\x9F\x98\x80"}));
    EXPECT_EQ(label->text, field->text());
    EXPECT_FALSE(hint->gameObject().activeSelf());

    field->characterLimit = 0;
    field->setText("%s%n");
    EXPECT_EQ(label->text, "%s%n");
    field->setText("");
    EXPECT_TRUE(hint->gameObject().activeSelf());

    // Keyboard typing after a tap on the field.
    input.pointerDown(11, {960, 540});
    input.pointerUp(11, {960, 540});
    // Pointer, text and key events are worked off in the order they came, within the single frame:
    // the tap focuses the field, ab goes in without the control character, backspace takes the b,
    // c follows, and return ends the edit, leaving ac.
    input.textInput("ab\x01");
    input.keyDown("backspace");
    input.textInput("c");
    input.keyDown("return");
    e.frame();
    EXPECT_EQ(field->text(), "ac");
    EXPECT_EQ(ends.back(), "ac");
    EXPECT_FALSE(field->isFocused());
}

TEST_F(UiTest, ClickThatRemovesAnotherButtonBreaksNothing) {
    int aClicks = 0, bClicks = 0;
    Button* a = button("A", {-300, 0}, {100, 100}, &aClicks);
    Button* b = button("B", {300, 0}, {100, 100}, &bClicks);
    Ref<GameObject> bObj(&b->gameObject());
    // Added behind the counter that button() put in, so the first click counts 1 and then swaps
    // the list. The new callback adds 100 from the second click on, which gives 101. The captures
    // are used after the clear(), so the running callback has to outlive its place in the list.
    a->onClick.push_back([&, a] {
        e.destroy(bObj.get());
        a->onClick.clear();                             // the list being walked changes under it
        a->onClick.push_back([&] { aClicks += 100; });  // starts on the next click
    });

    int finger = 0;
    std::string why;
    ASSERT_TRUE(ui.press(&b->gameObject(), &finger, &why)) << why;
    // B is held by one finger while another clicks A, so B disappears in the middle of its own
    // press.
    e.frame();
    ASSERT_TRUE(b->pressed());
    ASSERT_TRUE(ui.click(&a->gameObject(), &why)) << why;
    e.frame();                              // A down
    ASSERT_TRUE(ui.release(finger, &why));  // B's finger lifts right after A's click removed B
    settle();
    e.frame();
    EXPECT_EQ(aClicks, 1);
    EXPECT_EQ(bClicks, 0);
    EXPECT_FALSE(bObj);
    ASSERT_TRUE(ui.click(&a->gameObject(), &why)) << why;
    settle();
    EXPECT_EQ(aClicks, 101);
}

}  // namespace

namespace {

// A tap (down and up at one point) in reference pixels.
void tap(Engine& e, Input& input, int id, Vec2 p) {
    input.pointerDown(id, p);
    input.pointerUp(id, p);
    e.frame();
}

}  // namespace

TEST_F(UiTest, SmallControlsTakeAThumbSizedPressAndTheNearestWins) {
    ui.setMinTarget(120);  // 120 screen pixels at scale 1: 120 reference pixels
    int small = 0, near = 0, big = 0;
    GameObject* panel = widget("Panel", nullptr, {0, 0}, {1000, 800});  // a card the buttons lie on
    button("Small", {0, 0}, {40, 30}, &small, panel);                   // centre (960, 540)
    button("Neighbour", {70, 0}, {40, 30}, &near, panel);               // centre (1030, 540)
    button("Big", {0, 250}, {300, 200}, &big, panel);

    // The face reaches 15 above 540 and the target 60, so 40 is inside the target; x = 960 is
    // outside the neighbour's, which begins at 970.
    tap(e, input, 1, {960, 540 + 40});  // off the small one, within its grown target, on the card
    EXPECT_EQ(small, 1);
    // The small button's face ends at x = 980, 20 away, and the neighbour's starts at 1010, 10
    // away.
    tap(e, input, 2, {1000, 540});  // within both grown targets, nearer the neighbour's face
    EXPECT_EQ(near, 1);
    EXPECT_EQ(small, 1);
    tap(e, input, 3, {960, 540 + 70});  // beyond the grown target: the card's
    EXPECT_EQ(small, 1);
    // A big control's box is its target; a press on it never goes to a neighbour.
    expectRect(ui.targetRect(*e.resolvePath("Canvas/Panel/Big")),
               ui.layoutOf(*e.resolvePath("Canvas/Panel/Big")).bounds());
    tap(e, input, 4, {960, 540 + 250});
    EXPECT_EQ(big, 1);

    // Something drawn over the small control covers its grown target too.
    int modal = 0;
    button("Modal", {0, -100}, {600, 160}, &modal);
    // The modal spans y 360 to 520, so it covers y = 510 but not the small button's face, which
    // starts at 525. Just part of the grown target is hidden here, and the modal wins it.
    tap(e, input, 5, {960, 540 - 30});
    EXPECT_EQ(modal, 1);
    EXPECT_EQ(small, 1);
    // A control that cannot be used now grows no target.
    e.resolvePath("Canvas/Modal")->setActive(false);
    e.resolvePath("Canvas/Panel/Small")->getComponent<Button>()->interactable = false;
    tap(e, input, 6, {960, 540 - 40});
    EXPECT_EQ(small, 1);
    // Default: 48 reference pixels.
    ui.setMinTarget(0);
    // 0 goes back to the default and does not mean that there is no minimum.
    EXPECT_FLOAT_EQ(ui.minTargetReference(), Ui::kMinTargetReference);
}

TEST_F(UiTest, EveryShapeFitsTheReferenceBoxInsideTheSafeArea) {
    struct Case {
        Vec2 screen;
        float left, top, right, bottom;
        Rect root;  // reference pixels
    };
    const Case cases[] = {
        {{1920, 1080}, 0, 0, 0, 0, {0, 0, 1920, 1080}},
        {{2532, 1170}, 0, 0, 0, 0, {0, 0, 2532 * 1080 / 1170.0f, 1080}},  // 2.16:1: by the height
        {{1024, 768}, 0, 0, 0, 0, {0, 0, 1920, 1440}},                    // 4:3: by the width
        {{2532, 1170},
         132,
         0,
         132,
         63,
         {132 * 1080 / 1107.0f, 63 * 1080 / 1107.0f, 2268 * 1080 / 1107.0f, 1080}},  // cut-outs
    };
    for (const Case& c : cases) {
        // The scale is the smaller of width / 1920 and height / 1080, taken over the area inside
        // the insets. For 1024 by 768 that is 0.533, so the height becomes 768 / 0.533 = 1440.
        // With the cut-outs 2268 by 1107 is left, and the scale is 1107 / 1080.
        ui.setScreenSize(c.screen);
        ui.setSafeArea(c.left, c.top, c.right, c.bottom);
        const Rect r = ui.rootRect();
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        expectRect(r, c.root);
        EXPECT_GE(r.w, 1920 - 1e-3f);
        EXPECT_GE(r.h, 1080 - 1e-3f);
    }
    // A corner-anchored control keeps clear of the cut-out and lands where a tap finds it.
    int clicks = 0;
    Button* b = button("Corner", {0, 0}, {100, 100}, &clicks);
    auto* rt = b->gameObject().getComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    // The screen and insets of the last case still hold here. Screen y goes down, so keeping clear
    // of the 63 at the bottom means a y less than 1170 - 63.
    const Vec2 at = ui.referenceToScreen(ui.layoutOf(b->gameObject()).bounds().center());
    EXPECT_GT(at.x, 132);
    EXPECT_LT(at.y, 1170 - 63);
    tap(e, input, 1, ui.screenToReference(at));
    EXPECT_EQ(clicks, 1);
    // Insets that would leave less than half the screen are refused.
    Log::clear();
    {
        const Log::Expected refused("safe area insets leave too little");
        ui.setSafeArea(2000, 0, 0, 0);
    }
    // Not 2268: the insets of 132 set before do not stay in force after the refusal, and the whole
    // screen width is used.
    EXPECT_FLOAT_EQ(ui.safeAreaPixels().w, 2532);
    EXPECT_EQ(Log::count("safe area", true), 1);
    ui.setSafeArea(0, 0, 0, 0);
    ui.setScreenSize({1920, 1080});
}
