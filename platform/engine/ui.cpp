// Sections: geometry; RectTransform; simple widgets; Slider; ScrollView; InputField; Ui; driver
//   helpers.
#include "platform/engine/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/utf8.h"

namespace sw {

namespace {

// Goes through a Vec3 with z 0 and copies x and y back afterwards, so a visitor that writes values
// changes the field; a z it writes is dropped.
void visitVec2(FieldVisitor& f, const char* name, Vec2& v) {
    Vec3 t{v.x, v.y, 0};
    f(name, t);
    v = {t.x, t.y};
}

// The four channels are passed by reference as an unnamed list in the order r, g, b, a. That order
// is what gives each entry its meaning, so it must stay the same for reading and writing.
void visitColor(FieldVisitor& f, const char* name, Color& c) {
    f.beginList(name);
    f.value(nullptr, c.r);
    f.value(nullptr, c.g);
    f.value(nullptr, c.b);
    f.value(nullptr, c.a);
    f.endList();
}

// An object counts as gone as soon as it or an ancestor is marked for removal.
bool alive(const GameObject* o) {
    // Starts at the object itself. A null object passes as alive, since the loop body does not run
    // for it.
    for (; o; o = o->parent())
        if (o->removalPending()) return false;
    return true;
}

// A is deduced from the list alone, so a list of functions taking const std::string& accepts a
// plain string. The arguments are references to the caller's variable: if an action changes that
// variable, the actions after it get the new value.
template <class... A>
void fire(const std::vector<std::function<void(A...)>>& list, const std::remove_cvref_t<A>&... args) {
    auto copy = list;  // an action may add to or clear the list it was called from
    for (auto& fn : copy)
        if (fn) fn(args...);
}

// The search starts at o itself, so a press on a label inside a button finds the button. A
// disabled component is passed over and the search goes on upwards.
template <class T>
T* nearestEnabled(GameObject* o) {
    for (; o; o = o->parent())
        for (T* t : o->getComponents<T>())
            if (t->enabled()) return t;
    return nullptr;
}

// Finds the point in the parent that anchoredPosition is measured from. With a parent at x 0 of
// width 200, anchors 0.25 and 0.75 lie at 50 and 150, and pivot 0.5 gives 100. When both anchors
// are equal the pivot makes no difference.
Vec2 anchorReference(const Rect& p, Vec2 aMin, Vec2 aMax, Vec2 pivot) {
    float ax0 = p.x + p.w * aMin.x, ax1 = p.x + p.w * aMax.x;
    float ay0 = p.y + p.h * aMin.y, ay1 = p.y + p.h * aMax.y;
    return {ax0 + (ax1 - ax0) * pivot.x, ay0 + (ay1 - ay0) * pivot.y};
}

// The identity transform makes the local units of a root the reference units themselves.
RectLayout rootLayout(const Rect& r) { return {r, Affine2{}}; }

// A control the grown target of which can take a press: enabled and usable now.
bool isLiveControl(const GameObject& o) {
    // The first enabled Selectable on the object decides alone; later ones are not asked.
    for (auto* s : o.getComponents<Selectable>())
        if (s->enabled()) return s->canInteract();
    return false;
}

// On each axis at most one of the two differences is positive, and inside the span the 0 wins. For
// a span of 0 to 100 and a point at 120, max(-120, 0, 20) is 20. A point inside the rectangle has
// distance 0.
float distanceTo(const Rect& r, Vec2 p) {
    const float dx = std::max({r.x - p.x, 0.0f, p.x - r.xMax()});
    const float dy = std::max({r.y - p.y, 0.0f, p.y - r.yMax()});
    return std::hypot(dx, dy);
}

// Turns the parent's layout into the child's, so a layout is found by applying this from the top
// down. setWorldPivot and ScrollView::place solve the same equations backwards and must change
// together with them.
RectLayout childLayout(const RectLayout& parent, const GameObject& o) {
    // Without a RectTransform an object fills its parent.
    Vec2 aMin{0, 0}, aMax{1, 1}, pos{}, size{}, pivot{0.5f, 0.5f};
    if (const RectTransform* rt = o.getComponent<RectTransform>()) {
        aMin = rt->anchorMin;
        aMax = rt->anchorMax;
        pos = rt->anchoredPosition;
        size = rt->sizeDelta;
        pivot = rt->pivot;
    }
    const Rect& p = parent.rect;
    // sizeDelta is added to the span between the anchors. In a parent 400 wide, anchors 0 and 1
    // with sizeDelta -20 give 380; with equal anchors the span is 0 and sizeDelta is the whole
    // size.
    float w = p.w * (aMax.x - aMin.x) + size.x;
    float h = p.h * (aMax.y - aMin.y) + size.y;
    Vec2 at = anchorReference(p, aMin, aMax, pivot) + pos;
    Vec3 s = o.localScale();
    RectLayout out;
    // The local origin is the pivot, so the scale and rotation below turn about it. A width of 380
    // with pivot 0.5 gives a left edge of -190. The object's own scale is not in this rectangle,
    // only in the transform.
    out.rect = {-pivot.x * w, -pivot.y * h, w, h};
    // Read from right to left: scale and rotate about the pivot, move to the anchored place, then
    // apply the parent's transform.
    out.toReference = parent.toReference * Affine2::translation(at) *
                      Affine2::rotationScale(o.localEulerAngles().z, {s.x, s.y});
    return out;
}

// Images and texts take presses only with raycastTarget set, while an enabled control or scroll
// view takes them over its whole rectangle even with no picture of its own.
bool isHitTarget(const GameObject& o) {
    for (auto* i : o.getComponents<Image>())
        if (i->enabled() && i->raycastTarget) return true;
    for (auto* t : o.getComponents<Text>())
        if (t->enabled() && t->raycastTarget) return true;
    for (auto* s : o.getComponents<Selectable>())
        if (s->enabled()) return true;
    for (auto* v : o.getComponents<ScrollView>())
        if (v->enabled()) return true;
    return false;
}

}  // namespace

// ---- geometry -----------------------------------------------------------------------------------

Rect Rect::intersect(const Rect& o) const {
    // Rectangles that do not overlap give a size of 0 and not a negative one: spans 0 to 10 and 20
    // to 30 give x 20 and width 0.
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The product applies o first and this one second. A point maps to (a*x + c*y + tx, b*x + d*y +
// ty), so (a, b) is where the x axis goes and (c, d) where the y axis goes.
Affine2 Affine2::operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

// Returns false and leaves out untouched when the transform flattens the plane, as a scale of 0 on
// one axis does. out must be another object than this one, because its fields are written while
// this one's are still being read.
bool Affine2::inverse(Affine2& out) const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    out.a = d / det;
    out.b = -b / det;
    out.c = -c / det;
    out.d = a / det;
    // The inverse has to undo the translation after the inverted linear part is applied, so the
    // offset is passed through that part and negated.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

// Scales first, then rotates. With 90 degrees and scale (2, 1) the x axis goes to (0, 2) and the y
// axis to (-1, 0), which is counter-clockwise in reference space, where y points up.
Affine2 Affine2::rotationScale(float degrees, Vec2 s) {
    float cs = std::cos(degrees * kDeg2Rad), sn = std::sin(degrees * kDeg2Rad);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, 0, 0};
}

// The corners go round the outline, so neighbours in the array share an edge.
std::array<Vec2, 4> RectLayout::corners() const {
    return {toReference.apply({rect.x, rect.y}), toReference.apply({rect.xMax(), rect.y}),
            toReference.apply({rect.xMax(), rect.yMax()}), toReference.apply({rect.x, rect.yMax()})};
}

// The upright box around the four transformed corners. For a rotated widget it is larger than the
// shape: a square of side 100 turned by 45 degrees has bounds about 141 wide. Use contains() for
// an exact test.
Rect RectLayout::bounds() const {
    auto c = corners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The point is brought into local space, so rotated and scaled widgets are tested against their
// true shape. A widget scaled to nothing contains no point.
bool RectLayout::contains(Vec2 refPoint) const {
    Affine2 inv;
    if (!toReference.inverse(inv)) return false;
    return rect.contains(inv.apply(refPoint));
}

// ---- RectTransform ------------------------------------------------------------------------------

RectLayout RectTransform::layout() const { return engine().module<Ui>().layoutOf(gameObject()); }
Rect RectTransform::worldRect() const { return layout().bounds(); }
bool RectTransform::containsPoint(Vec2 refPoint) const { return layout().contains(refPoint); }
// childLayout puts the pivot at the local origin, so transforming (0, 0) gives the place of the
// pivot.
Vec2 RectTransform::worldPivot() const { return layout().toReference.apply({0, 0}); }

// Moves the widget by changing anchoredPosition only; anchors, pivot and size stay. Nothing
// changes when the parent's transform cannot be inverted. An object without a parent is measured
// against the root rectangle.
void RectTransform::setWorldPivot(Vec2 refPoint) {
    Ui& ui = engine().module<Ui>();
    const GameObject* parent = gameObject().parent();
    RectLayout pl = parent ? ui.layoutOf(*parent) : rootLayout(ui.rootRect());
    if (gameObject().getComponent<Canvas>() && !parent) return;  // a root canvas does not move
    Affine2 inv;
    if (!pl.toReference.inverse(inv)) return;
    // The reverse of childLayout, where the pivot lies at anchorReference plus anchoredPosition in
    // the parent's space.
    anchoredPosition = inv.apply(refPoint) - anchorReference(pl.rect, anchorMin, anchorMax, pivot);
}

void RectTransform::fields(FieldVisitor& f) {
    visitVec2(f, "anchorMin", anchorMin);
    visitVec2(f, "anchorMax", anchorMax);
    visitVec2(f, "anchoredPosition", anchoredPosition);
    visitVec2(f, "sizeDelta", sizeDelta);
    visitVec2(f, "pivot", pivot);
    // Described for reading (where a widget landed on screen); layout decides it, not this field.
    Rect r = worldRect();
    f.beginList("worldRect");
    f.value(nullptr, r.x);
    f.value(nullptr, r.y);
    f.value(nullptr, r.w);
    f.value(nullptr, r.h);
    f.endList();
}

// ---- simple widgets -----------------------------------------------------------------------------

void CanvasGroup::fields(FieldVisitor& f) {
    f("alpha", alpha);
    f("interactable", interactable);
    f("blocksRaycasts", blocksRaycasts);
}

// NaN keeps the old amount; other values are brought into 0 to 1, so 1.5 stores 1.
void Image::setFillAmount(float v) {
    if (std::isnan(v)) return;
    fillAmount_ = clampf(v, 0.0f, 1.0f);
}

void Image::fields(FieldVisitor& f) {
    visitColor(f, "color", color);
    f("sprite", sprite);
    // A local copy is visited and handed to the setter, so a value written by the visitor is held
    // to the same range as one set by code.
    float fill = fillAmount_;
    f("fillAmount", fill);
    setFillAmount(fill);
    f("fillMethod", fillMethod);
    f("fillOrigin", fillOrigin);
    f("raycastTarget", raycastTarget);
}

void Text::fields(FieldVisitor& f) {
    f("text", text);
    visitColor(f, "color", color);
    f("fontSize", fontSize);
    f("alignment", alignment);
    f("raycastTarget", raycastTarget);
}

// The control's own flag, its active state, pending removal and the groups above it must all
// agree. One enabled CanvasGroup with interactable off, on the object or an ancestor, is enough to
// block it, and a group further down cannot lift that.
bool Selectable::canInteract() const {
    if (!interactable || !isActiveAndEnabled() || !alive(ownerObject())) return false;
    for (const GameObject* o = ownerObject(); o; o = o->parent())
        for (auto* g : o->getComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

void Button::invokeClick() { fire(onClick); }

void HoldControl::fields(FieldVisitor& f) {
    f("interactable", interactable);
    bool isPressed = pressed();  // described for reading; the press itself comes from pointers
    f("pressed", isPressed);
}

// Fingers are kept as a set, and onPress runs only when the first one lands. Two fingers down and
// then up give one onPress and one onRelease, the latter when the second finger lifts.
void HoldControl::pointerDown(int finger) {
    auto& f = fingers_.v;
    if (std::find(f.begin(), f.end(), finger) != f.end()) return;
    f.push_back(finger);
    if (f.size() == 1) fire(onPress);
}

// A finger that is not in the list is ignored. This is what keeps a late release, after onDisable
// has emptied the list, from running onRelease a second time.
void HoldControl::pointerUp(int finger) {
    auto& f = fingers_.v;
    auto it = std::find(f.begin(), f.end(), finger);
    if (it == f.end()) return;
    f.erase(it);
    if (f.empty()) fire(onRelease);
}

void HoldControl::onDisable() {
    // A control hidden under a finger would otherwise stay pressed for good.
    if (fingers_.v.empty()) return;
    // Emptied before the actions run, so they find the control already let go.
    fingers_.v.clear();
    fire(onRelease);
}

// ---- Slider -------------------------------------------------------------------------------------

float Slider::normalizedValue() const {
    // Works with min above max too: min 10, max 0 and value 7.5 give -2.5 / -10 = 0.25. A range of
    // practically zero reads as 0 instead of dividing by it.
    float range = max_ - min_;
    return std::fabs(range) < 1e-12f ? 0.0f : (value_ - min_) / range;
}

// Moving a limit clamps the current value again, so onValueChanged can run although the caller
// changed only the limit.
void Slider::setMinValue(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    set(value_, true);
    // set() returns early when the value itself did not change, yet its fraction did: with value 8
    // and max 10, raising min from 0 to 5 takes the fraction from 0.8 to 0.6.
    updateFill();
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v)) return;
    max_ = v;
    set(value_, true);
    updateFill();
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

// The one path for changes by code and by pointer. The value and the fill are up to date before
// the actions run, and an action that sets the same value again ends at the equality test, so it
// does not recurse.
void Slider::set(float v, bool notify) {
    if (std::isnan(v)) return;
    // The limits are ordered here because min may be larger than max.
    v = clampf(v, std::min(min_, max_), std::max(min_, max_));
    if (v == value_) return;
    value_ = v;
    updateFill();
    if (notify) fire(onValueChanged, value_);
}

// Shows the value by moving the right anchor of the fill. With anchorMin.x at 0 and no extra size,
// a fraction of 0.25 covers the left quarter of its parent.
void Slider::updateFill() {
    if (RectTransform* rt = fillRect.get()) rt->anchorMax.x = normalizedValue();
}

// The pointer is taken into the slider's local space, so a rotated or scaled track works as well.
// With a rectangle from -100 to 100, a local x of 50 gives 150 / 200 = 0.75, which is 7.5 on a
// range of 0 to 10. Positions past the ends stop at the limits.
void Slider::setFromPointer(Vec2 refPos) {
    RectLayout l = engine().module<Ui>().layoutOf(gameObject());
    Affine2 inv;
    if (l.rect.w <= 0 || !l.toReference.inverse(inv)) return;
    float t = clampf((inv.apply(refPos).x - l.rect.x) / l.rect.w, 0.0f, 1.0f);
    set(min_ + (max_ - min_) * t, true);
}

void Slider::fields(FieldVisitor& f) {
    f("interactable", interactable);
    f("fillRect", fillRect);
    // Copies are visited and the limits stored before the value, so the value is clamped against
    // the new limits. The members are written directly, so no onValueChanged runs here.
    float mn = min_, mx = max_, v = value_;
    f("minValue", mn);
    f("maxValue", mx);
    f("value", v);
    if (!std::isnan(mn)) min_ = mn;
    if (!std::isnan(mx)) max_ = mx;
    value_ = std::isnan(v) ? value_ : clampf(v, std::min(min_, max_), std::max(min_, max_));
    updateFill();
}

// ---- ScrollView ---------------------------------------------------------------------------------

float ScrollView::excess() const {
    // How much wider the content is than its parent, in the parent's units: the distance that
    // position 0 to 1 covers. It is 0 when the content fits, or when there is no content or
    // parent.
    const RectTransform* rt = content.get();
    const GameObject* parent = rt ? rt->gameObject().parent() : nullptr;
    if (!parent) return 0;
    Ui& ui = engine().module<Ui>();
    // A layout's rectangle leaves out the object's own scale, so the scale is multiplied in to get
    // the width the parent sees.
    float contentW = ui.layoutOf(rt->gameObject()).rect.w * std::fabs(rt->gameObject().localScale().x);
    return std::max(0.0f, contentW - ui.layoutOf(*parent).rect.w);
}

void ScrollView::place() {
    // Position 0 puts the content's left edge on the view's left edge, 1 its right edge on the
    // view's right edge; the view is the content's parent.
    RectTransform* rt = content.get();
    const GameObject* parent = rt ? rt->gameObject().parent() : nullptr;
    if (!parent) return;
    Rect p = engine().module<Ui>().layoutOf(*parent).rect;
    // The same width formula as in childLayout, since the left edge depends on the width through
    // the pivot.
    float w = p.w * (rt->anchorMax.x - rt->anchorMin.x) + rt->sizeDelta.x;
    float sx = rt->gameObject().localScale().x;
    float ref = anchorReference(p, rt->anchorMin, rt->anchorMax, rt->pivot).x;
    float left = p.x - position_ * excess();
    // The content's left edge lies at ref + anchoredPosition - pivot * w * sx; this solves for
    // anchoredPosition. Take a view from -100 to 100 and content 500 wide with anchors and pivot
    // at 0: the excess is 300, so position 0.5 wants the edge at -250, and with ref -100 the
    // result is -150.
    rt->anchoredPosition.x = left - (-rt->pivot.x * w) * sx - ref;
}

// Content that fits is held at position 0. place() runs even when the position is unchanged,
// because the widths it depends on may have changed.
void ScrollView::setPosition(float v, bool notify) {
    if (std::isnan(v)) return;
    v = excess() <= 0 ? 0.0f : clampf(v, 0.0f, 1.0f);
    bool changed = v != position_;
    position_ = v;
    place();
    if (changed && notify) fire(onValueChanged, position_);
}

void ScrollView::setNormalizedPosition(float v) {
    // Stops a running glide, which would otherwise carry the content on from the position just
    // set.
    velocity_.v = 0;
    setPosition(v, true);
}

void ScrollView::beginDrag() {
    dragging_.v = true;
    velocity_.v = 0;
    frameDelta_.v = 0;
}

// Takes a distance in reference units, turns it into the units of the content's parent and moves
// the position the opposite way: with an excess of 300, dragging 30 to the right lowers the
// position by 0.1 and shows more of the left side.
void ScrollView::dragBy(float refDx) {
    RectTransform* rt = content.get();
    const GameObject* parent = rt ? rt->gameObject().parent() : nullptr;
    if (!parent) return;
    Affine2 toRef = engine().module<Ui>().layoutOf(*parent).toReference;
    float unit = std::hypot(toRef.a, toRef.b);  // reference pixels per content-parent unit
    if (unit < 1e-6f) return;
    float local = refDx / unit;
    float e = excess();
    // Adds up, since several moves may arrive before tick() turns the sum into a speed.
    frameDelta_.v += local;
    setPosition(e <= 0 ? 0.0f : position_ - local / e, true);
}

void ScrollView::endDrag() {
    dragging_.v = false;
    // Movement not yet seen by tick() still sets the release speed, using the length of the last
    // frame. If nothing is pending, the speed from the last tick() stands.
    if (frameDelta_.v != 0 && lastDt_ > 0) velocity_.v = frameDelta_.v / lastDt_;
    frameDelta_.v = 0;
    if (!inertia) velocity_.v = 0;
}

void ScrollView::tick(float dt) {
    // Kept for endDrag, which has no frame time of its own. A frame of length 0 is not stored, as
    // it would be divided by there.
    if (dt > 0) lastDt_ = dt;
    float e = excess();
    if (dragging_.v) {
        // Speed in parent units per second. A frame without movement sets it to 0, so a finger
        // that rests before lifting leaves no glide.
        if (dt > 0) velocity_.v = frameDelta_.v / dt;
        frameDelta_.v = 0;
    } else if (inertia && std::fabs(velocity_.v) > 1.0f && e > 0 && dt > 0) {
        // The minus sign matches dragBy: content moving right means a falling position. Dividing
        // by the excess turns units into a fraction of the scroll range.
        float next = position_ - velocity_.v * dt / e;
        // decelerationRate is the share of speed left after one second, whatever the frame rate:
        // at 0.25, half a second leaves a factor of 0.5.
        velocity_.v *= std::pow(clampf(decelerationRate, 0.0f, 1.0f), dt);
        // Reaching either end stops the glide; setPosition then clamps the overshoot.
        if (next <= 0 || next >= 1) velocity_.v = 0;
        setPosition(next, true);
        return;
    } else {
        velocity_.v = 0;
    }
    setPosition(position_, true);  // content width may have changed
}

void ScrollView::fields(FieldVisitor& f) {
    f("content", content);
    f("viewport", viewport);
    f("inertia", inertia);
    f("decelerationRate", decelerationRate);
    // Only the number is stored here, without actions and without moving the content; the next
    // tick() places it.
    float pos = position_;
    f("normalizedPosition", pos);
    if (!std::isnan(pos)) position_ = clampf(pos, 0.0f, 1.0f);
}

// ---- InputField ---------------------------------------------------------------------------------

std::string InputField::clean(std::string_view s, int characterLimit) {
    // Drops control characters and broken bytes and keeps at most characterLimit code points; a
    // limit of 0 or less means no limit. Only kept characters count, so "a", a newline and "b"
    // with a limit of 2 give "ab".
    std::string out;
    int count = 0;
    for (size_t i = 0; i < s.size();) {
        if (characterLimit > 0 && count >= characterLimit) break;
        uint32_t cp = 0;
        size_t len = utf8Sequence(s, i, &cp);
        if (len == 0) {
            ++i;
            continue;
        }  // a stray byte: dropped, the rest still read
        // Covers the control ranges below 0x20, 0x7f, and 0x80 to 0x9f. Tabs and line breaks are
        // among them, so the text stays on one line.
        bool control = cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f);
        if (!control) {
            out.append(s.substr(i, len));
            ++count;
        }
        i += len;
    }
    return out;
}

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 continue a character. A
// two-byte letter such as 0xc3 0xa9 therefore counts once. The result is right only for valid
// UTF-8.
int InputField::codePointCount(std::string_view s) {
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
    return n;
}

// Every change of the text ends here. The comparison is made after cleaning, so input that cleans
// to the present text changes nothing and runs no action. Labels are updated before the actions
// run.
void InputField::assign(std::string s, bool notify) {
    std::string cleaned = clean(s, characterLimit);
    if (cleaned == text_) return;
    text_ = std::move(cleaned);
    updateLabels();
    if (notify) fire(onValueChanged, text_);
}

void InputField::setText(std::string_view s) { assign(std::string(s), true); }
void InputField::setTextWithoutNotify(std::string_view s) { assign(std::string(s), false); }
// The limit is applied to the joined text by assign(), not to the typed part: with a limit of 5,
// typing "ef" after "abcd" gives "abcde".
void InputField::appendTyped(std::string_view utf8) { assign(text_ + clean(utf8, 0), true); }

void InputField::backspace() {
    if (text_.empty()) return;
    // Works on a copy: continuation bytes are taken off the end first, then the lead byte, so one
    // whole code point goes and the text stays valid UTF-8. A letter followed by a combining
    // accent takes two presses.
    std::string s = text_;
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xc0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
    assign(std::move(s), true);
}

void InputField::endEdit() {
    // Focus is dropped before the actions run, so they see the field as no longer being edited.
    focused_.v = false;
    fire(onEndEdit, text_);
}

void InputField::updateLabels() {
    if (Text* t = textComponent.get()) t->text = text_;
    if (Text* ph = placeholder.get()) {
        // The placeholder is hidden by switching off its object. That is skipped when the object
        // also holds the field or the text label, since they would go off with it.
        GameObject* o = ph->ownerObject();
        if (o && o != ownerObject() && !(textComponent && textComponent->ownerObject() == o))
            o->setActive(text_.empty());
    }
}

void InputField::fields(FieldVisitor& f) {
    f("interactable", interactable);
    f("characterLimit", characterLimit);
    f("textComponent", textComponent);
    f("placeholder", placeholder);
    // characterLimit is visited first, so the text is cut to the new limit. assign() without
    // notification updates the labels but runs no onValueChanged.
    std::string t = text_;
    f("text", t);
    if (t != text_) assign(std::move(t), false);
}

void EventSystem::awake() { engine().module<Ui>(); }

// ---- Ui -----------------------------------------------------------------------------------------

Ui::Ui(Engine& engine) : engine_(engine), input_(engine.module<Input>()) {}

// Sizes below one pixel are refused and the old size stays, as the canvas scale is worked out from
// the size and then divided by.
void Ui::setScreenSize(Vec2 pixels) {
    if (pixels.x < 1 || pixels.y < 1) {
        Log::error("Ui: screen size must be at least 1x1 pixels");
        return;
    }
    screen_ = pixels;
}

// Insets are in pixels and negative ones count as 0. If less than half of the width or height
// would be left, all four become 0 rather than going back to the earlier ones: on a width of 1000,
// left 300 and right 300 leave 400, which is under 500.
void Ui::setSafeArea(float left, float top, float right, float bottom) {
    left = std::max(0.0f, left), top = std::max(0.0f, top), right = std::max(0.0f, right),
    bottom = std::max(0.0f, bottom);
    if (screen_.x - left - right < screen_.x * 0.5f || screen_.y - top - bottom < screen_.y * 0.5f) {
        Log::error("Ui: safe area insets leave too little of the screen; ignored");
        left = top = right = bottom = 0;
    }
    safeLeft_ = left, safeTop_ = top, safeRight_ = right, safeBottom_ = bottom;
}

Rect Ui::safeAreaPixels() const {
    // Insets given for a larger screen never reach past the middle of a smaller one.
    const float l = std::min(safeLeft_, screen_.x * 0.25f), r = std::min(safeRight_, screen_.x * 0.25f);
    // With each inset held to a quarter, at least half of the screen is left on both axes. The
    // result has its y measured down from the top edge.
    const float t = std::min(safeTop_, screen_.y * 0.25f), b = std::min(safeBottom_, screen_.y * 0.25f);
    return {l, t, screen_.x - l - r, screen_.y - t - b};
}

// Pixels per reference unit. Taking the smaller ratio makes the whole reference resolution fit the
// safe area. If that area is twice the reference height and three times its width, the scale is 2
// and the root rectangle is 1.5 times the reference width.
float Ui::canvasScale() const {
    const Rect safe = safeAreaPixels();
    return std::min(safe.h / kReferenceResolution.y, safe.w / kReferenceResolution.x);
}
Vec2 Ui::canvasSize() const { return {screen_.x / canvasScale(), screen_.y / canvasScale()}; }

Rect Ui::rootRect() const {
    const Rect safe = safeAreaPixels();
    const float s = canvasScale();
    // Pixels count y downwards and reference space upwards, so the lower edge is the distance from
    // the safe area's bottom to the screen's. On a height of 1000 with insets of 50 at the top and
    // 100 at the bottom, yMax is 900 and y is 100 / s.
    return {safe.x / s, (screen_.y - safe.yMax()) / s, safe.w / s, safe.h / s};
}

// A minimum given in pixels is divided by the scale, so targets keep that size on screen whatever
// the canvas scale is.
float Ui::minTargetReference() const { return minTargetPx_ > 0 ? minTargetPx_ / canvasScale() : kMinTargetReference; }

// Widens only the sides below the minimum and keeps the centre: with a minimum of 100, a box of 40
// by 200 becomes 100 by 200 and its x moves left by 30.
Rect Ui::grown(const Rect& b) const {
    const float m = minTargetReference();
    const float w = std::max(b.w, m), h = std::max(b.h, m);
    return {b.x - (w - b.w) * 0.5f, b.y - (h - b.h) * 0.5f, w, h};
}

Vec2 Ui::screenToReference(Vec2 p) const {
    float s = canvasScale();
    return {p.x / s, (screen_.y - p.y) / s};
}

Vec2 Ui::referenceToScreen(Vec2 r) const {
    float s = canvasScale();
    return {r.x * s, screen_.y - r.y * s};
}

// Worked out afresh on every call by walking up to the scene root, so a change to an anchor or
// parent shows at once. Code that needs many layouts should use collect(), which shares the
// parents' work.
RectLayout Ui::layoutOf(const GameObject& obj) const {
    std::vector<const GameObject*> chain;
    for (const GameObject* o = &obj; o; o = o->parent()) chain.push_back(o);
    size_t top = chain.size();  // the top-most canvas covers the screen
    // The chain runs from the object up to its root, so searching from the end finds the outermost
    // canvas first.
    for (size_t i = chain.size(); i-- > 0;)
        if (chain[i]->getComponent<Canvas>()) {
            top = i;
            break;
        }
    RectLayout l = rootLayout(rootRect());
    // Starts one below the canvas, which takes the root rectangle and ignores its own anchors and
    // scale. Without a canvas the whole chain is laid out inside the root rectangle. For the
    // canvas itself the loop does not run.
    for (size_t i = top < chain.size() ? top : chain.size(); i-- > 0;) l = childLayout(l, *chain[i]);
    return l;
}

// Presses and typing need an active EventSystem in the scene; without one, pointerDown finds no
// target and keys are dropped.
bool Ui::dispatcherActive() const {
    for (EventSystem* es : engine_.componentsOfType<EventSystem>())
        if (es->isActiveAndEnabled() && alive(es->ownerObject())) return true;
    return false;
}

// Lists the visible objects in drawing order, back to front, with what they inherit from above:
// layout, alpha, blocking and clipping. Drawing reads the list forwards and hit tests read it
// backwards, so what is seen on top is also pressed first.
std::vector<Ui::Node> Ui::collect() const {
    struct Layer {
        int sortOrder;
        std::vector<Node> nodes;
    };
    // What a parent hands down to its children. Each object changes its own copy, so siblings do
    // not affect each other.
    struct State {
        RectLayout parent;
        float alpha = 1;
        bool blocks = true;
        bool clipped = false;
        Rect clip;
        const GameObject* viewport = nullptr;  // clips its subtree once reached
    };
    std::vector<Layer> layers;
    const RectLayout root = rootLayout(rootRect());

    // The layer is passed as an index because nested canvases add to layers during the walk, and
    // growing the vector would leave a reference dangling.
    std::function<void(GameObject*, const State&, size_t, bool)> walk = [&](GameObject* o, const State& st,
                                                                            size_t layer, bool rootCanvas) {
        RectLayout l = rootCanvas ? root : childLayout(st.parent, *o);
        State next = st;
        for (auto* g : o->getComponents<CanvasGroup>())
            if (g->enabled()) {
                // Alpha multiplies down the tree, so a group at 0.5 inside another at 0.5 draws at
                // 0.25. Blocking, once off, stays off for everything below.
                next.alpha *= g->alpha;
                next.blocks = next.blocks && g->blocksRaycasts;
            }
        // Records the clip handed down from above, not the one this object may add below: a scroll
        // view's own picture is not cut by itself, only its descendants are.
        layers[layer].nodes.push_back({o, l, next.alpha, next.blocks, st.clipped, st.clip, layers[layer].sortOrder});
        next.parent = l;
        bool clips = o == st.viewport;
        // A scroll view without a viewport, or with itself as viewport, clips its children here.
        // Otherwise the viewport is noted and clipping starts when the walk reaches that object.
        for (auto* sv : o->getComponents<ScrollView>()) {
            if (!sv->enabled()) continue;
            const RectTransform* vp = sv->viewport.get();
            if (!vp || vp->ownerObject() == o) clips = true;
            else next.viewport = vp->ownerObject();
        }
        if (clips) {
            Rect b = l.bounds();
            // Nested views clip to the area they share. The area is an upright box, even for a
            // rotated view.
            next.clip = next.clipped ? next.clip.intersect(b) : b;
            next.clipped = true;
        }
        for (int i = 0; i < o->childCount(); ++i) {
            GameObject* ch = o->child(i);
            if (!ch || !ch->activeSelf() || ch->removalPending()) continue;
            if (Canvas* cv = ch->getComponent<Canvas>()) {
                // A disabled nested canvas hides everything under it.
                if (!cv->enabled()) continue;
                layers.push_back({cv->sortOrder, {}});  // a nested canvas draws in a layer of its own
                // Only the drawing layer is new: a nested canvas is still laid out in its parent
                // and inherits alpha, blocking and clip.
                walk(ch, next, layers.size() - 1, false);
            } else {
                walk(ch, next, layer, false);
            }
        }
    };
    // The outermost canvases, from the engine's registry of them, in the order a depth-first walk
    // from the scene roots meets them (which orders equal sort orders): walking every object of a
    // level to find a handful of canvases cost more than the UI itself.
    struct RootCanvas {
        std::vector<int> path;  // child indices from the scene root down
        GameObject* obj;
        Canvas* canvas;
    };
    std::vector<RootCanvas> rootCanvases;
    const std::vector<GameObject*>& sceneRoots = engine_.roots();
    for (Canvas* cv : engine_.componentsOfType<Canvas>()) {
        GameObject* o = &cv->gameObject();
        if (!cv->enabled()) continue;
        bool reached = true;
        std::vector<int> path;
        for (GameObject* x = o; x && reached; x = x->parent()) {
            // A canvas below another is drawn from that one; an inactive or leaving object hides
            // everything under it.
            if (!x->activeSelf() || x->removalPending() || (x != o && x->getComponent<Canvas>())) reached = false;
            GameObject* p = x->parent();
            int index = -1;
            if (p) {
                for (int i = 0; i < p->childCount() && index < 0; ++i)
                    if (p->child(i) == x) index = i;
            } else {
                auto it = std::find(sceneRoots.begin(), sceneRoots.end(), x);
                // An object whose topmost parent is not among the scene roots is not drawn.
                if (it == sceneRoots.end()) reached = false;
                index = static_cast<int>(it - sceneRoots.begin());
            }
            path.push_back(index);
        }
        if (!reached) continue;
        std::reverse(path.begin(), path.end());
        rootCanvases.push_back({std::move(path), o, cv});
    }
    // Paths compare number by number from the root down, so [0, 2] comes before [0, 10] and both
    // come before [1].
    std::sort(rootCanvases.begin(), rootCanvases.end(),
              [](const RootCanvas& a, const RootCanvas& b) { return a.path < b.path; });
    for (const RootCanvas& r : rootCanvases) {
        layers.push_back({r.canvas->sortOrder, {}});
        walk(r.obj, State{}, layers.size() - 1, true);
    }

    // Must be stable: layers of equal sort order keep the order in which they were added. A nested
    // canvas with its parent's sort order therefore draws over that whole parent layer.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Layer& a, const Layer& b) { return a.sortOrder < b.sortOrder; });
    std::vector<Node> out;
    for (auto& l : layers) out.insert(out.end(), l.nodes.begin(), l.nodes.end());
    return out;
}

// Goes from the front backwards and tests true shapes without grown targets. Objects that do not
// block let the press through to what lies behind. The pointer returned points into nodes and
// lasts only as long as that list.
const Ui::Node* Ui::exactHit(const std::vector<Node>& nodes, Vec2 p, size_t* index) const {
    for (size_t i = nodes.size(); i-- > 0;) {
        const Node& n = nodes[i];
        if (!n.blocks || (n.clipped && !n.clip.contains(p))) continue;
        if (isHitTarget(*n.obj) && n.layout.contains(p)) {
            if (index) *index = i;
            return &n;
        }
    }
    return nullptr;
}

const Ui::Node* Ui::hit(const std::vector<Node>& nodes, Vec2 p) const {
    size_t at = 0;
    const Node* exact = exactHit(nodes, p, &at);
    if (exact) {
        const Selectable* sel = nearestEnabled<Selectable>(exact->obj);
        if (sel && sel->canInteract()) return exact;  // on a control: it keeps the press
    }
    // A press on a panel or on nothing goes to the nearest control drawn above that whose grown
    // target holds it: small controls take a finger's press as if they were thumb-sized.
    const Node* best = nullptr;
    float bestDistance = 0;
    // Starting just above the exact hit keeps controls hidden behind a panel from taking its
    // press. With no exact hit the whole list is searched.
    for (size_t i = exact ? at + 1 : 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (!n.blocks || n.alpha <= 0.01f || (n.clipped && !n.clip.contains(p)) || !isLiveControl(*n.obj)) continue;
        const Rect b = n.layout.bounds();
        // With a minimum target of 100 and buttons spanning 0 to 40 and 60 to 100, a press at 55
        // lies in both grown targets; the distances are 15 and 5, so the second gets it. On equal
        // distances the one drawn first keeps it.
        if (!grown(b).contains(p)) continue;
        const float d = distanceTo(b, p);
        if (!best || d < bestDistance) best = &n, bestDistance = d;
    }
    // With no control near, the press stays on the panel or the unusable control it landed on.
    return best ? best : exact;
}

Rect Ui::targetRect(const GameObject& obj) const { return grown(layoutOf(obj).bounds()); }

std::vector<Ui::ControlInfo> Ui::controls() const {
    std::vector<ControlInfo> out;
    const auto nodes = collect();
    for (const Node& n : nodes) {
        bool control = false;
        for (auto* s : n.obj->getComponents<Selectable>()) control = control || s->enabled();
        if (!control || n.alpha <= 0.01f) continue;
        Rect b = n.layout.bounds(), t = grown(b);
        if (n.clipped) {
            b = b.intersect(n.clip);
            t = t.intersect(n.clip);
            if (b.w <= 0 || b.h <= 0) continue;  // scrolled out of its view
        }
        // Tries a press at the middle of the visible part with the same hit test a real press
        // uses.
        const Node* h = hit(nodes, b.center());
        bool reachable = false;
        // The hit may be a child such as a label, so its ancestors are compared as well.
        for (GameObject* o = h ? h->obj : nullptr; o && !reachable; o = o->parent()) reachable = o == n.obj;
        out.push_back({n.obj, b, t, reachable});
    }
    return out;
}

// Each call collects the whole interface again; for many points, collect once and use hit().
GameObject* Ui::raycast(Vec2 refPos) const {
    auto nodes = collect();
    const Node* n = hit(nodes, refPos);
    return n ? n->obj : nullptr;
}

// The control returned may be one that cannot be used now, so callers check canInteract()
// themselves.
Selectable* Ui::controlAt(Vec2 refPos) const {
    GameObject* o = raycast(refPos);
    return o ? nearestEnabled<Selectable>(o) : nullptr;
}

// In reference units, as the pointer positions are. The first active EventSystem decides, and 10
// applies when there is none.
float Ui::dragThreshold() const {
    for (EventSystem* es : engine_.componentsOfType<EventSystem>())
        if (es->isActiveAndEnabled()) return es->dragThreshold;
    return 10;
}

// The pointer goes into captures_ and is invalid once a capture is added or removed. Actions can
// cause that, so look it up again after running any.
Ui::Capture* Ui::capture(int id) {
    for (auto& c : captures_)
        if (c.id == id) return &c;
    return nullptr;
}

void Ui::handleEvent(const InputEvent& e, const Time&) {
    switch (e.kind) {
    case InputEvent::Kind::PointerDown: pointerDown(e.pointer, e.position); break;
    case InputEvent::Kind::PointerMove: pointerMove(e.pointer, e.position); break;
    case InputEvent::Kind::PointerUp: pointerUp(e.pointer, e.position); break;
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::Text: {
        InputField* f = focused_.get();
        if (!f) break;
        // A field that gave up its focus is forgotten. One that merely cannot be used now keeps
        // it, but this key is dropped.
        if (!f->isFocused() || !f->canInteract() || !dispatcherActive()) {
            if (!f->isFocused()) focused_.reset();
            break;
        }
        if (e.kind == InputEvent::Kind::Text) f->appendTyped(e.text);
        else if (e.text == "backspace") f->backspace();
        else if (e.text == "return" || e.text == "enter" || e.text == "keypad enter" || e.text == "escape") {
            // Cleared before the end-edit actions run, so a focus they set is not wiped
            // afterwards.
            focused_.reset();
            f->endEdit();
        }
        break;
    }
    case InputEvent::Kind::KeyUp:
    case InputEvent::Kind::Wheel: break;
    }
}

void Ui::pointerDown(int id, Vec2 p) {
    if (capture(id)) return;  // already down
    Capture c;
    c.id = id;
    c.downPos = c.lastPos = p;
    InputField* newFocus = nullptr;
    // Without a dispatcher the finger is still recorded, with no targets, so its later moves and
    // release are matched and do nothing.
    if (dispatcherActive()) {
        auto nodes = collect();
        const Node* n = hit(nodes, p);
        Selectable* sel = n ? nearestEnabled<Selectable>(n->obj) : nullptr;
        ScrollView* sv = n ? nearestEnabled<ScrollView>(n->obj) : nullptr;
        if (sel && sel->canInteract()) {
            if (auto* b = dynamic_cast<Button*>(sel)) {
                b->fingers_.v.push_back(id);
                c.button = b;
            } else if (auto* h = dynamic_cast<HoldControl*>(sel)) {
                c.hold = h;
            } else if (auto* s = dynamic_cast<Slider*>(sel)) {
                c.slider = s;
            } else if (auto* f = dynamic_cast<InputField*>(sel)) {
                newFocus = f;
            }
        }
        // A button and the scroll view around it are both remembered, and pointerMove decides
        // between them by distance. A slider keeps its drag to itself.
        if (sv && sv->isActiveAndEnabled() && !c.slider) c.scroll = sv;
        // Pressing anywhere but on the focused field ends its editing; pressing the same field
        // again does not.
        if (InputField* old = focused_.get(); old && old != newFocus) {
            focused_.reset();
            if (old->isFocused()) old->endEdit();
        }
    }
    // Recorded before the press actions below run. Those use the local copy c, because actions may
    // change captures_.
    captures_.push_back(c);
    if (newFocus) {
        newFocus->focus();
        focused_ = newFocus;
    }
    if (HoldControl* h = c.hold.get()) h->pointerDown(id);
    if (Slider* s = c.slider.get()) s->setFromPointer(p);
}

void Ui::pointerMove(int id, Vec2 p) {
    Capture* c = capture(id);
    if (!c) return;
    Vec2 delta = p - c->lastPos;
    c->lastPos = p;
    // Copied out of the capture, since the slider's actions may alter captures_ while it is in
    // use.
    Ref<Slider> slider = c->slider;
    if (Slider* s = slider.get(); s && s->canInteract()) s->setFromPointer(p);
    c = capture(id);  // the slider's actions ran
    if (!c) return;
    ScrollView* sv = c->scroll.get();
    if (!sv || !sv->isActiveAndEnabled()) return;
    if (!c->dragging) {
        // Distance counts in both directions, though only the horizontal part scrolls.
        Vec2 total = p - c->downPos;
        if (std::hypot(total.x, total.y) <= dragThreshold()) return;
        // Past the threshold the press belongs to the scroll view: the button under it gets no click.
        c->dragging = true;
        if (Button* b = c->button.get()) {
            auto& f = b->fingers_.v;
            auto it = std::find(f.begin(), f.end(), id);
            if (it != f.end()) f.erase(it);
        }
        c->button.reset();
        sv->beginDrag();
        // The first step passes the whole way since the press, so the content catches up with the
        // finger. With a threshold of 10, two moves of 6 to the right give one dragBy(12), and the
        // next move of 6 gives dragBy(6).
        sv->dragBy(total.x);
    } else {
        sv->dragBy(delta.x);
    }
}

void Ui::pointerUp(int id, Vec2 p) {
    // A release at a new place counts as a move first, so a jump past the threshold scrolls and
    // does not click.
    if (Capture* c = capture(id); c && !(c->lastPos == p)) pointerMove(id, p);
    auto it = std::find_if(captures_.begin(), captures_.end(), [&](const Capture& c) { return c.id == id; });
    if (it == captures_.end()) return;
    // Copied and removed before any action runs, so the finger is already free and changes to
    // captures_ do no harm here.
    Capture cap = *it;
    captures_.erase(it);
    if (ScrollView* sv = cap.scroll.get(); sv && cap.dragging) sv->endDrag();
    if (HoldControl* h = cap.hold.get()) h->pointerUp(id);
    if (Button* b = cap.button.get()) {
        auto& fingers = b->fingers_.v;
        auto f = std::find(fingers.begin(), fingers.end(), id);
        // False when a scroll took the press over or the finger has left the list in some other
        // way; then there is no click.
        bool held = f != fingers.end();
        if (held) fingers.erase(f);
        // A click is a press and a release over the same control, both while it can be used.
        if (held && dispatcherActive() && b->canInteract() && controlAt(p) == b) b->invokeClick();
    }
}

void Ui::run(Phase phase, const Time& time) {
    if (phase != Phase::Ui) return;
    // Uses unscaled time, so scrolling goes on while game time stands still.
    for (ScrollView* sv : engine_.componentsOfType<ScrollView>())
        if (sv->isActiveAndEnabled()) sv->tick(time.unscaledDeltaTime);
    // A field that was switched off loses its focus here without the end-edit actions.
    if (InputField* f = focused_.get(); f && (!f->isFocused() || !f->isActiveAndEnabled())) focused_.reset();
}

// ---- driver helpers -----------------------------------------------------------------------------

Vec2 Ui::visibleCentre(const Node& n) {
    // Content wider than its scroll view is pressed where it shows, as a player would.
    if (n.clipped) {
        // Content from 0 to 500 in a view from 0 to 200 is pressed at 100, not at 250. If no part
        // shows, the plain centre is used.
        Rect seen = n.layout.bounds().intersect(n.clip);
        if (seen.w > 0 && seen.h > 0) return seen.center();
    }
    return n.layout.center();
}

// Checks whether a press on the object would reach its control, with the same hit test pointerDown
// uses. sel and centre are written only on success and must not be null; whyNot may be null.
bool Ui::checkTarget(GameObject* obj, std::string* whyNot, Selectable** sel, Vec2* centre) const {
    auto refuse = [&](std::string why) {
        if (whyNot) *whyNot = std::move(why);
        return false;
    };
    if (!obj) return refuse("no such object");
    if (!obj->activeInHierarchy() || !alive(obj)) return refuse("object inactive");
    if (!dispatcherActive()) return refuse("no active input dispatcher");
    // obj may be part of a control, such as its label; the control around it is then the one aimed
    // at.
    Selectable* s = nearestEnabled<Selectable>(obj);
    if (!s) return refuse("not a control");
    auto nodes = collect();
    auto mine = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.obj == s->ownerObject(); });
    if (mine == nodes.end()) return refuse("not on an active canvas");
    if (!s->canInteract()) return refuse("not interactable");
    Vec2 c = visibleCentre(*mine);
    const Node* top = hit(nodes, c);
    if (!top) return refuse("nothing takes a press at its centre");
    if (nearestEnabled<Selectable>(top->obj) != s) return refuse("covered by " + top->obj->path());
    *sel = s;
    *centre = c;
    return true;
}

bool Ui::canTap(GameObject* control, Vec2* centre, std::string* whyNot) const {
    Selectable* s = nullptr;
    Vec2 c;
    if (!checkTarget(control, whyNot, &s, &c)) return false;
    if (centre) *centre = c;
    return true;
}

bool Ui::click(GameObject* control, std::string* whyNot) {
    Selectable* s = nullptr;
    Vec2 c;
    if (!checkTarget(control, whyNot, &s, &c)) return false;
    // A new id for each press keeps it from meeting a finger that is still down, which pointerDown
    // would ignore. The events are only queued: true means the click is on its way, and busy()
    // tells while input is pending.
    int id = nextFinger_++;
    input_.queueForPointer({InputEvent::Kind::PointerDown, id, c, {}});
    input_.queueForPointer({InputEvent::Kind::PointerUp, id, c, {}});
    return true;
}

bool Ui::press(GameObject* control, int* fingerId, std::string* whyNot) {
    Selectable* s = nullptr;
    Vec2 c;
    if (!checkTarget(control, whyNot, &s, &c)) return false;
    int id = nextFinger_++;
    input_.queueForPointer({InputEvent::Kind::PointerDown, id, c, {}});
    // The place is remembered so that release() lifts the finger where it went down.
    driverFingers_.emplace_back(id, c);
    if (fingerId) *fingerId = id;
    return true;
}

bool Ui::release(int fingerId, std::string* whyNot) {
    auto it = std::find_if(driverFingers_.begin(), driverFingers_.end(),
                           [&](const auto& f) { return f.first == fingerId; });
    if (it == driverFingers_.end()) {
        if (whyNot) *whyNot = "finger " + std::to_string(fingerId) + " is not pressed";
        return false;
    }
    input_.queueForPointer({InputEvent::Kind::PointerUp, fingerId, it->second, {}});
    driverFingers_.erase(it);
    return true;
}

bool Ui::drag(GameObject* target, float dx, float dy, int frames, std::string* whyNot) {
    auto refuse = [&](std::string why) {
        if (whyNot) *whyNot = std::move(why);
        return false;
    };
    if (!target) return refuse("no such object");
    if (!target->activeInHierarchy() || !alive(target)) return refuse("object inactive");
    if (frames < 1) frames = 1;
    Vec2 start{canvasSize().x * 0.5f, canvasSize().y * 0.5f};  // off the canvas: a drag across the screen
    auto nodes = collect();
    auto mine = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.obj == target; });
    // An object outside the interface is accepted only if one of its enabled components reads
    // screen drags.
    if (mine == nodes.end()) {
        const auto& comps = target->components();
        const bool readsDrags = std::any_of(comps.begin(), comps.end(),
                                            [](const auto& c) { return c && c->enabled() && c->readsScreenDrags(); });
        if (!readsDrags) return refuse("not a control");
    } else {
        if (!nearestEnabled<Selectable>(target) && !nearestEnabled<ScrollView>(target)) return refuse("not a control");
        if (!dispatcherActive()) return refuse("no active input dispatcher");
        start = visibleCentre(*mine);
        const Node* top = hit(nodes, start);
        if (!top) return refuse("nothing takes a press at its centre");
        // A child may lie on top, as the content of a scroll view does; anything else in front
        // refuses the drag.
        if (top->obj != target && !top->obj->isDescendantOf(target)) return refuse("covered by " + top->obj->path());
    }
    int id = nextFinger_++;
    input_.queueForPointer({InputEvent::Kind::PointerDown, id, start, {}});
    for (int i = 1; i <= frames; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(frames);
        // Each position is worked out from the start, so rounding does not add up and the last
        // move lands exactly on the end: dx 100 in 4 steps gives 25, 50, 75 and 100.
        input_.queueForPointer({InputEvent::Kind::PointerMove, id, start + Vec2{dx * t, dy * t}, {}});
    }
    input_.queueForPointer({InputEvent::Kind::PointerUp, id, start + Vec2{dx, dy}, {}});
    return true;
}

