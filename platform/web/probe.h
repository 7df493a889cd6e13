// What the page may ask the running game. For a test: where a named object is on the canvas and
// what it says, as the line driver answers natively (the taps themselves come as real touch
// events through the page; this only tells the test where to put its fingers). For the player:
// whether a text field wants the on-screen keyboard, and the text typed on it.
// Rules: attachProbe() once the engine runs in the page (the page outlives every call). The
// exported C functions return a JSON text the caller frees with free(); without an engine they
// answer {"ok":false}.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace sw {
class Engine;
}

namespace sw::web {

void attachProbe(Engine* engine);
// Answers sw_web_ask: one line-driver command in, its JSON answer out. Only the commands that run
// no frame are passed on (get, find, scene, pref, events, log, device, ads); the page's own loop
// runs the frames.
void setAskHandler(std::function<std::string(std::string_view)> handler);

}  // namespace sw::web

extern "C" {
// {"ok":true,"active":B,"x":..,"y":..,"w":..,"h":..,"text":".."} with the box in fractions of the
// canvas (0..1 from its top left), or {"ok":false,"error":".."}.
char* sw_web_locate(const char* path);
// {"ok":true,"scene":"..","frames":N}
char* sw_web_state();
// A line-driver command that runs no frame, answered as the driver answers it.
char* sw_web_ask(const char* line);

// The page's own text box, which raises a phone's on-screen keyboard: 1 while a name field of the
// game has the focus; the text typed there and the keys that edit it ("backspace", "return") go
// to the game's input as the desktop's keyboard would send them.
int sw_web_text_wanted();
void sw_web_text(const char* utf8);
void sw_web_key(const char* name);
}
