// Fits the work-site tools onto the vehicle templates of "Game_Play": the driller's spinning bit
// (a Driller on its own trigger below "drill_bit", turning about the bit's long axis) and the
// roller's drum sweep (a RoadPlainer trigger at the drum). Call it once on the templates, before
// any is spawned; a template without the expected part is skipped with one error line.
#pragma once
#include <vector>

#include "platform/engine/engine.h"

namespace sw::game {

void fitVehicleTools(Engine& engine, const std::vector<Ref<GameObject>>& vehicles);

}  // namespace sw::game
