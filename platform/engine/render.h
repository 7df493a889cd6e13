// What the scene draws, without drawing it: textures, meshes and materials (shared assets), the
// mesh renderer, camera and light components, the scene's sky and fog, and the Rendering module
// that hands every frame to a backend (the null twin headless, OpenGL on the desktop).
//
// Rules of use:
//  - Space is left-handed: x right, y up, z forward. A triangle's front is the side from which
//    its corners run clockwise: cross(b - a, c - a) points out of the front (OpenGL backends set
//    glFrontFace(GL_CW) after the projection below). Matrices are column-major, column vectors.
//  - Materials are shared: writing a material every renderer of it uses changes them all at once.
//    MeshRenderer::material() gives the renderer its own copy, made once, on first call.
//  - Textures, meshes and materials carry a revision number that grows on every change through
//    their setters, so a backend can keep GPU copies and refresh only what changed.
//  - The sky, fog and ambient colour are per engine (RenderSettings); scene builders set them.
//  - Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace sw {

// ---- maths for drawing -------------------------------------------------------------------------

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    static Mat4 identity() { return {}; }
    static Mat4 translation(const Vec3& t);
    static Mat4 rotation(const Quat& q);
    static Mat4 scale(const Vec3& s);
    static Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
    // Left-handed perspective (view space looks along +z) onto OpenGL clip space (z in -w..w).
    static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    static Mat4 orthographic(float halfHeight, float aspect, float nearZ, float farZ);
    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(const Vec3& p) const;      // w = 1, divided by the result's w
    Vec3 transformDirection(const Vec3& d) const;  // w = 0
    Mat4 inverse() const;                          // general; identity when singular
};

// The object's full local-to-world matrix (parents' scale included, which lossyScale only
// approximates under rotation).
Mat4 worldMatrix(const GameObject& obj);

// ---- assets ------------------------------------------------------------------------------------

// An RGBA8 image made in code, rows from the bottom (v = 0) up.
//
// A texture may be given a painter instead of pixels: it runs once, on the first read or write
// of the pixels, so a picture that nothing draws (a headless run, a panel never opened) costs
// neither the painting nor the memory. What the painter writes counts as the texture's first
// revision: a backend that read revision() before the pixels sees no change afterwards.
class Texture {
public:
    // Sizes are clamped into 1..4096. Pixels start opaque white.
    Texture(int width, int height, std::string name = "");
    // Pixels start opaque white and then `paint` runs on them, at the first use of the pixels.
    Texture(int width, int height, std::string name, std::function<void(Texture&)> paint);
    std::string name;
    bool repeat = true;    // wrap mode: repeat (tiling tracks) or clamp
    bool filtered = true;  // bilinear, or nearest

    int width() const { return w_; }
    int height() const { return h_; }
    const std::vector<uint8_t>& pixels() const {  // width * height * 4 bytes
        if (px_.empty()) ready();
        return px_;
    }
    Color pixel(int x, int y) const;              // clear when out of range
    void setPixel(int x, int y, const Color& c);  // ignored when out of range
    void fill(const Color& c);
    // Every pixel at once, width * height * 4 bytes as pixels() lays them out; ignored when the
    // size differs.
    void assignPixels(std::vector<uint8_t> rgba);
    uint64_t revision() const { return rev_; }
    bool painted() const { return !paint_; }  // false while a painter waits for the first use

    static std::shared_ptr<Texture> solid(const Color& c, int size = 4, std::string name = "");
    // Bands of `band` pixels, alternating a and b (across x, or across y when !vertical).
    static std::shared_ptr<Texture> stripes(const Color& a, const Color& b, int width, int height, int band,
                                            bool vertical = true, std::string name = "");
    // Speckled ground: base colour varied by up to +-variation per pixel, in grains of `grain` pixels.
    static std::shared_ptr<Texture> gravel(const Color& base, float variation, uint64_t seed, int size = 64,
                                           int grain = 2, std::string name = "");

private:
    void ready() const;  // runs a waiting painter; makes the white start when no pixels are held
    int w_, h_;
    mutable std::vector<uint8_t> px_;
    mutable std::function<void(Texture&)> paint_;
    mutable uint64_t rev_ = 1;
};

struct Bounds {
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

// Triangle lists. normals, uvs and colours are either empty or one per position.
class Mesh {
public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;  // three per triangle

    int vertexCount() const { return static_cast<int>(positions.size()); }
    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    // Index range, attribute sizes and triangle count checked; `why` says what is wrong.
    bool valid(std::string* why = nullptr) const;
    Bounds bounds() const;
    void recalculateNormals();  // smooth, area weighted
    // Appends `other` placed by position, rotation and scale (normals follow correctly under
    // non-uniform scale). A tint fills the colours of the appended part (and white for parts
    // that had none once any part has colours).
    void append(const Mesh& other, const Vec3& position = {}, const Quat& rotation = {},
                const Vec3& scale = Vec3::one());
    void append(const Mesh& other, const Vec3& position, const Quat& rotation, const Vec3& scale, const Color& tint);
    // Call after writing the arrays directly, so backends re-upload.
    void touch() { ++rev_; }
    uint64_t revision() const { return rev_; }

