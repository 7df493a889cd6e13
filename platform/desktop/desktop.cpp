// Sections: the window session (events, keys and the pad, full screen, the remembered geometry,
//   help text); session (open, finish, read-back, simulated keys); the desktop loop and
//   screenshots.
#include "platform/desktop/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/desktop/gl_backend.h"
#include "platform/desktop/host.h"
#include "platform/desktop/mixer_audio.h"
#include "platform/desktop/rasteriser_threads.h"
#include "platform/engine/audio.h"
#include "platform/engine/bindings.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/gamepad.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace sw {

namespace {

// Store keys for the remembered window. Width, height and position describe the windowed state
// only, since handle leaves those values alone while the window is full screen or minimised; the
// full-screen flag is kept apart, so leaving full screen can return to the windowed size.
constexpr const char* kKeyW = "desktop.window.w";
constexpr const char* kKeyH = "desktop.window.h";
constexpr const char* kKeyX = "desktop.window.x";
constexpr const char* kKeyY = "desktop.window.y";
constexpr const char* kKeyFull = "desktop.window.fullscreen";

// The detour through unsigned char matters: tolower is undefined for a negative char, which a
// non-ASCII byte can be. Such bytes occur in SDL key names on some keyboard layouts.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Keeps the session told whether its engine still exists, and handles window events during
// frames the main loop did not start (the driver's).
class DesktopLink : public EngineModule {
public:
    explicit DesktopLink(Engine&) {}
    ~DesktopLink() override;
    void run(Phase p, const Time& t) override;
    // Borrowed, and null until open sets it. The session and this module each clear the other's
    // pointer when they go, so either may be destroyed first.
    DesktopSession::Impl* session = nullptr;
};

}  // namespace

// The state behind a session. Events come in through pump, which passes each to handle and then
// calls syncDevice; frames go out through the backend that open installs in Rendering. The engine
// is borrowed and may be null after detachFromEngine or once the engine has dropped its link
// module, so methods test it before use.
struct DesktopSession::Impl {
    Engine* engine = nullptr;
    DesktopOptions opts;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    GlBackend* backend = nullptr;  // owned by the engine's Rendering
    DesktopLink* link = nullptr;
    bool videoInit = false;
    bool quit = false;
    bool fullscreen = false;
    bool minimised = false;
    bool unfocused = false;
    // The background notice once when the window is minimised or loses the focus, the foreground
    // one once it is back on both counts.
    void setAway(bool nowMinimised, bool nowUnfocused) {
        // Only a change of the combined state posts a notice. Minimising gives (true, false) and
        // posts Background; a focus loss after it gives (true, true) and posts nothing; restoring
        // gives (false, true), still away; the focus coming back gives (false, false) and posts
        // Foreground once.
        const bool was = minimised || unfocused, now = nowMinimised || nowUnfocused;
        minimised = nowMinimised;
        unfocused = nowUnfocused;
        if (was != now && engine) engine->device().post(now ? DeviceNotice::Background : DeviceNotice::Foreground);
    }
    bool help = false;
    // pumpEvents stores the number of the coming frame here, and DesktopLink::run compares it with
    // the frame it is in, so one frame's events are not pumped twice.
    int64_t pumpedFor = -1;  // the frame whose events were handled already
    // Stays at the centred marker until a position is restored or the window moves; saveGeometry
    // does not write the marker to the store.
    int windowedX = SDL_WINDOWPOS_CENTERED, windowedY = SDL_WINDOWPOS_CENTERED;
    int windowedW = 1280, windowedH = 720;
    // Maps SDL's finger ids to the small pointer ids given to Input. Fingers count from 1 because
    // pointer 0 is the mouse.
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = 1;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    // The pad that vibrate buzzes: the last one connected, or -1 with no pad. Input is taken from
    // every open pad, whichever is in use.
    SDL_JoystickID padInUse = -1;
    SDL_Joystick* virtualPad = nullptr;  // the driver's, an SDL virtual joystick
    struct PadLink;
    std::unique_ptr<PadLink> padLink;

    ~Impl();
    Input* input() { return engine ? &engine->module<Input>() : nullptr; }
    Ui* ui() { return engine ? &engine->module<Ui>() : nullptr; }
    // The backend pointer is borrowed from Rendering, which may have been given another one since.
    // It is only compared here, not followed, so a stale pointer does no harm; callers check this
    // before they use backend.
    bool liveBackend() const {
        if (!engine || !backend) return false;
        auto* r = engine->moduleIfPresent<Rendering>();
        return r && &r->backend() == backend;
    }
    // Answers 0 by 0 while minimised, whatever size the window itself reports. The GL backend asks
    // through this method, while updateScreenSize goes to the window directly and skips empty
    // sizes, so the Ui keeps its last real size.
    void drawableSize(int& w, int& h) const {
        if (minimised) {
            w = h = 0;
            return;
        }
        sw::drawableSize(window, w, h);
    }
    Vec2 toRef(float windowX, float windowY) const;
    void updateScreenSize();
    void pump(int64_t forFrame);
    void handle(const SDL_Event& ev);
    void keyEvent(const SDL_KeyboardEvent& k, bool down);
    Gamepad* gamepad() { return engine ? &engine->module<Gamepad>() : nullptr; }
    bool typing() const;
    void vibrate(int ms);
    void setFullscreen(bool on);
    void syncDevice();
    void saveGeometry();
    std::string helpText() const;
    void detachFromEngine();
};

