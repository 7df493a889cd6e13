// Vehicle_Customization: the paint record of one garage vehicle (plain data, set up with the
// scene). Texture k of each list is colour k; entry 0 is what the paint resets restore.
// vehicleMat2 may be empty; both materials are shared assets, so painting shows everywhere they
// are drawn.
#pragma once
#include <memory>
#include <vector>

#include "platform/engine/render.h"

namespace sw::game {

struct Vehicle_Customization {
    std::shared_ptr<Material> vehicleMat1;
    std::shared_ptr<Material> vehicleMat2;
    std::vector<std::shared_ptr<Texture>> vehicleTex1;
    std::vector<std::shared_ptr<Texture>> vehicleTex2;
};

}  // namespace sw::game
