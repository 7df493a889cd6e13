#include "platform/desktop/host.h"

#include <SDL.h>

#include <cstdlib>
#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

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
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kBrowser ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
}

void adoptHostFacts([[maybe_unused]] Engine& engine) {
#ifdef __EMSCRIPTEN__
    const web::BrowserFacts f = web::browserFacts();
    if (!f.inBrowser) return;
    Device& d = engine.device();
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

bool webFrameLoop() { return kBrowser; }

void runFrameLoop(std::function<bool()> step) {
#ifdef __EMSCRIPTEN__
    web::runFrames(std::move(step));
#else
    while (step()) {
    }
#endif
}

}  // namespace sw
