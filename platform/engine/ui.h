// Retained UI widgets and the dispatcher that hands pointer input to them.
//
// Layout: a root Canvas (a Canvas with no Canvas above it) covers the screen's safe area (the
// screen less the display's cut-outs, setSafeArea) in reference pixels, origin bottom-left, y up.
// The scale fits a 1920x1080 box into the safe area: on a screen 16:9 or wider the safe area is
// 1080 high and wider than 1920; on a squarer one (4:3) it is 1920 wide and taller than 1080, so
// a page laid out for 16:9 keeps every control on the screen. Below it, each object with a RectTransform is placed inside its parent's
// rectangle by anchors, anchored position, size delta and pivot; an object without one fills
// its parent. The object's local scale (x, y) and local Euler z rotate and scale it about its
// pivot, for its whole subtree. The GameObject's local position plays no part in UI layout.
//
// Draw order is hierarchy order (a child draws over its parent, a later sibling over an earlier
// one); canvases draw by sortOrder (a nested Canvas starts a layer of its own), ties in hierarchy
// order. Hit-testing uses the same order: the top-most target under the pointer takes the press
// (images and texts with raycastTarget, and the controls' own rectangles), and the nearest
// control at or above it handles it. A non-interactable control still takes the press and does
// nothing with it, as a disabled button covers what lies under it.
// Touch targets: a control smaller than the minimum target (setMinTarget; 48 reference pixels
// unless the platform says otherwise) also takes presses that miss every control, drawn above
// what they hit, within its grown box (targetRect): its box centred on it and widened to the
// minimum on each side. Where grown boxes overlap, the control nearest the finger takes it.
//
// Rules of use:
//  - No control reacts while no EventSystem is active and enabled. Releases of presses made
//    earlier are still delivered, so a hold never sticks.
//  - Control actions (onClick, onPress, ...) are lists of std::function; each list is copied
//    before it is walked, so an action may change the list, remove objects or deactivate the
//    control. Removed objects are skipped (everything held here is a Ref).
//  - Text is always drawn as it is: never a format string.
//  - Raw pointers given to forEachDrawable's callback live for that call only.
//  - Main thread only.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"

namespace sw {

namespace detail {
// Working state that a spawned copy of a widget starts without (a press, a focus, a drag).
template <class T>
struct Fresh {
    T v{};
    Fresh() = default;
    Fresh(const Fresh&) {}
    Fresh& operator=(const Fresh&) {
        v = T{};
        return *this;
    }
};
}  // namespace detail

// An axis-aligned rectangle: x, y is the bottom-left corner.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    float xMax() const { return x + w; }
    float yMax() const { return y + h; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Rect intersect(const Rect& o) const;
    bool operator==(const Rect&) const = default;
};

// 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const;  // this after o
    bool inverse(Affine2& out) const;           // false when degenerate (a zero scale)
    static Affine2 translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 rotationScale(float degrees, Vec2 scale);
};

// Where an object's rectangle sits: `rect` in the object's own units (the pivot at 0, 0) and
// the map from those units to reference pixels.
struct RectLayout {
    Rect rect;
    Affine2 toReference;
    std::array<Vec2, 4> corners() const;  // reference pixels: bottom-left, bottom-right, top-right, top-left
    Rect bounds() const;                  // axis-aligned box around the corners
    Vec2 center() const { return toReference.apply(rect.center()); }
    bool contains(Vec2 refPoint) const;
};

class RectTransform : public Component {
    SW_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    RectLayout layout() const;
    Rect worldRect() const;  // bounds in reference pixels (rotation gives the box around it)
    bool containsPoint(Vec2 refPoint) const;
    // The pivot in reference pixels; setting it moves the anchored position.
    Vec2 worldPivot() const;
    void setWorldPivot(Vec2 refPoint);
    void fields(FieldVisitor& f) override;
};

