#include "platform/web/probe.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/json.h"
#include "platform/engine/ui.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define SW_WEB_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define SW_WEB_EXPORT
#endif

namespace sw::web {
namespace {
Engine* g_engine = nullptr;
std::function<std::string(std::string_view)> g_ask;

char* answer(const Json& j) {
    const std::string s = j.dump();
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

Json failure(const std::string& why) {
    Json j = Json::object();
    j["ok"] = false;
    j["error"] = why;
    return j;
}

// What a player reads on it: its own text, an input's, else the first label below it.
std::string shownText(const GameObject& o) {
    if (auto* f = o.getComponent<InputField>()) return f->text();
    if (auto* t = o.getComponent<Text>()) return t->text;
    if (auto* t = o.getComponentInChildren<Text>()) return t->text;
    return {};
}
}  // namespace

void attachProbe(Engine* engine) { g_engine = engine; }
void setAskHandler(std::function<std::string(std::string_view)> handler) { g_ask = std::move(handler); }

}  // namespace sw::web

using sw::web::answer;
using sw::web::failure;

extern "C" SW_WEB_EXPORT char* sw_web_locate(const char* path) {
    using namespace sw;
    Engine* e = web::g_engine;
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
    const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    Json j = Json::object();
    j["ok"] = true;
    j["active"] = o->activeInHierarchy();
    j["x"] = static_cast<double>(x0 / s.x);
    j["y"] = static_cast<double>(y0 / s.y);
    j["w"] = static_cast<double>((x1 - x0) / s.x);
    j["h"] = static_cast<double>((y1 - y0) / s.y);
    j["text"] = web::shownText(*o);
    return answer(j);
}

extern "C" SW_WEB_EXPORT char* sw_web_state() {
    using namespace sw;
    Engine* e = web::g_engine;
    if (!e) return answer(failure("no game running"));
    Json j = Json::object();
    j["ok"] = true;
    j["scene"] = e->currentScene();
    j["frames"] = static_cast<int64_t>(e->time().frameCount);
    return answer(j);
}

extern "C" SW_WEB_EXPORT char* sw_web_ask(const char* line) {
    using namespace sw;
    if (!web::g_ask || !line) return answer(failure("no game running"));
    const std::string_view l(line);
    const std::string_view verb = l.substr(0, l.find(' '));
    static constexpr std::string_view kAllowed[] = {"get", "find", "scene", "pref", "events", "log", "device", "ads"};
    bool allowed = false;
    for (std::string_view a : kAllowed) allowed = allowed || a == verb;
    if (!allowed) return answer(failure("not asked from the page: " + std::string(verb.substr(0, 32))));
    const std::string reply = web::g_ask(l);
    char* out = static_cast<char*>(std::malloc(reply.size() + 1));
    if (out) std::memcpy(out, reply.c_str(), reply.size() + 1);
    return out;
}

extern "C" SW_WEB_EXPORT int sw_web_text_wanted() {
    using namespace sw;
    Engine* e = web::g_engine;
    if (!e) return 0;
    for (InputField* f : e->componentsOfType<InputField>())
        if (f->isFocused() && f->isActiveAndEnabled()) return 1;
    return 0;
}

extern "C" SW_WEB_EXPORT void sw_web_text(const char* utf8) {
    using namespace sw;
    if (web::g_engine && utf8 && isValidUtf8(utf8)) web::g_engine->module<Input>().textInput(utf8);
}

extern "C" SW_WEB_EXPORT void sw_web_key(const char* name) {
    using namespace sw;
    if (!web::g_engine || !name) return;
    const std::string_view n(name);
    // escape: the browser's back gesture, the game's back key.
    if (n != "backspace" && n != "return" && n != "escape") return;
    Input& in = web::g_engine->module<Input>();
    in.keyDown(n);
    in.keyUp(n);
}
