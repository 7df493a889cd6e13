#include "platform/web/web.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The blocks below are JavaScript, which the C++ formatter would break.
// clang-format off
// The page's own functions (app/web/page.js) where it has them, so the game also runs under node.
EM_JS(int, sw_web_in_browser, (), { return typeof window !== 'undefined' && typeof document !== 'undefined'; });
EM_JS(double, sw_web_memory_gb, (), { return (typeof navigator !== 'undefined' && navigator.deviceMemory) || 0; });
EM_JS(double, sw_web_pixel_ratio, (), { return (typeof window !== 'undefined' && window.devicePixelRatio) || 1; });
EM_JS(int, sw_web_screen_w, (), { return (typeof screen !== 'undefined' && screen.width) || 0; });
EM_JS(int, sw_web_screen_h, (), { return (typeof screen !== 'undefined' && screen.height) || 0; });
EM_JS(char*, sw_web_time_zone, (), {
    var z = "";
    try { z = Intl.DateTimeFormat().resolvedOptions().timeZone || ""; } catch (e) {}
    return stringToNewUTF8(z);
});
EM_JS(void, sw_web_canvas_css, (int* w, int* h), {
    var c = Module.canvas;
    var r = c && c.getBoundingClientRect ? c.getBoundingClientRect() : { width: 0, height: 0 };
    HEAP32[w >> 2] = Math.round(r.width);
    HEAP32[h >> 2] = Math.round(r.height);
});
EM_JS(void, sw_web_canvas_pixels, (int* w, int* h), {
    var c = Module.canvas;
    HEAP32[w >> 2] = c ? c.width : 0;
    HEAP32[h >> 2] = c ? c.height : 0;
});
EM_JS(int, sw_web_set_canvas_pixels, (int w, int h), {
    var c = Module.canvas;
    if (!c || (c.width === w && c.height === h)) return 0;
    c.width = w;
    c.height = h;
    return 1;
});
// The unmasked renderer's name of the game's own context, as WebGL reports it.
EM_JS(int, sw_web_software_gl, (), {
    try {
        var ctx = typeof GL !== 'undefined' && GL.currentContext ? GL.currentContext.GLctx : null;
        if (!ctx) return 0;
        var info = ctx.getExtension('WEBGL_debug_renderer_info');
        var name = String(ctx.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : ctx.RENDERER) || "");
        return /swiftshader|llvmpipe|softpipe|software|basic render/i.test(name) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
EM_JS(void, sw_web_sync_saves, (), {
    if (Module.swSyncSaves) Module.swSyncSaves();
});
// The page's loading bar is full only once a frame is on the canvas.
EM_JS(void, sw_web_first_frame, (), {
    if (Module.swFirstFrame) Module.swFirstFrame();
});
// clang-format on
#endif

namespace sw::web {

BrowserFacts browserFacts() {
    BrowserFacts f;
#ifdef __EMSCRIPTEN__
    if (!sw_web_in_browser()) return f;
    f.inBrowser = true;
    // Gigabytes to megabytes: 0.5 becomes 512, and an unknown 0 stays 0.
    f.memoryMB = static_cast<int>(std::lround(sw_web_memory_gb() * 1024.0));
    f.pixelRatio = sw_web_pixel_ratio();
    // Landscape is the game's way round, whichever way the screen reports itself.
    int w = static_cast<int>(std::lround(sw_web_screen_w() * f.pixelRatio));
    int h = static_cast<int>(std::lround(sw_web_screen_h() * f.pixelRatio));
    // A portrait phone of 390 x 844 CSS pixels at ratio 3 gives 1170 x 2532, stored as width 2532
    // and height 1170.
    f.screenWidth = std::max(w, h);
    f.screenHeight = std::min(w, h);
    if (char* z = sw_web_time_zone()) {
        f.timeZone = z;
        free(z);
    }
#endif
    return f;
}

void syncSaves() {
#ifdef __EMSCRIPTEN__
    sw_web_sync_saves();
#endif
}

double pixelRatio() {
#ifdef __EMSCRIPTEN__
    return sw_web_in_browser() ? sw_web_pixel_ratio() : 1.0;
#else
    return 1.0;
#endif
}

void canvasCssSize(int& w, int& h) {
    w = h = 0;
#ifdef __EMSCRIPTEN__
    if (sw_web_in_browser()) sw_web_canvas_css(&w, &h);
#endif
}

bool canvasPixels([[maybe_unused]] int& w, [[maybe_unused]] int& h) {
#ifdef __EMSCRIPTEN__
    // Outside a page w and h keep the caller's values, unlike canvasCssSize(), which zeroes them
    // first.
    if (!sw_web_in_browser()) return false;
    sw_web_canvas_pixels(&w, &h);
    return w > 0 && h > 0;
#else
    return false;
#endif
}

bool setCanvasPixels([[maybe_unused]] int w, [[maybe_unused]] int h) {
#ifdef __EMSCRIPTEN__
    return sw_web_in_browser() && w > 0 && h > 0 && sw_web_set_canvas_pixels(w, h);
#else
    return false;
#endif
}

bool softwareWebGl() {
#ifdef __EMSCRIPTEN__
    // Asked once: the context and its renderer stay for the page's life.
    static const bool software = sw_web_in_browser() && sw_web_software_gl();
    return software;
#else
    return false;
#endif
}

#ifdef __EMSCRIPTEN__
namespace {
void step(void* arg) {
    static bool first = true;
    auto* fn = static_cast<std::function<bool()>*>(arg);
    const bool more = (*fn)();
    if (first) {
        first = false;
        sw_web_first_frame();
    }
    if (!more) emscripten_cancel_main_loop();
}
}  // namespace
#endif

void runFrames(std::function<bool()> stepFn) {
#ifdef __EMSCRIPTEN__
    // Kept for the page's whole life: the loop outlives this call.
    auto* fn = new std::function<bool()>(std::move(stepFn));
    emscripten_set_main_loop_arg(step, fn, 0, 1);
#else
    while (stepFn()) {}
#endif
}

}  // namespace sw::web
