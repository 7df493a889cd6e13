/*
 * Throws a fixed set of child images out of one point and moves them by hand each frame, without
 * tweens. awake() builds the pieces inactive, onEnable() gives each a fresh random launch and
 * activates it, and update() moves, grows and fades it until its life is over and it is
 * deactivated again. A piece's own active flag is what marks it as in flight, for update() and
 * flying() alike.
 */
#include "game/effects/particle_burst.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/log.h"

namespace sw::game {

// Leaves out the pieces and the origin. Copied pieces would refer to the source's children, and
// two bursts would then move the same objects; a copy makes its own in awake().
ParticleBurst::ParticleBurst(const ParticleBurst& o)
    : Component(o),
      count(o.count),
      sprites(o.sprites),
      colours(o.colours),
      pieceSize(o.pieceSize),
      minSpeed(o.minSpeed),
      maxSpeed(o.maxSpeed),
      spreadDegrees(o.spreadDegrees),
      gravity(o.gravity),
      minLife(o.minLife),
      maxLife(o.maxLife),
      maxSpin(o.maxSpin) {}

void ParticleBurst::setOrigin(Vec2 canvasPoint) {
    origin_ = canvasPoint;
    hasOrigin_ = true;
}

int ParticleBurst::flying() const {
    int n = 0;
    for (const Piece& p : pieces_)
        if (GameObject* o = p.obj.get(); o && o->activeSelf()) ++n;
    return n;
}

void ParticleBurst::awake() { makePieces(); }

void ParticleBurst::makePieces() {
    if (!getComponent<RectTransform>()) {
        Log::error("ParticleBurst on " + gameObject().path() + ": no RectTransform; nothing bursts");
        return;
    }
    const int n = std::max(0, count);
    for (int i = 0; i < n; ++i) {
        GameObject* o = engine().createObject("Piece_" + std::to_string(i), &gameObject());
        auto* rt = o->addComponent<RectTransform>();
        rt->sizeDelta = pieceSize;
        auto* img = o->addComponent<Image>();
        img->raycastTarget = false;
        // Sprites and colours wrap separately: with 3 sprites and 2 colours, piece 4 gets sprite 1
        // and colour 0.
        if (!sprites.empty()) img->sprite = sprites[static_cast<size_t>(i) % sprites.size()];
        img->color = colours.empty() ? Color::white() : colours[static_cast<size_t>(i) % colours.size()];
        o->setActive(false);
        // The starting alpha is stored because the fade overwrites the image's own; onEnable()
        // restores it for the next burst.
        pieces_.push_back({Ref<GameObject>(o), {}, {}, 0, 0, 0, 0, img->color.a});
    }
}

void ParticleBurst::onEnable() {
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    const Vec2 from = hasOrigin_ ? origin_ : rt->worldPivot();
    Random& rnd = engine().random();
    for (Piece& p : pieces_) {
        GameObject* o = p.obj.get();
        if (!o) continue;
        // 90 degrees is straight up, so a spread of 150 gives angles from 15 to 165.
        const float a = (90.0f + rnd.range(-spreadDegrees * 0.5f, spreadDegrees * 0.5f)) * kDeg2Rad;
        // The max() keeps the range in order: a minimum of 600 with a maximum of 400 gives 600 for
        // every piece.
        const float s = rnd.range(minSpeed, std::max(minSpeed, maxSpeed));
        p.pos = from;
        p.vel = {std::cos(a) * s, std::sin(a) * s};
        p.angle = rnd.range(0.0f, 360.0f);
        p.spin = rnd.range(-maxSpin, maxSpin);
        p.age = 0;
        p.life = rnd.range(minLife, std::max(minLife, maxLife));
        o->setActive(true);
        if (auto* prt = o->getComponent<RectTransform>()) prt->setWorldPivot(from);
        // Starts at zero size, and update() grows it from there.
        o->setLocalScale({0, 0, 1});
        if (auto* img = o->getComponent<Image>()) img->color.a = p.alpha;
    }
}

void ParticleBurst::update() {
    const float dt = engine().time().unscaledDeltaTime;
    if (!(dt > 0)) return;
    for (Piece& p : pieces_) {
        GameObject* o = p.obj.get();
        if (!o || !o->activeSelf()) continue;
        p.age += dt;
        if (p.age >= p.life) {
            o->setActive(false);
            continue;
        }
        p.vel.y -= gravity * dt;
        // Raising to the power dt makes the drag independent of the frame rate: one second keeps
        // 35% of the speed, and two half-second steps keep 59% each, which is the same.
        p.vel = p.vel * std::pow(0.35f, dt);  // air drag: the fan opens, then the pieces drift down
        p.pos = p.pos + p.vel * dt;
        p.angle = std::fmod(p.angle + p.spin * dt, 360.0f);
        if (auto* rt = o->getComponent<RectTransform>()) rt->setWorldPivot(p.pos);
        // Pop in over the first tenth of a second, fade out over the last third of the life.
        const float grow = std::min(1.0f, p.age / 0.1f);
        o->setLocalScale({grow, grow, 1});
        o->setLocalEulerAngles({0, 0, p.angle});
        // Remaining life measured in thirds of the whole. With a life of 1.5 s, age 1.25 gives
        // 0.25 / 0.5 = 0.5; before age 1.0 the result is above 1 and the clamp holds full alpha.
        // Expired pieces have already left the loop, so life is above zero here.
        const float left = (p.life - p.age) / (p.life / 3.0f);
        if (auto* img = o->getComponent<Image>()) img->color.a = p.alpha * std::clamp(left, 0.0f, 1.0f);
    }
}

void ParticleBurst::fields(FieldVisitor& f) {
    f("count", count);
    f("sprites", sprites);
    f("minSpeed", minSpeed);
    f("maxSpeed", maxSpeed);
    f("gravity", gravity);
    int live = flying();
    // Passes a local count, so nothing a visitor writes reaches the pieces.
    f("flying", live);
    Vec3 o{origin_.x, origin_.y, 0};
    f("origin", o);
}

}  // namespace sw::game