    // Builders, centred on the origin, uvs 0..1 per face.
    static Mesh box(const Vec3& size = Vec3::one());
    static Mesh cylinder(float radius = 0.5f, float height = 1.0f, int segments = 16);  // along y
    static Mesh sphere(float radius = 0.5f, int segments = 16, int rings = 8);
    static Mesh plane(float width = 10.0f, float depth = 10.0f, int cellsX = 1, int cellsZ = 1);  // faces +y
    struct Part {
        const Mesh* mesh = nullptr;
        Vec3 position;
        Quat rotation;
        Vec3 scale = Vec3::one();
        bool tinted = false;
        Color tint;
    };
    static Mesh combine(const std::vector<Part>& parts, std::string name = "");

private:
    uint64_t rev_ = 1;
};

// Shader name, colour, named textures, main texture placement and named floats and colours.
// Shader names the game uses: "Standard", "Unlit", "Custom/Matcap Emission", "Skybox".
class Material {
public:
    explicit Material(std::string shader = "Standard", std::string name = "");
    std::string name;

    const std::string& shaderName() const { return shader_; }
    void setShader(std::string shader);
    Color color() const { return color_; }
    void setColor(const Color& c);

    void setTexture(std::string_view property, std::shared_ptr<Texture> tex);  // empty clears it
    std::shared_ptr<Texture> getTexture(std::string_view property) const;      // empty when unset
    bool hasTexture(std::string_view property) const { return getTexture(property) != nullptr; }
    std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> tex) { setTexture("_MainTex", std::move(tex)); }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }

    Vec2 mainTextureOffset() const { return offset_; }
    void setMainTextureOffset(const Vec2& o);
    Vec2 mainTextureScale() const { return scale_; }
    void setMainTextureScale(const Vec2& s);

    void setFloat(std::string_view property, float v);
    float getFloat(std::string_view property, float fallback = 0.0f) const;
    bool hasFloat(std::string_view property) const;
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    void setColor(std::string_view property, const Color& c);  // e.g. "_EmissionColor"
    Color getColor(std::string_view property, const Color& fallback = Color::black()) const;
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }

    uint64_t revision() const { return rev_; }

private:
    std::string shader_;
    Color color_ = Color::white();
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    Vec2 offset_{0, 0};
    Vec2 scale_{1, 1};
    uint64_t rev_ = 1;
};

// ---- components --------------------------------------------------------------------------------

class MeshRenderer : public Component {
    SW_COMPONENT(MeshRenderer)
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material);
    // A copy shares the template's current material (its own instance included) until it asks
    // for its own.
    MeshRenderer(const MeshRenderer& o);

    std::shared_ptr<Mesh> mesh;
    bool castShadows = true;
    // Site dressing that a low quality level leaves out beyond its detail distance (looks only:
    // never set it on anything the player needs to see).
    bool farDetail = false;

    // The material drawn: the shared one, or this renderer's own copy once material() made it.
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    // Puts a (shared) material on the renderer; its own copy, if any, is dropped.
    void setSharedMaterial(std::shared_ptr<Material> m);
    void setMaterial(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }
    // This renderer's own material: copied from the shared one on the first call (a fresh
    // "Standard" material when none was set), the same copy after that.
    const std::shared_ptr<Material>& material();
    bool hasOwnMaterial() const { return own_; }

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;

private:
    std::shared_ptr<Material> material_;
    bool own_ = false;
};

// Normalised rectangle of the screen (0..1 from the bottom left).
struct ViewportRect {
    float x = 0, y = 0, w = 1, h = 1;
    bool operator==(const ViewportRect&) const = default;
};

enum class CameraClear { Skybox, SolidColor, DepthOnly };

// Enabled or not through Component::setEnabled. Cameras draw in increasing depth, each over the
// ones before it, into its viewport rectangle.
class Camera : public Component {
    SW_COMPONENT(Camera)
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half height in world units
    CameraClear clear = CameraClear::Skybox;
    Color backgroundColor = Color::bytes(49, 77, 121);
    ViewportRect viewport;

    Mat4 viewMatrix() const;  // world to camera space (the object's scale ignored)
    Mat4 projectionMatrix(float aspect) const;

    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;
};

enum class LightType { Directional, Point };

// A directional light shines along its object's forward axis.
class Light : public Component {
    SW_COMPONENT(Light)
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;  // point lights
    bool shadows = false;

    Vec3 direction() const { return gameObject().forward(); }
    void fields(FieldVisitor& f) override;
    void onEnable() override;
    void onDisable() override;
};