// Root of a UI tree. Reference resolution 1920x1080 (Ui::kReferenceResolution).
class Canvas : public Component {
    SW_COMPONENT(Canvas)
public:
    int sortOrder = 0;  // higher draws on top
    void fields(FieldVisitor& f) override { f("sortOrder", sortOrder); }
};

// Fades, locks and lets raycasts through a whole subtree.
class CanvasGroup : public Component {
    SW_COMPONENT(CanvasGroup)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    void fields(FieldVisitor& f) override;
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

class Image : public Component {
    SW_COMPONENT(Image)
public:
    Color color;
    std::string sprite;  // empty: a plain colour
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;  // 0: from the left / bottom / top (radial), 1: from the other end
    bool raycastTarget = true;

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float v);  // kept within 0..1
    void fields(FieldVisitor& f) override;

private:
    float fillAmount_ = 1;
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Component {
    SW_COMPONENT(Text)
public:
    std::string text;  // drawn as it is
    Color color{0.196f, 0.196f, 0.196f, 1};
    float fontSize = 32;
    TextAlign alignment = TextAlign::MiddleCenter;
    bool raycastTarget = false;
    void fields(FieldVisitor& f) override;
};

// Base of the controls that take presses.
class Selectable : public Component {
public:
    bool interactable = true;
    // interactable, enabled, active, not being removed, and no CanvasGroup above says no.
    bool canInteract() const;
};

class Button : public Selectable {
    SW_COMPONENT(Button)
public:
    std::vector<std::function<void()>> onClick;
    bool pressed() const { return !fingers_.v.empty(); }  // for drawing
    void invokeClick();  // runs the actions (the dispatcher decides whether a click happened)
    void fields(FieldVisitor& f) override { f("interactable", interactable); }
    void onDisable() override { fingers_.v.clear(); }

private:
    friend class Ui;
    detail::Fresh<std::vector<int>> fingers_;
};

// A control that acts while it is held: press on pointer down, release on pointer up or when
// its object stops being active (onDisable) while pressed.
class HoldControl : public Selectable {
    SW_COMPONENT(HoldControl)
public:
    std::vector<std::function<void()>> onPress;
    std::vector<std::function<void()>> onRelease;
    bool pressed() const { return !fingers_.v.empty(); }
    float pressValue() const { return pressed() ? 1.0f : 0.0f; }
    void fields(FieldVisitor& f) override;
    void onDisable() override;

private:
    friend class Ui;
    void pointerDown(int finger);
    void pointerUp(int finger);
    detail::Fresh<std::vector<int>> fingers_;
};

// A horizontal slider; its fill child (fillRect) stretches from the left to the value.
class Slider : public Selectable {
    SW_COMPONENT(Slider)
public:
    Ref<RectTransform> fillRect;
    std::vector<std::function<void(float)>> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    float value() const { return value_; }
    float normalizedValue() const;
    void setMinValue(float v);
    void setMaxValue(float v);
    void setValue(float v);  // clamped into [min, max]; onValueChanged when it changed
    void setValueWithoutNotify(float v);
    void fields(FieldVisitor& f) override;
    void awake() override { updateFill(); }

private:
    friend class Ui;
    void set(float v, bool notify);
    void updateFill();
    void setFromPointer(Vec2 refPos);
    float min_ = 0, max_ = 1, value_ = 0;
};

// A horizontal scroll view: content (a child of the view, usually of a viewport) slides left
// and right; position 0 shows its left end, 1 its right end. Drag moves it, inertia carries it
// on after release, and everything below the viewport (or the view) is clipped to it.
class ScrollView : public Component {
    SW_COMPONENT(ScrollView)
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // empty: the scroll view clips to its own rectangle
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity left after one second
    std::vector<std::function<void(float)>> onValueChanged;