bool Ui::type(GameObject* inputField, std::string_view text, std::string* whyNot,
              std::optional<std::string>* fieldText) {
    Selectable* s = nullptr;
    Vec2 c;
    if (!checkTarget(inputField, whyNot, &s, &c)) return false;
    auto* f = dynamic_cast<InputField*>(s);
    if (!f) {
        if (whyNot) *whyNot = "not an input field";
        return false;
    }
    // The actions run by each change may destroy the field, so it is checked through this
    // reference before every use. Unlike click(), typing takes effect at once and is not queued.
    Ref<InputField> keep(f);
    f->focus();
    focused_ = f;
    // As a player types: the first character replaces the old text, each further one is appended.
    std::string typed = InputField::clean(text, 0);
    if (typed.empty()) f->setText("");
    // Sets ever longer beginnings: "abc" gives "a", "ab" and "abc", each with its own
    // onValueChanged. Characters past the limit change nothing and run no action.
    for (size_t i = 0; i < typed.size() && keep;) {
        const size_t len = utf8Sequence(typed, i);  // cleaned: every sequence is valid
        keep->setText(std::string_view(typed).substr(0, i + len));
        i += len;
    }
    if (InputField* still = keep.get()) {
        focused_.reset();
        still->endEdit();
    }
    // Reports what the field holds after the end-edit actions, which may differ from what was
    // typed; it is reset if the field is gone.
    if (fieldText) {
        if (InputField* after = keep.get()) *fieldText = after->text();
        else fieldText->reset();
    }
    return true;
}

