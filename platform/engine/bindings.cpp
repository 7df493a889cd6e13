#include "platform/engine/bindings.h"

#include <algorithm>

#include "platform/engine/gamepad.h"
#include "platform/engine/input.h"
#include "platform/engine/ui.h"

namespace sw {

namespace {
GameObject* findActiveBelow(GameObject* o, std::string_view name) {
    if (!o || !o->activeInHierarchy()) return nullptr;
    for (int i = 0; i < o->childCount(); ++i) {
        GameObject* c = o->child(i);
        if (!c || !c->activeSelf()) continue;
        if (c->name == name) return c;
        if (GameObject* d = findActiveBelow(c, name)) return d;
    }
    return nullptr;
}
}  // namespace

// Modules run in the order they were made: Input (through Ui) and Gamepad must have turned this
// frame's events into state before we read it, or we would act on last frame's keys.
ControlBindings::ControlBindings(Engine& engine) : engine_(engine) {
    engine.module<Ui>();
    engine.module<Gamepad>();
}

void ControlBindings::setTable(std::vector<ControlBinding> table) {
    releaseAll();
    table_ = std::move(table);
    holds_.assign(table_.size(), {});
}

void ControlBindings::setSuspended(bool on) {
    if (on == suspended_) return;
    suspended_ = on;
    if (on) releaseAll();
}

void ControlBindings::releaseAll() {
    Ui* u = engine_.moduleIfPresent<Ui>();
    for (HoldState& h : holds_) {
        if (h.finger >= 0 && u) u->release(h.finger);
        h = {};
    }
}

GameObject* ControlBindings::locate(const ControlBinding& b) const {
    if (!b.scope.empty()) return findActiveBelow(engine_.find(b.scope, true), b.control);
    GameObject* o = engine_.find(b.control, true);
    return o && o->activeInHierarchy() ? o : nullptr;
}

bool ControlBindings::typing() const {
    for (InputField* f : const_cast<Engine&>(engine_).componentsOfType<InputField>())
        if (f->isFocused() && f->isActiveAndEnabled()) return true;
    return false;
}

void ControlBindings::run(Phase phase, const Time&) {
    if (phase != Phase::Input) return;
    Ui* u = engine_.moduleIfPresent<Ui>();
    Input* in = engine_.moduleIfPresent<Input>();
    if (!u || !in) return;
    Gamepad& pad = engine_.module<Gamepad>();
    held_ = in->keysHeld();
    for (const std::string& p : pad.heldInputs()) held_.insert(p);
    if (suspended_ || table_.empty()) return;
    const bool locked = typing();

    // Holds follow the inputs held now: pressed while held and the control is there, released
    // when the input lets go or the control goes away.
    for (size_t i = 0; i < table_.size(); ++i) {
        const ControlBinding& b = table_[i];
        if (b.kind != ControlBinding::Kind::Hold) continue;
        const bool wanted = !locked && std::any_of(b.inputs.begin(), b.inputs.end(),
                                                   [&](const std::string& n) { return held_.count(n) > 0; });
        HoldState& h = holds_[i];
        GameObject* target = wanted ? locate(b) : nullptr;
        if (h.finger >= 0 && (!target || target != h.target.get())) {
            u->release(h.finger);
            h = {};
        }
        if (target && h.finger < 0) {
            int f = -1;
            if (u->press(target, &f)) {
                h.finger = f;
                h.target = Ref<GameObject>(target);
            }
        }
    }
    if (locked) return;
    // Clicks: once for each input that went down this frame. Every row that names it is tried;
    // a control that is covered (Game_Pause under the pause panel) refuses, so the top-most wins.
    std::vector<GameObject*> clicked;
    std::vector<std::string> downs(in->keysWentDown().begin(), in->keysWentDown().end());
    for (const std::string& p : pad.wentDownInputs()) downs.push_back(p);
    for (const std::string& n : downs) {
        if (pad.ringHasA() && n == "pad:a") continue;
        for (const ControlBinding& b : table_) {
            if (b.kind != ControlBinding::Kind::Click) continue;
            if (std::find(b.inputs.begin(), b.inputs.end(), n) == b.inputs.end()) continue;
            GameObject* t = locate(b);
            if (!t || std::find(clicked.begin(), clicked.end(), t) != clicked.end()) continue;
            if (u->click(t)) clicked.push_back(t);
        }
    }
}

}  // namespace sw
