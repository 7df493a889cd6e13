/*
 * Turns contacts with a task zone into level progress, vehicle hand-overs and level completion. A
 * trigger entry runs through independent checks, while crane stones arrive through
 * onCollisionEnter(). The carry cycle is shared between zones: a pickup zone raises the level's
 * garbage_collection_index, a dump zone reads it, and each switches box colliders so that the
 * other comes next. A hand-over can deactivate the group holding the zone, so that step comes last
 * and the controller is fetched again where work follows a swap.
 */
#include "game/worksite/collision_detector.h"

#include <string>

#include "game/play/game_play_controller.h"
#include "platform/engine/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace sw::game {
namespace {

void setActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

void setBoxEnabled(GameObject* o, bool on) {
    if (!o) return;
    if (auto* box = o->getComponent<BoxCollider>()) box->setEnabled(on);
}

// Treats a component as gone once it or its object is waiting for removal, although the reference
// may still lead to it.
bool usable(const Component* c) { return c && !c->removalPending() && !c->gameObject().removalPending(); }

// Puts back what the load or unload cutscene changed, also when its routine is stopped early (its
// zone group deactivated by a drop within the 3 s): the player camera on, the cutscene object off,
// the vehicle it froze free again.
struct CutsceneRestore {
    // Both references stay empty until the routine has really changed the object or body, and the
    // destructor skips empty ones.
    Ref<GameObject> cutscene;
    Ref<Rigidbody> body;
    CutsceneRestore() = default;
    // A copy would run the restore when it died, while the cutscene was still playing.
    CutsceneRestore(const CutsceneRestore&) = delete;
    CutsceneRestore& operator=(const CutsceneRestore&) = delete;
    ~CutsceneRestore() {
        if (!Engine::currentOrNull()) return;
        if (Rigidbody* rb = body.get(); usable(rb)) rb->setKinematic(false);
        if (GamePlayController* g = GamePlayController::instance.get(); usable(g))
            if (Camera* cam = g->playerCamera(); usable(cam)) cam->setEnabled(true);
        if (GameObject* cs = cutscene.get(); cs && !cs->removalPending()) cs->setActive(false);
    }
};

}  // namespace

void CollisionDetector::fireActions() {
    if (!isEventHandleUsed) return;
    // The list is copied: an action may change the zone.
    auto actions = onTrigerEvent;
    for (auto& a : actions)
        if (a) a();
}

// The tag does not matter to the animation and hook checks: whatever enters sets them off.
void CollisionDetector::onTriggerEnter(Collider& other) {
    // Each check looks at the entry on its own; one entry can satisfy several.
    if (other.tag() == "garbage") garbageCheck(other);
    if (other.tag() == "body") parkingCheck(other);
    if (animtrigger) animationTriggerCheck();
    hookCheck();
    if (handTrigger && other.tag() == "hand") handCheck(other);
}

void CollisionDetector::garbageCheck(Collider& other) {
    // The ledger accepts a collider once, so a piece that leaves and comes back adds nothing.
    if (!garbage_.first(other)) return;
    fireActions();
    // With isAddedOnwnValue set and addedValue at 0.3, three pieces add 0.9; without the flag they
    // add 3.
    work::addProgress(isAddedOnwnValue ? addedValue : 1.0f);
    if (work::barFull()) work::completeLevel();
}

// Repeats the parking check for a machine already inside. Its entry did nothing if the part switch
// was off then, and no second entry comes while it stands there.
void CollisionDetector::onTriggerStay(Collider& other) {
    if (!parksWithPartOn || other.tag() != "body") return;
    // Once parked the bay's volume is off; a stay reported in the same step parks nothing again.
    if (auto* box = getComponent<BoxCollider>(); box && box->enabled()) parkingCheck(other);
}

