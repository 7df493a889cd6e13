// The road levels' traffic as the level kit builds it: a car stops in front of every machine that
// stands in its lane, low ones included, instead of running into it and shoving it along, however
// the watch's random looks fall against the car's approach.
#include <gtest/gtest.h>

#include <cmath>

#include "game/play/game_play_controller.h"
#include "game/play/level_handler.h"
#include "game/scenes/levels.h"
#include "game/scenes/vehicles.h"
#include "game/worksite/traffic.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"

namespace sw::game {
namespace {

TEST(KitTraffic, StopsInFrontOfEveryMachineInItsLane) {
    // The controller here only stands for the one a machine's tools look for: it has no levels.
    const Log::Expected provoked({"GamePlayController: mode index 1 has no level container",
                                  "GamePlayController: no level container in Modes",
                                  "GamePlayController: no level record"});
    const int kinds[] = {VehicleIndex::Dumper, VehicleIndex::Roller, VehicleIndex::Excavator, VehicleIndex::ForkLifter};
    for (int kind : kinds)
        for (int shift = 0; shift < 6; ++shift) {
            SCOPED_TRACE("vehicle " + std::to_string(kind) + ", shift " + std::to_string(shift));
            Log::setEcho(false);
            Log::clear();
            Engine e{EngineConfig{"", static_cast<uint64_t>(3 + shift), false}};
            GameObject* ground = e.createObject("ground");
            ground->setLocalPosition({0, -0.5f, 0});
            ground->addComponent<BoxCollider>(Vec3{300, 1, 300});
            e.createObject("GamePlayController")->addComponent<GamePlayController>()->debug = true;
            GameObject* templates = e.createObject("templates");
            templates->setActive(false);
            const auto all = buildVehicleTemplates(e, templates);
            // Across the lane ahead of the car; a quick car, so a look may come late.
            const float at = 30.0f + 0.7f * static_cast<float>(shift);
            GameObject* machine = e.instantiate(*all[static_cast<size_t>(kind)], {at, 0.2f, 0},
                                                Quat::axisAngle({0, 1, 0}, 90));
            GameObject* level = e.createObject("Level");
            LevelKit k{e, level, level->addComponent<LevelHandler>()};
            std::vector<Vec3> lane;
            for (float x = 0; x <= 200; x += 20) lane.push_back({x, 0, 0});
            auto cars = k.traffic(lane, 1, 8.0f);
            ASSERT_EQ(cars.size(), 1u);
            for (int i = 0; i < 60; ++i) e.frame(1.0 / 60);  // the machine settles on its wheels
            const Vec3 standing = machine->position();
            for (int i = 0; i < 60 * 8; ++i) e.frame(1.0 / 60);
            auto* ai = cars[0]->getComponent<TrafficAI>();
            EXPECT_TRUE(ai->isInTrigger);
            EXPECT_TRUE(ai->spline->isPaused());
            EXPECT_LT(cars[0]->position().x, at - 2.5f) << "the car stops short of the machine";
            EXPECT_LT(std::hypot(machine->position().x - standing.x, machine->position().z - standing.z), 0.3f)
                << "the machine is not shoved";
        }
}

}  // namespace
}  // namespace sw::game
