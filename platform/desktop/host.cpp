#include "platform/desktop/host.h"

#include <SDL.h>

#include <utility>

#ifdef __EMSCRIPTEN__
#include "platform/web/web.h"
#endif

namespace sw {

void setContextAttributes() {
#ifdef __EMSCRIPTEN__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
}

bool webFrameLoop() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

void runFrameLoop(std::function<bool()> step) {
#ifdef __EMSCRIPTEN__
    web::runFrames(std::move(step));
#else
    while (step()) {
    }
#endif
}

}  // namespace sw
