/*
 * Places a soft ramp at the moving end of a filled image, and switches a marker object on or off
 * from a test, both worked out afresh in each late update. Nothing is kept between frames but
 * reported_, which holds a component to one error line however long its reference stays missing.
 */
#include "game/effects/ui_marks.h"

#include <algorithm>

#include "platform/engine/log.h"

namespace sw::game {

void SoftFillEdge::lateUpdate() {
    auto* self = getComponent<RectTransform>();
    auto* img = getComponent<Image>();
    Image* f = fill.get();
    if (!self || !img || !f) {
        if (!reported_) {
            reported_ = true;
            Log::error("SoftFillEdge on " + gameObject().path() + ": " +
                       (f ? "no RectTransform or Image of its own" : "no fill to follow") + "; no soft edge");
        }
        if (img) img->color.a = 0;
        return;
    }
    auto* fr = f->getComponent<RectTransform>();
    const float amount = f->fillAmount();
    const bool showing = fr && f->isActiveAndEnabled() && f->fillMethod == FillMethod::Horizontal && amount > 0 &&
                         amount < 1;
    Color c = f->color;
    // Fades in over the first and out over the last few hundredths, so the ends never pop.
    c.a *= showing ? std::clamp(std::min(amount, 1 - amount) * 25.0f, 0.0f, 1.0f) : 0.0f;
    img->color = c;
    if (!showing) return;
    const Rect r = fr->worldRect();
    // With r.x = 100, r.w = 200 and amount = 0.25 the end lies at 150 when filled from the left
    // and at 250 when filled from the right.
    const float edge = f->fillOrigin == 0 ? r.x + r.w * amount : r.x + r.w * (1 - amount);
    // The pivot moves to the ramp's left middle before the pivot is placed on the edge, so the
    // mirroring below turns the ramp about the edge instead of shifting it off.
    self->pivot = {0, 0.5f};
    self->sizeDelta = {width, r.h};
    self->setWorldPivot({edge, r.y + r.h * 0.5f});
    // Filled from the right, the ramp looks left.
    gameObject().setLocalScale({f->fillOrigin == 0 ? 1.0f : -1.0f, 1, 1});
}

void SoftFillEdge::fields(FieldVisitor& f) {
    f("fill", fill);
    f("width", width);
}

void SelectionMark::lateUpdate() {
    GameObject* m = mark.get();
    if (!m || !isSelected) {
        if (!reported_) {
            reported_ = true;
            Log::error("SelectionMark on " + gameObject().path() + ": " + (m ? "no selection test" : "no mark") +
                       "; nothing is marked");
        }
        return;
    }
    const bool on = isSelected();
    if (m->activeSelf() != on) m->setActive(on);
}

void SelectionMark::fields(FieldVisitor& f) {
    f("mark", mark);
    bool on = false;
    if (GameObject* m = mark.get()) on = m->activeSelf();
    f("selected", on);
}

}  // namespace sw::game
