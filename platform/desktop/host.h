// What differs between a desktop window and the browser's canvas, kept in one place: the GL
// context asked for, who runs the frame loop, where the device facts and the time zone come from,
// and who hears of committed saves, and where the render scale is applied. (The shader prelude is
// in glsl.h.)
// Rules of use: main thread only. prepareHost() runs first in main(), before any engine exists;
// setContextAttributes() right before the context is made; adoptHostFacts() once the window is
// open for an engine. Natively all but the first two do nothing.
#pragma once
#include <functional>

struct SDL_Window;

namespace sw {

class Engine;
struct RenderCosts;

// The browser's time zone becomes TZ, so the clock takes it up as it takes the system's.
void prepareHost();
// OpenGL 3.3 core natively; OpenGL ES 3.0 (WebGL2) in the browser.
void setContextAttributes();
// The browser's memory and screen go into the device, and every committed store write is copied
// on to IndexedDB.
void adoptHostFacts(Engine& engine);
// False in the browser: the page sizes the canvas, so no window geometry is remembered there.
bool hostRemembersGeometry();
// True when the browser paces the frames (its animation callback): nobody sleeps between them.
bool webFrameLoop();
// The render scale of the quality level and of the game's resolution step, applied where it is
// cheapest. Natively nothing changes: the GL backend draws the scene at that share of the window
// and scales it up. In the browser the canvas's own drawing buffer becomes that share of the
// device's pixels (the browser scales the canvas to the screen as it composites the page anyway)
// and the costs and fraction are turned into 1:1 for the backend; a browser that draws WebGL in
// software gets a canvas of its CSS pixels before that. True when the canvas changed size.
bool fitRenderScale(RenderCosts& costs, float& resolutionFraction);
// The pixels the GL context draws into: the window's drawable natively, the canvas's drawing buffer
// in the browser (SDL reckons that from the pixel ratio, which fitRenderScale overrides).
void drawableSize(SDL_Window* window, int& w, int& h);
// Runs step once per frame until it returns false. In the browser this returns at once and the
// frames go on from the page's animation callback.
void runFrameLoop(std::function<bool()> step);

}  // namespace sw
