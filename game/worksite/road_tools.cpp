/*
 * While the machine's part is working, RoadPlainer brings each tagged piece in its trigger to the
 * finished level, retires its colliders, adds 1 to the bar and completes the level once the bar is
 * full. ProgressEnabler is independent of it and only asks the controller to show the bar.
 */
#include "game/worksite/road_tools.h"

#include "game/play/game_play_controller.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace sw::game {
namespace {

void retirePiece(Collider& entering) {
    if (auto* box = entering.gameObject().getComponent<BoxCollider>()) box->setEnabled(false);
    entering.setEnabled(false);
}

}  // namespace

void RoadPlainer::onTriggerStay(Collider& other) {
    GamePlayController* g = work::controller();
    if (!g || !g->partWorking()) return;
    const bool raised = other.tag() == "plainer";
    const bool sunken = other.tag() == "wetsand";
    if (!raised && !sunken) return;
    // Asking also records the piece, so the switch and tag tests have to come first.
    if (!counted_.first(other)) return;
    GameObject& piece = other.gameObject();
    LevelHandler* level = g->lh.get();
    auto mesh = level ? level->normalmesh : nullptr;
    auto mat = level ? level->normaroadmat : nullptr;
    auto* renderer = piece.getComponent<MeshRenderer>();

    if (raised) {
        // The drop goes with the mesh swap: a piece at y 0.55 ends at 0, and without a mesh it
        // stays put. The material is swapped independently.
        if (mesh) {
            if (renderer) renderer->mesh = mesh;
            piece.setPosition(piece.position() - Vec3{0, kStepHeight, 0});
        }
        if (mat && renderer) renderer->setSharedMaterial(mat);
    } else if (mesh && mat) {
        // A sunken piece changes only when mesh and material are both there, yet it rises even
        // without a renderer.
        if (renderer) {
            renderer->mesh = mesh;
            renderer->setSharedMaterial(mat);
        }
        piece.setPosition(piece.position() + Vec3{0, kStepHeight, 0});
    }
    retirePiece(other);
    work::addProgress(1);
    if (work::barFull()) work::completeLevel();
}

void ProgressEnabler::onTriggerEnter(Collider& other) {
    if (other.tag() != "tutorial") return;
    if (GamePlayController* g = work::controller()) g->EnableProgressBar();
}

}  // namespace sw::game
