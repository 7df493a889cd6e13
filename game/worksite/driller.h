// Driller: the spinning bit of the driller vehicle. It turns every frame at the speed shared by
// every drill, breaks the road pieces ("plainroad") and stones ("stones") that stay in its trigger
// volume while the drill is switched on, and handles the drill tutorial zone ("tutorial").
//
// Rules of use:
//  - Put it on an object with a trigger collider that belongs to the vehicle's body, so it meets
//    static road pieces and kinematic stones. RotateAxis is a local axis of that object.
//  - The speed is DrillSpeed::_rotarSpeed (Driller::_rotarSpeed). The controller writes it
//    directly; RotarSpeed() / setRotarSpeed() clamp writes to [0, kMaxRotarSpeed].
//  - Each road piece or stone counts once per drill: its colliders are switched off when it is
//    counted, whether or not the level supplies the finished-road material.
//  - Main thread only.
#pragma once
#include "game/play/drill_speed.h"
#include "game/worksite/work_progress.h"
#include "platform/engine/engine.h"

namespace sw::game {

class Driller : public Component, public DrillSpeed {
    SW_COMPONENT(Driller)
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };
    Axis RotateAxis = Axis::X;

    static constexpr float kMaxRotarSpeed = 30000;
    static constexpr float kPieceForce = 550;
    static constexpr float kBrokenBodyLife = 1.0f;
    static constexpr float kBrokenColliderLife = 1.2f;
    static constexpr float kBrokenLife = 1.3f;
    static constexpr float kStoneLife = 1.0f;

    static float RotarSpeed() { return _rotarSpeed; }
    static void setRotarSpeed(float v);

    float angle() const { return rotateDegree; }

    void start() override;
    void update() override;
    void onTriggerStay(Collider& other) override;
    void onTriggerEnter(Collider& other) override;
    void fields(FieldVisitor& f) override;

private:
    void drillRoad(Collider& other);
    void drillStone(Collider& other);

    float rotateDegree = 0;
    Vec3 OriginalRotate;
    work::PieceLedger counted_;
};

}  // namespace sw::game
