/*
 * Dresses the shared widgets in the HUD's look. Each builder asks Art for a picture painted for
 * the exact size, passes it to the base kit's builder and adds the caption, then most return the
 * object so the panel code can place more on it or hide it.
 */
#include "game/scenes/hud_kit.h"

#include <algorithm>
#include <utility>

namespace sw::game::hud {

Text* Ui::shadowed(GameObject* parent, const std::string& name, const std::string& s, float size, Vec2 offset,
                   const Color& c, Text** shadowOut) const {
    // The shadow falls right and down by 6% of the text size, at least 2: size 84 gives about 5,
    // size 32 gives 2.
    const float drop = std::max(2.0f, size * 0.06f);
    return withShadow(parent, name, name + "_Shadow", s, size, c, {drop, -drop}, offset, TextAlign::MiddleCenter,
                      shadowOut);
}

GameObject* Ui::button(GameObject* parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 pos,
                       Vec2 size, std::function<void()> action, const Color& faceColor, const Color& labelColor,
                       float fontSize) const {
    // The base class must be named, since this button hides the base one. The corner radius stops
    // at 40: a height of 120 gives 38.4, a height of 150 gives 40.
    GameObject* o = widgets::Kit::button(parent, name, anchor, pos, size,
                                         art.face(size, faceColor, std::min(size.y * 0.32f, 40.0f)), Color::white(),
                                         std::move(action));
    // The face's lip takes the bottom few percent: the label sits on the raised part.
    label(o, caption, fontSize, labelColor, size.y * 0.035f);
    return o;
}

GameObject* Ui::pad(GameObject* parent, const std::string& name, const std::string& glyph, Vec2 anchor, Vec2 pos,
                    std::function<void(int)> handler, int value, const Color& faceColor, Vec2 size) const {
    std::function<void()> press, release;
    // Without a handler both callbacks stay empty; wrapping an empty function would throw when
    // called.
    if (handler) {
        press = [handler, value] { handler(value); };
        release = [handler] { handler(0); };
    }
    // Half the width as radius makes a disc only when the size is square.
    GameObject* o = hold(parent, name, anchor, pos, size, art.face(size, faceColor, size.x * 0.5f), Color::white(),
                         std::move(press), std::move(release));
    label(o, glyph, size.y * 0.42f, kInk, size.y * 0.035f);
    return o;
}

void Ui::hub(GameObject* parent, const std::string& caption, Vec2 pos) const {
    // The shift of 20 is half the difference between a 150 pad and this 110 disc, so a hub given a
    // pad's position is centred on it.
    GameObject* o = rect(parent, "Caption_" + caption, {1, 0}, pos + Vec2{-20, 20}, {110, 110});
    decor(o, art.card({110, 110}, Color(0.08f, 0.1f, 0.16f, 0.72f), Color(1, 1, 1, 0.35f), 55));
    text(o, "Label", caption, caption.size() > 4 ? 24.0f : 28.0f);
}

// The panel comes back active; callers hide it once it is filled.
GameObject* Ui::overlay(GameObject* parent, const std::string& name, int layer, const Color& dim) const {
    GameObject* o = fill(parent, name);
    o->addComponent<Canvas>()->sortOrder = layer;
    image(o, dim);
    return o;
}

}  // namespace sw::game::hud
