// Sections: numbers; lines; arguments; driver; settings and the virtual pad.
#include "app/driver.h"

#include <signal.h>

#include <csignal>
#include <cstdio>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "app/autoplay_hook.h"
#include "game/settings/key_map.h"
#include "game/settings/player_settings.h"
#include "platform/adnet/adnet.h"
#include "platform/engine/audio.h"
#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"
#include "platform/telemetry/telemetry.h"

namespace sw {

namespace {
constexpr int kLoadFrameLimit = 600;     // a scene load completes within a few frames
// Caps the frames one pointer command may wait for its queued events, so a queue that does not
// empty cannot hold up the driver. It is 2000 and the longest drag is 600 frames, so a drag has
// room to finish.
constexpr int kInputFrameLimit = 2000;   // queued pointer events of one command
constexpr double kMaxRunSeconds = 3600;  // one command runs at most an hour of real time
// This cap matters for small steps. With `frames N 0` the product N * DT stays zero and the
// one-hour limit cannot stop it. At the default step the hour is reached first, at about 216000
// frames.
constexpr int64_t kMaxFrames = 1000000;

Json fail(std::string why) {
    Json j = Json::object();
    j["ok"] = false;
    j["error"] = std::move(why);
    return j;
}
Json okay() {
    Json j = Json::object();
    j["ok"] = true;
    return j;
}
// The order red, green, blue, alpha is relied on by cmdGet, which reads element 3 of this array as
// the alpha. Keep both in step.
Json colorJson(const Color& c) {
    Json a = Json::array();
    a.push_back(c.r);
    a.push_back(c.g);
    a.push_back(c.b);
    a.push_back(c.a);
    return a;
}
// Just space and tab split a line into arguments. Bytes of multi-byte UTF-8 characters never match
// either, so names and texts in other scripts stay whole.
bool isSpace(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// ---- numbers ----------------------------------------------------------------------------------
bool parseInt64(std::string_view s, int64_t lo, int64_t hi, int64_t& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;  // from_chars takes no plus sign; "+5" is still a plain 5
    if (b == e) return false;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    // `p != e` refuses trailing text: "12x" stops at the x. A value too large for 64 bits comes
    // back as an error in `ec`. `out` is written on success alone, so a default the caller put
    // there survives a refusal.
    if (ec != std::errc() || p != e || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string setWallClock(Clock& clock, std::string_view text) {
    const auto local = parseDateTime(text);
    if (!local) return "bad date-time (YYYY-MM-DDTHH:MM:SS)";
    const int64_t utc = clock.toUtc(*local);
    // A valid local time can still fall outside the calendar once shifted to UTC, so the range is
    // checked on the UTC value. Returning here means setUtc is not reached and the clock keeps its
    // old time.
    if (utc < 0 || utc > kMaxDateTicks)
        return "not representable in zone " + clock.zoneName() + ": " + std::string(text);
    clock.setUtc(utc);
    return "";
}

bool parseDouble(std::string_view s, double lo, double hi, double& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;
    if (b == e) return false;
    double v = 0;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    // No floating-point from_chars in the browser build's library: strtod on a copy, refusing
    // what from_chars would refuse (spaces, hex, inf and nan words).
    std::string text(b, e);
    if (text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    // The end check refuses text that strtod reads in part, such as "1e", where it stops after the
    // 1. A number too large, such as "1e999", comes back as infinity and fails isfinite.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < lo || v > hi) return false;
#else
    auto [p, ec] = std::from_chars(b, e, v, std::chars_format::general);
    // from_chars accepts the words inf and nan without an error, so isfinite has to refuse them.
    // The range test alone would let NaN through, since every ordered comparison with NaN is
    // false.
    if (ec != std::errc() || p != e || !std::isfinite(v) || v < lo || v > hi) return false;
#endif
    out = v;
    return true;
}

// ---- lines ------------------------------------------------------------------------------------
LineReader::Result LineReader::next(std::string& line) {
    line.clear();
    bool tooLong = false;
    // Tells an empty line from the end of input: "\n" sets it and yields an empty Line, while EOF
    // as the first thing read yields End. With input "a\nb" the calls give "a", then "b", then
    // End.
    bool any = false;
    for (;;) {
        int c = std::fgetc(in_);
        if (c == EOF) {
            if (!any) return Result::End;
            break;
        }
        any = true;
        if (c == '\n') break;
        // Bytes past the limit are dropped but still read, so the next call starts at the next
        // line and memory stays bounded. A carriage return counts here, because it is stripped
        // only after the loop.
        if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
        else tooLong = true;  // keep reading to the end of the line, dropping the rest
    }
    if (tooLong) {
        // The kept prefix is cleared so the caller cannot run a truncated command by mistake.
        line.clear();
        return Result::TooLong;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return Result::Line;
}

// ---- arguments --------------------------------------------------------------------------------
struct Driver::Args {
    // A view, not a copy: the text given to the constructor must outlive this object and every
    // view taken from it. handle() meets this by keeping the Args on its own stack while the
    // command runs.
    std::string_view line;
    // Offsets into the line rather than separate strings, so restFrom can return the original text
    // with its spacing. The line " get  A" gives (1, 3) and (6, 1).
    std::vector<std::pair<size_t, size_t>> tokens;  // offset, length

    explicit Args(std::string_view l) : line(l) {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && isSpace(line[i])) ++i;
            if (i >= line.size()) break;
            size_t start = i;
            while (i < line.size() && !isSpace(line[i])) ++i;
            tokens.emplace_back(start, i - start);
        }
    }
    size_t size() const { return tokens.size(); }
    std::string_view operator[](size_t i) const {
        // An index past the end gives an empty view instead of failing. cmdAds and cmdPad rely on
        // it: they read token 1 before checking the count, and an empty word then falls through to
        // their usage answer.
        return i < tokens.size() ? line.substr(tokens[i].first, tokens[i].second) : std::string_view();
    }
    // The rest of the line from token i on, inner spaces kept (text arguments).
    std::string_view restFrom(size_t i) const {
        // Runs to the very end of the line, trailing spaces included. For "type Box a  b", token 2
        // onwards is "a  b" with both inner spaces.
        return i < tokens.size() ? line.substr(tokens[i].first) : std::string_view();
    }
};

// ---- driver -----------------------------------------------------------------------------------
Driver::Driver(Engine& engine) : engine_(engine) {}

namespace {
// The handler does nothing but store the signal number, since little else is allowed inside one.
// The flush, the message and the exit happen later in runFrame, in normal code. Zero means no
// signal has arrived.
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void onStopSignal(int sig) { gStopSignal = sig; }
}  // namespace

void Driver::installStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a read waiting for a line returns
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

int Driver::stopSignal() { return gStopSignal; }

void Driver::runFrame(double dt) {
    // Commands advance the game through this method, so a long `seconds` or `autoplay` also stops
    // here within a frame. Calling engine_.frame directly from a command would lose that.
    if (const int sig = gStopSignal) {
        // Must come before _Exit, which runs no destructors and no atexit handlers, so nothing
        // later would flush the store.
        engine_.store().flush();
        std::fprintf(stderr, "siteworks: stopped by signal %d\n", sig);
        // Follows the shell convention of 128 plus the signal number: SIGINT (2) exits with 130
        // and SIGTERM (15) with 143.
        std::_Exit(128 + sig);
    }
    engine_.frame(dt);
}

std::string Driver::handle(std::string_view line) {
    // Checked before anything else because parts of the command are echoed in answers, and JSON
    // text has to be valid Unicode.
    if (!isValidUtf8(line)) return jsonText(fail("invalid UTF-8 in command"));
    Args a(line);
    // A line of nothing but spaces and tabs has no tokens and ends here, so dispatch can count on
    // token 0 being a real word.
    if (a.size() == 0) return jsonText(fail("empty command"));
    return jsonText(dispatch(a));
}

Json Driver::dispatch(Args& a) {
    // Command words are matched exactly and in lower case. Each handler checks its own argument
    // count, so a new command needs a branch here and its own usage answer.
    std::string_view cmd = a[0];
    if (cmd == "load") return cmdLoad(a);
    if (cmd == "scene") {
        if (a.size() != 1) return fail("usage: scene");
        Json j = okay();
        j["scene"] = engine_.currentScene();
        return j;
    }
    if (cmd == "frames") return cmdFrames(a);
    if (cmd == "seconds") return cmdSeconds(a);
    if (cmd == "until") return cmdUntil(a);
    if (cmd == "get") return cmdGet(a);
    if (cmd == "find") return cmdFind(a);
    if (cmd == "click" || cmd == "press" || cmd == "release") return cmdPointer(a, std::string(cmd));
    if (cmd == "drag") return cmdDrag(a);
    if (cmd == "type") return cmdType(a);
    if (cmd == "key") return cmdKey(a);
    if (cmd == "wheel") return cmdWheel(a);
    if (cmd == "pref") return cmdPref(a);
    if (cmd == "events") return cmdEvents(a);
    if (cmd == "log") return cmdLog(a);
    if (cmd == "device") return cmdDevice(a);
    if (cmd == "clock") return cmdClock(a);
    if (cmd == "telemetry") return cmdTelemetry(a);
    if (cmd == "autoplay") return cmdAutoplay(a);
    if (cmd == "screenshot") return cmdScreenshot(a);
    if (cmd == "ads") return cmdAds(a);
    if (cmd == "settings") return cmdSettings(a);
    if (cmd == "pad") return cmdPad(a);
    if (cmd == "quit") {
        if (a.size() != 1) return fail("usage: quit");
        // Only sets a flag. The answer is still returned, and the caller ends its loop after
        // asking quitRequested().
        quit_ = true;
        return okay();
    }
    std::string name(cmd.substr(0, 64));
    return fail("unknown command: " + name);
}

// The common answer of commands that advance the game. It reads the time when called, so call it
// after the last frame has run.
Json Driver::timeAnswer() {
    const Time& t = engine_.time();
    Json j = okay();
    j["frames"] = t.frameCount;
    j["time"] = t.time;
    j["realtime"] = t.realtime;
    j["timeScale"] = t.timeScale;
    return j;
}

Json Driver::cmdLoad(Args& a) {
    if (a.size() != 2) return fail("usage: load NAME");
    std::string name(a[1]);
    if (!engine_.hasScene(name)) return fail("unknown scene: " + name);
    // The load counter is compared rather than the scene's name, because loading the scene already
    // in play leaves the name unchanged.
    int before = engine_.sceneLoadCount();
    engine_.loadScene(name);
    int frames = 0;
    // Waits until the counter has moved and no further load is pending, so a scene that at once
    // asks for another one is followed through. The cap of 600 frames is ten seconds at the
    // default step.
    while ((engine_.sceneLoadCount() == before || engine_.sceneLoadPending()) && frames < kLoadFrameLimit) {
        runFrame();
        ++frames;
    }
    if (engine_.sceneLoadCount() == before) return fail("scene load did not happen");
    Json j = timeAnswer();
    j["scene"] = engine_.currentScene();
    return j;
}

Json Driver::cmdFrames(Args& a) {
    if (a.size() < 2 || a.size() > 3) return fail("usage: frames N [DT]");
    int64_t n = 0;
    if (!parseInt64(a[1], 0, kMaxFrames, n)) return fail("bad frame count (0.." + std::to_string(kMaxFrames) + ")");
    double dt = kFrame;
    if (a.size() == 3 && !parseDouble(a[2], 0.0, 1.0, dt)) return fail("bad frame time (0..1 s)");
    // Both factors are already bounded, so the product cannot overflow. For example, 5000 frames
    // of 1 s are refused, while 3600 of them are accepted.
    if (static_cast<double>(n) * dt > kMaxRunSeconds) return fail("too long: at most an hour of real time");
    for (int64_t i = 0; i < n; ++i) runFrame(dt);
    return timeAnswer();
}

Json Driver::cmdSeconds(Args& a) {
    if (a.size() != 2) return fail("usage: seconds S");
    double s = 0;
    if (!parseDouble(a[1], 0.0, kMaxRunSeconds, s)) return fail("bad seconds (0..3600)");
    // Whole frames until at least S s of real time have passed; a sum of sixtieths lands a hair
    // short of round values, hence the slack.
    const double target = engine_.time().realtime + s;
    while (engine_.time().realtime + 1e-9 < target) runFrame();
    return timeAnswer();
}

Json Driver::cmdUntil(Args& a) {
    if (a.size() < 3 || a.size() > 4) return fail("usage: until PATH active|inactive [S]");
    bool wantActive;
    if (a[2] == "active") wantActive = true;
    else if (a[2] == "inactive") wantActive = false;
    else return fail("usage: until PATH active|inactive [S]");
    double limit = 60;
    if (a.size() == 4 && !parseDouble(a[3], 0.0, kMaxRunSeconds, limit)) return fail("bad seconds (0..3600)");
    std::string path(a[1]);
    // A missing object counts as inactive: waiting for a panel to go also ends when it is removed.
    auto holds = [&] {
        // The path is resolved again on every check, since the frames in between may create,
        // remove or replace the object. A pointer kept from an earlier check could be stale.
        GameObject* o = engine_.resolvePath(path);
        bool active = o && !o->removalPending() && o->activeInHierarchy();
        return active == wantActive;
    };
    const double deadline = engine_.time().realtime + limit;
    // The condition is tested before the deadline. A state that already holds is answered without
    // running a frame, a limit of 0 makes this a single check, and a change made by the last
    // allowed frame still counts.
    while (!holds()) {
        if (engine_.time().realtime + 1e-9 >= deadline) {
            Json j = timeAnswer();
            // Overwrites the ok of timeAnswer, so a timeout still reports the frame count and
            // times at which it gave up.
            j["ok"] = false;
            j["error"] = "timed out";
            return j;
        }
        runFrame();
    }
    return timeAnswer();
}

Json Driver::cmdGet(Args& a) {
    if (a.size() != 2) return fail("usage: get PATH");
    GameObject* o = engine_.resolvePath(a[1]);
    if (!o) return fail("unknown path: " + std::string(a[1]));
    Json j = okay();
    j["path"] = o->path();
    j["name"] = o->name;
    j["active"] = o->activeSelf();
    j["activeInHierarchy"] = o->activeInHierarchy();
    j["tag"] = o->tag;
    Json children = Json::array();
    for (int i = 0; i < o->childCount(); ++i)
        if (GameObject* c = o->child(i)) children.push_back(c->name);
    j["children"] = std::move(children);
    j["position"] = Json(o->position());
    j["euler"] = Json(o->eulerAngles());
    j["localPosition"] = Json(o->localPosition());
    j["localEuler"] = Json(o->localEulerAngles());

    // Widget values: a label's or input field's text, an image's fill and colour, a slider's
    // range, a control's interactable flag, the alpha of a canvas group.
    if (auto* t = o->getComponent<Text>()) {
        j["text"] = t->text;
        j["color"] = colorJson(t->color);
    }
    // The order of these blocks decides which value wins when an object carries several widgets:
    // an input field's text replaces a label's, and an image's colour, read next, replaces the
    // label's.
    if (auto* f = o->getComponent<InputField>()) j["text"] = f->text();
    if (auto* im = o->getComponent<Image>()) {
        j["fill"] = im->fillAmount();
        j["color"] = colorJson(im->color);
    }
    if (auto* s = o->getComponent<Slider>()) {
        j["value"] = s->value();
        j["min"] = s->minValue();
        j["max"] = s->maxValue();
    }
    if (auto* sv = o->getComponent<ScrollView>()) j["value"] = sv->normalizedPosition();
    if (auto* sel = o->getComponent<Selectable>()) j["interactable"] = sel->interactable;
    // A canvas group's own alpha comes first. Without one, alpha is taken from the colour stored
    // above, so this must stay after the Text and Image blocks. An object with none of the three
    // has no alpha key.
    if (auto* g = o->getComponent<CanvasGroup>()) j["alpha"] = g->alpha;
    else if (auto color = j.find("color"); color != j.end()) j["alpha"] = (*color)[3];

    if (auto* src = o->getComponent<AudioSource>()) {
        // A source without a clip answers null, so the key is present whenever the object has an
        // audio source.
        j["clip"] = src->clip() ? Json(src->clip()->name) : Json();
        j["playing"] = src->isPlaying();
        j["mute"] = src->mute();
        j["pitch"] = src->pitch;
        j["playback"] = src->playback();
    }
    if (auto* cam = o->getComponent<Camera>()) {
        j["enabled"] = cam->enabled();
        j["fov"] = cam->fieldOfView;
        j["far"] = cam->farClipPlane;
    }
    if (auto* rb = o->getComponent<Rigidbody>()) j["kinematic"] = rb->isKinematic();

    Json comps = Json::object();
    for (auto& c : o->components()) {
        if (!c || c->removalPending()) continue;
        std::string key = c->typeName();
        // A second component of the same class gets its index after '#'.
        for (int n = 1; comps.contains(key); ++n) key = std::string(c->typeName()) + "#" + std::to_string(n);
        // The key is unique by now, so no component overwrites another. Three components of a
        // class Door become "Door", "Door#1" and "Door#2", in the order the object lists them.
        comps[key] = describeComponent(*c);
    }
    j["components"] = std::move(comps);
    return j;
}

Json Driver::cmdFind(Args& a) {
    if (a.size() != 2) return fail("usage: find NAME | find tag:TAG");
    std::string_view q = a[1];
    bool byTag = q.substr(0, 4) == "tag:";
    // Cuts the four characters of "tag:". A bare `find tag:` leaves nothing and is answered with
    // the usage line instead of listing untagged objects.
    if (byTag) q.remove_prefix(4);
    if (q.empty()) return fail("usage: find NAME | find tag:TAG");
    Json paths = Json::array();
    engine_.forEachObject([&](GameObject& o) {
        // Objects about to be removed are left out, as cmdUntil also treats them as gone. Finding
        // nothing is no error: the answer is ok with an empty list.
        if (o.removalPending()) return;
        if (byTag ? o.tag == q : o.name == q) paths.push_back(o.path());
    });
    Json j = okay();
    j["paths"] = std::move(paths);
    return j;
}

int Driver::runUntilInputDone() {
    Ui& ui = engine_.module<Ui>();
    Input& in = engine_.module<Input>();
    int frames = 0;
    // Both sides have to be finished: the UI may still hold events to send, and the input module
    // may still hold events that no frame has consumed.
    while ((ui.busy() || !in.idle()) && frames < kInputFrameLimit) {
        runFrame();
        ++frames;
    }
    return frames;
}

Json Driver::cmdPointer(Args& a, const std::string& verb) {
    if (a.size() != 2) return fail("usage: " + verb + " PATH");
    std::string path(a[1]);
    Ui& ui = engine_.module<Ui>();
    std::string why;
    // A null result is not refused yet, because `release` must still work after the pressed object
    // has been destroyed. The other verbs check it in their own branch.
    GameObject* o = engine_.resolvePath(path);
    if (verb == "release") {
        // The finger that pressed this object; by path when the object itself has gone.
        int idx = -1;
        // Searches from the newest press to the oldest, so of two presses on one object the later
        // is released first. A living object is matched by identity; the path is compared only for
        // presses whose object is gone.
        for (int i = static_cast<int>(presses_.size()) - 1; i >= 0 && idx < 0; --i)
            if ((o && presses_[i].object.get() == o) || (!presses_[i].object && presses_[i].path == path)) idx = i;
        if (idx < 0) return o ? fail("not pressed: " + path) : fail("unknown path: " + path);
        // The finger is copied out first, because the erase below destroys the entry that holds
        // it.
        int finger = presses_[idx].finger;
        presses_.erase(presses_.begin() + idx);
        if (!ui.release(finger, &why)) return fail(why.empty() ? "release refused" : why);
    } else {
        if (!o) return fail("unknown path: " + path);
        if (verb == "click") {
            if (!ui.click(o, &why)) return fail(why.empty() ? "click refused" : why);
        } else {
            int finger = 0;
            if (!ui.press(o, &finger, &why)) return fail(why.empty() ? "press refused" : why);
            // Recorded only once the UI has accepted the press. The finger number lets a later
            // `release` lift the right one while others are still held.
            presses_.push_back({Ref<GameObject>(o), path, finger});
        }
    }
    runUntilInputDone();
    return timeAnswer();
}

Json Driver::cmdDrag(Args& a) {
    if (a.size() < 4 || a.size() > 5) return fail("usage: drag PATH DX DY [FRAMES]");
    std::string path(a[1]);
    double dx = 0, dy = 0;
    if (!parseDouble(a[2], -100000, 100000, dx) || !parseDouble(a[3], -100000, 100000, dy))
        return fail("bad drag distance");
    int64_t frames = 10;
    if (a.size() == 5 && !parseInt64(a[4], 1, 600, frames)) return fail("bad frame count (1..600)");
    GameObject* o = engine_.resolvePath(path);
    if (!o) return fail("unknown path: " + path);
    std::string why;
    if (!engine_.module<Ui>().drag(o, static_cast<float>(dx), static_cast<float>(dy), static_cast<int>(frames), &why))
        return fail(why.empty() ? "drag refused" : why);
    runUntilInputDone();
    return timeAnswer();
}

Json Driver::cmdType(Args& a) {
    // Two tokens are enough: `type PATH` with no text passes an empty string, since restFrom gives
    // an empty view past the last token.
    if (a.size() < 2) return fail("usage: type PATH TEXT");
    std::string path(a[1]);
    GameObject* o = engine_.resolvePath(path);
    if (!o) return fail("unknown path: " + path);
    std::string why;
    std::optional<std::string> text;
    if (!engine_.module<Ui>().type(o, a.restFrom(2), &why, &text)) return fail(why.empty() ? "type refused" : why);
    Json j = okay();
    if (text) j["text"] = *text;
    else j["text"] = nullptr;
    return j;
}

Json Driver::cmdKey(Args& a) {
    if (a.size() != 3 || (a[2] != "down" && a[2] != "up")) return fail("usage: key KEY down|up");
    Input& in = engine_.module<Input>();
    // Runs no frame and sets no timed release. The key's down and up are separate commands, so a
    // script places the frames it wants between them.
    if (a[2] == "down") in.keyDown(a[1]);
    else in.keyUp(a[1]);
    return okay();
}

Json Driver::cmdWheel(Args& a) {
    double notches = 0;
    if (a.size() != 2 || !parseDouble(a[1], -100.0, 100.0, notches)) return fail("usage: wheel N (-100..100 notches)");
    engine_.module<Input>().wheelTurned(static_cast<float>(notches));
    return okay();
}

Json Driver::cmdPref(Args& a) {
    static const char* kUsage = "usage: pref get|has|delete KEY | pref set-int KEY N | pref set-string KEY TEXT";
    if (a.size() < 3) return fail(kUsage);
    std::string_view op = a[1];
    std::string key(a[2]);
    Store& store = engine_.store();
    Json j = okay();
    if (op == "get" && a.size() == 3) {
        std::optional<StoredValue> v = store.get(key);
        // A missing key is answered with ok and a null value, which cannot be confused with a
        // stored 0 or an empty string.
        if (!v) j["value"] = Json();
        else if (auto* i = std::get_if<int32_t>(&*v)) j["value"] = *i;
        else j["value"] = std::get<std::string>(*v);
        return j;
    }
    if (op == "has" && a.size() == 3) {
        j["value"] = store.has(key);
        return j;
    }
    // A write the store could not make is kept by the game, but not acknowledged.
    auto written = [&](const StoreResult& r) { return r.ok ? j : fail("not saved: " + r.error); };
    if (op == "delete" && a.size() == 3) return written(store.deleteKey(key));
    if (op == "set-int" && a.size() == 4) {
        int64_t n = 0;
        // The bounds are those of a 32-bit integer, so the cast below cannot change the value.
        // 2147483648 is refused rather than wrapped.
        if (!parseInt64(a[3], INT32_MIN, INT32_MAX, n)) return fail("bad integer (32-bit)");
        return written(store.setInt(key, static_cast<int32_t>(n)));
    }
    // Three tokens suffice, so `pref set-string KEY` stores an empty string. Inner and trailing
    // spaces of the text are stored as typed.
    if (op == "set-string" && a.size() >= 3) { return written(store.setString(key, std::string(a.restFrom(3)))); }
    return fail(kUsage);
}

Json Driver::cmdEvents(Args& a) {
    if (a.size() != 1) return fail("usage: events");
    Json list = Json::array();
    for (auto& e : engine_.module<TelemetrySdk>().events()) list.push_back(e);
    Json j = okay();
    j["events"] = std::move(list);
    return j;
}

Json Driver::cmdLog(Args& a) {
    if (a.size() != 1) return fail("usage: log");
    Json lines = Json::array();
    Json errors = Json::array();
    for (auto& l : Log::take()) {
        lines.push_back(l.text);
        // An error line goes into both lists, so `lines` keeps the full sequence and `errors` can
        // be checked for emptiness on its own.
        if (l.error) errors.push_back(l.text);
    }
    Json j = okay();
    j["lines"] = std::move(lines);
    j["errors"] = std::move(errors);
    return j;
}

Json Driver::cmdDevice(Args& a) {
    Device& d = engine_.device();
    if (a.size() == 1) {
        Json j = okay();
        j["memory"] = d.systemMemoryMB();
        Json screen = Json::array();
        screen.push_back(d.screenWidth());
        screen.push_back(d.screenHeight());
        Json res = Json::array();
        res.push_back(d.displayWidth());
        res.push_back(d.displayHeight());
        j["screen"] = std::move(screen);
        j["resolution"] = std::move(res);
        j["quality"] = d.qualityLevel();
        j["targetFrameRate"] = d.targetFrameRate();
        j["vibrations"] = d.vibrations();
        j["lastVibrationMs"] = d.lastVibrationMs();
        return j;
    }
    std::string_view op = a[1];
    if (op == "memory" && a.size() == 3) {
        int64_t mb = 0;
        // The upper bound, 1073741824, fits in an int, which keeps the cast below exact.
        if (!parseInt64(a[2], 1, 1 << 30, mb)) return fail("bad memory size (MB)");
        d.setSystemMemoryMB(static_cast<int>(mb));
        return okay();
    }
    if (a.size() == 2 && (op == "background" || op == "foreground" || op == "low-memory")) {
        d.post(op == "background"   ? DeviceNotice::Background
               : op == "foreground" ? DeviceNotice::Foreground
                                    : DeviceNotice::LowMemory);
        return okay();
    }
    return fail("usage: device | device memory MB | device background|foreground|low-memory");
}

Json Driver::cmdClock(Args& a) {
    Clock& c = engine_.clock();
    // Reads the clock when called, not when defined, so each branch can change the clock first and
    // then answer with the new state.
    auto answer = [&c] {
        Json j = okay();
        j["local"] = formatDateTime(c.localNowTicks());
        j["utc"] = formatDateTime(c.utcNowTicks());
        j["zone"] = c.zoneName();
        return j;
    };
    if (a.size() == 1) return answer();
    if (a.size() == 3 && a[1] == "set") {
        if (std::string why = setWallClock(c, a[2]); !why.empty()) return fail(why);
        return answer();
    }
    if (a.size() == 3 && a[1] == "advance") {
        double s = 0;
        // About 300 years either way: far enough for any test, well inside the date range.
        if (!parseDouble(a[2], -1e10, 1e10, s)) return fail("bad seconds");
        c.advance(s);
        return answer();
    }
    if (a.size() == 3 && a[1] == "zone") {
        std::string zone(a[2]);
        if (!c.setZone(zone)) return fail("unknown time zone: " + zone);
        return answer();
    }
    return fail("usage: clock | clock set YYYY-MM-DDTHH:MM:SS | clock advance S | clock zone NAME");
}

// The simulated ad network: its fill, what it shows and every request it was sent. `finish` and
// `close` end the full-screen ad on screen and run the frame that delivers their events, so the
// next command sees the game after the ad.
Json Driver::cmdAds(Args& a) {
    static const char* kUsage = "usage: ads fill all|none | ads fail-first N | ads state | ads finish | ads close";
    AdNetwork& net = engine_.module<AdNetwork>();
    std::string_view sub = a[1];
    if (sub == "fill" && a.size() == 3) {
        if (a[2] == "all") net.setFill(AdFill::All);
        else if (a[2] == "none") net.setFill(AdFill::None);
        else return fail(kUsage);
        return okay();
    }
    if (sub == "fail-first" && a.size() == 3) {
        int64_t n = 0;
        if (!parseInt64(a[2], 0, 1000000, n)) return fail("bad count: " + std::string(a[2].substr(0, 32)));
        net.failFirst(static_cast<int>(n));
        return okay();
    }
    if (sub == "state" && a.size() == 2) {
        Json j = okay();
        // Held in a local for the whole loop because items() only refers to the object it walks.
        // The members are copied to the top level of the answer, beside ok.
        const Json state = net.stateJson();
        for (const auto& member : state.items()) j[member.key()] = member.value();
        return j;
    }
    if ((sub == "finish" || sub == "close") && a.size() == 2) {
        std::string why;
        // When the network refuses, the reason is answered at once and no frame is run, so game
        // time does not move.
        if (!(sub == "finish" ? net.finish(&why) : net.close(&why))) return fail(why);
        runFrame();
        return timeAnswer();
    }
    return fail(kUsage);
}

Json Driver::cmdTelemetry(Args& a) {
    if (a.size() != 2 || a[1] != "fail") return fail("usage: telemetry fail");
    engine_.module<TelemetrySdk>().failNextCheck();
    return okay();
}

Json Driver::cmdAutoplay(Args& a) {
    if (a.size() > 2) return fail("usage: autoplay [S]");
    // Game time, unlike the limits of `seconds` and `until`, which count real time.
    double limit = 600;
    if (a.size() == 2 && !parseDouble(a[1], 0.0, kMaxRunSeconds, limit)) return fail("bad seconds (0..3600)");
    auto& hook = autoplayHooks().drive;
    if (!hook) return fail("not available");
    // The player gets this driver's runFrame at the default step, so a stop signal also ends an
    // autoplayed run within a frame.
    AutoplayOutcome r = hook(engine_, limit, [this] { runFrame(); });
    Json j = r.ok ? timeAnswer() : fail(r.error.empty() ? "autoplay failed" : r.error);
    // Added on failure too, so the caller can see how far the run got.
    j["result"] = r.result;
    j["seconds"] = r.gameSeconds;
    return j;
}

Json Driver::cmdScreenshot(Args& a) {
    if (a.size() < 2) return fail("usage: screenshot FILE");
    // Everything after the command word is the file name, so it may contain spaces without
    // quoting.
    std::string file(a.restFrom(1));
    std::string why;
    if (!engine_.module<Rendering>().screenshot(file, &why)) return fail(why.empty() ? "not available" : why);
    Json j = okay();
    j["file"] = file;
    return j;
}

// ---- settings and the virtual pad -------------------------------------------------------------

Json Driver::cmdSettings(Args& a) {
    if (a.size() != 1) return fail("usage: settings");
    game::PlayerSettings& s = game::playerSettings(engine_);
    Json j = okay();
    Json values = Json::object();
    for (const game::SettingInfo& info : game::kSettings) values[info.name] = s.get(info.id);
    j["settings"] = std::move(values);
    Json keys = Json::object();
    for (const game::RebindableAction& act : game::rebindableActions()) {
        Json list = Json::array();
        // A list per action, since one action can have several keys; an action with none gets an
        // empty list.
        for (const std::string& k : game::keysOf(engine_, act.action)) list.push_back(k);
        keys[act.action] = std::move(list);
    }
    j["keys"] = std::move(keys);
    return j;
}

Json Driver::cmdPad(Args& a) {
    Gamepad& pad = engine_.module<Gamepad>();
    const std::string_view op = a[1];
    std::string why;
    // Each branch that acts on the pad sets `done`, and on refusal `why`; the shared return at the
    // end turns them into the answer. `state` only reads and returns its own.
    bool done = false;
    if (op == "attach" && a.size() == 2) {
        done = pad.attachVirtual(&why);
    } else if (op == "detach" && a.size() == 2) {
        done = pad.detachVirtual(&why);
    } else if (op == "axis" && a.size() == 4) {
        double v = 0;
        if (!parseDouble(a[3], -1.0, 1.0, v)) return fail("bad axis value (-1..1)");
        done = pad.setVirtualAxis(a[2], static_cast<float>(v), &why);
    } else if (op == "button" && a.size() == 4 && (a[3] == "down" || a[3] == "up")) {
        done = pad.setVirtualButton(a[2], a[3] == "down", &why);
    } else if (op == "state" && a.size() == 2) {
        Json j = okay();
        j["connected"] = pad.isConnected();
        j["name"] = pad.name();
        Json held = Json::array();
        for (const std::string& h : pad.heldInputs()) held.push_back(h);
        j["held"] = std::move(held);
        j["removals"] = pad.removals();
        return j;
    } else {
        return fail("usage: pad attach | pad detach | pad axis NAME VALUE | pad button NAME down|up | pad state");
    }
    return done ? okay() : fail(why);
}

}  // namespace sw
