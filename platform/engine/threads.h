// Whether this build may start threads. The browser build runs on the page's one thread (no
// shared memory, so no special server headers): work that would go to a worker thread is done on
// the main thread instead, at the point where the main thread would otherwise wait for it.
#pragma once

namespace sw {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace sw
