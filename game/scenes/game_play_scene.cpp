#include "game/scenes/game_play_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/ads/ads_setup.h"
#include "game/analytics/analytics_logger.h"
#include "game/audio/sound_board_setup.h"
#include "game/effects/timed_effects.h"
#include "game/performance/device_adjusters.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/coverage.h"
#include "game/scenes/levels.h"
#include "game/scenes/settings_ui.h"
#include "game/scenes/vehicles.h"
#include "game/scenes/widgets.h"
#include "game/worksite/vehicle_tools.h"
#include "platform/driving/camera_rig.h"
#include "platform/driving/driving_controls.h"
#include "platform/engine/animator.h"
#include "platform/engine/assets.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/minimap/minimap.h"

namespace sw::game {
namespace {

using scenekit::node;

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

// Overlay layers: each panel is a canvas of its own so it draws, and takes presses, above the
// HUD whatever the sibling order.
constexpr int kObjectiveLayer = 5;
constexpr int kPauseLayer = 10;
constexpr int kResultsLayer = 20;
constexpr int kSettingsLayer = 25;
constexpr int kLoadingLayer = 30;

// ---- pictures painted in code --------------------------------------------------------------------
//
// Sprites are painted at a fraction of their reference size (the canvas is usually shown smaller
// than 1080 lines) with signed distances, so edges stay smooth when scaled.

constexpr float kTexScale = 0.7f;

Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color lighten(const Color& c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }
Color withAlpha(const Color& c, float a) { return {c.r, c.g, c.b, a}; }

float len(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distances in pixels, negative inside.
float sdRoundBox(Vec2 p, Vec2 c, Vec2 half, float r) {
    r = std::min(r, std::min(half.x, half.y));
    const float qx = std::fabs(p.x - c.x) - (half.x - r), qy = std::fabs(p.y - c.y) - (half.y - r);
    return len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
float sdCircle(Vec2 p, Vec2 c, float r) { return len(p.x - c.x, p.y - c.y) - r; }
float sdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = clampf((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.0f, 1.0f);
    return len(pa.x - ba.x * h, pa.y - ba.y * h) - r;
}
float sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const float h = clampf((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y), 0.0f, 1.0f);
        const float bx = w.x - e.x * h, by = w.y - e.y * h;
        d = std::min(d, bx * bx + by * by);
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner) {
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(M_PI) * 0.5f + static_cast<float>(i) * static_cast<float>(M_PI) / 5.0f;
        const float r = i % 2 ? inner : outer;
        v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return v;
}

// A picture being painted, y up: row 0 is the bottom row, as the UI maps it.
struct Sheet {
    int w, h;
    std::vector<Color> px;
    Sheet(int aw, int ah, const Color& bleed) : w(aw), h(ah), px(static_cast<size_t>(aw * ah), withAlpha(bleed, 0)) {}
    Vec2 size() const { return {static_cast<float>(w), static_cast<float>(h)}; }
    Vec2 centre() const { return size() * 0.5f; }

    // Lays `col` over the shape that `sdf` describes, blended by coverage; `slope` as in
    // art::forCovered (1 for a true distance).
    template <class Sdf, class Col>
    void paint(Sdf sdf, Col col, float slope = 1) {
        // Runs of pixels blend the same colour over the same colour: the last blend is kept.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        Color lastC{nan, nan, nan, nan}, lastD = lastC, lastOut = lastC;
        art::forCovered(0, 0, w - 1, h - 1, slope, [&](float x, float y) { return sdf(Vec2{x, y}); },
                        [&](int x, int y, float fx, float fy, float cover) {
                            Color c = col(Vec2{fx, fy});
                            c.a *= cover;
                            Color& d = px[static_cast<size_t>(y * w + x)];
                            if (c.a == 1) {  // opaque and fully covered: the blend below gives c itself
                                d = c;
                                return;
                            }
                            if (c == lastC && d == lastD) {
                                d = lastOut;
                                return;
                            }
                            lastC = c, lastD = d;
                            const float a = c.a + d.a * (1 - c.a);
                            if (a > 0) {
                                const float k = d.a * (1 - c.a);
                                d = {(c.r * c.a + d.r * k) / a, (c.g * c.a + d.g * k) / a, (c.b * c.a + d.b * k) / a, a};
                            }
                            lastOut = d;
                        });
    }
    template <class Sdf>
    void paint(Sdf sdf, const Color& c, float slope = 1) {
        paint(sdf, [c](Vec2) { return c; }, slope);
    }
    // Into a texture of the same size.
    void into(Texture& t) const {
        std::vector<uint8_t> rgba(px.size() * 4);
        for (size_t i = 0; i < px.size(); ++i) {
            const Color& c = px[i];
            uint8_t* out = &rgba[i * 4];
            if (i > 0 && c == px[i - 1]) {  // runs of one colour: the bytes of the last pixel
                std::copy(out - 4, out, out);
                continue;
            }
            out[0] = toByte(c.r), out[1] = toByte(c.g), out[2] = toByte(c.b), out[3] = toByte(c.a);
        }
        t.assignPixels(std::move(rgba));
    }
};

// Keeps the HUD's pictures alive while the scene lives: images only name their sprite.
class HudPictures : public Component {
    SW_COMPONENT(HudPictures)
public:
    std::vector<std::shared_ptr<Texture>> held;
    void fields(FieldVisitor&) override {}
};

std::string hex(const Color& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    return buf;
}

struct Art {
    Engine& e;
    HudPictures* keep;

    static int px(float ref) { return std::max(8, static_cast<int>(std::lround(ref * kTexScale))); }

    // The named picture, painted once per run when something first reads it (a headless run
    // never does). `fn` is kept until then, so it holds copies of what it paints with.
    template <class PaintFn>
    std::string picture(const std::string& name, int w, int h, const Color& bleed, PaintFn fn) {
        Assets& assets = e.module<Assets>();
        auto tex = assets.getOrMake<Texture>(name, [&] {
            auto t = std::make_shared<Texture>(w, h, name, [w, h, bleed, fn](Texture& out) {
                Sheet s(w, h, bleed);
                fn(s);
                s.into(out);
            });
            t->repeat = false;
            return t;
        });
        keep->held.push_back(tex);
        return name;
    }

    // A raised control face: a lit top, a darker lip below and a thin outline.
    std::string face(Vec2 size, const Color& c, float radius) {
        const int w = px(size.x), h = px(size.y);
        const std::string name = "hud_face_" + std::to_string(w) + "x" + std::to_string(h) + "_" + hex(c) + "_" +
                                 std::to_string(static_cast<int>(radius));
        return picture(name, w, h, c, [=](Sheet& s) {
            const float r = radius * kTexScale, b = std::max(2.0f, 3.0f * kTexScale);
            const float lip = std::max(3.0f, s.size().y * 0.075f);
            const Vec2 half = s.centre();
            s.paint([&](Vec2 p) { return sdRoundBox(p, half, half, r); }, shade(c, 0.52f));
            s.paint([&](Vec2 p) { return sdRoundBox(p, half, {half.x - b, half.y - b}, r - b); }, shade(c, 0.74f));
            const Vec2 fc{half.x, half.y + lip * 0.5f};
            const Vec2 fh{half.x - b, half.y - b - lip * 0.5f};
            const float top = fc.y + fh.y, bottom = fc.y - fh.y;
            s.paint([&](Vec2 p) { return sdRoundBox(p, fc, fh, r - b); },
                    [&](Vec2 p) { return lerp(c, lighten(c, 0.22f), clampf((p.y - bottom) / (top - bottom), 0, 1)); });
            // A soft gloss over the upper part.
            const float glossFrom = bottom + (top - bottom) * 0.55f;
            s.paint([&](Vec2 p) { return std::max(sdRoundBox(p, fc, {fh.x - b, fh.y - b}, r - 2 * b), glossFrom - p.y); },
                    Color(1, 1, 1, 0.16f));
        });
    }

    // A flat card with a light rim and a slight fall of light from the top.
    std::string card(Vec2 size, const Color& fillColor, const Color& rim, float radius) {
        const int w = px(size.x), h = px(size.y);
        const std::string name = "hud_card_" + std::to_string(w) + "x" + std::to_string(h) + "_" + hex(fillColor) +
                                 hex(rim) + "_" + std::to_string(static_cast<int>(radius));
        return picture(name, w, h, rim, [=](Sheet& s) {
            const float r = radius * kTexScale, b = std::max(2.0f, 4.0f * kTexScale);
            const Vec2 half = s.centre();
            s.paint([&](Vec2 p) { return sdRoundBox(p, half, half, r); }, rim);
            s.paint([&](Vec2 p) { return sdRoundBox(p, half, {half.x - b, half.y - b}, r - b); },
                    [&](Vec2 p) { return lerp(fillColor, lighten(fillColor, 0.08f), p.y / s.size().y); });
        });
    }

    // The minimap's bezel: a dark band with a yellow inner line, open in the middle.
    std::string frame(Vec2 size) {
        const int w = px(size.x), h = px(size.y);
        const std::string name = "hud_frame_" + std::to_string(w) + "x" + std::to_string(h);
        return picture(name, w, h, kInk, [=](Sheet& s) {
            const Vec2 half = s.centre();
            const float band = 12 * kTexScale, line = 4 * kTexScale;
            auto ring = [&](float outer, float inner, float r) {
                return [=](Vec2 p) {
                    return std::max(sdRoundBox(p, half, {half.x - outer, half.y - outer}, r),
                                    -sdRoundBox(p, half, {half.x - inner, half.y - inner}, r));
                };
            };
            s.paint(ring(0, band, 4), shade(kInk, 1.0f));
            s.paint(ring(band - line, band, 6), kYellow);
        });
    }

    // A five-pointed star: gold when lit, a dark slot when not.
    std::string star(bool lit) {
        const int n = px(220);
        const std::string name = lit ? "hud_star_lit" : "hud_star_slot";
        const Color rim = lit ? Color::bytes(170, 82, 10) : Color::bytes(16, 20, 30);
        const Color top = lit ? Color::bytes(255, 232, 110) : Color::bytes(78, 88, 110);
        const Color bottom = lit ? Color::bytes(246, 160, 18) : Color::bytes(58, 66, 86);
        return picture(name, n, n, rim, [=](Sheet& s) {
            const Vec2 c{s.centre().x, s.centre().y - s.size().y * 0.03f};
            const float R = s.size().x * 0.46f;
            const auto outer = starPoints(c, R, R * 0.48f);
            const auto inner = starPoints(c, R * 0.8f, R * 0.48f * 0.8f);
            const float round = s.size().x * 0.02f;
            s.paint([&](Vec2 p) { return sdPolygon(p, outer) - round; }, rim);
            s.paint([&](Vec2 p) { return sdPolygon(p, outer) + s.size().x * 0.035f; },
                    [&](Vec2 p) { return lerp(bottom, top, clampf(p.y / s.size().y, 0, 1)); });
            if (lit)
                s.paint([&](Vec2 p) { return std::max(sdPolygon(p, inner), c.y + R * 0.05f - p.y); },
                        Color(1, 1, 1, 0.28f));
        });
    }

    // A gold coin with a raised rim and a star stamped in the middle.
    std::string coin() {
        const int n = px(120);
        return picture("hud_coin", n, n, Color::bytes(150, 92, 10), [=](Sheet& s) {
            const Vec2 c = s.centre();
            const float R = s.size().x * 0.48f;
            s.paint([&](Vec2 p) { return sdCircle(p, c, R); }, Color::bytes(150, 92, 10));
            s.paint([&](Vec2 p) { return sdCircle(p, c, R * 0.9f); },
                    [&](Vec2 p) { return lerp(Color::bytes(236, 156, 20), Color::bytes(255, 222, 92), p.y / s.size().y); });
            s.paint([&](Vec2 p) { return std::fabs(sdCircle(p, c, R * 0.7f)) - R * 0.035f; }, Color::bytes(196, 120, 16));
            const auto st = starPoints(c, R * 0.45f, R * 0.2f);
            s.paint([&](Vec2 p) { return sdPolygon(p, st); }, Color::bytes(255, 240, 170));
        });
    }

    // The player's arrow on the map, pointing up.
    std::string marker() {
        const int n = px(64);
        return picture("hud_marker", n, n, Color::white(), [=](Sheet& s) {
            const float W = s.size().x;
            const std::vector<Vec2> arrow = {{W * 0.5f, W * 0.92f}, {W * 0.84f, W * 0.12f}, {W * 0.5f, W * 0.32f},
                                             {W * 0.16f, W * 0.12f}};
            s.paint([&](Vec2 p) { return sdPolygon(p, arrow) - W * 0.06f; }, kInk);
            s.paint([&](Vec2 p) { return sdPolygon(p, arrow); }, Color::white());
        });
    }

    // The outer badge: a gold rosette of rays.
    std::string rosette() {
        const int n = px(320);
        return picture("hud_rosette", n, n, Color::bytes(190, 110, 10), [=](Sheet& s) {
            const Vec2 c = s.centre();
            const float R = s.size().x * 0.48f;
            auto rays = [&](float scale) {
                return [=](Vec2 p) {
                    const float a = std::atan2(p.y - c.y, p.x - c.x);
                    const float edge = R * scale * (0.86f + 0.14f * std::cos(16.0f * a));
                    return (len(p.x - c.x, p.y - c.y) - edge) * 0.8f;
                };
            };
            // The rays' edge swings faster than a distance does: every pixel is measured.
            s.paint(rays(1.0f), Color::bytes(190, 110, 10), art::kNoSlope);
            s.paint(rays(0.94f), [&](Vec2 p) {
                return lerp(Color::bytes(238, 150, 20), Color::bytes(255, 218, 80), p.y / s.size().y);
            }, art::kNoSlope);
        });
    }

    // The inner badge: a green seal with a white tick.
    std::string seal() {
        const int n = px(220);
        return picture("hud_seal", n, n, kGo, [=](Sheet& s) {
            const Vec2 c = s.centre();
            const float R = s.size().x * 0.48f, W = s.size().x;
            s.paint([&](Vec2 p) { return sdCircle(p, c, R); }, Color::white());
            s.paint([&](Vec2 p) { return sdCircle(p, c, R * 0.9f); },
                    [&](Vec2 p) { return lerp(shade(kGo, 0.8f), lighten(kGo, 0.2f), p.y / s.size().y); });
            const Vec2 a{W * 0.28f, W * 0.52f}, b{W * 0.44f, W * 0.34f}, d{W * 0.74f, W * 0.68f};
            const Vec2 off{0, -W * 0.025f};
            auto tick = [&](Vec2 o, float r) {
                return [=](Vec2 p) { return std::min(sdSegment(p, a + o, b + o, r), sdSegment(p, b + o, d + o, r)); };
            };
            s.paint(tick(off, W * 0.06f), Color(0, 0, 0, 0.3f));
            s.paint(tick({}, W * 0.06f), Color::white());
        });
    }
};

// ---- small HUD behaviours -------------------------------------------------------------------------

// Lights the results panel's stars one by one, in step with the star sounds the controller plays
// from the moment the panel opens, and on real time like them.
class StarReveal : public Component {
    SW_COMPONENT(StarReveal)
public:
    std::vector<Ref<GameObject>> stars;  // the lit faces, in order
    float interval = GamePlayController::kStarInterval;

    void fields(FieldVisitor& f) override {
        f("stars", stars);
        f("interval", interval);
    }
    void onEnable() override {
        for (auto& s : stars)
            if (GameObject* o = s.get()) o->setActive(false);
        startRoutine(reveal());
    }

private:
    Routine reveal() {
        for (size_t i = 0; i < stars.size(); ++i) {
            co_await Wait::realSeconds(interval);
            GameObject* o = stars[i].get();
            if (!o) continue;
            o->setActive(true);
            o->setLocalScale({1.7f, 1.7f, 1});
            engine().module<Tweens>().scale(this, o, Vec3{1, 1, 1}, 0.35f).setEase(Ease::OutBack).setRealTime();
        }
    }
};

// Breathes a call to action a little larger and back, on real time, while it shows.
class Pulse : public Component {
    SW_COMPONENT(Pulse)
public:
    float amount = 0.06f;  // extra scale at the peak
    float period = 1.0f;   // seconds per breath

    void fields(FieldVisitor& f) override {
        f("amount", amount);
        f("period", period);
    }
    void update() override {
        const double phase = engine().time().realtime / static_cast<double>(std::max(period, 0.05f));
        const float s = 1 + amount * 0.5f * static_cast<float>(1 - std::cos(2 * M_PI * phase));
        gameObject().setLocalScale({s, s, 1});
    }
    void onDisable() override { gameObject().setLocalScale({1, 1, 1}); }
};

// On the first level of a mode, once the vehicle is handed over, the steering hints take turns over
// the right and then the left pad, and go out for good when the player steers or after a few
// seconds. The hints themselves are the tuthandler's two animators.
class SteerHintCoach : public Component {
    SW_COMPONENT(SteerHintCoach)
public:
    static constexpr float kTurn = 2.0f;  // seconds each hint plays, real time
    Ref<tuthandler> hints;
    std::vector<Ref<HoldControl>> steering;

    void fields(FieldVisitor& f) override {
        f("hints", hints);
        f("steering", steering);
        f("done", done_);
    }
    void onEnable() override {
        const GamePlayController* gpc = GamePlayController::instance.get();
        if (done_ || !gpc || gpc->current_level != 0) return;
        done_ = true;
        startRoutine(coach());
    }

private:
    bool steered() const {
        for (const auto& h : steering)
            if (const HoldControl* c = h.get(); c && c->pressed()) return true;
        return false;
    }
    Routine coach() {
        co_await Wait::realSeconds(0.5);
        for (int turn = 0; turn < 2; ++turn) {
            tuthandler* t = hints.get();
            if (!t) co_return;
            if (turn == 0) t->setRightAnimator();
            else t->setLeftAnimator();
            const double until = engine().time().realtime + kTurn;
            while (engine().time().realtime < until && !steered()) co_await Wait::frame();
            if (steered()) break;
        }
        if (tuthandler* t = hints.get()) t->offallanimator();
    }
    bool done_ = false;
};

// Writes the progress bar's share of the work into its label while the bar shows.
class ProgressLabel : public Component {
    SW_COMPONENT(ProgressLabel)
public:
    Ref<Slider> slider;
    std::vector<Ref<Text>> labels;  // the label and its shadow

    void fields(FieldVisitor& f) override {
        f("slider", slider);
        f("labels", labels);
    }
    void update() override {
        const Slider* s = slider.get();
        if (!s) return;
        const int percent = static_cast<int>(std::lround(clampf(s->normalizedValue(), 0, 1) * 100));
        if (percent == shown_) return;
        shown_ = percent;
        const std::string text = "PROGRESS  " + std::to_string(percent) + "%";
        for (auto& l : labels)
            if (Text* t = l.get()) t->text = text;
    }

private:
    int shown_ = -1;
};

// ---- widget builders ------------------------------------------------------------------------------

// The HUD's look on the shared widgets: raised faces painted for their size, round pads, dark
// captions on light faces, shadowed texts over the moving scene.
struct Ui : widgets::Kit {
    Art& art;

    // Text with a soft drop shadow, readable over the moving scene; `offset` moves both.
    Text* shadowed(GameObject* parent, const std::string& name, const std::string& s, float size, Vec2 offset = {},
                   const Color& c = Color::white(), Text** shadowOut = nullptr) const {
        const float drop = std::max(2.0f, size * 0.06f);
        return withShadow(parent, name, name + "_Shadow", s, size, c, {drop, -drop}, offset, TextAlign::MiddleCenter,
                          shadowOut);
    }
    // A raised face with a caption on its top.
    GameObject* button(GameObject* parent, const std::string& name, const std::string& caption, Vec2 anchor, Vec2 pos,
                       Vec2 size, std::function<void()> action, const Color& faceColor = kYellow,
                       const Color& labelColor = kInk, float fontSize = 44) const {
        GameObject* o = widgets::Kit::button(parent, name, anchor, pos, size,
                                             art.face(size, faceColor, std::min(size.y * 0.32f, 40.0f)), Color::white(),
                                             std::move(action));
        // The face's lip takes the bottom few percent: the label sits on the raised part.
        label(o, caption, fontSize, labelColor, size.y * 0.035f);
        return o;
    }
    // A round arrow pad: `handler` with the scene's value on press, 0 on release.
    GameObject* pad(GameObject* parent, const std::string& name, const std::string& glyph, Vec2 anchor, Vec2 pos,
                    std::function<void(int)> handler, int value, const Color& faceColor = kPad,
                    Vec2 size = {150, 150}) const {
        std::function<void()> press, release;
        if (handler) {
            press = [handler, value] { handler(value); };
            release = [handler] { handler(0); };
        }
        GameObject* o = hold(parent, name, anchor, pos, size, art.face(size, faceColor, size.x * 0.5f), Color::white(),
                             std::move(press), std::move(release));
        label(o, glyph, size.y * 0.42f, kInk, size.y * 0.035f);
        return o;
    }
    // A caption on a dark disc between a group of pads, saying what the group moves.
    void hub(GameObject* parent, const std::string& caption, Vec2 pos) const {
        GameObject* o = rect(parent, "Caption_" + caption, {1, 0}, pos + Vec2{-20, 20}, {110, 110});
        decor(o, art.card({110, 110}, Color(0.08f, 0.1f, 0.16f, 0.72f), Color(1, 1, 1, 0.35f), 55));
        text(o, "Label", caption, caption.size() > 4 ? 24.0f : 28.0f);
    }
    // A full-screen overlay that draws and takes presses above everything of a lower layer.
    GameObject* overlay(GameObject* parent, const std::string& name, int layer, const Color& dim) const {
        GameObject* o = fill(parent, name);
        o->addComponent<Canvas>()->sortOrder = layer;
        image(o, dim);
        return o;
    }
};

// Binds a press handler of the single controller, skipped once it is gone.
std::function<void(int)> bindPress(Ref<GamePlayController> c, void (GamePlayController::*fn)(int)) {
    return [c, fn](int v) {
        if (GamePlayController* g = c.get()) (g->*fn)(v);
    };
}
std::function<void()> bindCall(Ref<GamePlayController> c, void (GamePlayController::*fn)()) {
    return [c, fn] {
        if (GamePlayController* g = c.get()) (g->*fn)();
    };
}

// The part controls of each vehicle kind, in panel order (see vehicle_Controls in the controller):
// round pads in a cross on the right, light for the arms and turret, yellow for a bed.
void buildControlPanels(Ui& ui, GameObject* canvas, GamePlayController& gpc) {
    Ref<GamePlayController> c(&gpc);
    const Vec2 right{1, 0};
    const char* up = "\xE2\x96\xB2";
    const char* down = "\xE2\x96\xBC";
    auto arms = [&](GameObject* p, const std::string& caption) {
        ui.pad(p, "VerticalPressed_1", up, right, {-220, 390}, bindPress(c, &GamePlayController::VerticalPressed), 1);
        ui.pad(p, "VerticalPressed_-1", down, right, {-220, 60}, bindPress(c, &GamePlayController::VerticalPressed), -1);
        ui.hub(p, caption, {-220, 225});
    };
    auto turret = [&](GameObject* p) {
        ui.pad(p, "HorizontalPressed_-1", "\xE2\x97\x80", right, {-390, 225}, bindPress(c, &GamePlayController::HorizontalPressed), -1);
        ui.pad(p, "HorizontalPressed_1", "\xE2\x96\xB6", right, {-50, 225}, bindPress(c, &GamePlayController::HorizontalPressed), 1);
    };
    auto bed = [&](GameObject* p, float x) {
        ui.pad(p, "MouseYPressed_1", up, right, {x, 390}, bindPress(c, &GamePlayController::MouseYPressed), 1, kYellow);
        ui.pad(p, "MouseYPressed_-1", down, right, {x, 60}, bindPress(c, &GamePlayController::MouseYPressed), -1, kYellow);
        ui.hub(p, "BED", {x, 225});
    };
    for (int i = 0; i < 10; ++i) {
        GameObject* p = ui.fill(canvas, "vehicle_Controls_" + std::to_string(i));
        p->setActive(false);
        gpc.vehicle_Controls.emplace_back(p);
        switch (i) {
        case 0:  // excavator, also with hook
            arms(p, "ARM");
            turret(p);
            break;
        case 6:  // driller
            arms(p, "ARM");
            turret(p);
            break;
        case 1:  // fork lifter
            arms(p, "FORKS");
            break;
        case 5:  // crane
            arms(p, "HOOK");
            break;
        case 2:  // dumper
            bed(p, -220);
            break;
        case 9:  // a vehicle handed over by a zone: every arm and the bed
            arms(p, "ARM");
            turret(p);
            bed(p, -560);
            break;
        default:  // roller, paver, paint machine, water truck, trailer: driving only
            break;
        }
    }
    // White face: the controller tints it green while the drill runs.
    GameObject* drill = ui.button(gpc.vehicle_Controls[6].get(), "drill_button", "DRILL", {1, 0}, {-600, 60}, {220, 150},
                                  bindCall(c, &GamePlayController::DrillOn), Color::white(), kInk, 48);
    gpc.drill_button = Ref<GameObject>(drill);
}

// The HUD (pause and reset, progress, minimap, drill hint) and the panels above it.
void buildPanels(Ui& ui, GameObject* canvas, GamePlayController& gpc) {
    Engine& e = ui.e;
    Art& art = ui.art;
    Ref<GamePlayController> c(&gpc);

    // Objective panel: a card left of the part pads with its header, the typed text and OK.
    const Vec2 objSize{860, 460};
    GameObject* obj = ui.rect(canvas, "Objective_Panel", {0.5f, 0.5f}, {-50, 60}, objSize);
    obj->addComponent<Canvas>()->sortOrder = kObjectiveLayer;
    ui.picture(obj, art.card(objSize, kCard, kCardRim, 36));
    GameObject* header = ui.rect(obj, "Header", {0.5f, 1}, {0, 36}, {520, 96});
    ui.decor(header, art.face({520, 96}, kYellow, 30));
    ui.label(header, "YOUR TASK", 44, kInk, 4);
    obj->setActive(false);
    // Centred: the typed text keeps the space that followed each full stop at the start of the
    // next line, which reads as a ragged indent when the lines sit flush left.
    Text* objText = ui.text(obj, "objectives", "", 46, Color::white(), TextAlign::UpperCenter);
    {
        auto* rt = objText->gameObject().getComponent<RectTransform>();
        rt->sizeDelta = {-100, -230};
        rt->anchoredPosition = {0, 15};
    }
    gpc.Objective_Panel = Ref<GameObject>(obj);
    gpc.objectives = Ref<Text>(objText);
    GameObject* ok = ui.button(obj, "ok_dialogue_btn", "OK", {0.5f, 0}, {0, 30}, {280, 110},
                               bindCall(c, &GamePlayController::Ok_Dialogue_Btn), kGo, Color::white(), 52);
    ok->addComponent<Pulse>();
    ok->setActive(false);
    gpc.ok_dialogue_btn = Ref<GameObject>(ok);

    // Progress bar, top centre: a dark track, a green fill that stretches to the value, a label.
    const Vec2 barSize{720, 56};
    GameObject* bar = ui.rect(canvas, "progress_bar", {0.5f, 1}, {0, -36 - kTopBannerStrip}, barSize);
    ui.picture(bar, art.card(barSize, Color(0.05f, 0.06f, 0.1f, 0.9f), Color(1, 1, 1, 0.75f), 28));
    GameObject* fillObj = ui.fill(bar, "Fill");
    fillObj->getComponent<RectTransform>()->sizeDelta = {0, -12};
    ui.picture(fillObj, art.face({720, 44}, kGo, 22));
    auto* slider = bar->addComponent<Slider>();
    slider->interactable = false;
    slider->fillRect = Ref<RectTransform>(fillObj->getComponent<RectTransform>());
    Text* barShadow = nullptr;
    Text* barLabel = ui.shadowed(bar, "ProgressLabel", "PROGRESS  0%", 32, {}, Color::white(), &barShadow);
    auto* progress = bar->addComponent<ProgressLabel>();
    progress->slider = Ref<Slider>(slider);
    progress->labels = {Ref<Text>(barLabel), Ref<Text>(barShadow)};
    bar->setActive(false);
    gpc.progress_bar = Ref<Slider>(slider);

    // Minimap display, top right: a bezel over the map camera's picture, the player's arrow in
    // the middle (the map is centred on the vehicle) and north at the top.
    const Vec2 mapSize{340, 340};
    GameObject* mini = ui.rect(canvas, "Minimap", {1, 1}, {-30, -30 - kTopBannerStrip}, mapSize);
    ui.picture(mini, art.frame(mapSize));
    GameObject* markerObj = ui.rect(mini, "Marker", {0.5f, 0.5f}, {0, 0}, {52, 52});
    Image* marker = ui.decor(markerObj, art.marker());
    GameObject* north = ui.rect(mini, "North", {0.5f, 1}, {0, -16}, {60, 44});
    ui.text(north, "Label", "N", 32, kYellow);
    // The map camera lives under the display, so it draws only while the display shows.
    GameObject* mapCamObj = e.createObject("MinimapCamera", mini);
    auto* mapCam = mapCamObj->addComponent<Camera>();
    mapCam->depth = 10;
    mapCam->clear = CameraClear::SolidColor;
    mapCam->backgroundColor = Color::bytes(104, 150, 78);
    // Fog is per vertex and counts straight-line distance: the far corners of a large ground
    // must stay well inside the far plane, or the whole map greys out.
    mapCam->nearClipPlane = 0.3f;
    mapCam->farClipPlane = 400;
    auto* map = mapCamObj->addComponent<Minimap>();
    // Looking down from just under the tunnel roofs: the map shows the ground plan, not a roof.
    map->height = 7.5f;
    map->orthographicSize = 28;
    map->camera = Ref<Camera>(mapCam);
    map->viewRect = Ref<RectTransform>(mini->getComponent<RectTransform>());
    map->marker = Ref<Image>(marker);
    mini->setActive(false);
    gpc.Minimap = Ref<GameObject>(mini);
    gpc.minimap = Ref<Component>(map);

    // The drill hint: a yellow callout pointing down at the drill button.
    GameObject* hint = ui.rect(canvas, "tutorial_img", {1, 0}, {-600, 240}, {220, 120});
    ui.picture(hint, art.face({220, 120}, kYellow, 36));
    ui.label(hint, "DRILL!", 46, kInk, 4);
    GameObject* pointer = ui.rect(hint, "Pointer", {0.5f, 0}, {0, -44}, {80, 50});
    ui.text(pointer, "Label", "\xE2\x96\xBC", 48, kYellow);
    hint->addComponent<Pulse>()->amount = 0.1f;
    hint->setActive(false);
    gpc.tutorial_img = Ref<GameObject>(hint);

    // Pause panel: the scene dimmed, a card with the three commands.
    GameObject* pause = ui.overlay(canvas, "pause_panel", kPauseLayer, kDim);
    GameObject* pauseCard = ui.rect(pause, "Card", {0.5f, 0.5f}, {0, 0}, {640, 640});
    ui.picture(pauseCard, art.card({640, 640}, kCard, kCardRim, 44));
    GameObject* pauseTitle = ui.rect(pause, "TitleBox", {0.5f, 0.5f}, {0, 225}, {600, 110});
    ui.shadowed(pauseTitle, "Title", "PAUSED", 84, {}, kYellow);
    ui.button(pause, "Game_Resume", "\xE2\x96\xB6  RESUME", {0.5f, 0.5f}, {0, 80}, {460, 120},
              bindCall(c, &GamePlayController::Game_Resume), kGo, Color::white());
    ui.button(pause, "Game_Restart", "\xE2\x86\xBB  RESTART", {0.5f, 0.5f}, {0, -60}, {460, 120},
              bindCall(c, &GamePlayController::Game_Restart));
    ui.button(pause, "Home_Button", "HOME", {0.5f, 0.5f}, {0, -200}, {460, 120}, bindCall(c, &GamePlayController::Home_Button),
              kPad);
    // The gear in the card's top-right corner opens the settings over the pause panel.
    settingsButton(e, pauseCard, {0.5f, 0.5f}, {240, 240}, buildSettingsPanel(e, canvas, kSettingsLayer));
    pause->setActive(false);
    gpc.pause_panel = Ref<GameObject>(pause);

    // Job-done panel: the title between two lines that fill outwards from the middle, then the
    // badge (a gold rosette behind a green seal) above it.
    GameObject* job = ui.overlay(canvas, "jobDone_panel", kResultsLayer, Color(0.02f, 0.03f, 0.07f, 0.5f));
    ui.shadowed(job, "Title", "JOB DONE!", 120, {0, 10}, kYellow);
    ui.shadowed(job, "Subtitle", "Great work on the site!", 46, {0, -190});
    const Vec2 lineSize{780, 18};
    GameObject* left = ui.rect(job, "innerleft_line", {0.5f, 0.5f}, {-410, -110}, lineSize);
    Image* leftImg = ui.picture(left, art.face(lineSize, kYellow, 9));
    leftImg->fillMethod = FillMethod::Horizontal;
    leftImg->fillOrigin = 1;
    GameObject* rightLine = ui.rect(job, "innerright_line", {0.5f, 0.5f}, {410, -110}, lineSize);
    Image* rightImg = ui.picture(rightLine, art.face(lineSize, kYellow, 9));
    rightImg->fillMethod = FillMethod::Horizontal;
    GameObject* outer = ui.rect(job, "outerbadge", {0.5f, 0.5f}, {0, 250}, {320, 320});
    ui.picture(outer, art.rosette());
    outer->setActive(false);
    GameObject* inner = ui.rect(job, "innerbadge", {0.5f, 0.5f}, {0, 250}, {220, 220});
    ui.picture(inner, art.seal());
    inner->setActive(false);
    job->setActive(false);
    gpc.jobDone_panel = Ref<GameObject>(job);
    gpc.innerleft_line = Ref<Image>(leftImg);
    gpc.innerright_line = Ref<Image>(rightImg);
    gpc.innerbadge = Ref<GameObject>(inner);
    gpc.outerbadge = Ref<GameObject>(outer);

    // Results panel: a card under a yellow ribbon, three stars that light up in turn, the coin
    // figure beside a coin, and the three level commands.
    GameObject* results = ui.overlay(canvas, "levelcomplete_panel", kResultsLayer, kDim);
    const Vec2 cardSize{1120, 760};
    GameObject* card = ui.rect(results, "Card", {0.5f, 0.5f}, {0, -30}, cardSize);
    ui.picture(card, art.card(cardSize, kCard, kCardRim, 48));
    GameObject* ribbon = ui.rect(results, "Ribbon", {0.5f, 0.5f}, {0, 350}, {800, 136});
    ui.picture(ribbon, art.face({800, 136}, kYellow, 40));
    ui.text(ribbon, "Title", "LEVEL COMPLETE", 72, kInk)
        ->gameObject()
        .getComponent<RectTransform>()
        ->anchoredPosition = {0, 5};
    GameObject* starRow = ui.rect(results, "Stars", {0.5f, 0.5f}, {0, 150}, {760, 240});
    auto* reveal = results->addComponent<StarReveal>();
    const Vec2 starPos[3] = {{-240, -20}, {0, 10}, {240, -20}};
    const float starSize[3] = {170, 220, 170};
    for (int i = 0; i < 3; ++i) {
        GameObject* slot = ui.rect(starRow, "Star_" + std::to_string(i), {0.5f, 0.5f}, starPos[i], {starSize[i], starSize[i]});
        ui.decor(slot, art.star(false));
        GameObject* lit = ui.fill(slot, "Lit");
        ui.decor(lit, art.star(true));
        lit->setActive(false);
        reveal->stars.emplace_back(lit);
    }
    GameObject* rewardCaption = ui.rect(results, "RewardCaption", {0.5f, 0.5f}, {0, -20}, {500, 56});
    ui.text(rewardCaption, "Label", "REWARD", 38, Color::bytes(170, 186, 220));
    GameObject* coinBox = ui.rect(results, "Coins", {0.5f, 0.5f}, {0, -120}, {560, 130});
    ui.picture(coinBox, art.card({560, 130}, Color(0.04f, 0.05f, 0.09f, 0.9f), Color(1, 1, 1, 0.18f), 65));
    GameObject* coinIcon = ui.rect(coinBox, "CoinIcon", {0, 0.5f}, {18, 0}, {104, 104});
    ui.decor(coinIcon, art.coin());
    Text* coins = ui.text(coinBox, "coinstext", "0 0 0 0 ", 76, kGold);
    {
        auto* rt = coins->gameObject().getComponent<RectTransform>();
        rt->sizeDelta = {-130, 0};
        rt->anchoredPosition = {55, 0};
    }
    ui.button(results, "Home_Button", "HOME", {0.5f, 0.5f}, {-360, -300}, {320, 120},
              bindCall(c, &GamePlayController::Home_Button), kPad);
    ui.button(results, "Game_Restart", "\xE2\x86\xBB  RESTART", {0.5f, 0.5f}, {0, -300}, {320, 120},
              bindCall(c, &GamePlayController::Game_Restart));
    ui.button(results, "Game_Next", "NEXT  \xE2\x96\xB6", {0.5f, 0.5f}, {360, -300}, {320, 120},
              bindCall(c, &GamePlayController::Game_Next), kGo, Color::white(), 48);
    results->setActive(false);
    gpc.levelcomplete_panel = Ref<GameObject>(results);
    gpc.coinstext = Ref<Text>(coins);

    // Level commands always on screen while playing: pause and setting the vehicle upright. The top
    // row (these, the progress bar and the minimap) sits below the top banner's strip.
    GameObject* pauseBtn = ui.button(canvas, "Game_Pause", "", {0, 1}, {30, -30 - kTopBannerStrip}, {124, 124},
                                     bindCall(c, &GamePlayController::Game_Pause));
    for (float x : {-17.0f, 17.0f}) {
        GameObject* barIcon = ui.rect(pauseBtn, "Icon", {0.5f, 0.5f}, {x, 4}, {20, 58});
        ui.image(barIcon, kInk)->raycastTarget = false;
    }
    ui.button(canvas, "ResetVehicle", "\xE2\x86\xBB  RESET", {0, 1}, {174, -30 - kTopBannerStrip}, {250, 124},
              bindCall(c, &GamePlayController::ResetVehicle), kPad, kInk, 42);

    GameObject* loading = ui.overlay(canvas, "loadingscreen", kLoadingLayer, Color(0.05f, 0.06f, 0.09f, 1));
    ui.shadowed(loading, "Label", "LOADING...", 72, {}, kYellow);
    loading->setActive(false);
    gpc.loadingscreen = Ref<GameObject>(loading);
}

GameObject* figure(Engine& e, GameObject* parent, const std::string& name, const Vec3& pos) {
    GameObject* w = node(e, parent, name, pos);
    scenekit::cylinder(e, w, 0.22f, 1.1f, {0, 0.55f, 0}, Color::bytes(240, 120, 20));
    scenekit::box(e, w, {0.3f, 0.3f, 0.3f}, {0, 1.3f, 0}, Color::bytes(230, 190, 150));
    scenekit::cylinder(e, w, 0.2f, 0.1f, {0, 1.5f, 0}, Color::bytes(250, 210, 20));
    w->addComponent<BoxCollider>(Vec3{0.5f, 1.6f, 0.5f}, Vec3{0, 0.8f, 0});  // machines stop short of people
    return w;
}

}  // namespace

void buildGamePlayScene(Engine& e) {
    // The physics world's pools are made while the scene loads, not in the level's first frame.
    e.module<Physics>();
    buildSoundBoard(e);
    buildAnalyticsLogger(e);

    // Weak phones: the frame-rate target, unloading on low memory, resolution steps in play.
    e.createObject("optimization")->addComponent<optimization>();
    e.createObject("QualitySettingsAdjusterScript")->addComponent<QualitySettingsAdjusterScript>();

    GameObject* gpcObj = e.createObject("GamePlayController");
    auto* gpc = gpcObj->addComponent<GamePlayController>();
    GameObject* vehicleParent = e.createObject("vehicle_parent");
    gpc->vehicle_parent = Ref<GameObject>(vehicleParent);

    GameObject* levels = e.createObject("Levels");
    for (GameObject* m : buildModeContainers(e, levels)) gpc->Modes.emplace_back(m);

    // UI.
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<Canvas>();
    Art art{e, canvas->addComponent<HudPictures>()};
    Ui ui{{e}, art};
    buildControlPanels(ui, canvas, *gpc);
    buildPanels(ui, canvas, *gpc);
    e.createObject("EventSystem")->addComponent<EventSystem>();

    // Driving package: camera rig (child 0 of child 0 is the player camera) and on-screen controls.
    GameObject* rig = e.createObject("driving_camera_rig");
    GameObject* pivot = node(e, rig, "Pivot", {});
    GameObject* camObj = node(e, pivot, "PlayerCamera", {0, 4, -9}, {15, 0, 0});
    auto* cam = camObj->addComponent<Camera>();
    cam->farClipPlane = 400;
    cam->setEnabled(false);  // the opening cutscene's camera shows first
    rig->addComponent<CameraRig>();
    gpc->driving_camera_rig = Ref<GameObject>(rig);
    GameObject* driving = ui.fill(canvas, "driving_controls");
    // Keys and the pad press the pedals through the game's key map, which the player can change.
    driving->addComponent<DrivingControls>()->useKeyboard = false;
    // Steering pads round and light, the pedals coloured as a driver expects them.
    const Vec2 pedalSize{190, 190};
    ui.pad(driving, "left", "\xE2\x97\x80", {0, 0}, {40, 60}, nullptr, 0, kPad, pedalSize);
    ui.pad(driving, "right", "\xE2\x96\xB6", {0, 0}, {260, 60}, nullptr, 0, kPad, pedalSize);
    auto pedal = [&](const char* name, const char* caption, Vec2 pos, const Color& faceColor) {
        GameObject* o = ui.hold(driving, name, {0, 0}, pos, pedalSize, art.face(pedalSize, faceColor, 44), Color::white());
        ui.label(o, caption, 46, Color::white(), 6);
    };
    pedal("brake", "BRAKE", {40, 290}, kStop);
    pedal("gas", "GAS", {260, 290}, kGo);
    // Steering hints: a glow behind a steering pad that swells and fades while its animator
    // plays and shrinks back to nothing when it is reset.
    GameObject* hints = ui.fill(driving, "steer_hints");
    hints->setSiblingIndex(0);  // under the pads
    auto* tut = hints->addComponent<tuthandler>();
    auto* coach = hints->addComponent<SteerHintCoach>();
    for (GameObject* pad : {driving->findChild("left"), driving->findChild("right")})
        if (pad) coach->steering.emplace_back(pad->getComponent<HoldControl>());
    coach->hints = Ref<tuthandler>(tut);
    auto swell = std::make_shared<AnimationClip>("swell", true);
    swell->key("", AnimProperty::Scale, 0, {0.9f, 0.9f, 1})
        .key("", AnimProperty::Scale, 0.4f, {1.25f, 1.25f, 1})
        .key("", AnimProperty::Scale, 0.8f, {0.9f, 0.9f, 1});
    for (bool right : {true, false}) {
        const Vec2 glow{250, 250};
        GameObject* h = ui.rect(hints, right ? "rightanimator" : "leftanimator", {0, 0},
                                {(right ? 260.0f : 40.0f) + pedalSize.x * 0.5f, 60 + pedalSize.y * 0.5f}, glow);
        h->getComponent<RectTransform>()->pivot = {0.5f, 0.5f};
        ui.picture(h, art.face(glow, kYellow, glow.x * 0.5f), Color(1, 1, 1, 0.55f))->raycastTarget = false;
        h->setLocalScale({0, 0, 1});  // the pose a reset returns to: hidden
        auto* a = h->addComponent<Animator>();
        a->addClip(swell);
        a->defaultClip = "swell";
        a->unscaledTime = true;
        (right ? tut->rightanimator : tut->leftanimator) = Ref<Animator>(a);
    }
    driving->setActive(false);
    gpc->driving_controls = Ref<GameObject>(driving);

    // Scenery.
    GameObject* sun = node(e, nullptr, "Sun", {0, 30, 0}, {50, -30, 0});
    sun->addComponent<Light>()->intensity = 1.1f;
    GameObject* workers = e.createObject("workers");
    for (int i = 0; i < 4; ++i)
        // Watching from the side of every site, clear of the ways its machines take.
        figure(e, workers, "Worker_" + std::to_string(i), {-24.0f - 2.0f * static_cast<float>(i), 0, -20});
    gpc->workers = Ref<GameObject>(workers);
    GameObject* tunnel = e.createObject("tunnel");
    scenekit::box(e, tunnel, {1.0f, 8.0f, 60.0f}, {-7, 4, 30}, Color::bytes(110, 100, 90));
    scenekit::box(e, tunnel, {1.0f, 8.0f, 60.0f}, {7, 4, 30}, Color::bytes(110, 100, 90));
    scenekit::box(e, tunnel, {15.0f, 1.0f, 60.0f}, {0, 8.5f, 30}, Color::bytes(95, 88, 80));
    // Solid as drawn, like every site's walls.
    tunnel->addComponent<BoxCollider>(Vec3{1.0f, 8.0f, 60.0f}, Vec3{-7, 4, 30});
    tunnel->addComponent<BoxCollider>(Vec3{1.0f, 8.0f, 60.0f}, Vec3{7, 4, 30});
    tunnel->addComponent<BoxCollider>(Vec3{15.0f, 1.0f, 60.0f}, Vec3{0, 8.5f, 30});
    tunnel->setActive(false);
    gpc->tunnel = Ref<GameObject>(tunnel);
    GameObject* traffic = e.createObject("Traffic");
    for (int i = 0; i < 2; ++i) {
        GameObject* car = node(e, traffic, "modecarsobj_" + std::to_string(i), {-30.0f + 60.0f * static_cast<float>(i), 0, 40});
        scenekit::box(e, car, {1.8f, 1.2f, 4.0f}, {0, 0.6f, 0}, i ? Color::bytes(40, 90, 200) : Color::bytes(200, 40, 40));
        car->addComponent<BoxCollider>(Vec3{1.8f, 1.2f, 4.0f}, Vec3{0, 0.6f, 0});  // parked: a machine stops at it
        gpc->modecarsobj.emplace_back(car);
    }
    GameObject* envPos = node(e, nullptr, "EnvSpownPosition", {0, 0, 0});
    gpc->EnvSpownPosition = Ref<GameObject>(envPos);

    // Templates, last and inactive.
    GameObject* templates = e.createObject("Templates");
    templates->setActive(false);
    for (GameObject* v : buildVehicleTemplates(e, templates)) gpc->Vehicles.emplace_back(v);
    fitVehicleTools(e, gpc->Vehicles);  // work-site tools: the drill bit, the roller's sweep
    GameObject* broken = node(e, templates, "destroyed_road", {});
    scenekit::box(e, broken, {3.8f, 0.25f, 3.8f}, {0, 0.12f, 0}, Color::bytes(70, 65, 60));
    gpc->destroyed_road = Ref<GameObject>(broken);
    GameObject* env = node(e, templates, "Envirnment", {});
    for (int i = 0; i < 6; ++i) {
        const float x = (i % 2 ? 1.0f : -1.0f) * (40.0f + 6.0f * static_cast<float>(i));
        GameObject* tree = node(e, env, "Tree_" + std::to_string(i), {x, 0, -20.0f + 12.0f * static_cast<float>(i)});
        scenekit::cylinder(e, tree, 0.35f, 3.0f, {0, 1.5f, 0}, Color::bytes(110, 75, 40));
        scenekit::box(e, tree, {2.6f, 2.6f, 2.6f}, {0, 4.0f, 0}, Color::bytes(70, 140, 60));
        tree->addComponent<BoxCollider>(Vec3{0.7f, 3.0f, 0.7f}, Vec3{0, 1.5f, 0});  // the trunk
    }
    gpc->Envirnment = Ref<GameObject>(env);
}

}  // namespace sw::game