void CollisionDetector::parkingCheck(Collider&) {
    GamePlayController* g = work::controller();
    if (!g) return;
    if (parksWithPartOn && !g->partWorking()) return;
    fireActions();
    // Made kinematic before it is moved, so the physics does not push the vehicle off the zone's
    // pose.
    if (Rigidbody* rb = g->vehicleBody()) rb->setKinematic(true);
    setActive(g->driving_controls, false);
    if (GameObject* v = g->current_vehicle.get())
        v->setPositionAndRotation(gameObject().position(), gameObject().rotation());

    if (auto* marker = getComponent<MeshRenderer>()) marker->setEnabled(false);
    if (GameObject* c0 = gameObject().child(0)) c0->setActive(false);
    // With the box off, onTriggerStay() no longer parks the vehicle again.
    setBoxEnabled(&gameObject(), false);

    LevelHandler* level = g->lh.get();
    // Without a second objective, parking is the end of the level and nextcheckpoint is not looked
    // at.
    if (!level || level->secondobjective.empty()) {
        work::completeLevel();
        return;
    }
    // With a second objective the actions run twice for one parking, here and above, so an action
    // must bear being repeated.
    fireActions();
    if (nextcheckpoint) {
        if (Text* t = g->objectives.get()) t->text.clear();
        setActive(nextcheckpoint, true);
        if (issand) setPanel(0, false, "parking");
        else level->iscollector = true;
        if (newVehicle) parkingSwap();
        // The swap may have removed this zone's group; the controller is reached again.
        if (GamePlayController* gc = work::controller()) {
            setActive(gc->Objective_Panel, true);
            if (gc->lh) gc->TypeTextDelay(gc->lh->secondobjective);
        }
    } else {
        if (issand)
            if (GameObject* v = g->current_vehicle.get())
                if (auto* player = v->getComponent<ClipPlayer>()) player->play("Dump");
        // Called in the same step that starts the "Dump" clip; it does not wait for the clip to
        // end.
        work::completeLevel();
    }
}

// Checks what both hand-over paths rely on. When it returns true, the controller, its `lh` and the
// starting_point exist and the template entry is set, so callers use them without further tests.
// With three vehicles, indices 0 to 2 are in range.
bool CollisionDetector::vehicleIndexValid() const {
    GamePlayController* g = work::controller();
    const bool inRange = g && vehicleIndex >= 0 && vehicleIndex < static_cast<int>(g->Vehicles.size()) &&
                         g->Vehicles[vehicleIndex];
    if (!inRange) {
        Log::error("CollisionDetector " + gameObject().name + ": vehicleIndex " + std::to_string(vehicleIndex) +
                   " has no template in Vehicles; the vehicle is not handed over");
        return false;
    }
    if (!g->lh || !g->lh->starting_point) {
        Log::error("CollisionDetector " + gameObject().name +
                   ": the level has no starting_point; the vehicle is not handed over");
        return false;
    }
    return true;
}

void CollisionDetector::parkingSwap() {
    if (!vehicleIndexValid()) return;
    GamePlayController* g = work::controller();
    // The hand-over stops the first machine's tools and shows exactly the new one's pads; the
    // hand-over panel (9) holds none of its own.
    g->HandOver(vehicleIndex);
    setPanel(9, true, "parking swap");
    // Read after HandOver(), so this is the control that is current once the swap is done.
    if (PlayerControls* pc = g->currentPlayerControl.get()) setActive(pc->vehicle, true);
    // Last, because the zone itself sits under the object being switched off.
    deactivateGrandparent();
}

void CollisionDetector::animationTriggerCheck() {
    GamePlayController* g = work::controller();
    if (!g) return;
    // Moves the open volume from the partner zone to the level's dumper_collider. Without a
    // partner this is skipped, but the animation below still starts.
    if (GameObject* partner = dumpercol.get()) {
        setBoxEnabled(partner, false);
        if (g->lh)
            if (BoxCollider* dc = g->lh->dumper_collider.get()) dc->setEnabled(true);
    }
    if (PlayerControls* pc = g->currentPlayerControl.get())
        if (auto* anim = pc->gameObject().getComponent<Animator>()) anim->setTrigger("exmoveright");
}

void CollisionDetector::hookCheck() {
    GamePlayController* g = work::controller();
    if (!g || !g->lh || !g->lh->IsEsacvatorHook) return;
    GameObject* next = nextcheckpoint.get();
    if (!next) return;
    if (auto* anim = next->getComponent<Animator>()) anim->setEnabled(true);
    next->setActive(true);
}

