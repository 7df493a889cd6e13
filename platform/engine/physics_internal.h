// The Bullet side of the physics module, for the driving package only (game code never includes
// this). The pointers returned here are owned by the module: a btRigidBody lives while its
// Rigidbody is enabled and in an active object, so re-read it every step instead of keeping it.
#pragma once
#include <btBulletDynamicsCommon.h>

#include "platform/engine/physics.h"

namespace sw::physics_internal {

btDiscreteDynamicsWorld* world(Physics& p);
// nullptr while the component is not simulated.
btRigidBody* body(const Rigidbody& rb);

// Nearest solid (non-trigger) hit on the segment, skipping `ignore`; nullptr when nothing is hit.
// Static hits are btRigidBody objects of mass 0.
const btRigidBody* rayTestSolid(Physics& p, const btVector3& from, const btVector3& to, const btCollisionObject* ignore,
                                btVector3& hitPoint, btVector3& hitNormal, btScalar& fraction);

}  // namespace sw::physics_internal