// The driver's virtual pad as an SDL virtual joystick: its events come back through SDL's
// controller events like a real pad's, so the windowed game reads it the way it reads any pad.
struct DesktopSession::Impl::PadLink : GamepadBackend {
    explicit PadLink(Impl& i) : impl(i) {}
    Impl& impl;
    // Always returns false, so a caller can give the reason and fail in one statement. The text is
    // dropped when the caller passed no string.
    static bool refuse(std::string* why, std::string text) {
        if (why) *why = std::move(text);
        return false;
    }
    bool attachVirtual(std::string* why) override {
        if (impl.virtualPad) return refuse(why, "a virtual pad is attached already");
        // A driven window (offscreen above all) never has the focus that SDL otherwise wants
        // before it passes a pad's input on.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Zeroing leaves the description's optional callbacks and names empty; the fields set
        // below are the ones this pad needs.
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual pad";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return refuse(why, std::string("no virtual joystick: ") + SDL_GetError());
        // This handle is for writing the pad's state. The game's side opens its own controller
        // handle when the device-added event reaches handle, so the pad is known to Gamepad only
        // after the next pump.
        impl.virtualPad = SDL_JoystickOpen(index);
        if (!impl.virtualPad) return refuse(why, std::string("cannot open the virtual joystick: ") + SDL_GetError());
        // A trigger at rest sits at the low end of its axis.
        for (SDL_GameControllerAxis t : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
            SDL_JoystickSetVirtualAxis(impl.virtualPad, t, triggerRaw(0));
        return true;
    }
    bool detachVirtual(std::string* why) override {
        if (!impl.virtualPad) return refuse(why, "no virtual pad is attached");
        // The instance id must be read before the handle is closed, because it is what identifies
        // the device afterwards.
        SDL_JoystickID id = SDL_JoystickInstanceID(impl.virtualPad);
        SDL_JoystickClose(impl.virtualPad);
        impl.virtualPad = nullptr;
        // Closing the handle does not remove the device, and SDL detaches by device index, which
        // shifts as pads come and go. The loop therefore finds the current index by instance id.
        // The removal event later makes handle close the controller side.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        return true;
    }
    // Spreads 0..1 over the whole signed 16-bit range, because a trigger's raw axis rests at its
    // low end: 0 gives -32768, 1 gives -32768 + 65535 = 32767. Values outside 0..1 are clamped
    // first, so the cast cannot overflow.
    static Sint16 triggerRaw(float v) {
        return static_cast<Sint16>(std::lround(-32768.0 + std::clamp(v, 0.0f, 1.0f) * 65535.0));
    }
    bool setVirtualAxis(std::string_view axis, float value, std::string* why) override {
        if (!impl.virtualPad) return refuse(why, "no virtual pad is attached");
        // The name is copied because SDL needs a terminated string, which a string_view does not
        // promise. These are the same names handle passes to Gamepad::axisMoved.
        SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(std::string(axis).c_str());
        if (a == SDL_CONTROLLER_AXIS_INVALID) return refuse(why, "unknown axis");
        const bool trigger = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        // Sticks use -1..1 with 0 in the middle: 0.5 gives 16384 and -1 gives -32767. Full
        // deflection divides back to exactly 1 or -1 in handle.
        Sint16 raw = trigger ? triggerRaw(value)
                             : static_cast<Sint16>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        if (SDL_JoystickSetVirtualAxis(impl.virtualPad, a, raw) != 0) return refuse(why, SDL_GetError());
        return true;
    }
    bool setVirtualButton(std::string_view button, bool down, std::string* why) override {
        if (!impl.virtualPad) return refuse(why, "no virtual pad is attached");
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(std::string(button).c_str());
        if (b == SDL_CONTROLLER_BUTTON_INVALID) return refuse(why, "unknown button");
        // This sets the state only; the game sees the button once SDL has turned it into a
        // controller event and a pump has handled that.
        if (SDL_JoystickSetVirtualButton(impl.virtualPad, b, down ? SDL_PRESSED : SDL_RELEASED) != 0)
            return refuse(why, SDL_GetError());
        return true;
    }
};

namespace {
// Runs when the engine drops its modules before the session ends. Clearing the session's pointers
// makes detachFromEngine return at once later, so it touches neither the engine nor the backend
// that went with it.
DesktopLink::~DesktopLink() {
    if (session) {
        session->engine = nullptr;
        session->backend = nullptr;
        session->link = nullptr;
    }
}
void DesktopLink::run(Phase p, const Time& t) {
    // In the normal loop pumpEvents has already marked this frame and nothing happens here. When
    // something else calls engine.frame, the mark differs and the events are pumped at the start
    // of the input phase.
    if (p == Phase::Input && session && session->pumpedFor != t.frameCount) session->pump(t.frameCount);
}
}  // namespace

DesktopSession::Impl::~Impl() {
    // Must come first: it makes Rendering drop the backend, whose GL objects have to be deleted
    // while the context below still exists. After that the context goes before its window, and the
    // window before video shuts down.
    detachFromEngine();
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
    if (virtualPad) SDL_JoystickClose(virtualPad);
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    SDL_Quit();
}

// Takes back everything open lent to the engine, which may live on after the session. A second
// call finds engine null and does nothing.
void DesktopSession::Impl::detachFromEngine() {
    if (!engine) return;
    // Has to happen before engine is cleared below, since saveGeometry writes to the engine's
    // store.
    if (opts.rememberGeometry) saveGeometry();
    // The pad backend is taken out only if it is still this session's; one that was installed
    // later by somebody else stays.
    if (Gamepad* g = gamepad(); g && padLink && g->backend() == padLink.get()) g->setBackend(nullptr);
    // The installed function captures a raw pointer to this object, so it must not outlive it.
    engine->device().setVibrator({});
    if (liveBackend()) engine->module<Rendering>().setBackend(nullptr);  // GL objects go while the context lives
    // The engine keeps a working, silent backend in place of one that plays sound, because the
    // destructor goes on to shut SDL down as a whole.
    if (auto* a = engine->moduleIfPresent<Audio>(); a && !a->nullBackend())
        a->setBackend(std::make_unique<NullAudioBackend>());
    if (link) link->session = nullptr;
    link = nullptr;
    backend = nullptr;
    engine = nullptr;
}

// Window units and drawable pixels differ on a high-density display. With a window 1280 wide and a
// drawable 2560 wide kx is 2, so a mouse x of 100 becomes pixel 200, which the Ui then converts to
// its reference units. A zero window size falls back to a factor of 1, and without a Ui the pixels
// are returned.
Vec2 DesktopSession::Impl::toRef(float windowX, float windowY) const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    sw::drawableSize(window, dw, dh);
    float kx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    float ky = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    Ui* u = engine ? engine->moduleIfPresent<Ui>() : nullptr;
    if (!u) return {windowX * kx, windowY * ky};
    return u->screenToReference({windowX * kx, windowY * ky});
}

