// The browser test's way into the game, linked into test builds only (page-test/): where a named
// object is, every control on screen, the frame count, and the line driver's questions. The
// release page has none of these: nobody sets coins from its console.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/ui.h"
#include "platform/web/probe.h"
#include "platform/web/probe_internal.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// Nothing in the C++ code calls these entry points, so without this attribute the linker would
// drop them as dead code and the page would find no such function.
#define SW_WEB_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define SW_WEB_EXPORT
#endif

namespace sw::web {
namespace {
// The function-local static is built on first use, so a handler can be set even during another
// file's static initialisation. It starts empty, and sw_web_ask tests for that before calling it.
std::function<std::string(std::string_view)>& askHandler() {
    static std::function<std::string(std::string_view)> handler;
    return handler;
}
}  // namespace

// A later call replaces the earlier handler, and an empty function makes sw_web_ask answer with a
// failure again.
void setAskHandler(std::function<std::string(std::string_view)> handler) { askHandler() = std::move(handler); }

}  // namespace sw::web

using sw::web::answer;
using sw::web::failure;

// Failures are checked in order: no engine or path, unknown object, no RectTransform, no screen
// size. An inactive object is still located, with "active" false.
extern "C" SW_WEB_EXPORT char* sw_web_locate(const char* path) {
    using namespace sw;
    Engine* e = web::probedEngine();
    if (!e || !path) return answer(failure("no game running"));
    GameObject* o = e->resolvePath(path);
    if (!o) return answer(failure(std::string("unknown path: ") + path));
    auto* rt = o->getComponent<RectTransform>();
    if (!rt) return answer(failure(std::string("not a UI object: ") + path));
    Ui& ui = e->module<Ui>();
    const Rect r = rt->worldRect();
    const Vec2 a = ui.referenceToScreen({r.x, r.y});
    const Vec2 b = ui.referenceToScreen({r.xMax(), r.yMax()});
    const Vec2 s = ui.screenSize();
    if (s.x <= 0 || s.y <= 0) return answer(failure("no screen yet"));
    // The conversion to screen space may flip an axis, so the two opposite corners are sorted;
    // otherwise a width or height could come out negative.
    const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    Json j = Json::object();
    j["ok"] = true;
    j["active"] = o->activeInHierarchy();
    // Fractions of the screen: edges at 200 and 300 on a 1000 pixel wide screen give x 0.2 and w
    // 0.1.
    j["x"] = static_cast<double>(x0 / s.x);
    j["y"] = static_cast<double>(y0 / s.y);
    j["w"] = static_cast<double>((x1 - x0) / s.x);
    j["h"] = static_cast<double>((y1 - y0) / s.y);
    j["text"] = web::shownText(*o);
    j["target"] = web::screenBox(ui, ui.targetRect(*o));
    return answer(j);
}

// Every control on screen: path, box, grown target and whether a press at its centre reaches it;
// with the safe area, all as fractions of the canvas.
extern "C" SW_WEB_EXPORT char* sw_web_controls() {
    using namespace sw;
    Engine* e = web::probedEngine();
    if (!e) return answer(failure("no game running"));
    Ui& ui = e->module<Ui>();
    Json list = Json::array();
    for (const Ui::ControlInfo& c : ui.controls()) {
        Json j = Json::object();
        j["path"] = web::pathOf(*c.object);
        j["box"] = web::screenBox(ui, c.bounds);
        j["target"] = web::screenBox(ui, c.target);
        j["reachable"] = c.reachable;
        j["text"] = web::shownText(*c.object);
        list.push_back(j);
    }
    const Rect safe = ui.safeAreaPixels();
    const Vec2 s = ui.screenSize();
    Json out = Json::object();
    out["ok"] = true;
    out["controls"] = list;
    Json sa = Json::object();
    sa["x"] = static_cast<double>(safe.x / s.x);
    sa["y"] = static_cast<double>(safe.y / s.y);
    sa["w"] = static_cast<double>(safe.w / s.x);
    sa["h"] = static_cast<double>(safe.h / s.y);
    out["safe"] = sa;
    // Scaled to pixels, then divided by the width alone: 80 units at scale 0.5 on a 400 pixel wide
    // screen give 0.1. Compare it with widths, not with heights, which are fractions of s.y.
    out["minTarget"] = static_cast<double>(ui.minTargetReference() * ui.canvasScale() / s.x);
    return answer(out);
}

extern "C" SW_WEB_EXPORT char* sw_web_state() {
    using namespace sw;
    Engine* e = web::probedEngine();
    if (!e) return answer(failure("no game running"));
    Json j = Json::object();
    j["ok"] = true;
    j["scene"] = e->currentScene();
    j["frames"] = static_cast<int64_t>(e->time().frameCount);
    return answer(j);
}

extern "C" SW_WEB_EXPORT char* sw_web_ask(const char* line) {
    using namespace sw;
    if (!web::askHandler() || !line) return answer(failure("no game running"));
    const std::string_view l(line);
    // Without a space, find returns npos and the whole line is the verb. A leading space gives an
    // empty verb, which is refused.
    const std::string_view verb = l.substr(0, l.find(' '));
    static constexpr std::string_view kAllowed[] = {"get", "find", "scene", "pref", "events", "log", "device", "ads"};
    bool allowed = false;
    // The whole verb must match, case included: "get x" passes, "getx" does not.
    for (std::string_view a : kAllowed) allowed = allowed || a == verb;
    if (!allowed) return answer(failure("not asked from the page: " + std::string(verb.substr(0, 32))));
    // The handler gets the full line, arguments included, not just the verb.
    const std::string reply = web::askHandler()(l);
    // The buffer comes from malloc and passes to the caller, so it must be released with free. The
    // extra byte holds the terminator; a failed allocation returns null.
    char* out = static_cast<char*>(std::malloc(reply.size() + 1));
    if (out) std::memcpy(out, reply.c_str(), reply.size() + 1);
    return out;
}
