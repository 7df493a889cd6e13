// The game's scenes: one function registers every scene builder with the engine, the first scene
// first (the runner starts in the first one registered).
#pragma once

namespace sw {
class Engine;
void registerGameScenes(Engine& engine);
}  // namespace sw