void DesktopSession::Impl::updateScreenSize() {
    int dw = 0, dh = 0;
    sw::drawableSize(window, dw, dh);
    // An empty size is skipped, so the Ui is not given a zero width or height.
    if (dw > 0 && dh > 0 && engine)
        engine->module<Ui>().setScreenSize({static_cast<float>(dw), static_cast<float>(dh)});
}

// True while an active input field has the focus. keyEvent asks this so that H goes into the text
// instead of toggling the help; F1 toggles it either way.
bool DesktopSession::Impl::typing() const {
    if (!engine) return false;
    for (InputField* f : engine->componentsOfType<InputField>())
        if (f->isFocused() && f->isActiveAndEnabled()) return true;
    return false;
}

// Buzzes the pad in use and, in the browser, the phone.
void DesktopSession::Impl::vibrate(int ms) {
    // With no pad in use the id is -1, which is not in the map, so the rumble is skipped.
    if (auto it = pads.find(padInUse); it != pads.end())
        SDL_GameControllerRumble(it->second, 0xA000, 0xC000, static_cast<Uint32>(ms));
#ifdef __EMSCRIPTEN__
    // JavaScript, which the C++ formatter would break.
    // clang-format off
    EM_ASM({ if (navigator.vibrate) navigator.vibrate($0); }, ms);
    // clang-format on
#endif
}

void DesktopSession::Impl::keyEvent(const SDL_KeyboardEvent& k, bool down) {
    // The system's auto-repeat is dropped, so a held key gives Input one press and one release.
    if (k.repeat) return;
    SDL_Keycode sym = k.keysym.sym;
    // The full-screen keys are window commands: the press returns here and does not reach the
    // game. Enter without Alt falls through as an ordinary key.
    if (down && (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT)))) {
        setFullscreen(!fullscreen);
        return;
    }
    // Unlike the full-screen keys, this does not return, so a binding on H or F1 still receives
    // the press. The text is rebuilt at each toggle and so follows rebound keys.
    if (down && (sym == SDLK_F1 || (sym == SDLK_h && !typing()))) {
        help = !help;
        if (backend && liveBackend()) backend->setHelp(help, helpText());
    }
    // Keys go to Input under SDL's name in lower case, for example "Left Shift" as "left shift". A
    // key that SDL has no name for is ignored.
    std::string name = lower(SDL_GetKeyName(sym));
    if (name.empty()) return;
    if (Input* in = input()) {
        if (down) in->keyDown(name);
        else in->keyUp(name);
    }
}

