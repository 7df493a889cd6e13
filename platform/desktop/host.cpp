/*
 * Picks between native and browser behaviour at compile time, so callers run one sequence on both.
 * The browser branches take their facts from the web module and pass them to the environment, the
 * engine's device and the canvas; the native branches use SDL directly or do nothing. Canvas size
 * ties two functions together: fitRenderScale sets the drawing buffer, and drawableSize reads the
 * canvas's pixels before falling back to SDL.
 */
#include "platform/desktop/host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"

#ifdef __EMSCRIPTEN__
#include "platform/engine/file_sync.h"
#include "platform/web/probe.h"
#include "platform/web/web.h"
#endif

namespace sw {

#ifdef __EMSCRIPTEN__
constexpr bool kBrowser = true;
#else
constexpr bool kBrowser = false;
#endif

void prepareHost() {
#ifdef __EMSCRIPTEN__
    const web::BrowserFacts f = web::browserFacts();
    // An explicit TZ (a test sets one) wins, as it does natively.
    if (!f.timeZone.empty() && !std::getenv("TZ")) setenv("TZ", f.timeZone.c_str(), 0);
#endif
}

void setContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kBrowser ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        kBrowser ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
}

void adoptHostFacts([[maybe_unused]] Engine& engine) {
#ifdef __EMSCRIPTEN__
    const web::BrowserFacts f = web::browserFacts();
    if (!f.inBrowser) return;
    Device& d = engine.device();
    // Unknown facts arrive as zero and are skipped, so the device keeps the values it already had.
    if (f.memoryMB > 0) d.setSystemMemoryMB(f.memoryMB);
    if (f.screenWidth > 0 && f.screenHeight > 0) d.setDisplaySize(f.screenWidth, f.screenHeight);
    setFileSyncHook([] { web::syncSaves(); });
    web::attachProbe(&engine);
    Log::info("web: " + std::to_string(d.displayWidth()) + "x" + std::to_string(d.displayHeight()) + " screen, " +
              (f.memoryMB > 0 ? std::to_string(f.memoryMB) + " MB" : std::string("unknown memory")) + ", zone " +
              (f.timeZone.empty() ? std::string("unknown") : f.timeZone));
#endif
}

bool hostRemembersGeometry() { return !kBrowser; }

void drawableSize(SDL_Window* window, int& w, int& h) {
#ifdef __EMSCRIPTEN__
    if (web::canvasPixels(w, h)) return;
#endif
    SDL_GL_GetDrawableSize(window, &w, &h);
}

bool fitRenderScale([[maybe_unused]] RenderCosts& costs, [[maybe_unused]] float& resolutionFraction) {
#ifdef __EMSCRIPTEN__
    int cssW = 0, cssH = 0;
    web::canvasCssSize(cssW, cssH);
    if (cssW <= 0 || cssH <= 0) return false;
    // CSS pixels times the ratio give the full size, and the scale then shrinks it: an 800x600
    // canvas at ratio 2 is 1600x1200, and a scale of 0.5 makes the buffer 800x600.
    const double ratio = web::softwareWebGl() ? 1.0 : web::pixelRatio();
    const double fullW = cssW * ratio, fullH = cssH * ratio;
    const float s = renderScaleFor(costs, static_cast<int>(std::lround(fullH)), resolutionFraction);
    const bool changed = web::setCanvasPixels(std::max(1, static_cast<int>(std::lround(fullW * s))),
                                              std::max(1, static_cast<int>(std::lround(fullH * s))));
    // The canvas already carries the scale, so leaving 0.5 here would have the backend apply it a
    // second time and draw at a quarter of the size.
    costs.renderScale = 1;
    costs.maxRenderHeight = 0;
    resolutionFraction = 1;
    return changed;
#else
    return false;
#endif
}

bool webFrameLoop() { return kBrowser; }

void runFrameLoop(std::function<bool()> step) {
#ifdef __EMSCRIPTEN__
    web::runFrames(std::move(step));
#else
    while (step()) {}
#endif
}

}  // namespace sw
