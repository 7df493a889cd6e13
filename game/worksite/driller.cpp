/*
 * Spins the bit every frame and turns trigger contacts into progress on the bar. onTriggerStay
 * offers each touching collider to the road check and then the stone check; a piece passes only
 * while drill_on is set, its tag matches and counted_ has not seen it. It is then retired from
 * physics, adds 1 to the bar and is broken or pushed away, after which a full bar completes the
 * level. Without a controller only the spinning goes on.
 */
#include "game/worksite/driller.h"

#include "game/play/game_play_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

void setActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

// A counted piece leaves physics at once, box collider first: the Part's own step when the level
// has the finished-road material, and what keeps a piece from counting again when it has not.
void retirePiece(Collider& entering, bool removeBox) {
    GameObject& piece = entering.gameObject();
    if (auto* box = piece.getComponent<BoxCollider>()) {
        // The entering collider may be another one on the same object, so both it and the box are
        // switched off.
        box->setEnabled(false);
        if (removeBox) piece.engine().destroy(box);
    }
    entering.setEnabled(false);
}

// Depth first: the object itself, then its children in order; null when there is none.
MeshCollider* firstMeshCollider(GameObject& o) {
    if (auto* m = o.getComponent<MeshCollider>()) return m;
    for (int i = 0; i < o.childCount(); ++i)
        if (MeshCollider* m = firstMeshCollider(*o.child(i))) return m;
    return nullptr;
}

}  // namespace

void Driller::setRotarSpeed(float v) { _rotarSpeed = clampf(v, 0.0f, kMaxRotarSpeed); }

void Driller::start() { OriginalRotate = gameObject().localEulerAngles(); }

void Driller::update() {
    // Speed is in degrees per second: 600 over a 0.02 s frame adds 12. The angle counts from 0 and
    // replaces the starting angle on RotateAxis; the other two keep their values from start().
    rotateDegree += _rotarSpeed * engine().time().deltaTime;
    Vec3 e = OriginalRotate;
    switch (RotateAxis) {
    case Axis::X: e.x = rotateDegree; break;
    case Axis::Y: e.y = rotateDegree; break;
    case Axis::Z: e.z = rotateDegree; break;
    }
    gameObject().setLocalEulerAngles(e);
}

// Works on stay, so switching the drill on over a piece it already touches still counts that
// piece.
void Driller::onTriggerStay(Collider& other) {
    // Both checks look at every call, in this order.
    drillRoad(other);
    drillStone(other);
}

void Driller::drillRoad(Collider& other) {
    GamePlayController* g = work::controller();
    if (!g || !g->drill_on || other.tag() != "plainroad") return;
    // Must come after the other tests, because first() records the piece as it asks: a touch with
    // the drill off would otherwise use the piece up.
    if (!counted_.first(other)) return;
    GameObject& piece = other.gameObject();
    if (g->lh && g->lh->normaroadmat)
        if (auto* r = piece.getComponent<MeshRenderer>()) r->setSharedMaterial(g->lh->normaroadmat);
    retirePiece(other, false);
    work::addProgress(1);

    GameObject* tmpl = g->destroyed_road.get();
    if (!tmpl) {
        Log::error("Driller: the controller has no destroyed_road template");
    } else {
        Engine& e = engine();
        GameObject* broken = e.instantiate(*tmpl, piece.position(), piece.rotation());
        broken->setActive(true);
        const Vec3 push = gameObject().up() * kPieceForce;
        for (int i = 0; i < broken->childCount(); ++i)
            if (auto* rb = broken->child(i)->getComponent<Rigidbody>()) rb->addForce(push);
        // This collider goes at once, wherever it sits in the tree; removalPending() below keeps
        // the loop from scheduling it a second time.
        if (MeshCollider* first = firstMeshCollider(*broken)) {
            first->setEnabled(false);
            e.destroy(first);
        }
        for (int i = 0; i < broken->childCount(); ++i) {
            GameObject* ch = broken->child(i);
            // The debris is taken apart in steps: bodies after 1.0 s, colliders after 1.2 s, the
            // whole object after 1.3 s.
            if (auto* mc = ch->getComponent<MeshCollider>(); mc && !mc->removalPending())
                e.destroy(mc, kBrokenColliderLife);
            if (auto* rb = ch->getComponent<Rigidbody>()) e.destroy(rb, kBrokenBodyLife);
        }
        if (work::barFull()) work::completeLevel();
        e.destroy(broken, kBrokenLife);
        return;
    }
    // Reached without a template too, so a missing one costs the debris but not the end of the
    // level.
    if (work::barFull()) work::completeLevel();
}

void Driller::drillStone(Collider& other) {
    GamePlayController* g = work::controller();
    if (!g || !g->drill_on || other.tag() != "stones") return;
    if (!counted_.first(other)) return;
    Log::info("sotnes");
    GameObject& stone = other.gameObject();
    retirePiece(other, true);
    work::addProgress(1);
    if (auto* rb = stone.getComponent<Rigidbody>()) {
        // A kinematic body does not respond to forces, so this has to precede the push.
        rb->setKinematic(false);
        rb->addForce(gameObject().up() * kPieceForce);
        engine().destroy(rb, kStoneLife);
    }
    if (work::barFull()) work::completeLevel();
    engine().destroy(&stone, kStoneLife);
}

void Driller::onTriggerEnter(Collider& other) {
    if (other.tag() != "tutorial") return;
    GamePlayController* g = work::controller();
    if (!g) return;
    // With modeindex 1 the zone ends the level if the drill is already on; otherwise it only sets
    // tutorialtrigger. Other modes just show the bar.
    if (g->modeindex == 1) {
        g->tutorialtrigger = true;
        Log::info(std::string("Drill on  ") + (g->drill_on ? "True" : "False"));
        if (g->drill_on) {
            Log::info("tutorial check");
            work::completeLevel();
        }
    } else {
        g->EnableProgressBar();
    }
    // Not over the closing cutscene: the drill that was on when it got here has just ended the level.
    if (!g->levelcompletecheck) setActive(g->tutorial_img, true);
}

void Driller::fields(FieldVisitor& f) {
    f("RotateAxis", RotateAxis);
    f("rotarSpeed", _rotarSpeed);
    f("rotateDegree", rotateDegree);
    f("OriginalRotate", OriginalRotate);
}

}  // namespace sw::game
