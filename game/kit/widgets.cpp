/*
 * Builds UI widgets in layers. rect() and fill() create the object and place it, image() and
 * text() add what is seen, and button(), hold() and panel() combine these with a control or a
 * full-size area. The kit's only state is the engine reference, so a widget's placement depends on
 * the parent passed in and its stacking on the order of the calls.
 */
#include "game/kit/widgets.h"

#include <utility>

namespace sw::game::widgets {

GameObject* Kit::rect(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) const {
    GameObject* o = e.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    // Equal anchors keep the widget from stretching with its parent, so sizeDelta is its plain
    // size. With the pivot there too, anchor {1, 1} and pos {-10, -10} put its top right corner 10
    // left of and 10 below the parent's.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

GameObject* Kit::centred(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) const {
    return rect(parent, name, {0.5f, 0.5f}, pos, size);
}

GameObject* Kit::fill(GameObject* parent, const std::string& name) const {
    GameObject* o = e.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    // With the anchors on opposite corners, sizeDelta is what is added to the parent's size; zero
    // matches it exactly, also when the parent is resized.
    rt->sizeDelta = {0, 0};
    return o;
}

Image* Kit::image(GameObject* o, const Color& c, bool raycast) const {
    auto* img = o->addComponent<Image>();
    img->color = c;
    img->raycastTarget = raycast;
    return img;
}

Image* Kit::picture(GameObject* o, const std::string& sprite, const Color& tint, bool raycast) const {
    Image* img = image(o, tint, raycast);
    img->sprite = sprite;
    return img;
}

Image* Kit::decor(GameObject* o, const std::string& sprite, const Color& tint) const {
    return picture(o, sprite, tint, false);
}

Text* Kit::text(GameObject* parent, const std::string& name, const std::string& s, float size, const Color& c,
                TextAlign align) const {
    // The text's area is the whole parent, so `align` decides where in the parent the words stand.
    GameObject* o = fill(parent, name);
    auto* t = o->addComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->color = c;
    t->alignment = align;
    return t;
}

Text* Kit::withShadow(GameObject* parent, const std::string& name, const std::string& shadowName, const std::string& s,
                      float size, const Color& c, Vec2 drop, Vec2 offset, TextAlign align, Text** shadowOut) const {
    // The shadow has to be created before the text, as later siblings are drawn on top. Both share
    // string, size and alignment, so they differ only in colour and position.
    Text* sh = text(parent, shadowName, s, size, kTextShadow, align);
    if (shadowOut) *shadowOut = sh;
    // `drop` is relative to the text and not to the parent: offset {0, 4} with drop {0, -2} puts
    // the shadow at {0, 2}.
    sh->gameObject().getComponent<RectTransform>()->anchoredPosition = offset + drop;
    Text* t = text(parent, name, s, size, c, align);
    t->gameObject().getComponent<RectTransform>()->anchoredPosition = offset;
    return t;
}

Text* Kit::label(GameObject* control, const std::string& s, float size, const Color& c, float lift) const {
    Text* t = text(control, "Label", s, size, c);
    t->gameObject().getComponent<RectTransform>()->anchoredPosition = {0, lift};
    return t;
}

GameObject* Kit::button(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                        const std::string& sprite, const Color& tint, std::function<void()> action) const {
    GameObject* o = rect(parent, name, anchor, pos, size);
    picture(o, sprite, tint);
    auto* b = o->addComponent<Button>();
    // Calling an empty std::function throws, so an unset action is never added to the list. The
    // caller can still add handlers to the returned object's Button later.
    if (action) b->onClick.push_back(std::move(action));
    return o;
}

GameObject* Kit::hold(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                      const std::string& sprite, const Color& tint, std::function<void()> onPress,
                      std::function<void()> onRelease) const {
    GameObject* o = rect(parent, name, anchor, pos, size);
    picture(o, sprite, tint);
    auto* h = o->addComponent<HoldControl>();
    if (onPress) h->onPress.push_back(std::move(onPress));
    // Each handler is checked by itself, so a control may react to the press alone or to the
    // release alone.
    if (onRelease) h->onRelease.push_back(std::move(onRelease));
    return o;
}

GameObject* Kit::panel(GameObject* parent, const std::string& name, const Color& c, const std::string& sprite,
                       bool raycast) const {
    GameObject* o = fill(parent, name);
    picture(o, sprite, c, raycast);
    return o;
}

}  // namespace sw::game::widgets
