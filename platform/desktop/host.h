// What differs between a desktop window and the browser's canvas, kept in one place: the GL
// context asked for and who runs the frame loop. (The shader prelude is in glsl.h.)
// Rules of use: main thread only; setContextAttributes() goes right before the context is made.
#pragma once
#include <functional>

namespace sw {

// OpenGL 3.3 core natively; OpenGL ES 3.0 (WebGL2) in the browser.
void setContextAttributes();
// True when the browser paces the frames (its animation callback): nobody sleeps between them.
bool webFrameLoop();
// Runs step once per frame until it returns false. In the browser this returns at once and the
// frames go on from the page's animation callback.
void runFrameLoop(std::function<bool()> step);

}  // namespace sw