// Runs one half of the carry cycle, chosen by iscollection. With a total of 3, the first pickup
// raises the index from 0 to 1 and hides garbagestone 0, and the first dump reads 1 and shows
// dumperstone 0. The third dump reads 3, which is no longer below the total, and goes on to the
// hand-over or the end of the level.
void CollisionDetector::handCheck(Collider&) {
    GamePlayController* g = work::controller();
    LevelHandler* level = g ? g->lh.get() : nullptr;
    if (!level) return;
    fireActions();
    PlayerControls* pc = g->currentPlayerControl.get();

    if (iscollection) {
        level->garbage_collection_index += 1;
        // Closes the pickup volume and opens the dump zone, so a second pickup cannot count before
        // the load is dropped.
        if (BoxCollider* gc = level->garbage_collider.get()) gc->setEnabled(false);
        setBoxEnabled(dumpercol.get(), true);
        if (issand) {
            if (pc) setActive(pc->sands, true);
        } else if (isbricks) {
            startRoutine(EnableDisableCutscene(true));
        } else if (pc) {
            setActive(pc->stones, true);
        }
        // The index was raised above, so the piece just taken is one below it.
        const int taken = level->garbage_collection_index - 1;
        if (taken >= 0 && taken < static_cast<int>(level->garbagestone.size())) {
            setActive(level->garbagestone[taken], false);
        } else {
            Log::error("CollisionDetector " + gameObject().name + ": no garbagestone " + std::to_string(taken) +
                       " (the scene set up " + std::to_string(level->garbagestone.size()) + ")");
        }
        return;
    }

    const int i = level->garbage_collection_index;
    const int n = level->total_garbage_collection;
    if (i < n) {
        fireActions();
        // Sets the bar to the number of loads instead of adding to it, so a repeated call does not
        // count a load twice.
        work::setProgress(static_cast<float>(i));
        // The reverse of the pickup: the garbage volume opens again and the dump side closes.
        if (BoxCollider* gc = level->garbage_collider.get()) gc->setEnabled(true);
        setBoxEnabled(dumpercol.get(), false);
        if (BoxCollider* dc = level->dumper_collider.get()) dc->setEnabled(false);
        if (issand) {
            if (pc) setActive(pc->sands, false);
        } else if (isbricks) {
            startRoutine(EnableDisableCutscene(false));
        } else if (pc) {
            setActive(pc->stones, false);
        }
        // A dump before any pickup has i at 0 and would ask for entry -1; the lower bound sends it
        // to the error line.
        if (i - 1 >= 0 && i - 1 < static_cast<int>(level->dumperstone.size())) {
            setActive(level->dumperstone[i - 1], true);
        } else {
            Log::error("CollisionDetector " + gameObject().name + ": no dumperstone " + std::to_string(i - 1) +
                       " (the scene set up " + std::to_string(level->dumperstone.size()) + ")");
        }
        return;
    }

    work::setProgress(static_cast<float>(i));
    if (issand && newVehicle) {
        InstantiateNewVehicle();
        if (GamePlayController* gc = work::controller()) gc->Sand_Stone_OnOff();
        return;
    }
    // At the full count bricks are handed over at once; the unload cutscene belongs to the branch
    // above.
    if (isbricks && newVehicle) {
        InstantiateNewVehicle();
        deactivateGrandparent();
        return;
    }
    work::completeLevel();
}

// Hands the level over to the vehicle at vehicleIndex, for the last load and after the unload
// cutscene. The check comes before any change, so a refused hand-over leaves the panel, the
// checkpoint and isTwovehicles as they were.
void CollisionDetector::InstantiateNewVehicle() {
    if (!vehicleIndexValid()) return;
    GamePlayController* g = work::controller();
    setActive(g->Objective_Panel, true);
    g->TypeTextDelay(g->lh->secondobjective);
    g->lh->isTwovehicles = false;
    setActive(nextcheckpoint, true);
    // The new machine's own panel, not a fixed one: a truck taking the bricks shows no bed.
    g->HandOver(vehicleIndex);
    if (isbricks)
        if (PlayerControls* pc = g->currentPlayerControl.get()) setActive(pc->bricksblock, true);
}

