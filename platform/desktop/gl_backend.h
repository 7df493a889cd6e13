// Inside the desktop backend: the OpenGL 3.3 renderer of the scene and the UI (ImGui draw lists
// as the 2D and text renderer). It draws into an offscreen framebuffer at the render scale, then
// copies that to the window: when the host gives the window's own pixels, by reading the frame
// back and scaling it on the CPU (frame_scaler.h), else by a GL blit. Screenshots read the
// offscreen framebuffer, so they hold exactly the last frame, UI included.
//
// Rules of use: create() needs a current GL 3.3 context; the backend must be destroyed while that
// context is still current. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/frame_scaler.h"
#include "platform/engine/render.h"

namespace sw {

class GlBackend : public RenderBackend {
public:
    struct Host {
        std::function<void*(const char*)> proc;            // GL entry points
        std::function<void(int& w, int& h)> drawableSize;  // window pixels
        std::function<void()> present;                     // swap buffers
        // Optional, for frames smaller than the window: the window's own pixels (four bytes a
        // pixel, rows from the top) and whether they are blue first; false when there are none.
        // A frame written there is shown by presentPixels instead of present.
        std::function<bool(PixelView& pixels, bool& blueFirst)> windowPixels;
        std::function<void()> presentPixels;
    };
    static std::unique_ptr<GlBackend> create(Host host, std::string* why);
    ~GlBackend() override;

    const char* name() const override { return "opengl"; }
    void renderFrame(Engine& engine) override;
    bool screenshot(const std::string& path, std::string* why) override;

    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height, std::string* why);
    // What drawing may spend (the quality level's costs) and the game's resolution step (the
    // device's render size against the display's, 0..1); the render scale follows from both and
    // the window's height.
    void setCosts(const RenderCosts& costs, float resolutionFraction);
    float renderScale() const;  // as used for the last frame
    // The window has a depth buffer and nobody reads frames back: a frame drawn at the full
    // render scale goes straight into the window, skipping the copy out of our framebuffer
    // (readPixels then has no frame to give).
    void setDirectToWindow(bool on);
    // With frames going straight to the window: the display scales the window's picture up to
    // its own size, as a phone's display does with a game surface set smaller than the screen.
    // A frame is then drawn at the render size into the window's lower-left corner and never
    // scaled by us (an offscreen window standing in for a phone; a desktop window has no such
    // scaler and keeps this off).
    void setDisplayScales(bool on);
    void setHelp(bool visible, std::string text);
    int64_t framesDrawn() const;
    void finish();  // waits until the GPU has drawn everything asked of it

    struct Impl;

private:
    explicit GlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sw
