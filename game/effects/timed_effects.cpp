/*
 * Drives small interface effects with coroutines that wait in real time, plus a plain switch
 * between two animators. Each timed component starts its routine from a life-cycle hook, and the
 * routine does the showing. Those that start on enabling keep the handle and stop the old routine
 * first, so two never run side by side; the highlight row starts once and keeps none. References
 * are resolved again after a wait, since the object may have been removed meanwhile.
 */
#include "game/effects/timed_effects.h"

#include <string>

#include "platform/engine/log.h"

namespace sw::game {

// ---- EnableAfterTime -----------------------------------------------------------------------

void EnableAfterTime::onEnable() {
    // Enabling again before the delay is over starts the wait afresh.
    stopRoutine(pending_);
    pending_ = startRoutine(showLater());
}

Routine EnableAfterTime::showLater() {
    co_await Wait::realSeconds(duration);
    if (GameObject* o = obj.get()) o->setActive(true);
    else Log::error("EnableAfterTime on " + gameObject().path() + ": obj is empty or removed; nothing shown");
}

void EnableAfterTime::fields(FieldVisitor& f) {
    f("duration", duration);
    f("obj", obj);
}

// ---- EnableShiner --------------------------------------------------------------------------

void EnableShiner::start() {
    if (shineobj.empty()) {
        Log::error("EnableShiner on " + gameObject().path() + ": no shineobj; nothing shines");
        return;
    }
    startRoutine(starrate ? accumulate() : cycle());
}

void EnableShiner::setShown(size_t i, bool on) {
    if (i < shineobj.size())
        if (GameObject* o = shineobj[i].get()) o->setActive(on);
}

// Each pass is one step of the routine that would start a fresh copy of itself: the same steps
// in the same frames, without a chain of routines.
Routine EnableShiner::cycle() {
    // With three entries and counter at 0, the passes light 0 and put out 2, light 1 and put out
    // 0, light 2 and put out 1, then begin again. start() has refused an empty list, so size() - 1
    // does not wrap around.
    for (;;) {
        const size_t last = shineobj.size() - 1;
        const size_t c = static_cast<size_t>(counter);
        if (counter != 0) {
            setShown(c - 1, false);
            setShown(c, true);
        } else {
            // With one entry this lights it and puts it out again: a lone highlight stays dark.
            setShown(0, true);
            setShown(last, false);
        }
        co_await Wait::realSeconds(kStep);
        counter = c >= last ? 0 : counter + 1;
    }
}

Routine EnableShiner::accumulate() {
    for (;;) {
        setShown(static_cast<size_t>(counter), true);
        co_await Wait::realSeconds(kStep);
        if (static_cast<size_t>(counter) < shineobj.size() - 1) {
            ++counter;
        } else {
            // No wait separates this clearing from the relighting of entry 0. With three entries,
            // one is lit at 0 s, two at 2 s, three at 4 s, and at 6 s it is back to one.
            counter = 0;
            for (size_t i = 0; i < shineobj.size(); ++i) setShown(i, false);
        }
    }
}

void EnableShiner::fields(FieldVisitor& f) {
    f("shineobj", shineobj);
    f("starrate", starrate);
    f("counter", counter);
}

// ---- SpriteAnimationManager ----------------------------------------------------------------

void SpriteAnimationManager::onEnable() {
    stopRoutine(running_);  // re-enabled without a deactivation: one animation, from the start
    targetImage = Ref<Image>(getComponent<Image>());
    if (!targetImage || sprites.empty()) {
        Log::error("SpriteAnimationManager on " + gameObject().path() + ": " +
                   (targetImage ? "no sprites" : "no Image on the object") + "; nothing animates");
        return;
    }
    running_ = startRoutine(animate());
}

Routine SpriteAnimationManager::animate() {
    for (;;) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            Image* img = targetImage.get();
            if (!img) co_return;
            img->sprite = sprites[i];
            // The hold is worked out anew for each sprite from the current frame time: 0.02 s a
            // frame with timeDelay 5 gives 0.1 s.
            co_await Wait::realSeconds(static_cast<double>(engine().time().deltaTime) * timeDelay);
        }
    }
}

void SpriteAnimationManager::fields(FieldVisitor& f) {
    f("sprites", sprites);
    f("timeDelay", timeDelay);
    // A local copy is visited, so the visitor sees the sprite shown but cannot change it.
    std::string shown = targetImage ? targetImage->sprite : std::string();
    f("sprite", shown);
}

// ---- tuthandler ----------------------------------------------------------------------------

void tuthandler::onEnable() {
    Animator* r = rightanimator.get();
    Animator* l = leftanimator.get();
    // Both or neither: with one hint missing, the other keeps its state.
    if (r && l) {
        r->setEnabled(false);
        l->setEnabled(false);
    }
}

void tuthandler::show(Animator* on, Animator* off) {
    if (!on || !off) {
        Log::error("tuthandler on " + gameObject().path() + ": a hint animator is missing; no hint is switched");
        return;
    }
    off->rebind();
    off->setEnabled(false);
    on->setEnabled(true);
}

void tuthandler::setRightAnimator() { show(rightanimator.get(), leftanimator.get()); }
void tuthandler::setLeftAnimator() { show(leftanimator.get(), rightanimator.get()); }

void tuthandler::offallanimator() {
    Animator* r = rightanimator.get();
    Animator* l = leftanimator.get();
    if (!r || !l)
        Log::error("tuthandler on " + gameObject().path() + ": a hint animator is missing; the other is put out");
    // Unlike show(), this still acts with one hint missing, since each is handled on its own.
    for (Animator* a : {r, l}) {
        if (!a) continue;
        a->rebind();
        a->setEnabled(false);
    }
}

void tuthandler::fields(FieldVisitor& f) {
    f("rightanimator", rightanimator);
    f("leftanimator", leftanimator);
}

}  // namespace sw::game
