// What the player sees and hears the moment a piece of work counts: WorkFeedback watches the
// level's progress bar and, each time it rises, puffs a little dust where the machine's working
// part stands (on the ground under it, where the load lands or the piece breaks) and plays a short
// thud. While the machine in play has its part switch on (a roller's vibration, a paint nozzle,
// a spray bar...), it keeps puffing at the part, so the player sees the part working. DustPuff is
// the puff: a handful of grey-brown motes thrown out and up that grow, settle
// and vanish within a second, then the puff removes itself.
//
// Rules of use:
//  - Put one WorkFeedback on an object of the level (only the open level's is live); it reads
//    GamePlayController::instance and does nothing without a controller or bar.
//  - The thud plays on the feedback's own AudioSource (made at awake); the puff draws from the
//    engine's seeded generator, so runs repeat.
//  - Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {
class AudioSource;
}

namespace sw::game {

class GamePlayController;

class DustPuff : public Component {
    SW_COMPONENT(DustPuff)
public:
    static constexpr float kLife = 0.9f;  // seconds
    static constexpr int kMotes = 14;
    void start() override;
    void update() override;
    int motes() const { return static_cast<int>(motes_.size()); }

private:
    struct Mote {
        Ref<GameObject> obj;
        Vec3 velocity;
        float size;
    };
    std::vector<Mote> motes_;
    float age_ = 0;
};

class WorkFeedback : public Component {
    SW_COMPONENT(WorkFeedback)
public:
    void awake() override;
    void update() override;
    // Puffs dust at `where` and plays the thud (also what a rise of the bar does).
    void celebrate(const Vec3& where);
    int counted() const { return counted_; }       // rises seen so far
    int workPuffs() const { return workPuffs_; }   // puffs shown for a switched-on part so far
    static constexpr float kWorkPuffEvery = 0.3f;  // s between the puffs of a switched-on part

private:
    void showPartAtWork(GamePlayController& g);
    float workPuffIn_ = 0;
    int workPuffs_ = 0;
    Ref<AudioSource> thud_;
    float lastBar_ = -1;
    int counted_ = 0;
};

}  // namespace sw::game
