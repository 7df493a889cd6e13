// What the page may ask the running game. For the player: the display's safe area and the size
// of a CSS pixel, leaving and coming back, whether a tap lands on a text field, the text typed on
// the page's own box. For a test, in test builds only (platform/web/hooks, page-test/): where a
// named object is on the canvas and what it says, every control on screen, and the line driver's
// read-only answers (the taps themselves come as real touch events through the page; this only
// tells the test where to put its fingers).
// Rules: attachProbe() once the engine runs in the page (the page outlives every call). The
// exported C functions that answer return a JSON text the caller frees with free(); without an
// engine they answer {"ok":false}.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace sw {
class Engine;
}

namespace sw::web {

void attachProbe(Engine* engine);
// Test builds only. Answers sw_web_ask: one line-driver command in, its JSON answer out. Only the commands that run
// no frame are passed on (get, find, scene, pref, events, log, device, ads); the page's own loop
// runs the frames.
void setAskHandler(std::function<std::string(std::string_view)> handler);

}  // namespace sw::web

extern "C" {
// The page's shape: the cut-outs' insets in CSS pixels and the canvas's CSS width.
void sw_web_layout(double left, double top, double right, double bottom, double cssWidth);
// 1: the player left the screen; 0: came back (the device's background/foreground notices).
void sw_web_leave(int away);
// 1 when a tap at (fx, fy), fractions of the canvas from its top left, lands on a text field.
int sw_web_text_field_at(double fx, double fy);
// The focused text field's box {"x","y","w","h"} in fractions of the canvas; {} when none.
char* sw_web_text_field_box();

// Test builds only, from here to sw_web_ask.
// {"ok":true,"active":B,"x":..,"y":..,"w":..,"h":..,"text":".."} with the box in fractions of the
// canvas (0..1 from its top left), or {"ok":false,"error":".."}.
char* sw_web_locate(const char* path);
// {"ok":true,"scene":"..","frames":N}
char* sw_web_state();
// {"ok":true,"controls":[{"path","box","target","reachable","text"}..],"safe":{..},"minTarget":W}
char* sw_web_controls();
// A line-driver command that runs no frame, answered as the driver answers it.
char* sw_web_ask(const char* line);

// The page's own text box, which raises a phone's on-screen keyboard: 1 while a name field of the
// game has the focus; the text typed there and the keys that edit it ("backspace", "return") go
// to the game's input as the desktop's keyboard would send them.
int sw_web_text_wanted();
void sw_web_text(const char* utf8);
void sw_web_key(const char* name);
}
