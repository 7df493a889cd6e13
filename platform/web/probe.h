// What a test in the browser may ask the running game, as the line driver answers it natively:
// where a named object is on the canvas and what it says. The taps themselves come as real touch
// events through the page; this only tells the test where to put its fingers.
// Rules: attachProbe() once the engine runs in the page (the page outlives every call). The
// exported C functions return a JSON text the caller frees with free(); without an engine they
// answer {"ok":false}.
#pragma once

namespace sw {
class Engine;
}

namespace sw::web {

void attachProbe(Engine* engine);

}  // namespace sw::web

extern "C" {
// {"ok":true,"active":B,"x":..,"y":..,"w":..,"h":..,"text":".."} with the box in fractions of the
// canvas (0..1 from its top left), or {"ok":false,"error":".."}.
char* sw_web_locate(const char* path);
// {"ok":true,"scene":"..","frames":N}
char* sw_web_state();
}
