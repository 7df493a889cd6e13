/*
 * Moves and turns a UI object from one running phase: enabling records its rest position, each
 * frame writes an offset from that, and disabling puts it back.
 */
#include "game/menu/spinner.h"

#include <cmath>

#include "platform/engine/ui.h"

namespace sw::game {

void Spinner::onEnable() {
    if (auto* rt = getComponent<RectTransform>()) {
        base_ = rt->anchoredPosition;
        haveBase_ = true;
    }
    phase_ = 0;
}

void Spinner::onDisable() {
    if (auto* rt = getComponent<RectTransform>(); rt && haveBase_) rt->anchoredPosition = base_;
    gameObject().setLocalEulerAngles({0, 0, 0});
    haveBase_ = false;
}

void Spinner::update() {
    phase_ += engine().time().unscaledDeltaTime * rate * 2.0 * 3.14159265358979;
    const float s = static_cast<float>(std::sin(phase_));
    gameObject().setLocalEulerAngles({0, 0, swingDegrees * s});
    // Offsetting from base_ keeps the bob from adding up; at phase 0 the cosine is 1, a full
    // bobHeight up.
    if (auto* rt = getComponent<RectTransform>(); rt && haveBase_)
        rt->anchoredPosition = {base_.x, base_.y + bobHeight * static_cast<float>(std::cos(phase_))};
}

}  // namespace sw::game
