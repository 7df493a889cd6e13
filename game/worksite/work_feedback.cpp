/*
 * Shows work in two ways, both ending in a DustPuff placed beside the feedback object.
 * WorkFeedback::update first runs the timed puffs of a switched-on part, then compares the bar
 * with its last reading and calls celebrate on a rise. A DustPuff makes its motes in start(),
 * moves and scales them in update() and destroys its own object when its life is over.
 */
#include "game/worksite/work_feedback.h"

#include <algorithm>
#include <cmath>

#include "game/play/game_play_controller.h"
#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

// Made on the first request and then shared under its key, so a change to it shows on all motes.
std::shared_ptr<Material> dustMaterial(Engine& e) {
    return e.module<Assets>().getOrMake<Material>("worksite/dust", [] {
        auto m = std::make_shared<Material>("Standard", "worksite/dust");
        m->setColor(Color::bytes(176, 160, 138));
        return m;
    });
}

std::shared_ptr<Mesh> moteMesh(Engine& e) {
    return e.module<Assets>().getOrMake<Mesh>("worksite/dust_mote",
                                              [] { return std::make_shared<Mesh>(Mesh::sphere(0.5f, 8, 4)); });
}

}  // namespace

void DustPuff::start() {
    Random& rng = engine().random();
    for (int i = 0; i < kMotes; ++i) {
        GameObject* o = engine().createObject("mote", &gameObject());
        auto* r = o->addComponent<MeshRenderer>(moteMesh(engine()), dustMaterial(engine()));
        r->castShadows = false;
        // The draws come from the engine's shared generator, so changing their number or order
        // alters later draws in a seeded run.
        const float a = rng.range(0.0f, 6.2832f);
        const float out = rng.range(1.2f, 2.6f);
        const float size = rng.range(0.3f, 0.5f);
        o->setLocalScale(Vec3::one() * size);
        motes_.push_back({Ref<GameObject>(o), {std::cos(a) * out, rng.range(1.0f, 2.2f), std::sin(a) * out}, size});
    }
}

void DustPuff::update() {
    const float dt = engine().time().deltaTime;
    age_ += dt;
    // Capped at 1, because a frame that overshoots kLife would otherwise give a negative scale
    // below.
    const float t = std::min(1.0f, age_ / kLife);
    for (Mote& m : motes_) {
        GameObject* o = m.obj.get();
        if (!o) continue;
        // Drag, then a gentle fall: a 0.02 s frame keeps 0.94 of the velocity. The floor of 0
        // stops a frame longer than a third of a second from reversing it.
        m.velocity = m.velocity * std::max(0.0f, 1.0f - 3.0f * dt) + Vec3{0, -1.5f * dt, 0};
        o->setLocalPosition(o->localPosition() + m.velocity * dt);
        // Grows as it spreads, then thins away.
        o->setLocalScale(Vec3::one() * (m.size * (1.0f + 1.0f * t) * (t < 0.7f ? 1.0f : (1.0f - t) / 0.3f)));
    }
    if (age_ >= kLife) engine().destroy(&gameObject());
}

void WorkFeedback::awake() {
    auto clip = engine().module<Assets>().getOrMake<AudioClip>("sound/loadCounted", [] {
        return AudioClip::noiseBurst("sound/loadCounted", 0.22f, 9, 0.5f);
    });
    auto* src = gameObject().addComponent<AudioSource>(clip);
    src->loop = false;
    src->setVolume(0.9f);
    thud_ = Ref<AudioSource>(src);
}

void WorkFeedback::celebrate(const Vec3& where) {
    ++counted_;
    GameObject* puff = engine().createObject("dust_puff", gameObject().parent());
    puff->setPosition(where);
    puff->addComponent<DustPuff>();
    if (AudioSource* s = thud_.get()) s->play();
}

void WorkFeedback::update() {
    GamePlayController* g = GamePlayController::instance.get();
    // Comes before the bar tests, whose early returns would otherwise silence the working part.
    if (g) showPartAtWork(*g);
    Slider* bar = g ? g->progress_bar.get() : nullptr;
    if (!bar) return;
    const float v = bar->value();
    // lastBar_ starts at -1, so the first reading only sets the baseline. Several pieces counted
    // between two updates make one rise.
    const bool rose = lastBar_ >= 0 && v > lastBar_ + 1e-4f;
    lastBar_ = v;
    if (!rose) return;
    // Where the work was done: under the working part, else under the machine.
    GameObject* at = g->workingPart();
    if (!at) at = g->current_vehicle.get();
    if (!at) return;
    const Vec3 p = at->position();
    // A part at y 2.0 puffs at 0.8; one at 1.0 is held up at 0.2.
    celebrate({p.x, std::max(0.2f, p.y - 1.2f), p.z});
}

void WorkFeedback::showPartAtWork(GamePlayController& g) {
    if (!g.partWorking()) {
        // Clearing the countdown makes the next switch-on puff at once.
        workPuffIn_ = 0;
        return;
    }
    workPuffIn_ -= engine().time().deltaTime;
    if (workPuffIn_ > 0) return;
    workPuffIn_ = kWorkPuffEvery;
    GameObject* at = g.workingPart();
    if (!at) at = g.current_vehicle.get();
    if (!at) return;
    const Vec3 p = at->position();
    GameObject* puff = engine().createObject("work_puff", gameObject().parent());
    puff->setPosition({p.x, std::max(0.2f, p.y - 0.6f), p.z});
    puff->addComponent<DustPuff>();
    ++workPuffs_;
}

}  // namespace sw::game
