// The HUD's look: its palette and the pictures it paints in code (raised control faces, cards,
// the minimap's bezel, stars, the badge, the map marker), each named by what it is painted from.
//
// Rules of use:
//  - Pictures are registered in the engine's Assets under the name a function returns and kept
//    alive by the scene's HudPictures while the scene lives; asking again costs nothing.
//  - Sizes are reference pixels; pictures are painted at a fraction of them.
#pragma once
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace sw::game::hud {

// The HUD's palette: construction yellow on deep night blue, ink for text on light faces.
constexpr Color kYellow = Color::bytes(245, 180, 20);
constexpr Color kGo = Color::bytes(76, 186, 70);
constexpr Color kStop = Color::bytes(214, 64, 46);
constexpr Color kInk = Color::bytes(28, 30, 36);
constexpr Color kPad = Color::bytes(246, 247, 250);
constexpr Color kCard = Color::bytes(30, 38, 58, 246);
constexpr Color kCardRim = Color::bytes(92, 112, 152);
constexpr Color kDim = Color(0.02f, 0.03f, 0.07f, 0.62f);
constexpr Color kGold = Color::bytes(255, 214, 90);

// Keeps the HUD's pictures alive while the scene lives: images only name their sprite.
class HudPictures : public Component {
    SW_COMPONENT(HudPictures)
public:
    std::vector<std::shared_ptr<Texture>> held;
    void fields(FieldVisitor&) override {}
};

// Sprites are painted at a fraction of their reference size (the canvas is usually shown smaller
// than 1080 lines) with signed distances, so edges stay smooth when scaled.
inline constexpr float kTexScale = 0.7f;

struct Art {
    Engine& e;
    HudPictures* keep;

    static int px(float ref) { return std::max(8, static_cast<int>(std::lround(ref * kTexScale))); }

    // The named picture, painted once per run when something first reads it (a headless run
    // never does). `fn` is kept until then, so it holds copies of what it paints with.
    template <class PaintFn>
    std::string picture(const std::string& name, int w, int h, const Color& bleed, PaintFn fn);

    // A raised control face: a lit top, a darker lip below and a thin outline.
    std::string face(Vec2 size, const Color& c, float radius);

    // A flat card with a light rim and a slight fall of light from the top.
    std::string card(Vec2 size, const Color& fillColor, const Color& rim, float radius);

    // The minimap's bezel: a dark band with a yellow inner line, open in the middle.
    std::string frame(Vec2 size);

    // A five-pointed star: gold when lit, a dark slot when not.
    std::string star(bool lit);

    // The game's gold coin (art::coinSprite), held while the scene lives.
    std::string coin();

    // The player's arrow on the map, pointing up.
    std::string marker();

    // The outer badge: a gold rosette of rays.
    std::string rosette();

    // The inner badge: a green seal with a white tick.
    std::string seal();
};

}  // namespace sw::game::hud