    float normalizedPosition() const { return position_; }
    // Clamped to 0..1; content not wider than the view always reads 0. Stops inertia.
    void setNormalizedPosition(float v);
    float velocity() const { return velocity_.v; }  // content units per second
    bool dragging() const { return dragging_.v; }
    void fields(FieldVisitor& f) override;

private:
    friend class Ui;
    float excess() const;  // content width beyond the view, content-parent units
    void place();
    void setPosition(float v, bool notify);
    void beginDrag();
    void dragBy(float refDx);
    void endDrag();
    void tick(float dt);
    float position_ = 0;
    detail::Fresh<float> velocity_;
    detail::Fresh<float> frameDelta_;  // dragged this frame, content-parent units
    float lastDt_ = 1.0f / 60.0f;
    detail::Fresh<bool> dragging_;
};

// A single-line text entry. The text keeps valid UTF-8 only, no control characters, and at most
// characterLimit code points (0: no limit). Labels: textComponent shows the text, placeholder is
// shown while the text is empty.
class InputField : public Selectable {
    SW_COMPONENT(InputField)
public:
    int characterLimit = 0;
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onEndEdit;

    const std::string& text() const { return text_; }
    void setText(std::string_view s);  // cleaned; onValueChanged when it changed
    void setTextWithoutNotify(std::string_view s);
    bool isFocused() const { return focused_.v; }
    void focus() { focused_.v = true; }
    void appendTyped(std::string_view utf8);  // what the keyboard typed, at the end
    void backspace();                         // removes the last code point
    void endEdit();                           // onEndEdit with the text, focus ends
    // The cleaning every write goes through.
    static std::string clean(std::string_view s, int characterLimit);
    static int codePointCount(std::string_view validUtf8);
    void fields(FieldVisitor& f) override;
    void awake() override { updateLabels(); }
    void onDisable() override { focused_.v = false; }

private:
    friend class Ui;
    void assign(std::string s, bool notify);
    void updateLabels();
    std::string text_;
    detail::Fresh<bool> focused_;
};

// The input dispatcher object: while none is active, no control reacts.
class EventSystem : public Component {
    SW_COMPONENT(EventSystem)
public:
    float dragThreshold = 10;  // reference pixels a press moves before it becomes a drag
    void fields(FieldVisitor& f) override { f("dragThreshold", dragThreshold); }
    void awake() override;
};

// One image or text, ready to draw.
struct Drawable {
    GameObject* object = nullptr;
    const Image* image = nullptr;  // one of image / text is set
    const Text* text = nullptr;
    RectLayout layout;
    Color color;           // the widget's colour, alpha times every CanvasGroup above
    bool clipped = false;  // when set, draw only inside clip (reference pixels)
    Rect clip;
    int sortOrder = 0;      // of the canvas layer
    bool pressed = false;   // a Button on the object is held
    bool disabled = false;  // a button, hold control or input field on the object cannot be used now
};

class Ui : public EngineModule {
public:
    static constexpr Vec2 kReferenceResolution{1920, 1080};

    explicit Ui(Engine& engine);
    void run(Phase phase, const Time& time) override;

    static constexpr float kMinTargetReference = 48;

    // Screen size in pixels.
    void setScreenSize(Vec2 pixels);
    Vec2 screenSize() const { return screen_; }
    // The display's cut-outs, in screen pixels from each edge; negative values count as 0, and
    // insets that leave less than a quarter of the screen are ignored (one error line).
    void setSafeArea(float left, float top, float right, float bottom);
    Rect safeAreaPixels() const;  // top-left origin, y down, like window pixels
    // The smallest side of a control's touch target in screen pixels; 0 (the default) means
    // kMinTargetReference reference pixels.
    void setMinTarget(float screenPixels) { minTargetPx_ = screenPixels > 0 ? screenPixels : 0; }
    float minTargetReference() const;
    float canvasScale() const;  // screen pixels per reference pixel
    Vec2 canvasSize() const;    // the whole screen in reference pixels
    Rect rootRect() const;      // the safe area in reference pixels: a root canvas's rectangle
    // Window pixels (top-left origin, y down) to reference pixels and back.
    Vec2 screenToReference(Vec2 screenPixels) const;
    Vec2 referenceToScreen(Vec2 refPoint) const;

