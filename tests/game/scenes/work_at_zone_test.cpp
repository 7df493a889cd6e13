// The camera at work: on every shipped level, a machine that stands with its tool at its task's
// place gets the work view without any control held, and the tool and the place both lie in the
// picture with nothing solid in front of the tool; a drag of the player's still turns the view.
#include <gtest/gtest.h>

#include <cmath>

#include "game/kit/machine_kind.h"
#include "game/kit/work_spot.h"
#include "game/scenes/levels.h"
#include "platform/driving/camera_rig.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "tests/game/play/play_fixture.h"

namespace sw::game {
namespace {

using testing::PlayFixture;

// Where `p` lands in the picture: x and y in -1..1 inside the view, z the depth.
Vec3 project(const Camera& cam, const Vec3& p, float aspect) {
    const GameObject& o = cam.gameObject();
    const Vec3 v = o.rotation().conjugate().rotate(p - o.position());
    const float t = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
    if (v.z <= 1e-4f) return {9, 9, v.z};
    return {v.x / (v.z * t * aspect), v.y / (v.z * t), v.z};
}

bool inPicture(const Camera& cam, const Vec3& p) {
    const Vec3 s = project(cam, p, 16.0f / 9.0f);
    return s.z > cam.nearClipPlane && std::fabs(s.x) < 1 && std::fabs(s.y) < 1;
}

bool under(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

WorkSpot* firstOpenSpot(Engine& e) {
    for (WorkSpot* s : e.componentsOfType<WorkSpot>())
        if (s->open()) return s;
    return nullptr;
}

TEST(WorkAtZone, StandingAtItsTaskTheMachineShowsItsToolAndThePlaceInThePicture) {
    int levels = 0;
    for (int mode = 0; mode < 3; ++mode)
        for (int level = 0; level < static_cast<int>(levelsOfMode(mode).size()); ++level) {
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(level));
            PlayFixture f;
            f.load(mode, level);
            f.pastCutscene();
            f.typeOut();
            f.gpc->Ok_Dialogue_Btn();
            f.run(0.6);                        // the start line is gone
            f.gpc->levelcompletecheck = true;  // whatever the tool meets, the level goes on
            WorkSpot* spot = firstOpenSpot(f.e);
            if (!spot) continue;  // a parking job: no tool at work
            GameObject* v = f.vehicle();
            GameObject* tool = f.gpc->workingPart();
            ASSERT_TRUE(v && tool);
            ++levels;
            // The machine stands with its tool 1 m short of the place, as it would arriving there.
            const Vec3 place = spot->gameObject().position();
            const Vec3 toolAt = v->rotation().conjugate().rotate(tool->position() - v->position());
            Vec3 toward = place - v->position();
            toward.y = 0;
            const float yaw = std::atan2(toward.x, toward.z) * kRad2Deg;
            const Quat turn = Quat::euler({0, yaw, 0});
            Vec3 at = place - turn.rotate({toolAt.x, 0, toolAt.z + 1.0f});
            at.y = v->position().y;
            v->getComponent<Rigidbody>()->setKinematic(true);
            // Only the picture is under test: the tool's triggers are off, so nothing it meets
            // is worked (a worked piece is no longer a place to work at).
            for (BoxCollider* b : v->getComponentsInChildren<BoxCollider>())
                if (b->isTrigger()) b->setEnabled(false);
            v->setPositionAndRotation(at, turn);
            // Where something solid keeps the machine out (a heap, pallets, a stand), it stands
            // against it, as it would have driven up: backed off until its body is clear.
            GameObject* body = PlayFixture::find(v, "Body");
            auto blocked = [&] {
                if (!body) return false;
                for (Collider* c :
                     f.e.module<Physics>().overlapSphere(body->position() + body->forward() * 0.8f, 0.9f, false))
                    if (!under(&c->gameObject(), v) && c->gameObject().name.rfind("Ground", 0) != 0) return true;
                return false;
            };
            for (int i = 0; i < 12 && blocked(); ++i) v->setPosition(v->position() - turn.rotate({0, 0, 0.25f}));
            f.run(3.0);
            auto* rig = f.gpc->driving_camera_rig->getComponent<CameraRig>();
            EXPECT_GT(rig->workBlend(), 0.9f) << "the work view, with no control held";
            Camera* cam = f.gpc->playerCamera();
            ASSERT_NE(cam, nullptr);
            const Vec3 from = cam->gameObject().position();
            const Vec3 t = tool->position();
            EXPECT_TRUE(inPicture(*cam, t)) << "the tool " << tool->name;
            EXPECT_TRUE(inPicture(*cam, place)) << "the place " << spot->gameObject().name;
            RaycastHit hit = f.e.module<Physics>().raycast(from, t - from, std::max(0.0f, (t - from).length() - 0.4f));
            EXPECT_FALSE(hit) << "nothing solid before the tool: " << (hit ? hit.collider->gameObject().name : "");
            if (mode == 0 && level == 0) {
                // The player's drag still turns the view away from the work.
                rig->orbit(120, 0);
                f.run(0.2);
                EXPECT_NEAR(rig->orbitYaw(), 120, 15);
                EXPECT_GT((cam->gameObject().position() - from).length(), 3.0f);
            }
        }
    EXPECT_GE(levels, 20);
}

}  // namespace
}  // namespace sw::game
