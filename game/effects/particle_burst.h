// ParticleBurst: a celebration thrown out over the interface, coins or confetti bursting from a
// point of the canvas. Each time the component is enabled every piece leaves that point at its own
// angle and speed, falls, spins and fades out within its life; then the pieces are put away.
//
// Rules of use:
//  - Put it on a full-screen element of a canvas. The pieces are its children, made once at
//    creation and reused; they never take presses.
//  - The burst starts where setOrigin() last put it (reference pixels of the canvas), else at
//    the element's own centre. Set the origin before activating the object.
//  - It runs on real time, so it also plays behind a pause. Random choices come from the engine's
//    seeded generator, so runs repeat.
//  - `sprites` and `colours` are used in turn; an empty sprite draws a plain coloured piece.
//  - Main thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sw::game {

class ParticleBurst : public Component {
    SW_COMPONENT(ParticleBurst)
public:
    int count = 36;
    std::vector<std::string> sprites;
    std::vector<Color> colours{Color::white()};
    Vec2 pieceSize{44, 44};
    float minSpeed = 600, maxSpeed = 1400;  // reference pixels per second
    float spreadDegrees = 150;              // the fan around straight up the pieces leave in
    float gravity = 2200;                   // reference pixels per second squared, downwards
    float minLife = 1.2f, maxLife = 2.0f;   // seconds
    float maxSpin = 720;                    // degrees per second either way

    ParticleBurst() = default;
    ParticleBurst(const ParticleBurst& o);  // set-up fields only

    void setOrigin(Vec2 canvasPoint);
    // Pieces still in flight.
    int flying() const;

    void awake() override;
    void onEnable() override;
    void update() override;
    void fields(FieldVisitor& f) override;

private:
    struct Piece {
        Ref<GameObject> obj;
        Vec2 pos, vel;
        float angle = 0, spin = 0, age = 0, life = 0, alpha = 1;
    };
    void makePieces();
    std::vector<Piece> pieces_;
    bool hasOrigin_ = false;
    Vec2 origin_;
};

}  // namespace sw::game
