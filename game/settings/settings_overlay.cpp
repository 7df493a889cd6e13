/*
 * Runs the gamepad's focus ring and the frame-rate label, both on one overlay object that outlives
 * scene loads. Each frame the ring gathers the controls that can be used, keeps those on the
 * highest canvas, and then picks, moves or clicks the focused one before drawing four bars around
 * it. While a machine is being driven it lets go, so the pad's buttons belong to the machine.
 * installPlayerSettings builds all of this and first brings up the settings and key bindings it
 * relies on.
 */
#include "game/settings/settings_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/settings/key_map.h"
#include "game/settings/player_settings.h"
#include "platform/engine/bindings.h"
#include "platform/engine/gamepad.h"

namespace sw::game {

namespace {

constexpr int kOverlayLayer = 1000;  // above every canvas of the game
constexpr float kRing = 7;           // the outline's thickness, reference px
constexpr float kGap = 6;            // between the control and the outline
const Color kRingColour = Color::bytes(255, 236, 120);

// The search begins with the object itself, so a control that carries the component is its own
// answer. A null object gives null.
template <class T>
T* nearestAbove(GameObject* o) {
    for (; o; o = o->parent())
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

// An inactive object ends the walk for its whole subtree. Each object adds at most one entry, but
// its children are still searched.
void collectControls(GameObject* o, std::vector<Selectable*>& out) {
    if (!o || !o->activeInHierarchy()) return;
    if (auto* b = o->getComponent<Button>()) out.push_back(b);
    else if (auto* s = o->getComponent<Slider>()) out.push_back(s);
    else if (auto* f = o->getComponent<InputField>()) out.push_back(f);  // A gives it the keyboard
    for (int i = 0; i < o->childCount(); ++i) collectControls(o->child(i), out);
}

}  // namespace

// ---- focus ring ---------------------------------------------------------------------------------

// A machine is being driven while its pedals can be pressed: then the pad drives, and its d-pad
// and A are the machine's.
bool FocusRing::driving(Ui& ui) const {
    GameObject* controls = engine().find("driving_controls", true);
    GameObject* gas = controls ? controls->findChild("gas") : nullptr;
    return gas && ui.canTap(gas);
}

// A control qualifies if it can be tapped now, or if it shares a scroll view with the focused one
// and that view is not covered. The second route needs a focus already, so a first focus always
// lands on something tappable.
std::vector<Selectable*> FocusRing::candidates(Ui& ui) const {
    std::vector<Selectable*> all, out;
    for (GameObject* root : engine().roots()) collectControls(root, all);
    for (Selectable* s : all) {
        GameObject* o = s->ownerObject();
        if (!s->canInteract()) continue;
        if (ui.canTap(o)) {
            out.push_back(s);
            continue;
        }
        // Out of sight in a scroll view: a step along the list reaches it (and scrolls to it).
        GameObject* from = focused_.get();
        if (!from || nearestAbove<ScrollView>(from) != nearestAbove<ScrollView>(o)) continue;
        ScrollView* sv = nearestAbove<ScrollView>(o);
        if (!sv) continue;
        GameObject* view = sv->viewport ? &sv->viewport->gameObject() : sv->ownerObject();
        // Probes the middle of the viewport: if the object hit there lies inside the scroll view,
        // the view is in the open. If a dialog covers that point, the walk up from the hit misses
        // the view and its hidden items stay out.
        Vec2 c = ui.layoutOf(*view).center();
        GameObject* top = ui.raycast(c);
        bool uncovered = false;
        for (GameObject* t = top; t; t = t->parent())
            if (t == sv->ownerObject()) uncovered = true;
        if (uncovered) out.push_back(s);
    }
    return out;
}

// Needs a live focused_, which update() has checked, and a `dir` of length 1 along one axis. With
// no control in that direction the focus stays where it is.
void FocusRing::move(Ui& ui, const std::vector<Selectable*>& all, Vec2 dir) {
    GameObject* from = focused_.get();
    const Vec2 at = ui.layoutOf(*from).center();
    Selectable* best = nullptr;
    float bestScore = 1e30f;
    for (Selectable* s : all) {
        GameObject* o = s->ownerObject();
        if (o == from) continue;
        const Vec2 c = ui.layoutOf(*o).center();
        const Vec2 d{c.x - at.x, c.y - at.y};
        const float along = d.x * dir.x + d.y * dir.y;
        // Drops whatever lies behind or level with the focus; the margin of 1 absorbs small layout
        // differences between controls in one row.
        if (along <= 1) continue;
        // The sideways distance counts two and a half times. Moving right, a control 100 ahead and
        // in line scores 100, while one 60 ahead but 40 off scores 60 + 100 = 160 and loses.
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Straight ahead first; a control far to the side only when nothing lies ahead.
        const float score = along + across * 2.5f;
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    if (best) focused_ = Ref<GameObject>(best->ownerObject());
}

// Scrolls sideways only, and by no more than brings the control into view with a 40 margin.
void FocusRing::scrollIntoView(Ui& ui, GameObject* o) {
    ScrollView* sv = nearestAbove<ScrollView>(o);
    if (!sv || !sv->content) return;
    GameObject* view = sv->viewport ? &sv->viewport->gameObject() : sv->ownerObject();
    const Rect v = ui.layoutOf(*view).bounds();
    const Rect content = ui.layoutOf(sv->content->gameObject()).bounds();
    const Rect r = ui.layoutOf(*o).bounds();
    const float excess = content.w - v.w;
    // Content that fits has nowhere to scroll, and the return also keeps the division below away
    // from zero.
    if (excess <= 0) return;
    float shift = 0;
    if (r.xMax() > v.xMax()) shift = r.xMax() - v.xMax() + 40;
    else if (r.x < v.x) shift = r.x - v.x - 40;
    // The position is a fraction of the excess width. With content 2000 wide in a view of 800, the
    // excess is 1200; a control 100 past the right edge needs a shift of 140, about 0.117.
    if (shift != 0) sv->setNormalizedPosition(sv->normalizedPosition() + shift / excess);
}

// Also hides the ring when nothing is focused, which is why update() calls it on its early return
// too.
void FocusRing::draw(Ui& ui) {
    GameObject* f = focused_.get();
    GameObject* r = ring.get();
    if (!r) return;
    r->setActive(f != nullptr);
    if (!f) return;
    const Rect b = ui.layoutOf(*f).bounds();
    // The outline lies outside the control by gap plus thickness, 13 on each side: a 100 by 50
    // control at (200, 300) gets a 126 by 76 frame from (187, 287).
    const float x = b.x - kGap - kRing, y = b.y - kGap - kRing;
    const float w = b.w + 2 * (kGap + kRing), h = b.h + 2 * (kGap + kRing);
    const Rect parts[4] = {{x, y, w, kRing},
                           {x, y + h - kRing, w, kRing},
                           {x, y, kRing, h},
                           {x + w - kRing, y, kRing, h}};
    // The bars are placed from the overlay's own corner, wherever the screen puts the canvas.
    const Rect base = ui.layoutOf(*r).bounds();
    for (int i = 0; i < 4; ++i)
        if (RectTransform* t = bars[i].get()) {
            t->anchoredPosition = {parts[i].x - base.x, parts[i].y - base.y};
            t->sizeDelta = {parts[i].w, parts[i].h};
        }
}

void FocusRing::update() {
    Ui& ui = engine().module<Ui>();
    Gamepad& pad = engine().module<Gamepad>();
    const bool ringWorks = pad.isConnected() && ui.dispatcherActive() && !driving(ui);
    // Told to the pad on every frame, before the early return, so that A is given back as soon as
    // the ring stops working.
    pad.setRingHasA(ringWorks);
    if (!ringWorks) {
        focused_ = {};
        draw(ui);
        return;
    }
    // Only the top-most layer counts: a dialog or panel that opens over the page takes the ring.
    std::vector<Selectable*> all = candidates(ui);
    int top = -1000000;
    // Taken over the usable controls only, so a canvas with none of them does not take the ring
    // from the page below.
    for (Selectable* s : all) top = std::max(top, layerOf(s->ownerObject()));
    all.erase(std::remove_if(all.begin(), all.end(), [&](Selectable* s) { return layerOf(s->ownerObject()) != top; }),
              all.end());
    GameObject* f = focused_.get();
    // The focused control may have been closed, disabled or covered since the last frame. Clearing
    // `f` as well makes the code below choose a new one in this same frame.
    if (f && std::none_of(all.begin(), all.end(), [&](Selectable* s) { return s->ownerObject() == f; })) {
        focused_ = {};
        f = nullptr;
    }
    const bool up = pad.wentDown("pad:dpup"), down = pad.wentDown("pad:dpdown");
    const bool left = pad.wentDown("pad:dpleft"), right = pad.wentDown("pad:dpright");
    if (!f) {
        // A new page or dialog: the control nearest the screen's centre, where a page puts its
        // main action.
        const Vec2 mid = ui.canvasSize() * 0.5f;
        float best = 1e30f;
        for (Selectable* s : all) {
            const Vec2 c = ui.layoutOf(*s->ownerObject()).center();
            const float d = (c.x - mid.x) * (c.x - mid.x) + (c.y - mid.y) * (c.y - mid.y);
            if (d < best) {
                best = d;
                focused_ = Ref<GameObject>(s->ownerObject());
            }
        }
    } else if (up || down || left || right) {
        auto* slider = f->getComponent<Slider>();
        // Left and right adjust a focused slider by a twentieth of its range, 5 for a range of 0
        // to 100; up and down still move off it.
        if (slider && (left || right)) {
            const float step = (slider->maxValue() - slider->minValue()) / 20.0f;
            slider->setValue(slider->value() + (right ? step : -step));
        } else {
            // When several directions go down in one frame, up wins, then down, then left. Up is
            // positive y here.
            move(ui, all, up ? Vec2{0, 1} : down ? Vec2{0, -1} : left ? Vec2{-1, 0} : Vec2{1, 0});
        }
    }
    if (GameObject* now = focused_.get(); now && now != f) scrollIntoView(ui, now);
    // A works only on a control that was focused before this frame and still is. One that gained
    // the ring in this frame cannot be clicked by the same press.
    if (GameObject* now = focused_.get(); now && f == now && pad.wentDown("pad:a") && !now->getComponent<Slider>())
        ui.click(now);
    draw(ui);
}

// The nearest canvas decides, even if one further up has a higher order. An object under no canvas
// counts as layer 0.
int FocusRing::layerOf(GameObject* o) {
    for (; o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) return c->sortOrder;
    return 0;
}

// The visitor is given a copy, so it can read the focus but whatever it writes does not reach
// focused_.
void FocusRing::fields(FieldVisitor& fv) {
    Ref<GameObject> f = focused_;
    fv("focused", f);
}

// ---- frame-rate counter ---------------------------------------------------------------------------

void FrameRateCounter::update() {
    Text* t = label.get();
    if (!t) return;
    const bool on = playerSettings(engine()).on(SettingId::FrameRateCounter);
    t->gameObject().setActive(on);
    if (!on) return;
    // Unscaled time keeps the count true when the game's time is slowed or stopped.
    since_ += engine().time().unscaledDeltaTime;
    ++frames_;
    // The figure is an average over at least half a second, not one frame's rate: 30 frames in 0.5
    // s shows 60 FPS.
    if (since_ >= 0.5) {
        shown_ = static_cast<float>(frames_ / since_);
        since_ = 0;
        frames_ = 0;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f FPS", static_cast<double>(shown_));
        t->text = buf;
    }
}

void FrameRateCounter::fields(FieldVisitor& f) { f("fps", shown_); }

// ---- install ----------------------------------------------------------------------------------

void installPlayerSettings(Engine& e) {
    // Makes the module now, so stored values are loaded and the sound gains set before anything
    // else here runs.
    playerSettings(e);
    e.module<ControlBindings>();  // after Gamepad (which it makes), so both read this frame's input in order
    installKeyMap(e);
    // A repeated call refreshes the key table above but does not build a second overlay.
    if (e.find("SettingsOverlay")) return;
    GameObject* o = e.createObject("SettingsOverlay");
    o->addComponent<Canvas>()->sortOrder = kOverlayLayer;
    e.dontDestroyOnLoad(o);
    auto* ringComp = o->addComponent<FocusRing>();
    GameObject* ringObj = e.createObject("FocusOutline", o);
    auto* full = ringObj->addComponent<RectTransform>();
    // Stretched over the whole canvas, so that this object's corner is the origin from which
    // draw() measures the bars.
    full->anchorMin = {0, 0};
    full->anchorMax = {1, 1};
    full->sizeDelta = {0, 0};
    for (int i = 0; i < 4; ++i) {
        GameObject* bar = e.createObject("Bar_" + std::to_string(i), ringObj);
        auto* rt = bar->addComponent<RectTransform>();
        // With anchors and pivot all at the lower left, anchoredPosition is a bar's corner and
        // sizeDelta its full size, which is the form draw() writes.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        auto* img = bar->addComponent<Image>();
        img->color = kRingColour;
        // The outline lies above every page, so its bars must not catch taps or the ray that
        // candidates() sends.
        img->raycastTarget = false;
        ringComp->bars[i] = Ref<RectTransform>(rt);
    }
    ringObj->setActive(false);
    ringComp->ring = Ref<GameObject>(ringObj);

    GameObject* fps = e.createObject("FrameRate", o);
    auto* rt = fps->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0};
    rt->anchoredPosition = {0, 12};
    rt->sizeDelta = {220, 48};
    auto* text = fps->addComponent<Text>();
    text->fontSize = 34;
    text->color = Color::bytes(120, 255, 140);
    // Shown from the moment the counter is switched on until its first half second has been
    // measured.
    text->text = "-- FPS";
    fps->setActive(false);
    // Sits on the overlay object, not on the label it shows and hides, so that hiding the label
    // does not switch off the component that has to show it again.
    auto* counter = o->addComponent<FrameRateCounter>();
    counter->label = Ref<Text>(text);
}

}  // namespace sw::game
