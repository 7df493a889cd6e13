#include "game/scenes/scenes.h"

#include "platform/engine/engine.h"

namespace sw {

void registerGameScenes(Engine& engine) {
    engine.registerScene("First", [](Engine&) {});
}

}  // namespace sw