    RectLayout layoutOf(const GameObject& obj) const;
    bool dispatcherActive() const;
    // The top-most hit target under a point, and the control a press there reaches (nullptr: none).
    GameObject* raycast(Vec2 refPos) const;
    Selectable* controlAt(Vec2 refPos) const;
    // The box a press on the object's control lands in (reference pixels): its bounds grown to
    // the minimum target.
    Rect targetRect(const GameObject& obj) const;
    // Every control on a shown canvas with some of it visible (not faded out, not scrolled out of
    // its view), in draw order: its bounds, grown target (both clipped to its scroll view), and
    // whether a press at its centre reaches it (nothing drawn over it there).
    struct ControlInfo {
        GameObject* object;
        Rect bounds, target;
        bool reachable;
    };
    std::vector<ControlInfo> controls() const;

    // --- Driver helpers: pointer events that take effect in the coming frames (a click is a
    // down in the next frame and an up in the one after; busy() reads false once done).
    // Refused, with the reason in whyNot, when it could not happen now.
    bool click(GameObject* control, std::string* whyNot = nullptr);
    bool press(GameObject* control, int* fingerId, std::string* whyNot = nullptr);
    bool release(int fingerId, std::string* whyNot = nullptr);
    // Pointer down at the object's centre, moved by dx, dy reference pixels in `frames` equal
    // steps, one per frame, then released. The object is a control or scroll view (or part of
    // one) on a canvas, or an object off the canvas with a component that reads drags anywhere
    // on the screen, dragged from the screen centre; anything else is "not a control".
    bool drag(GameObject* target, float dx, float dy, int frames = 10, std::string* whyNot = nullptr);
    // Types into an input field now, as a player does: the first character replaces the text,
    // then one onValueChanged per character, then onEndEdit. A part of the field (its text, its
    // placeholder) takes the typing for the field, as a tap on it would. `fieldText` gets the
    // field's text afterwards (empty when its events removed it).
    bool type(GameObject* inputField, std::string_view text, std::string* whyNot = nullptr,
              std::optional<std::string>* fieldText = nullptr);
    bool busy() const;
    // Whether a tap on the control could happen now (what click() checks), and where it would land.
    bool canTap(GameObject* control, Vec2* centre = nullptr, std::string* whyNot = nullptr) const;

    // Every visible image and text, in draw order.
    void forEachDrawable(const std::function<void(const Drawable&)>& fn) const;

    // Called by Input for each event of the frame.
    void handleEvent(const InputEvent& e, const Time& time);

private:
    struct Node {
        GameObject* obj;
        RectLayout layout;
        float alpha;
        bool blocks;
        bool clipped;
        Rect clip;
        int sortOrder;
    };
    struct Capture {
        int id = 0;
        Vec2 downPos, lastPos;
        Ref<Button> button;
        Ref<HoldControl> hold;
        Ref<Slider> slider;
        Ref<ScrollView> scroll;
        bool dragging = false;
    };
    std::vector<Node> collect() const;
    const Node* hit(const std::vector<Node>& nodes, Vec2 p) const;
    const Node* exactHit(const std::vector<Node>& nodes, Vec2 p, size_t* index) const;
    Rect grown(const Rect& bounds) const;
    static Vec2 visibleCentre(const Node& n);
    bool checkTarget(GameObject* obj, std::string* whyNot, Selectable** sel, Vec2* centre) const;
    Capture* capture(int id);
    void pointerDown(int id, Vec2 p);
    void pointerMove(int id, Vec2 p);
    void pointerUp(int id, Vec2 p);
    float dragThreshold() const;

    Engine& engine_;
    Vec2 screen_{1920, 1080};
    float safeLeft_ = 0, safeTop_ = 0, safeRight_ = 0, safeBottom_ = 0;
    float minTargetPx_ = 0;
    std::vector<Capture> captures_;
    Ref<InputField> focused_;
    int nextFinger_ = 1000;
    Input& input_;
    std::vector<std::pair<int, Vec2>> driverFingers_;  // pressed through press(), not yet released
};

}  // namespace sw