// Takes events from pump and from simulateKey alike. Without an engine in is null: quitting and
// window geometry still work, while game input is dropped.
void DesktopSession::Impl::handle(const SDL_Event& ev) {
    Input* in = input();
    switch (ev.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Full-screen and minimised sizes are kept out of the windowed size, which is what
            // gets remembered. setFullscreen sets the flag before its size event is pumped, so
            // this test already sees the new mode.
            if (!fullscreen && !minimised) {
                windowedW = ev.window.data1;
                windowedH = ev.window.data2;
            }
            updateScreenSize();
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (!fullscreen && !minimised) {
                windowedX = ev.window.data1;
                windowedY = ev.window.data2;
            }
            break;
        // Only the minimised half changes; the focus half is passed through as it was, so neither
        // kind of event can cancel the other.
        case SDL_WINDOWEVENT_MINIMIZED: setAway(true, unfocused); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            setAway(false, unfocused);
            updateScreenSize();
            break;
#ifndef __EMSCRIPTEN__
        // A window the player turned from counts as left, as a minimised one does (the browser's
        // page decides this for itself: it also knows a hidden tab and an upright phone).
        case SDL_WINDOWEVENT_FOCUS_LOST: setAway(minimised, true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: setAway(minimised, false); break;
#endif
        default: break;
        }
        break;
    case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches. They are skipped here and in the button and
        // wheel cases, because the finger events below already deliver the same touch.
        if (in && ev.motion.which != SDL_TOUCH_MOUSEID)
            in->pointerMove(0, toRef(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (in && ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
            Vec2 p = toRef(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            if (ev.type == SDL_MOUSEBUTTONDOWN) in->pointerDown(0, p);
            else in->pointerUp(0, p);
        } else if (in && ev.button.which != SDL_TOUCH_MOUSEID &&
                   (ev.button.button == SDL_BUTTON_RIGHT || ev.button.button == SDL_BUTTON_MIDDLE)) {
            // The other buttons read as keys (the camera orbits with the right one held).
            const char* key = ev.button.button == SDL_BUTTON_RIGHT ? "mouse1" : "mouse2";
            if (ev.type == SDL_MOUSEBUTTONDOWN) in->keyDown(key);
            else in->keyUp(key);
        }
        break;
    case SDL_MOUSEWHEEL:
        // A system with reversed scrolling reports the flipped direction; negating y there makes
        // the same turn of the wheel give the same sign under either setting.
        if (in && ev.wheel.which != SDL_TOUCH_MOUSEID)
            in->wheelTurned(
                static_cast<float>(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (!in) break;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        // Finger positions arrive as fractions of the window, while toRef expects window units:
        // 0.5 in a window 1280 wide becomes 640.
        Vec2 p = toRef(ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
        auto it = fingers.find(ev.tfinger.fingerId);
        if (ev.type == SDL_FINGERDOWN) {
            // A finger that is already known keeps its pointer id when a second down event comes
            // for it.
            if (it == fingers.end()) {
                int id = nextFinger;
                // Ids run from 1 to 999 and then start again at 1, so they stay small and never
                // reach the mouse's 0.
                nextFinger = nextFinger >= 999 ? 1 : nextFinger + 1;
                it = fingers.emplace(ev.tfinger.fingerId, id).first;
            }
            // The pointer id comes from the map, not from SDL. Motion or release of a finger with
            // no entry falls through below without effect.
            in->pointerDown(it->second, p);
        } else if (it != fingers.end()) {
            if (ev.type == SDL_FINGERMOTION) {
                in->pointerMove(it->second, p);
            } else {
                in->pointerUp(it->second, p);
                // Erased only after the release was sent, since the entry holds the pointer id
                // that the release needs.
                fingers.erase(it);
            }
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: keyEvent(ev.key, ev.type == SDL_KEYDOWN); break;
    case SDL_TEXTINPUT:
        if (in) in->textInput(ev.text.text);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // In this event which is a device index, whereas the removed, axis and button events carry
        // an instance id. The instance id is therefore fetched from the opened pad and used as the
        // key everywhere else.
        if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) {
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            pads[id] = pad;
            padInUse = id;
            const char* n = SDL_GameControllerName(pad);
            if (Gamepad* g = gamepad()) g->connected(static_cast<int>(id), n ? n : "Gamepad");
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads.find(ev.cdevice.which); it != pads.end()) {
            SDL_GameControllerClose(it->second);
            pads.erase(it);
            // If the pad in use was the one that went, the remaining pad with the highest instance
            // id takes over, or -1 when none is left.
            if (padInUse == ev.cdevice.which) padInUse = pads.empty() ? -1 : pads.rbegin()->first;
            if (Gamepad* g = gamepad()) g->disconnected(static_cast<int>(ev.cdevice.which));
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        // SDL gives no name for an axis it does not know, and such an event is ignored. Dividing
        // by 32767 maps full positive travel to exactly 1; the lowest raw value, -32768, comes out
        // a hair below -1.
        if (const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(ev.caxis.axis)))
            if (Gamepad* g = gamepad())
                g->axisMoved(static_cast<int>(ev.caxis.which), n, static_cast<float>(ev.caxis.value) / 32767.0f);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const char* n = SDL_GameControllerGetStringForButton(
                static_cast<SDL_GameControllerButton>(ev.cbutton.button)))
            if (Gamepad* g = gamepad())
                g->buttonChanged(static_cast<int>(ev.cbutton.which), n, ev.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        // Posted directly and not through setAway, so the minimised and unfocused flags stay as
        // they were.
        if (engine) engine->device().post(DeviceNotice::Background);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        if (engine) engine->device().post(DeviceNotice::Foreground);
        break;
    default: break;
    }
}

void DesktopSession::Impl::pump(int64_t forFrame) {
    // Marked before the events are handled. syncDevice runs once the queue is empty, so a change
    // of window mode made by a key is settled before the frame.
    pumpedFor = forFrame;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
    syncDevice();
}

// The game's own settings reach the window: the resolution setter and the quality level (both act
// on the render scale). Full screen does not: a phone game asks for it on entering play and drops it
// with every resolution step, but on the desktop the window mode is the player's (F11, Alt+Enter,
// --fullscreen), so the game's flag is put back to what the window is.
void DesktopSession::Impl::syncDevice() {
    if (!engine) return;
    Device& d = engine->device();
    if (d.fullScreen() != fullscreen) d.setFullScreen(fullscreen);
    if (liveBackend()) {
        // The share of the display height the game asked to render at: 720 of 1080 gives about
        // 0.67. An unknown display height counts as full resolution.
        float res = d.displayHeight() > 0 ? static_cast<float>(d.screenHeight()) / static_cast<float>(d.displayHeight())
                                          : 1.0f;
        RenderCosts costs = renderCostsFor(d.qualityLevel());
        if (fitRenderScale(costs, res)) updateScreenSize();  // the browser's canvas took the scale
        backend->setCosts(costs, res);
    }
}

void DesktopSession::Impl::setFullscreen(bool on) {
    if (!window) return;
    // The desktop kind of full screen covers the display at its present resolution and does not
    // switch the video mode.
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::error(std::string("desktop: cannot change full screen: ") + SDL_GetError());
        // When the change fails, the flag follows what the window really is. The desktop mode's
        // flag includes the plain full-screen bit, so this single test covers both.
        on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    }
    // From here on handle stops recording sizes and positions as windowed ones, or starts again
    // when full screen ends.
    fullscreen = on;
    if (engine) {
        engine->device().setFullScreen(on);
        if (opts.rememberGeometry) saveGeometry();
    }
    updateScreenSize();
}

void DesktopSession::Impl::saveGeometry() {
    if (!engine) return;
    Store& s = engine->store();
    auto put = [&](const char* key, int v) {
        // The fallback v - 1 can never equal v, so a key that is not stored yet always counts as
        // changed. For v = 0 with nothing stored, getInt answers -1 and the 0 is written.
        if (s.getInt(key, v - 1) != v) s.setInt(key, v);  // one transaction per change only
    };
    put(kKeyW, windowedW);
    put(kKeyH, windowedH);
    if (windowedX != SDL_WINDOWPOS_CENTERED) put(kKeyX, windowedX);
    if (windowedY != SDL_WINDOWPOS_CENTERED) put(kKeyY, windowedY);
    put(kKeyFull, fullscreen ? 1 : 0);
}

// The keys (and, with a pad connected, its buttons) that the game's bindings name now, so the
// list shows what works, rebound keys included.
std::string DesktopSession::Impl::helpText() const {
    std::string out = "Keys (H or F1 hides this)\n";
    auto* b = engine ? engine->moduleIfPresent<ControlBindings>() : nullptr;
    const bool pad = engine && engine->moduleIfPresent<Gamepad>() && engine->moduleIfPresent<Gamepad>()->isConnected();
    std::vector<std::string> seen;
    if (b)
        for (const ControlBinding& row : b->table()) {
            // Rows without a label are left out, and where several rows share a label only the
            // first one is listed.
            if (row.label.empty() || std::find(seen.begin(), seen.end(), row.label) != seen.end()) continue;
            seen.push_back(row.label);
            std::string keys, buttons;
            for (const std::string& k : row.inputs) {
                // An input starting with "pad:" is a pad button and is listed without the prefix;
                // the others are keys. Inputs "space" and "pad:a" under the label "Jump" give
                // "space   pad a  -  Jump" with a pad connected and "space  -  Jump" without one.
                std::string& to = k.rfind("pad:", 0) == 0 ? buttons : keys;
                if (!to.empty()) to += " / ";
                to += k.rfind("pad:", 0) == 0 ? k.substr(4) : k;
            }
            if (pad && !buttons.empty()) keys += (keys.empty() ? "pad " : "   pad ") + buttons;
            // A row bound only to pad buttons has nothing to show while no pad is connected, so it
            // gets no line.
            if (!keys.empty()) out += keys + "  -  " + row.label + "\n";
        }
    out +=
        "h / F1  -  this list\nF11 or Alt+Enter  -  full screen\nmouse  -  everything on screen\n"
        "right mouse or a drag on the view  -  look around the machine\nmouse wheel  -  zoom";
    if (pad) out += "\npad d-pad and A  -  move through the menus and choose, B  -  back";
    return out;
}

// ---- session -------------------------------------------------------------------------------------

void desktopShowMessage(const std::string& title, const std::string& text) {
    // No parent window is passed, so this works before a session is open or after it has closed.
    // The call blocks until the box is dismissed.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr);
}

bool desktopAskRetry(const std::string& title, const std::string& text) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Quit without saving"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Try again"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    // Starts as the quit button's id. Only an explicit "Try again" (1) answers true; Escape,
    // closing the box and a box that cannot be shown all count as quitting.
    int chosen = 0;
    return SDL_ShowMessageBox(&box, &chosen) == 0 && chosen == 1;
}

// A probe: it starts video, notes which driver SDL chose and stops video again. SDL counts
// subsystem starts, so video that was already running stays up.
bool desktopVideoAvailable(std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    // SDL falls back to its offscreen driver when there is no display: nobody would see that
    // window, so it counts as a display only when asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // With SDL_VIDEODRIVER set to "offscreen" the names match and video counts as available; the
    // same driver picked by SDL's own fallback does not.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        if (why) *why = "no display server, only SDL's " + driver + " driver";
        return false;
    }
    return true;
}

// Reads sizes such as "1280x720". The outputs are written only on success, so a caller's defaults
// survive a bad text.
bool parseWindowSize(const std::string& text, int& width, int& height) {
    size_t x = text.find_first_of("xX");
    // Both sides of the x must be non-empty. Eleven characters is the length of "16384x16384"; the
    // limit also leaves at most nine digits for one number, which fits an int, so the sum below
    // cannot overflow.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size() || text.size() > 11) return false;
    auto number = [&](size_t from, size_t to, int& out) {
        int v = 0;
        for (size_t i = from; i < to; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        out = v;
        return true;
    };
    int w = 0, h = 0;
    if (!number(0, x, w) || !number(x + 1, text.size(), h)) return false;
    if (w < 320 || h < 180 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

DesktopSession::DesktopSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
DesktopSession::~DesktopSession() = default;

// Builds the session step by step. Each early return destroys m, whose destructor releases just
// what exists by then. The engine's modules are not touched until the GL backend has been created,
// so a failed open leaves the engine without any of this session's hooks.
std::unique_ptr<DesktopSession> DesktopSession::open(Engine& engine, const DesktopOptions& opts, std::string* why) {
    auto m = std::make_unique<Impl>();
    m->opts = opts;
    if (!hostRemembersGeometry()) m->opts.rememberGeometry = false;
    // The window's own pixels, when a frame is scaled into them on the CPU, go to the window
    // system as they are: SDL's default would draw them through a GL pass of its own, the very
    // cost the scaling avoids.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    m->videoInit = true;
    // A missing gamepad subsystem is logged and the window opens without pads; only missing video
    // is fatal.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::info(std::string("desktop: no gamepad support: ") + SDL_GetError());

    int w = opts.width, h = opts.height;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    bool full = opts.fullscreen;
    if (m->opts.rememberGeometry) {
        Store& s = engine.store();
        // Stored numbers are clamped to the limits parseWindowSize uses, so a damaged or outdated
        // entry cannot ask for an impossible window.
        w = std::clamp(static_cast<int>(s.getInt(kKeyW, w)), 320, 16384);
        h = std::clamp(static_cast<int>(s.getInt(kKeyH, h)), 180, 16384);
        full = full || s.getInt(kKeyFull, 0) != 0;
        // A remembered position is used only while it still lies on a display.
        if (s.has(kKeyX) && s.has(kKeyY)) {
            int sx = s.getInt(kKeyX, 0), sy = s.getInt(kKeyY, 0);
            for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
                SDL_Rect r;
                // The window's top-left corner has to lie on a display and more than 64 units from
                // its right and bottom edges, so that a part to grab stays visible. On a display
                // 1920 wide starting at 0, x = 1855 is accepted and 1856 is not, and the window is
                // centred instead.
                if (SDL_GetDisplayBounds(i, &r) == 0 && sx >= r.x && sy >= r.y && sx < r.x + r.w - 64 &&
                    sy < r.y + r.h - 64) {
                    x = sx;
                    y = sy;
                }
            }
        }
    }
#ifndef __EMSCRIPTEN__
    {
        // No window larger than the largest display (its buffers alone could take gigabytes); a
        // video driver without a display (offscreen) is held to 4K.
        int maxW = 0, maxH = 0;
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool noDisplay = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
        for (int i = 0; !noDisplay && i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) == 0) {
                // Width and height are maximised separately, so a 1920x1080 and a 1080x1920
                // display together allow up to 1920x1920.
                maxW = std::max(maxW, r.w);
                maxH = std::max(maxH, r.h);
            }
        }
        if (maxW < 320 || maxH < 180) maxW = 3840, maxH = 2160;
        if (w > maxW || h > maxH) {
            Log::info("desktop: a " + std::to_string(w) + "x" + std::to_string(h) +
                      " window is larger than the display (" + std::to_string(maxW) + "x" + std::to_string(maxH) +
                      "); opening " + std::to_string(std::min(w, maxW)) + "x" + std::to_string(std::min(h, maxH)));
            w = std::min(w, maxW);
            h = std::min(h, maxH);
        }
    }
#endif
    // Context attributes take effect when the window and context are created, so they have to be
    // set before both.
    setContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Frames that are read back are drawn into our own framebuffer; the others may go straight
    // into the window, which then needs a depth buffer of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, opts.readBack ? 0 : 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    m->window = SDL_CreateWindow(opts.title.c_str(), x, y, w, h, flags);
    if (!m->window) {
        if (why) *why = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(m->window, 480, 270);
    m->gl = SDL_GL_CreateContext(m->window);
    if (!m->gl) {
        if (why) *why = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(m->window, m->gl);
    // The swap interval belongs to the current context, hence after it was made current above.
    SDL_GL_SetSwapInterval(opts.vsync ? 1 : 0);
    m->windowedW = w;
    m->windowedH = h;
    m->windowedX = x;
    m->windowedY = y;

    // The callbacks below keep this raw pointer. It stays valid when the unique_ptr is moved into
    // the session, and detachFromEngine has the backend dropped before the object dies.
    Impl* raw = m.get();
    GlBackend::Host host;
    host.proc = [](const char* n) { return SDL_GL_GetProcAddress(n); };
    host.drawableSize = [raw](int& dw, int& dh) { raw->drawableSize(dw, dh); };
    host.present = [raw] { SDL_GL_SwapWindow(raw->window); };
    if (opts.scaleOnCpu && !webFrameLoop()) {
        host.windowPixels = [raw](PixelView& px, bool& blueFirst) {
            // Asked for anew on each call, because a resize invalidates the surface that SDL
            // returned earlier.
            SDL_Surface* s = SDL_GetWindowSurface(raw->window);
            // Only a surface that can be written directly and has four bytes per pixel qualifies.
            // Returning false tells the backend that there are no window pixels to use.
            if (!s || SDL_MUSTLOCK(s) || s->format->BytesPerPixel != 4) return false;
            Uint32 f = s->format->format;
            // SDL names these formats from the highest byte of the 32-bit value down, so on a
            // little-endian machine the ARGB kind has blue first in memory and the ABGR kind has
            // red first.
            if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) blueFirst = true;
            else if (f == SDL_PIXELFORMAT_BGR888 || f == SDL_PIXELFORMAT_ABGR8888) blueFirst = false;
            else return false;
            px = {static_cast<uint8_t*>(s->pixels), s->w, s->h, s->pitch};
            return true;
        };
        host.presentPixels = [raw] { SDL_UpdateWindowSurface(raw->window); };
    }
    std::string glWhy;
    auto backend = GlBackend::create(std::move(host), &glWhy);
    if (!backend) {
        if (why) *why = glWhy;
        return nullptr;
    }
    // Goes with the depth size chosen above: a window without a depth buffer is not drawn into
    // directly.
    backend->setDirectToWindow(!opts.readBack);
    backend->setDisplayScales(opts.displayScales);
    if (opts.spreadRasteriser)
        Log::info("desktop: " + std::to_string(spreadRasteriserThreads()) + " renderer threads given a core each");
    m->engine = &engine;
    // Taken before the ownership moves to Rendering on the next line. From then on the pointer is
    // borrowed, and liveBackend checks it.
    m->backend = backend.get();
    engine.module<Rendering>().setBackend(std::move(backend));
    m->link = &engine.module<DesktopLink>();
    m->link->session = raw;
    m->padLink = std::make_unique<Impl::PadLink>(*raw);
    // Gamepad gets a borrowed pointer; the session owns the object, which is why detachFromEngine
    // has to take it back.
    engine.module<Gamepad>().setBackend(m->padLink.get());
    engine.device().setVibrator([raw](int ms) { raw->vibrate(ms); });
    if (opts.audio)
        engine.module<Audio>().setBackend(makeMixerAudio());  // logs one line and stays muted without a device
    adoptHostFacts(engine);
    m->updateScreenSize();
    // Done only now that the engine is attached, so that setFullscreen can tell the device and
    // save the geometry. The other branch clears any full-screen request the game has already
    // made.
    if (full) m->setFullscreen(true);
    else engine.device().setFullScreen(false);
    // Lets SDL send text input events, which handle passes to Input as typed text, separately from
    // the key presses.
    SDL_StartTextInput();
    Log::info("desktop: window " + std::to_string(w) + "x" + std::to_string(h) + " on " +
              (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?"));
    return std::unique_ptr<DesktopSession>(new DesktopSession(std::move(m)));
}

// Called between frames: the events belong to the frame about to run.
void DesktopSession::pumpEvents() { impl_->pump(impl_->engine ? impl_->engine->time().frameCount + 1 : -1); }
bool DesktopSession::quitRequested() const { return impl_->quit; }
bool DesktopSession::minimised() const { return impl_->minimised; }
void DesktopSession::finish() {
    if (impl_->liveBackend()) impl_->backend->finish();
}
bool DesktopSession::readPixels(std::vector<uint8_t>& rgba, int& width, int& height, std::string* why) {
    if (!impl_->liveBackend()) {
        if (why) *why = "renderer not installed";
        return false;
    }
    return impl_->backend->readPixels(rgba, width, height, why);
}
void DesktopSession::setFullscreen(bool on) { impl_->setFullscreen(on); }
bool DesktopSession::fullscreen() const { return impl_->fullscreen; }
void DesktopSession::setHelpVisible(bool on) {
    impl_->help = on;
    // The text is a snapshot taken at this call; keys rebound later show up the next time the help
    // is set or toggled.
    if (impl_->liveBackend()) impl_->backend->setHelp(on, impl_->helpText());
}
bool DesktopSession::helpVisible() const { return impl_->help; }
std::string DesktopSession::helpText() const { return impl_->helpText(); }
// Takes SDL's key names and answers false for an unknown one. The event goes straight to handle
// and not through SDL's queue, so it acts at once. It carries no modifiers and produces no text
// input, so F11 works but Alt+Enter and typing cannot be simulated this way.
bool DesktopSession::simulateKey(const std::string& sdlKeyName, bool down) {
    SDL_Keycode k = SDL_GetKeyFromName(sdlKeyName.c_str());
    if (k == SDLK_UNKNOWN) return false;
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.sym = k;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    impl_->handle(ev);
    return true;
}

// Returns 1 when the window cannot be opened or the timed screenshot fails, and 0 otherwise.
int runDesktop(Engine& engine, const DesktopOptions& opts) {
    std::string why;
    auto session = DesktopSession::open(engine, opts, &why);
    if (!session) {
        std::fprintf(stderr, "siteworks: %s\n", why.c_str());
        return 1;
    }
    // The loop's state lives on the heap: in the browser the frames run from the page's
    // animation callback long after this call has been left.
    struct Loop {
        std::unique_ptr<DesktopSession> session;
        Uint64 freq = 0, last = 0;
        // The first frame has no predecessor to measure, so it is given a sixtieth of a second.
        double elapsed = 0, dt = 1.0 / 60.0;
        int64_t frames = 0;
        bool shot = false;
        int rc = 0;
    };
    auto loop = std::make_shared<Loop>();
    loop->session = std::move(session);
    loop->freq = SDL_GetPerformanceFrequency();
    loop->last = SDL_GetPerformanceCounter();
    // One turn of the loop; false ends it. The options are copied and the loop state is shared, so
    // both outlive this call, but the engine is held by reference and must stay alive as long as
    // frames run.
    auto step = [&engine, opts, loop]() -> bool {
        Loop& l = *loop;
        DesktopSession& s = *l.session;
        Uint64 start = SDL_GetPerformanceCounter();
        s.pumpEvents();
        // Checked between the events and the frame, so a close request ends the loop without
        // running another frame.
        if (s.quitRequested()) return false;
        engine.frame(l.dt);
        ++l.frames;
        l.elapsed += l.dt;
        // Measured in the time handed to the engine, not wall time. A setting of 0 takes the
        // picture after the first frame, a negative one never.
        if (!l.shot && opts.screenshotAfterSeconds >= 0 && l.elapsed >= opts.screenshotAfterSeconds) {
            l.shot = true;
            std::string err;
            if (desktopScreenshot(engine, opts.screenshotAfterFile, &err)) {
                Log::info("desktop: screenshot " + opts.screenshotAfterFile);
            } else {
                Log::error("desktop: screenshot failed: " + err);
                l.rc = 1;
            }
            if (opts.quitAfterScreenshot) return false;
        }
        if (opts.maxFrames > 0 && l.frames >= opts.maxFrames) return false;
        if (opts.pace && !webFrameLoop()) {
            int fps = engine.device().targetFrameRate();
            if (fps <= 0) fps = 60;
            // A minimised window runs at 10 frames a second at most, or fewer if the game asks for
            // fewer.
            if (s.minimised()) fps = std::min(fps, 10);
            double budget = 1.0 / fps;
            double used = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(l.freq);
            // Sleeps for the rest of the frame's budget, cut to whole milliseconds: at 60 frames a
            // second with 5 ms used, 11.67 ms are left and the delay is 11. A frame over budget
            // does not wait.
            if (used < budget) SDL_Delay(static_cast<Uint32>((budget - used) * 1000.0));
        }
        Uint64 now = SDL_GetPerformanceCounter();
        // Measured from the end of one turn to the end of the next, so the sleep and the wait for
        // the display count as well. The cap means that a stall of 3 seconds, such as a dragged
        // window, moves the game on by only a quarter of a second.
        l.dt = std::clamp(static_cast<double>(now - l.last) / static_cast<double>(l.freq), 0.0, 0.25);
        l.last = now;
        return true;
    };
    runFrameLoop(step);
    return loop->rc;
}

bool desktopScreenshot(Engine& engine, const std::string& path, std::string* why) {
    // An empty name is refused here with its own reason, before Rendering is asked.
    if (path.empty()) {
        if (why) *why = "no file name";
        return false;
    }
    return engine.module<Rendering>().screenshot(path, why);
}

}  // namespace sw
