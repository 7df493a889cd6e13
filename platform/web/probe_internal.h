// What the page's probe and the test builds' hooks share: the engine the page runs and the
// helpers that write their answers. Inside platform/web only.
#pragma once
#include <string>

#include "platform/engine/json.h"

namespace sw {
class Engine;
class GameObject;
class Ui;
struct Rect;
}  // namespace sw

namespace sw::web {

Engine* probedEngine();  // nullptr before attachProbe()
// A malloc'd copy of the JSON text, for the caller to free().
char* answer(const Json& j);
Json failure(const std::string& why);
// What a player reads on it: its own text, an input's, else the first label below it.
std::string shownText(const GameObject& o);
// A box in reference pixels as fractions of the screen, top-left origin (as the page measures).
Json screenBox(const Ui& ui, const Rect& r);
std::string pathOf(const GameObject& o);

}  // namespace sw::web