bool Ui::busy() const { return !input_.idle(); }

// Calls fn once for each enabled image and text, back to front, with an object's images before its
// texts. The pressed and disabled marks belong to the object and so go to all its pictures.
void Ui::forEachDrawable(const std::function<void(const Drawable&)>& fn) const {
    for (const Node& n : collect()) {
        Drawable d;
        d.object = n.obj;
        d.layout = n.layout;
        d.clipped = n.clipped;
        d.clip = n.clip;
        d.sortOrder = n.sortOrder;
        for (auto* b : n.obj->getComponents<Button>())
            if (b->pressed()) d.pressed = true;
        // Greyed out: a control whose own face is the picture and that cannot take a press now. A
        // slider's picture is its track, which shows a value whether or not it can be dragged.
        for (auto* s : n.obj->getComponents<Selectable>())
            if (s->enabled() && !s->canInteract() && !dynamic_cast<const Slider*>(s)) d.disabled = true;
        for (auto* img : n.obj->getComponents<Image>()) {
            if (!img->enabled()) continue;
            d.image = img;
            d.text = nullptr;
            d.color = img->color;
            // Fades the copy in d; the widget's own colour stays as it was set.
            d.color.a *= n.alpha;
            fn(d);
        }
        for (auto* t : n.obj->getComponents<Text>()) {
            if (!t->enabled()) continue;
            d.image = nullptr;
            d.text = t;
            d.color = t->color;
            d.color.a *= n.alpha;
            fn(d);
        }
    }
}

}  // namespace sw
