#include "game/play/thumb_layout.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "game/play/game_play_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

// A control's place in reference pixels at size 1: its corner's side, the offset of its own
// corner from the screen's bottom corner (x inwards, y up), and its size.
struct Place {
    std::string_view name;
    bool rightHand;
    Vec2 offset;
    Vec2 size;
};

constexpr Vec2 kPedal{190, 190};
constexpr Vec2 kPad{150, 150};
constexpr Vec2 kHub{110, 110};
constexpr float kGlow = 250;

// The cross of part pads: the middle column (lift), the turret row either side of it.
constexpr float kCrossX = 550, kCrossLow = 330, kCrossMid = 480, kCrossHigh = 630;
constexpr float kBedBesideArmsX = 900;  // a panel with arms puts its bed left of the cross

constexpr Place kDriving[] = {
    {"left", false, {40, 60}, kPedal},
    {"right", false, {260, 60}, kPedal},
    {"brake", true, {260, 60}, kPedal},
    {"gas", true, {40, 60}, kPedal},
};

constexpr Place kParts[] = {
    {"VerticalPressed_-1", true, {kCrossX, kCrossLow}, kPad},
    {"VerticalPressed_1", true, {kCrossX, kCrossHigh}, kPad},
    {"HorizontalPressed_-1", true, {kCrossX + 170, kCrossMid}, kPad},
    {"HorizontalPressed_1", true, {kCrossX - 170, kCrossMid}, kPad},
    {"drill_button", true, {600, 60}, {220, 150}},
    {"part_switch", true, {600, 60}, {220, 150}},  // where a machine with no drill has its part's switch
};
constexpr Place kDrillHint{"tutorial_img", true, {600, 215}, {220, 120}};

float clampSize(float s) {
    if (!(s >= ThumbLayout::kMinSize && s <= ThumbLayout::kMaxSize)) {
        Log::error("thumb layout: control size " + std::to_string(s) + " out of range; clamped");
        s = std::clamp(s == s ? s : 1.0f, ThumbLayout::kMinSize, ThumbLayout::kMaxSize);
    }
    return s;
}

// The corner's margin stays; the control and its distance from the margin grow with the size.
void place(GameObject* o, bool rightHand, Vec2 offset, Vec2 size, const ThumbLayout& l) {
    if (!o) return;
    auto* rt = o->getComponent<RectTransform>();
    if (!rt) return;
    const float k = l.size;
    const bool onRight = rightHand != l.mirrored;
    const Vec2 corner{onRight ? 1.0f : 0.0f, 0.0f};
    const Vec2 at{40 + (offset.x - 40) * k, 60 + (offset.y - 60) * k};
    rt->anchorMin = rt->anchorMax = corner;
    rt->pivot = corner;
    rt->anchoredPosition = {onRight ? -at.x : at.x, at.y};
    rt->sizeDelta = {size.x * k, size.y * k};
}

// A glow behind a steering pad, centred on it.
void placeGlow(GameObject* glow, GameObject* pad) {
    if (!glow || !pad) return;
    auto* g = glow->getComponent<RectTransform>();
    const auto* p = pad->getComponent<RectTransform>();
    if (!g || !p) return;
    g->anchorMin = g->anchorMax = p->anchorMin;
    g->pivot = {0.5f, 0.5f};
    const float sx = p->pivot.x > 0.5f ? -1.0f : 1.0f;
    g->anchoredPosition = {p->anchoredPosition.x + sx * p->sizeDelta.x * 0.5f,
                           p->anchoredPosition.y + p->sizeDelta.y * 0.5f};
    const float k = p->sizeDelta.x / kPedal.x;
    g->sizeDelta = {kGlow * k, kGlow * k};
}

void layOutPanel(GameObject* panel, const ThumbLayout& l) {
    if (!panel) return;
    for (const Place& p : kParts) place(panel->findChild(std::string(p.name)), p.rightHand, p.offset, p.size, l);
    const bool arms = panel->findChild("VerticalPressed_1") != nullptr;
    const float bedX = arms ? kBedBesideArmsX : kCrossX;
    place(panel->findChild("MouseYPressed_-1"), true, {bedX, kCrossLow}, kPad, l);
    place(panel->findChild("MouseYPressed_1"), true, {bedX, kCrossHigh}, kPad, l);
    // Captions sit in the middle of their column, a little smaller than a pad.
    const float inset = (kPad.x - kHub.x) * 0.5f;
    for (int i = 0; i < panel->childCount(); ++i) {
        GameObject* c = panel->child(i);
        if (!c || c->name.rfind("Caption_", 0) != 0) continue;
        const float x = c->name == "Caption_BED" ? bedX : kCrossX;
        place(c, true, {x + inset, kCrossMid + inset}, kHub, l);
    }
}

}  // namespace

void layOutThumbControls(GameObject* driving, const std::vector<Ref<GameObject>>& panels, GameObject* drillHint,
                         const ThumbLayout& layout) {
    ThumbLayout l = layout;
    l.size = clampSize(l.size);
    if (driving) {
        for (const Place& p : kDriving)
            place(driving->findChild(std::string(p.name)), p.rightHand, p.offset, p.size, l);
        if (GameObject* hints = driving->findChild("steer_hints")) {
            placeGlow(hints->findChild("leftanimator"), driving->findChild("left"));
            placeGlow(hints->findChild("rightanimator"), driving->findChild("right"));
        }
    }
    for (const Ref<GameObject>& p : panels) layOutPanel(p.get(), l);
    place(drillHint, kDrillHint.rightHand, kDrillHint.offset, kDrillHint.size, l);
}

void layOutThumbControls(GamePlayController& c, const ThumbLayout& layout) {
    layOutThumbControls(c.driving_controls.get(), c.vehicle_Controls, c.tutorial_img.get(), layout);
}

}  // namespace sw::game