// Plays the load cutscene when `bricks` is true and the unload one when false, and shows or hides
// the carried bricks to match. Only unloading goes on to a hand-over.
Routine CollisionDetector::EnableDisableCutscene(bool bricks) {
    {
        GamePlayController* g = work::controller();
        if (!g) co_return;
        // Lives in the inner block so that the old vehicle and the camera are restored before the
        // hand-over below. If the routine is destroyed during the wait, the same destructor runs
        // and the hand-over does not happen.
        CutsceneRestore restore;
        Ref<GameObject> cut;
        if (LevelHandler* level = g->lh.get()) cut = bricks ? level->LoadBrickCutScene : level->UnloadBrickCutscene;
        if (GameObject* cs = cut.get()) {
            // The player camera goes off only when there is a cutscene object to show instead.
            if (Camera* cam = g->playerCamera()) cam->setEnabled(false);
            cs->setActive(true);
            restore.cutscene = cut;
        }
        if (Rigidbody* rb = g->vehicleBody()) {
            rb->setKinematic(true);
            restore.body = Ref<Rigidbody>(rb);
        }
        if (PlayerControls* pc = g->currentPlayerControl.get()) setActive(pc->bricks, bricks);
        co_await Wait::realSeconds(kCutsceneSeconds);
    }  // the restore: body free, player camera on, cutscene off
    if (!bricks) {
        InstantiateNewVehicle();
        // Last, since it deactivates the group of the zone that runs this routine.
        deactivateGrandparent();
    }
}

void CollisionDetector::onCollisionEnter(Collider& other) {
    if (other.tag() != "stones") return;
    GamePlayController* g = work::controller();
    if (!g || !g->lh || !g->lh->IsCrane) return;
    // Asked after the crane test, because asking records the stone; a touch on another kind of
    // level must not use up its one count.
    if (!stones_.first(other)) return;
    GameObject& stone = other.gameObject();
    // A stone without a box collider would count again at its next contact: its own collider goes.
    if (auto* box = stone.getComponent<BoxCollider>()) {
        // Switched off as well as destroyed, so it stops colliding even while its removal is
        // pending.
        box->setEnabled(false);
        engine().destroy(box);
    } else {
        other.setEnabled(false);
    }
    work::addProgress(1);
    if (auto* rb = stone.getComponent<Rigidbody>()) {
        // A kinematic body ignores forces, so this must come before the push along the zone's up
        // direction.
        rb->setKinematic(false);
        rb->addForce(gameObject().up() * kStoneForce);
        engine().destroy(rb, kStoneBodyLife);
    }
    if (work::barFull()) work::completeLevel();
    engine().destroy(&stone, kStoneLife);
}

// Switches one vehicle_Controls panel. `step` only names the caller's action in the error line,
// and an empty entry within the range is passed over silently.
void CollisionDetector::setPanel(int index, bool on, const char* step) {
    GamePlayController* g = work::controller();
    if (!g) return;
    if (index < 0 || index >= static_cast<int>(g->vehicle_Controls.size())) {
        Log::error(std::string("CollisionDetector ") + gameObject().name + ": no vehicle_Controls " +
                   std::to_string(index) + " for the " + step + " step");
        return;
    }
    setActive(g->vehicle_Controls[index], on);
}

void CollisionDetector::deactivateGrandparent() {
    GameObject* p = gameObject().parent();
    // A zone with no parent or no grandparent leaves the scene as it is.
    if (GameObject* gp = p ? p->parent() : nullptr) gp->setActive(false);
}

// The two ledgers and onTrigerEvent are not visited, so a visitor sees the zone's setup but not
// which pieces it has counted.
void CollisionDetector::fields(FieldVisitor& f) {
    f("newVehicle", newVehicle);
    f("vehicleIndex", vehicleIndex);
    f("iscollection", iscollection);
    f("issand", issand);
    f("isbricks", isbricks);
    f("isconcrete_blocks", isconcrete_blocks);
    f("handTrigger", handTrigger);
    f("animtrigger", animtrigger);
    f("dumpercol", dumpercol);
    f("nextcheckpoint", nextcheckpoint);
    f("isAddedOnwnValue", isAddedOnwnValue);
    f("addedValue", addedValue);
    f("isEventHandleUsed", isEventHandleUsed);
    f("parksWithPartOn", parksWithPartOn);
}

}  // namespace sw::game
