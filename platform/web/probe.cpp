#include "platform/web/probe.h"
#include "platform/web/probe_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/json.h"
#include "platform/engine/ui.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// Keeps the linker from dropping functions that no C++ code calls.
#define SW_WEB_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define SW_WEB_EXPORT
#endif

namespace sw::web {
namespace {
Engine* g_engine = nullptr;
}  // namespace

Engine* probedEngine() { return g_engine; }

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

// A box in reference pixels as fractions of the screen, top-left origin (as the page measures).
Json screenBox(const Ui& ui, const Rect& r) {
    const Vec2 a = ui.referenceToScreen({r.x, r.y});
    const Vec2 b = ui.referenceToScreen({r.xMax(), r.yMax()});
    const Vec2 s = ui.screenSize();
    Json j = Json::object();
    j["x"] = static_cast<double>(std::min(a.x, b.x) / s.x);
    j["y"] = static_cast<double>(std::min(a.y, b.y) / s.y);
    j["w"] = static_cast<double>(std::abs(b.x - a.x) / s.x);
    j["h"] = static_cast<double>(std::abs(b.y - a.y) / s.y);
    return j;
}

std::string pathOf(const GameObject& o) {
    std::string p = o.name;
    for (const GameObject* q = o.parent(); q; q = q->parent()) p = q->name + "/" + p;
    return p;
}

namespace {
// The control under a point given as fractions of the canvas (top-left origin).
Selectable* controlAtFraction(double fx, double fy) {
    if (!g_engine || !(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1)) return nullptr;
    Ui& ui = g_engine->module<Ui>();
    const Vec2 s = ui.screenSize();
    return ui.controlAt(ui.screenToReference({static_cast<float>(fx) * s.x, static_cast<float>(fy) * s.y}));
}
}  // namespace

void attachProbe(Engine* engine) { g_engine = engine; }

}  // namespace sw::web

using sw::web::answer;
using sw::web::failure;

// ---- what the page itself needs ---------------------------------------------------------------

// The display's cut-outs in CSS pixels and the canvas's CSS width, whenever the page's shape
// changes: the canvas keeps its controls inside the safe area and at least 48 CSS pixels big.
extern "C" SW_WEB_EXPORT void sw_web_layout(double left, double top, double right, double bottom, double cssWidth) {
    using namespace sw;
    if (!web::g_engine || !(cssWidth > 0)) return;
    Ui& ui = web::g_engine->module<Ui>();
    const float k = ui.screenSize().x / static_cast<float>(cssWidth);  // canvas pixels per CSS pixel
    if (!std::isfinite(k) || k <= 0) return;
    auto px = [k](double css) { return std::isfinite(css) ? static_cast<float>(css) * k : 0.0f; };
    ui.setSafeArea(px(left), px(top), px(right), px(bottom));
    ui.setMinTarget(px(48));
}

// The player left the screen (hidden tab, lost focus, an upright phone) or came back: the
// device's background notices, and every finger and key let go (their releases never come).
extern "C" SW_WEB_EXPORT void sw_web_leave(int away) {
    using namespace sw;
    if (!web::g_engine) return;
    if (away) {
        web::g_engine->module<Input>().releaseAll();
        web::g_engine->device().post(DeviceNotice::Background);
    } else {
        web::g_engine->device().post(DeviceNotice::Foreground);
    }
}

// 1 when a tap at this point of the canvas (fractions, top-left origin) lands on a text field: the
// page focuses its text box inside the tap's own handler, the only focus that raises a phone's
// keyboard.
extern "C" SW_WEB_EXPORT int sw_web_text_field_at(double fx, double fy) {
    using namespace sw;
    Selectable* s = web::controlAtFraction(fx, fy);
    return s && dynamic_cast<InputField*>(s) && s->canInteract() ? 1 : 0;
}

// The focused text field's box as fractions of the canvas ("" when none), so the page can keep it
// above a raised keyboard.
extern "C" SW_WEB_EXPORT char* sw_web_text_field_box() {
    using namespace sw;
    Engine* e = web::g_engine;
    if (e)
        for (InputField* f : e->componentsOfType<InputField>())
            if (f->isFocused() && f->isActiveAndEnabled())
                if (auto* rt = f->gameObject().getComponent<RectTransform>())
                    return answer(web::screenBox(e->module<Ui>(), rt->worldRect()));
    return answer(Json::object());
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
    // Text that is not valid UTF-8 is dropped whole, not in part.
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
