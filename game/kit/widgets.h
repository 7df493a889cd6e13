// The UI widget kit the scenes and every panel share: anchored rects, fills, images, texts (plain and with
// a drop shadow), buttons, hold controls and full-size panels, made of the engine's UI components.
// The kit holds no look of its own (the shadow tint aside): sprites, colours and sizes come from
// the caller, so each scene keeps its styling (the HUD's raised faces and round pads, the menu's
// cards and buttons) in its own file, as small helpers built on these.
//
// Rules of use:
//  - Positions and sizes are reference pixels. rect() uses `anchor` for both anchors and the
//    pivot, so `pos` is the offset of the widget's anchored corner or edge from the parent's.
//  - Every builder adds the RectTransform first, then the widget's own components, in a fixed
//    order. Children are made by later calls, in call order: call label() straight after
//    button() or hold() for the caption to be the control's child 0.
//  - Builders return what they made so the caller can adjust it; they touch nothing else.
#pragma once
#include <functional>
#include <string>

#include "platform/engine/color.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sw::game::widgets {

// Under every shadowed text.
inline constexpr Color kTextShadow = Color(0, 0, 0, 0.55f);

struct Kit {
    Engine& e;

    // A widget of `size` at `pos`, anchored at `anchor` of its parent.
    GameObject* rect(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) const;
    // The same anchored at the parent's centre.
    GameObject* centred(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) const;
    // A widget covering its parent.
    GameObject* fill(GameObject* parent, const std::string& name) const;

    Image* image(GameObject* o, const Color& c, bool raycast = true) const;
    Image* picture(GameObject* o, const std::string& sprite, const Color& tint = Color::white(),
                   bool raycast = true) const;
    // A picture that lets presses through to what lies below.
    Image* decor(GameObject* o, const std::string& sprite, const Color& tint = Color::white()) const;

    // A text on a child `name` covering the parent.
    Text* text(GameObject* parent, const std::string& name, const std::string& s, float size,
               const Color& c = Color::white(), TextAlign align = TextAlign::MiddleCenter) const;
    // A text at `offset` over its shadow (child `shadowName`, drawn first) moved by `drop`.
    Text* withShadow(GameObject* parent, const std::string& name, const std::string& shadowName, const std::string& s,
                     float size, const Color& c, Vec2 drop, Vec2 offset = {}, TextAlign align = TextAlign::MiddleCenter,
                     Text** shadowOut = nullptr) const;

    // A widget's caption: a child "Label" covering it, its centred text raised by `lift` (off a
    // button face's lip, say).
    Text* label(GameObject* control, const std::string& s, float size, const Color& c, float lift) const;
    // A button with `sprite` tinted `tint`; `action` (when set) runs on each click.
    GameObject* button(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                       const std::string& sprite, const Color& tint, std::function<void()> action) const;
    // A control held down by a finger: `onPress` when it goes down, `onRelease` when it lets go.
    GameObject* hold(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                     const std::string& sprite, const Color& tint, std::function<void()> onPress = {},
                     std::function<void()> onRelease = {}) const;
    // A fill coloured `c` (with a sprite when given), taking presses unless `raycast` is off.
    GameObject* panel(GameObject* parent, const std::string& name, const Color& c, const std::string& sprite = {},
                      bool raycast = true) const;
};

}  // namespace sw::game::widgets
