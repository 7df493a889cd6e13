// The desktop game: an SDL2 window (or an offscreen EGL surface with SDL_VIDEODRIVER=offscreen),
// the OpenGL renderer of the scene and the UI, the SDL2_mixer sound, and the mouse, touch,
// keyboard and gamepad feed into the engine's Input.
//
// Rules of use:
//  - One DesktopSession per process, opened on the main thread once the engine exists. It puts
//    its renderer and mixer into the engine's Rendering and Audio modules and takes them out
//    again when it closes; if the engine goes first, the session notices and keeps its hands off.
//  - While a session is open, every engine.frame() draws and presents a frame (the driver's
//    frames included) and window events are handled in the frame's Input phase; runDesktop()
//    adds the main loop: events, frame, pacing to the device's target frame rate.
//  - The keyboard presses the on-screen controls (it never moves the game directly), so a key
//    does only what a finger on the same control would do, and only while the control is active.
//  - Window geometry and the fullscreen flag are kept in the engine's store ("desktop.window.*").
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sw {

class Engine;

struct DesktopOptions {
    int width = 1280, height = 720;  // the window's size when none is remembered
    bool fullscreen = false;
    bool rememberGeometry = true;  // read and write "desktop.window.*" in the store
    std::string title = "Site Works";
    std::string screenshotAfterFile;  // with screenshotAfterSeconds >= 0: saved once that much real time has run
    double screenshotAfterSeconds = -1;
    bool quitAfterScreenshot = false;
    int64_t maxFrames = -1;  // > 0: runDesktop ends after that many frames (benchmarks)
    bool vsync = false;      // pacing is done by sleeping to the target frame rate
    bool pace = true;        // false: frames as fast as they render (benchmarks)
    bool audio = true;
    // Every frame kept readable (screenshots, the driver, tests). Off, a frame drawn at the
    // window's full size goes straight into the window instead of through a copy.
    bool readBack = true;
    // With readBack off: the window stands for a phone's screen whose display scales a game
    // surface set at the render size (benchmarks on an offscreen window); frames are drawn at the
    // render size and the scaling to the window's size is left to that display.
    bool displayScales = false;
    // A frame drawn smaller than the window (a quality level's row cap) is read back and scaled
    // into the window on the CPU (frame_scaler.h) instead of by a GL pass over the whole window,
    // which a software renderer pays dearly for. Off: the GL blit (to compare the two).
    bool scaleOnCpu = true;
    // A software renderer's threads each get a core of their own from the process's allowed set
    // (rasteriser_threads.h): only for a process that owns its cores, such as a benchmark.
    bool spreadRasteriser = false;
};

// "WIDTHxHEIGHT" (the --window argument) into a window size of 320x180 .. 16384x16384; false
// for anything else.
bool parseWindowSize(const std::string& text, int& width, int& height);

// Can SDL open its video subsystem here? `why` says why not (no display, no driver).
bool desktopVideoAvailable(std::string* why);
// A message box for a player who started the game from a menu and sees no terminal (the game
// is already running); nothing happens when no box can be shown.
void desktopShowMessage(const std::string& title, const std::string& text);
// A question with two answers ("Try again", "Quit without saving"): true for the first. False
// when no dialog can be shown.
bool desktopAskRetry(const std::string& title, const std::string& text);

class DesktopSession {
public:
    // Opens the window and GL context and installs the renderer and the mixer; null with the
    // reason when no window or GL 3.3 context can be had.
    static std::unique_ptr<DesktopSession> open(Engine& engine, const DesktopOptions& opts, std::string* why);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Handles window, mouse, touch, keyboard and gamepad events and the key bindings.
    void pumpEvents();
    bool quitRequested() const;
    bool minimised() const;
    // Waits until everything drawn so far is on screen (timing a frame on a software renderer).
    void finish();
    // The last frame drawn, RGBA, top row first.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height, std::string* why);
    void setFullscreen(bool on);
    bool fullscreen() const;
    // The help overlay listing the keys (H or F1 toggle it).
    void setHelpVisible(bool on);
    bool helpVisible() const;
    // Handles a key as if the window had received it (SDL key names: "Up", "W", "Escape").
    bool simulateKey(const std::string& sdlKeyName, bool down);
    // The key bindings as shown in the help overlay, one "key: action" per line.
    std::string helpText() const;

    struct Impl;

private:
    explicit DesktopSession(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Opens a session and plays until the window closes. Returns the process exit code.
int runDesktop(Engine& engine, const DesktopOptions& opts);
// The driver's `screenshot FILE`: a PNG of the last frame.
bool desktopScreenshot(Engine& engine, const std::string& path, std::string* why);

}  // namespace sw
