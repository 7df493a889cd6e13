/*
 * Starts tweens when a component is enabled: slides, scales, fades and shakes of interface
 * elements, moves of scene objects and a path through waypoints; coins fly to a target on request.
 * Helpers at the top build the common tweens from the start and end values the components pick.
 * Tweens run in game time unless setRealTime is called, so those that call it go on during a
 * pause. The callbacks of the value tweens hold a Ref and test it, so they do no harm once their
 * target is gone.
 */
#include "game/effects/tween_components.h"

#include <cmath>
#include <string>

#include "game/audio/sound_manager.h"
#include "platform/engine/log.h"

namespace sw::game {
namespace {

int loopsOf(bool forever) { return forever ? -1 : 1; }

// Anchored-position tween of a layout rectangle (its own target, so kill by target finds it).
Tween slide(Tweens& tw, Component* owner, RectTransform* rt, Vec2 end, float duration) {
    Ref<RectTransform> r(rt);
    return tw.value<Vec2>(
        owner, rt, [r] { return r ? r->anchoredPosition : Vec2{}; },
        [r](Vec2 v) {
            if (RectTransform* t = r.get()) t->anchoredPosition = v;
        },
        end, duration);
}

// The x, y moved by a component whose isX / isY pick the given coordinate or keep the current one.
Vec2 pick(bool useX, float x, bool useY, float y, Vec2 current) { return {useX ? x : current.x, useY ? y : current.y}; }

// Overloaded so that fade() can serve images and texts with one body.
void setAlpha(Image& img, float a) { img.color.a = a; }
void setAlpha(Text& t, float a) { t.color.a = a; }

template <class W>
Tween fade(Tweens& tw, Component* owner, W* w, float from, float to, float duration) {
    Ref<W> r(w);
    // Written now, not left to the tween: callers may add a delay, and the widget has to show the
    // start value while it waits.
    setAlpha(*w, from);
    return tw
        .value<float>(
            owner, w, [r] { return r ? r->color.a : 0.0f; },
            [r](float a) {
                if (W* x = r.get()) setAlpha(*x, a);
            },
            to, duration)
        .from(from);
}

RectTransform* rectOf(Component& c, const char* who) {
    auto* rt = c.getComponent<RectTransform>();
    if (!rt) Log::error(std::string(who) + " on " + c.gameObject().path() + ": no RectTransform; nothing moves");
    return rt;
}

// Takes the sound as a member pointer, so callers share one test for the sound manager; without
// one the sound is skipped.
void soundBoard(void (SoundManager_Script::*op)()) {
    if (SoundManager_Script* s = SoundManager_Script::instance.get()) (s->*op)();
}

}  // namespace

// ---- TweenManager --------------------------------------------------------------------------

void TweenManager::onEnable() {
    Tweens& tw = engine().module<Tweens>();
    RectTransform* rt = rectOf(*this, "TweenManager");
    // Without a layout rectangle nothing below runs, not even the scale and the fade.
    if (!rt) return;
    // Slide, scale and shake are all registered on rt, so one call clears what an earlier enabling
    // left of them. It has to come before the new ones are made, or it would remove those too.
    // Fades are registered on their image or text instead.
    tw.killTweensOf(rt);
    GameObject& obj = gameObject();

    if (isPosition) {
        const Vec2 cur = rt->anchoredPosition;
        // With isX set, isY clear, startX -500, endX 0 and the element at (40, 80), the slide goes
        // from (-500, 80) to (0, 80).
        const Vec2 from = pick(isX, startX, isY, startY, cur);
        const Vec2 to = pick(isX, endX, isY, endY, cur);
        rt->anchoredPosition = from;
        Tween t = slide(tw, this, rt, to, duration)
                      .from(from)
                      .setEase(ease)
                      .setRealTime()
                      .setLoops(loopsOf(isLoopable))
                      .setDelay(positionDelay);
        if (playSound) t.onStart([] { soundBoard(&SoundManager_Script::WhooshSound); });
    }

    // The scale lasts one second longer than `duration`: 0.5 gives 1.5 s. Its completion asks for
    // a shake.
    if (isScale) {
        obj.setLocalScale(Vec3::one() * startScale);
        Ref<GameObject> o(&obj);
        // On the layout rectangle, as the element's transform: re-enabling stops it with the slide.
        tw.value<Vec3>(
              this, rt, [o] { return o ? o->localScale() : Vec3::one(); },
              [o](Vec3 s) {
                  if (GameObject* g = o.get()) g->setLocalScale(s);
              },
              Vec3::one() * endScale, duration + 1)
            .from(Vec3::one() * startScale)
            .setRealTime()
            .setDelay(delayDuration)
            .setLoops(loopsOf(isScaleLoop), LoopType::Restart)
            .onComplete([this] { Shake(); });
    }

    if (isFade) {
        // The child images and texts hang on this test too: they fade only if the element itself
        // has an image.
        if (auto* own = obj.getComponent<Image>()) {
            fade(tw, this, own, startFadeVal, endFadeVal, duration).setRealTime().setDelay(fadedelay);
            if (isChild) {
                // The element's own image is among these, so it fades a second time with `ease`.
                for (Image* img : obj.getComponentsInChildren<Image>())
                    fade(tw, this, img, startFadeVal, endFadeVal, duration)
                        .setEase(ease)
                        .setRealTime()
                        .setDelay(fadedelay)
                        .setLoops(loopsOf(isLoop), fadeLoopType)
                        .onComplete([this] { Shake(); });
                // Texts start at once and run a single time; fadedelay and isLoop apply to the
                // images.
                for (Text* txt : obj.getComponentsInChildren<Text>())
                    fade(tw, this, txt, startFadeVal, endFadeVal, duration).setEase(ease).setRealTime();
            }
        }
    }

    // This shake takes the component's ease and loop settings and runs in real time; the one that
    // follows a scale or fade goes through Shake().
    if (isShake) shake(ease, true, loopsOf(shakeLoop), shakeLoopType);
}

void TweenManager::shake(Ease e, bool realTime, int loops, LoopType type) {
    RectTransform* rt = getComponent<RectTransform>();
    if (!rt) return;
    Ref<RectTransform> r(rt);
    engine()
        .module<Tweens>()
        .shake(
            this, rt, [r] { return r ? r->anchoredPosition : Vec2{}; },
            [r](Vec2 v) {
                if (RectTransform* t = r.get()) t->anchoredPosition = v;
            },
            shakeDuration, strength, 10, 90, true)
        .setEase(e)
        .setRealTime(realTime)
        .setLoops(loops, type);
}

// Tests isShake itself, so the completion callbacks can call it without a check. It runs once, in
// game time and with the default ease.
void TweenManager::Shake() {
    if (isShake) shake(kDefaultEase, false, 1, LoopType::Restart);
}

void TweenManager::fields(FieldVisitor& f) {
    f("isScale", isScale);
    f("isScaleLoop", isScaleLoop);
    f("startScale", startScale);
    f("endScale", endScale);
    f("delayDuration", delayDuration);
    f("isPosition", isPosition);
    f("isLoopable", isLoopable);
    f("playSound", playSound);
    f("positionDelay", positionDelay);
    f("isX", isX);
    f("isY", isY);
    f("startX", startX);
    f("endX", endX);
    f("startY", startY);
    f("endY", endY);
    f("isShake", isShake);
    f("strength", strength);
    f("shakeDuration", shakeDuration);
    f("shakeLoop", shakeLoop);
    f("isFade", isFade);
    f("fadedelay", fadedelay);
    f("isChild", isChild);
    f("isLoop", isLoop);
    f("startFadeVal", startFadeVal);
    f("endFadeVal", endFadeVal);
    f("duration", duration);
}

// ---- TweenManager3D ------------------------------------------------------------------------

void TweenManager3D::onEnable() {
    GameObject& obj = gameObject();
    Tweens& tw = engine().module<Tweens>();
    if (isPosition) {
        const Vec3 cur = obj.localPosition();
        // With isZ clear the object is put at endZ and the move keeps it there.
        const Vec3 from{isX ? startX : cur.x, isY ? startY : cur.y, isZ ? startZ : endZ};
        obj.setLocalPosition(from);
        // An axis whose flag is clear ends where it starts, so the move leaves it still.
        const Vec3 to{isX ? endX : from.x, isY ? endY : from.y, isZ ? endZ : from.z};
        tw.moveLocal(this, &obj, to, duration).setEase(ease);
    }
    if (isScale) {
        obj.setLocalScale(Vec3::one() * startScale);
        // The end size is fixed at 1, whatever startScale is.
        tw.scale(this, &obj, 1.0f, duration);
    }
}

void TweenManager3D::fields(FieldVisitor& f) {
    f("isScale", isScale);
    f("startScale", startScale);
    f("isPosition", isPosition);
    f("isX", isX);
    f("startX", startX);
    f("endX", endX);
    f("isY", isY);
    f("startY", startY);
    f("endY", endY);
    f("isZ", isZ);
    f("startZ", startZ);
    f("endZ", endZ);
    f("duration", duration);
}

// ---- AxisLoopTween, ScaleTween -------------------------------------------------------------

void AxisLoopTween::fields(FieldVisitor& f) {
    f("isX", isX);
    f("isY", isY);
    f("isLoop", isLoop);
    f("startX", startX);
    f("endX", endX);
    f("startY", startY);
    f("endY", endY);
    f("duration", duration);
}

void ScaleTween::onEnable() {
    GameObject& obj = gameObject();
    // Read before the start scale is written, because x or y with its flag clear keeps this value
    // at both ends.
    const Vec3 cur = obj.localScale();
    const Vec3 from{isX ? startX : cur.x, isY ? startY : cur.y, 0};
    const Vec3 to{isX ? endX : cur.x, isY ? endY : cur.y, 0};
    obj.setLocalScale(from);
    engine()
        .module<Tweens>()
        .scale(this, &obj, to, duration)
        .from(from)
        .setRealTime()
        .setLoops(loopsOf(isLoop), LoopType::Restart)
        .onComplete([] { soundBoard(&SoundManager_Script::StarSound); });
}

// ---- btnShine ------------------------------------------------------------------------------

void btnShine::onEnable() {
    RectTransform* rt = rectOf(*this, "btnShine");
    if (!rt) return;
    const Vec2 cur = rt->anchoredPosition;
    const Vec2 from = pick(isX, startX, isY, startY, cur);
    const Vec2 to = pick(isX, endX, isY, endY, cur);
    rt->anchoredPosition = from;
    // Restart makes each pass begin at `from` again, so a looping element sweeps one way instead
    // of back and forth.
    slide(engine().module<Tweens>(), this, rt, to, duration)
        .from(from)
        .setRealTime()
        .setLoops(loopsOf(isLoop), LoopType::Restart);
}

// ---- CurrencyTweener -----------------------------------------------------------------------

void CurrencyTweener::onEnable() { currencyPool.clear(); }

// Makes all the coins at once and leaves the flying to a routine, so the call returns before one
// has moved. A currencyAmount of 0 or less makes none.
void CurrencyTweener::AddCurrency() {
    GameObject* tmpl = currencyTemplate.get();
    RectTransform* target = targetTransform.get();
    if (!tmpl || !target) {
        Log::error("CurrencyTweener on " + gameObject().path() + ": " +
                   (tmpl ? "no targetTransform" : "no currencyTemplate") + "; no coins fly");
        return;
    }
    std::vector<Ref<GameObject>> spawned;
    for (int i = 0; i < currencyAmount; ++i) {
        GameObject* coin = engine().instantiate(*tmpl, &gameObject());
        coin->setActive(true);
        currencyPool.emplace_back(coin);
        spawned.emplace_back(coin);
    }
    const Vec2 p = target->anchoredPosition;
    Log::info(std::to_string(p.x) + " " + std::to_string(p.y));
    // Each flight walks its own coins: a later call extends the pool, never the list a flight
    // walks, and coins already sent are not sent a second time.
    startRoutine(FlyAway(std::move(spawned)));
}

// Takes the list by value, so the routine owns it across its waits.
Routine CurrencyTweener::FlyAway(std::vector<Ref<GameObject>> coins) {
    co_await Wait::realSeconds(kLiftOff);
    if (!gameObject().getComponentInParent<Canvas>()) {
        Log::error("CurrencyTweener on " + gameObject().path() + ": no Canvas above the coins; they stay put");
        co_return;
    }
    for (const Ref<GameObject>& c : coins) {
        // Looked up on each pass, since the frame wait below gives the target or a coin time to be
        // removed. A pass that lacks either sends nothing but still takes its frame.
        RectTransform* target = targetTransform.get();
        GameObject* coin = c.get();
        if (target && coin) {
            if (auto* crt = coin->getComponent<RectTransform>()) {
                // The target's point snapped to whole reference pixels, as the canvas draws it.
                const Vec2 aim = target->worldPivot();
                const Vec2 snapped{std::round(aim.x), std::round(aim.y)};
                Ref<RectTransform> r(crt);
                // The flight works on world pivots, so coin and target need not share a parent.
                // Each coin draws its own flight time between the two limits, which spreads the
                // arrivals.
                engine().module<Tweens>().value<Vec2>(
                    this, crt, [r] { return r ? r->worldPivot() : Vec2{}; },
                    [r](Vec2 v) {
                        if (RectTransform* t = r.get()) t->setWorldPivot(v);
                    },
                    snapped, engine().random().range(kMinFlight, kMaxFlight));
            }
        }
        // One coin leaves per frame: the tenth starts nine frames after the first.
        co_await Wait::frame();
    }
}

void CurrencyTweener::fields(FieldVisitor& f) {
    f("targetTransform", targetTransform);
    f("currencyTemplate", currencyTemplate);
    f("currencyAmount", currencyAmount);
    // Only the pool's size is visited, through a local, so the visitor cannot alter the pool.
    int pooled = static_cast<int>(currencyPool.size());
    f("currencyPool", pooled);
}

// ---- PathTweener ---------------------------------------------------------------------------

void PathTweener::onEnable() {
    GameObject* obj = &gameObject();
    Tweens& tw = engine().module<Tweens>();
    const float d = tweenDuration;
    path_ = tw.sequence(this, obj);
    for (size_t i = 0; i < pathTransforms.size(); ++i) {
        GameObject* wp = pathTransforms[i].get();
        if (!wp) {
            Log::error("PathTweener on " + obj->path() + ": waypoint " + std::to_string(i) + " is empty; skipped");
            continue;
        }
        // The delay grows with the waypoint's place in the list: at tweenDuration 2 the third has
        // i = 2 and a delay of 4. An empty entry still counts, so those after it keep their
        // delays.
        const float delay = d * static_cast<float>(i);
        // Move and turn are appended one after the other, so the object takes the waypoint's
        // rotation after it has arrived. Both poses are read at enabling; a waypoint moved later
        // is not followed.
        path_.append(tw.move(this, obj, wp->position(), d).setDelay(delay));
        path_.append(tw.rotate(this, obj, wp->rotation(), d).setDelay(delay));
    }
}

void PathTweener::fields(FieldVisitor& f) {
    f("tweenDuration", tweenDuration);
    f("pathTransforms", pathTransforms);
}

}  // namespace sw::game
