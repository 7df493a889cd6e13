// The HUD's panel kit: its look on the shared widgets (raised faces painted for their size, round
// pads, dark captions on light faces, shadowed texts over the moving scene) and the overlay layers.
//
// Rules of use:
//  - As widgets::Kit: positions and sizes in reference pixels, builders return what they made.
//  - Each overlay panel is a canvas of its own at one of the layers below.
#pragma once
#include <functional>
#include <string>

#include "game/kit/widgets.h"
#include "game/scenes/hud_art.h"

namespace sw::game::hud {

// Overlay layers: each panel is a canvas of its own so it draws, and takes presses, above the
// HUD whatever the sibling order.
inline constexpr int kObjectiveLayer = 5;
inline constexpr int kPauseLayer = 10;
inline constexpr int kResultsLayer = 20;
inline constexpr int kSettingsLayer = 25;
inline constexpr int kLoadingLayer = 30;

// The HUD's look on the shared widgets: raised faces painted for their size, round pads, dark
// captions on light faces, shadowed texts over the moving scene.
struct Ui : widgets::Kit {
    Art& art;

    // Text with a soft drop shadow, readable over the moving scene; `offset` moves both.
    Text* shadowed(GameObject* parent, const std::string& name, const std::string& s, float size, Vec2 offset = {},
                   const Color& c = Color::white(), Text** shadowOut = nullptr) const;
    // A raised face with a caption on its top.
    GameObject* button(GameObject* parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 pos,
                       Vec2 size, std::function<void()> action, const Color& faceColor = kYellow,
                       const Color& labelColor = kInk, float fontSize = 44) const;
    // A round arrow pad: `handler` with the scene's value on press, 0 on release.
    GameObject* pad(GameObject* parent, const std::string& name, const std::string& glyph, Vec2 anchor, Vec2 pos,
                    std::function<void(int)> handler, int value, const Color& faceColor = kPad,
                    Vec2 size = {150, 150}) const;
    // A caption on a dark disc between a group of pads, saying what the group moves.
    void hub(GameObject* parent, const std::string& caption, Vec2 pos) const;
    // A full-screen overlay that draws and takes presses above everything of a lower layer.
    GameObject* overlay(GameObject* parent, const std::string& name, int layer, const Color& dim) const;
};

}  // namespace sw::game::hud