// The scene's sky and atmosphere.
struct RenderSettings {
    std::shared_ptr<Material> skybox;  // "Skybox" shader; "_Rotation" turns it (degrees about y)
    Color ambientLight = Color::gray(0.4f);
    bool fog = false;
    Color fogColor = Color::gray(0.5f);
    float fogDensity = 0.01f;
};

// ---- backend and module ------------------------------------------------------------------------

// What drawing may spend at a quality level (the engine's 0 low .. 2 high), so a weak phone stays
// smooth. The resolution steps of the game (the device's render size against the display's)
// multiply the render scale; the backends apply the rest.
struct RenderCosts {
    float renderScale = 1;        // of the window's pixels
    int maxRenderHeight = 0;      // rows drawn at most (0: no cap); wider windows are scaled down to it
    bool blobShadows = true;      // the soft shadows under bodies
    float detailDistance = 0;     // farDetail renderers farther than this are skipped (0: all drawn)
    int viewportCameraEvery = 1;  // cameras drawing into a part of the screen (the minimap) redraw
                                  // every Nth frame and show their last picture in between
};
// The costs of a quality level (clamped into 0..2).
const RenderCosts& renderCostsFor(int qualityLevel);
// The fraction of the window's pixels drawn for a window `windowHeight` rows high, at the
// quality level's costs and the device's resolution step `resolutionFraction` (0..1).
float renderScaleFor(const RenderCosts& costs, int windowHeight, float resolutionFraction);

// One frame of drawing, gathered for a backend.
struct DrawItem {
    Mat4 world;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;  // never null: a default material stands in
    const MeshRenderer* renderer = nullptr;
};
// A soft shadow on what lies below a body: cheap, and it grounds the machines. Placed once a
// frame for every camera that shows it.
struct BlobShadow {
    Vec3 centre;      // on the ground under the body, lifted clear of it
    float sizeX = 0;  // extent of the shadow's square across x and z
    float sizeZ = 0;
};
// The light the scene is lit by: the first directional light, else a high morning sun.
struct SunLight {
    Vec3 direction;  // unit length, the way the light travels
    Color color;     // intensity included
};
struct CameraView {
    const Camera* camera = nullptr;
    Mat4 view;
    Vec3 position;
};
struct FrameList {
    std::vector<DrawItem> items;      // every active, enabled renderer with a valid mesh
    std::vector<CameraView> cameras;  // every active, enabled camera, by increasing depth
    std::vector<const Light*> lights;
    SunLight sun;
    std::vector<BlobShadow> shadows;  // only when FrameRequest::blobShadows asked for them
    const RenderSettings* settings = nullptr;
};
// What a backend wants gathered beyond the plain lists (what costs a look into the world).
struct FrameRequest {
    bool blobShadows = false;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    // Draws the frame (Rendering::gather gives the scene's contents). With no camera the screen
    // is cleared and only the UI is drawn.
    virtual void renderFrame(Engine& engine) = 0;
    // A PNG of the last frame; false with the reason when it cannot.
    virtual bool screenshot(const std::string& path, std::string* why) = 0;
};

// Headless: draws nothing, counts frames, has no pixels to save.
class NullRenderBackend : public RenderBackend {
public:
    const char* name() const override { return "null"; }
    void renderFrame(Engine&) override { ++frames_; }
    bool screenshot(const std::string& path, std::string* why) override;
    int64_t frames() const { return frames_; }

private:
    int64_t frames_ = 0;
};

class Rendering : public EngineModule {
public:
    explicit Rendering(Engine& e);
    ~Rendering() override;

    void setBackend(std::unique_ptr<RenderBackend> b);  // null: back to the null twin
    RenderBackend& backend() { return *backend_; }
    NullRenderBackend* nullBackend();  // when the null twin is in use

    RenderSettings& settings() { return settings_; }
    const RenderSettings& settings() const { return settings_; }

    // What to draw this frame. Pointers are valid until game code runs again.
    FrameList gather(const FrameRequest& request = {});
    std::vector<Camera*> enabledCameras();  // active and enabled, by increasing depth
    bool screenshot(const std::string& path, std::string* why);
    int64_t framesRendered() const { return frames_; }

    void run(Phase p, const Time& t) override;

private:
    friend class MeshRenderer;
    friend class Camera;
    friend class Light;
    template <class T>
    static void addTo(std::vector<Ref<T>>& v, T* c);
    template <class T>
    static void removeFrom(std::vector<Ref<T>>& v, T* c);

    Engine& engine_;
    std::unique_ptr<RenderBackend> backend_;
    RenderSettings settings_;
    std::vector<Ref<MeshRenderer>> renderers_;
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<Light>> lights_;
    void placeShadows(FrameList& f);

    std::shared_ptr<Material> fallback_;
    struct MeshBounds {
        std::weak_ptr<Mesh> owner;
        uint64_t revision = 0;
        Bounds bounds;
    };
    std::unordered_map<const Mesh*, MeshBounds> meshBounds_;  // pruned as the meshes go
    int64_t frames_ = 0;
};

}  // namespace sw
