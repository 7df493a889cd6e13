// The browser's side of the game, for the WebAssembly build: the saves folder kept in IndexedDB,
// the facts the browser tells about the device, and the frame loop handed to the browser.
//
// Rules of use:
//  - The page mounts kSavesDir and fills it from IndexedDB before main() runs (app/web/page.js),
//    so the store opens what the last visit left. syncSaves() copies the folder back; a sync
//    asked for while one runs is started again when that one ends, so the last write is always
//    covered. The page also syncs when it is hidden or closed.
//  - runFrames() does not return in the browser: the step runs once per animation frame until it
//    returns false. Main thread only, like the rest of the game.
//  - Natively (node included) there is no page: browserFacts() is empty and syncSaves() does
//    nothing.
#pragma once
#include <functional>
#include <string>

namespace sw::web {

inline constexpr const char* kSavesDir = "/saves";

struct BrowserFacts {
    bool inBrowser = false;
    int memoryMB = 0;     // navigator.deviceMemory where the browser tells it; 0 when it does not
    int screenWidth = 0;  // the screen in device pixels (CSS pixels times the pixel ratio)
    int screenHeight = 0;
    double pixelRatio = 1.0;
    std::string timeZone;  // the IANA name the browser uses, "" when unknown
};

BrowserFacts browserFacts();
void syncSaves();

// window.devicePixelRatio now (it changes with the page's zoom and between screens); 1 outside a page.
double pixelRatio();
// The canvas in CSS pixels (0 x 0 outside a page).
void canvasCssSize(int& w, int& h);
// The canvas's drawing buffer in pixels; false outside a page.
bool canvasPixels(int& w, int& h);
// Gives the canvas a drawing buffer of w x h pixels, if it has not that size already; true when
// it changed.
bool setCanvasPixels(int w, int h);
// True when the browser draws WebGL with a software rasteriser (no GPU, or one it refuses):
// every pixel then costs the processor, and the game draws fewer of them.
bool softwareWebGl();
void runFrames(std::function<bool()> step);

}  // namespace sw::web
