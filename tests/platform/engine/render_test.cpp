// Materials shared versus own copies, the asset registry's unloading, mesh builders, and what the
// Rendering module hands its backend.
#include <gtest/gtest.h>

#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

using namespace sw;

namespace {
// GoogleTest builds a fresh fixture for each TEST_F, so no objects, assets or settings carry over
// from one test's engine to the next. The member e is constructed before the constructor body
// runs, so Log::clear() also drops whatever the engine logged while starting up.
struct RenderTest : ::testing::Test {
    RenderTest() {
        Log::setEcho(false);
        Log::clear();
    }
    Engine e{EngineConfig{"", 1, false}};
};

// Compares axis by axis so that a failure names the component that is off. The tolerance is
// absolute, so callers pass a wider eps where float error builds up, as the inverse matrix check
// does.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(RenderTest, MaterialIsSharedUntilARendererAsksForItsOwnCopyMadeOnce) {
    auto shared = std::make_shared<Material>("Custom/Matcap Emission", "paint");
    auto mesh = std::make_shared<Mesh>(Mesh::box());
    auto* a = e.createObject("a")->addComponent<MeshRenderer>(mesh, shared);
    auto* b = e.createObject("b")->addComponent<MeshRenderer>(mesh, shared);

    // Writing the shared material shows on both renderers.
    auto red = Texture::solid(Color(1, 0, 0));
    shared->setTexture("_MainTex", red);
    EXPECT_EQ(a->sharedMaterial()->mainTexture(), red);
    EXPECT_EQ(b->sharedMaterial()->mainTexture(), red);

    auto own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->material(), own) << "the copy is made once";
    EXPECT_EQ(a->sharedMaterial(), own) << "the renderer now draws its own copy";
    EXPECT_EQ(own->shaderName(), "Custom/Matcap Emission");
    EXPECT_EQ(own->mainTexture(), red) << "the copy starts as the shared material was";

    // From here on, writes go to the copy. The shared material must keep its zero offset and red
    // texture, and b, which never called material(), must still point at the shared one.
    own->setMainTextureOffset({0, -4});
    own->setTexture("_MainTex", Texture::solid(Color(0, 0, 1)));
    EXPECT_EQ(shared->mainTextureOffset(), Vec2(0, 0));
    EXPECT_EQ(shared->mainTexture(), red);
    EXPECT_EQ(b->sharedMaterial(), shared);

    // Giving a shared material back drops the own copy; the next material() copies again.
    a->setSharedMaterial(shared);
    EXPECT_FALSE(a->hasOwnMaterial());
    // The local own still keeps the first copy alive, so a new copy cannot land at the same
    // address and the inequality really proves that a second copy was made.
    EXPECT_NE(a->material(), own);

    // A spawned copy shares its template's material until it asks for its own.
    GameObject* copy = e.instantiate(b->gameObject());
    // The template is b because a already draws a copy of its own at this point, while b still
    // refers to the shared material.
    auto* cb = copy->getComponent<MeshRenderer>();
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->sharedMaterial(), shared);
    EXPECT_FALSE(cb->hasOwnMaterial());
}

TEST_F(RenderTest, MaterialPropertiesByName) {
    Material m("Skybox");
    EXPECT_FALSE(m.hasTexture("_EmissionTex"));
    EXPECT_EQ(m.getTexture("_EmissionTex"), nullptr);
    // The second argument is the fallback returned for a property that was never set.
    EXPECT_FLOAT_EQ(m.getFloat("_Rotation", -1), -1);
    uint64_t rev = m.revision();
    m.setFloat("_Rotation", 12.5f);
    EXPECT_FLOAT_EQ(m.getFloat("_Rotation"), 12.5f);
    // Every holder of the material sees the same object, so a growing revision is how a change can
    // be noticed without comparing properties.
    EXPECT_GT(m.revision(), rev);
    auto t = Texture::solid(Color::white());
    m.setTexture("_EmissionTex", t);
    EXPECT_EQ(m.getTexture("_EmissionTex"), t);
    // Setting a null texture takes the property away, so hasTexture() goes back to false instead
    // of reporting a null entry.
    m.setTexture("_EmissionTex", nullptr);
    EXPECT_FALSE(m.hasTexture("_EmissionTex"));
}

// Builds a chain of ownership: the renderer holds the material "held", which holds the texture
// "viaMaterial". The registry's own reference must not count as a use, or nothing could ever be
// unloaded.
TEST_F(RenderTest, UnloadUnusedFreesOnlyWhatNothingElseHolds) {
    auto& assets = e.module<Assets>();
    auto held = assets.add("held", std::make_shared<Material>("Standard", "held"));
    assets.add("viaMaterial", Texture::solid(Color(0, 1, 0)));
    held->setTexture("_MainTex", assets.get<Texture>("viaMaterial"));
    assets.add("lonely", Texture::solid(Color(1, 1, 0)));
    assets.add("jingle", AudioClip::click("jingle"));
    auto* r = e.createObject("r")->addComponent<MeshRenderer>(std::make_shared<Mesh>(Mesh::box()), held);
    // Without this reset the local pointer would keep the material in use after the renderer lets
    // go, and the second unload below would free nothing.
    held.reset();

    EXPECT_EQ(assets.unloadUnused(), 2);  // the lonely texture and the clip
    EXPECT_EQ(assets.get<Texture>("lonely"), nullptr);
    EXPECT_EQ(assets.get<AudioClip>("jingle"), nullptr);
    ASSERT_NE(assets.get<Material>("held"), nullptr);
    EXPECT_NE(assets.get<Texture>("viaMaterial"), nullptr);
    EXPECT_EQ(assets.get<Texture>("held"), nullptr) << "names are per type";

    // Once the renderer lets go, the material goes, and then the texture only it held.
    r->setSharedMaterial(nullptr);
    // A single call has to free both. The texture becomes unused only once the material holding it
    // is gone, so checking each entry just once could leave it behind, depending on the order.
    EXPECT_EQ(assets.unloadUnused(), 2);
    EXPECT_EQ(assets.count(), 0);
    EXPECT_EQ(assets.unloadUnused(), 0);
}

TEST_F(RenderTest, AssetsGetOrMakeMakesOnce) {
    auto& assets = e.module<Assets>();
    int made = 0;
    // Counts its runs, so the test can tell a factory that was skipped from one that ran and had
    // its result thrown away.
    auto make = [&] {
        ++made;
        return std::make_shared<Material>("Unlit");
    };
    auto m1 = assets.getOrMake<Material>("road", make);
    auto m2 = assets.getOrMake<Material>("road", make);
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(made, 1);
}

TEST(MeshTest, BuildersAreValidAndFaceOutwards) {
    struct Case {
        const char* name;
        Mesh mesh;
        // True for shapes that enclose the origin, where the direction from the origin to a
        // triangle's middle points outwards. The plane has no inside, so its front is taken to be
        // +Y.
        bool closed;
    } cases[] = {
        {"box", Mesh::box({2, 1, 3}), true},
        {"cylinder", Mesh::cylinder(0.5f, 2.0f, 12), true},
        {"sphere", Mesh::sphere(1.0f, 12, 6), true},
        {"plane", Mesh::plane(4, 2, 3, 2), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_TRUE(c.mesh.valid(&why)) << why;
        EXPECT_GT(c.mesh.triangleCount(), 0);
        EXPECT_EQ(c.mesh.normals.size(), c.mesh.positions.size());
        EXPECT_EQ(c.mesh.uvs.size(), c.mesh.positions.size());
        int wrong = 0, degenerate = 0;
        for (size_t i = 0; i < c.mesh.indices.size(); i += 3) {
            Vec3 a = c.mesh.positions[c.mesh.indices[i]], b = c.mesh.positions[c.mesh.indices[i + 1]],
                 d = c.mesh.positions[c.mesh.indices[i + 2]];
            // The cross product follows the winding order and its length is twice the triangle's
            // area, so a near-zero length means a collapsed triangle. A triangle of exactly zero
            // area also counts as wrong, because its dot product is 0.
            Vec3 n = cross(b - a, d - a);
            if (n.length() < 1e-6f) ++degenerate;
            // For the box {2, 1, 3}, a triangle on the top face has its middle at y = 0.5 and
            // should have a normal along +Y, which gives a positive dot product. Wound the other
            // way, the normal is -Y and the product is negative.
            Vec3 outward = c.closed ? (a + b + d) * (1.0f / 3.0f) : Vec3{0, 1, 0};
            if (dot(n, outward) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "triangles wound inwards";
        EXPECT_EQ(degenerate, 0);
    }
    Bounds b = Mesh::box({2, 1, 3}).bounds();
    expectNear(b.size(), {2, 1, 3});
}

TEST(MeshTest, CombinePlacesPartsAndKeepsFrontsOutside) {
    Mesh cube = Mesh::box();
    Mesh wheel = Mesh::cylinder(0.3f, 0.2f, 8);
    // Three cases in one mesh: a stretched part without a tint, a turned part with a tint, and a
    // part mirrored by a negative x scale. Mirroring reverses the winding, so combine() has to
    // turn those triangles back round.
    Mesh m = Mesh::combine({{&cube, {0, 1, 0}, Quat{}, {2, 1, 1}, false, {}},
                            {&wheel, {1, 0, 0}, Quat::euler({0, 0, 90}), {1, 1, 1}, true, Color(0.1f, 0.1f, 0.1f)},
                            {&cube, {-3, 0, 0}, Quat{}, {-1, 1, 1}, false, {}}},
                           "truck");
    std::string why;
    // An assertion that stops the test, since the code below indexes the colours and positions
    // directly.
    ASSERT_TRUE(m.valid(&why)) << why;
    EXPECT_EQ(m.vertexCount(), 2 * cube.vertexCount() + wheel.vertexCount());
    EXPECT_EQ(m.triangleCount(), 2 * cube.triangleCount() + wheel.triangleCount());
    // One tinted part is enough to give every vertex a colour.
    EXPECT_EQ(m.colors.size(), m.positions.size());
    EXPECT_EQ(m.colors[0], Color::white()) << "untinted parts read white";
    // Vertices are laid out in part order, so the wheel's first vertex comes right after those of
    // the first cube.
    EXPECT_EQ(m.colors[cube.vertexCount()], Color(0.1f, 0.1f, 0.1f));
    Bounds b = m.bounds();
    // The cylinder's axis is turned from y to x, so the wheel at x = 1 with length 0.2 reaches 1 +
    // 0.1 = 1.1, past the stretched cube's 1.0. The top is the first cube's 1 + 0.5. In the
    // minimum, x = -3 - 0.5 and y = -0.5 both come from the mirrored cube, as the wheel only goes
    // down to -0.3.
    expectNear(b.max, {1.1f, 1.5f, 0.5f}, 1e-4f);
    expectNear(b.min, {-3.5f, -0.5f, -0.5f}, 1e-4f);
    // The mirrored cube (last part) still faces outwards about its own centre.
    size_t firstTri = static_cast<size_t>(cube.triangleCount() + wheel.triangleCount()) * 3;
    for (size_t i = firstTri; i < m.indices.size(); i += 3) {
        Vec3 p = m.positions[m.indices[i]], q = m.positions[m.indices[i + 1]], r = m.positions[m.indices[i + 2]];
        // The outward test only works about a shape's own centre, so the part's offset of -3 on x
        // is taken off first.
        Vec3 mid = (p + q + r) * (1.0f / 3.0f) - Vec3{-3, 0, 0};
        ASSERT_GT(dot(cross(q - p, r - p), mid), 0) << "triangle " << (i - firstTri) / 3;
    }
}

TEST(TextureTest, GeneratorsAndBounds) {
    // With stripes two pixels wide, x = 0 and 1 are white, 2 and 3 black, 4 and 5 white again; x =
    // 5 is in stripe 5 / 2 = 2, an even one.
    auto s = Texture::stripes(Color::white(), Color::black(), 8, 2, 2);
    EXPECT_EQ(s->pixel(0, 0), Color::white());
    EXPECT_EQ(s->pixel(1, 1), Color::white());
    EXPECT_EQ(s->pixel(2, 0), Color::black());
    EXPECT_EQ(s->pixel(5, 1), Color::white());
    EXPECT_EQ(s->pixel(8, 0), Color::clear()) << "out of range reads clear";
    s->setPixel(-1, 0, Color::black());  // ignored, no write past the buffer
    // Four bytes per pixel, so 8 * 2 * 4 = 64 bytes, unchanged by the ignored write.
    EXPECT_EQ(s->pixels().size(), 8u * 2u * 4u);

    auto g1 = Texture::gravel(Color::gray(0.5f), 0.2f, 7, 16);
    auto g2 = Texture::gravel(Color::gray(0.5f), 0.2f, 7, 16);
    auto g3 = Texture::gravel(Color::gray(0.5f), 0.2f, 8, 16);
    EXPECT_EQ(g1->pixels(), g2->pixels()) << "same seed, same gravel";
    EXPECT_NE(g1->pixels(), g3->pixels());
    // Two flat images would also pass the same-seed comparison, so one row is checked for at least
    // one pixel that differs from its first.
    bool varied = false;
    for (int x = 1; x < 16; ++x) varied |= !(g1->pixel(x, 3) == g1->pixel(0, 3));
    EXPECT_TRUE(varied);

    // Sizes are clamped to the range 1 to 4096 on each axis: 100000 becomes 4096 and -5 becomes 1.
    Texture huge(100000, -5);
    EXPECT_EQ(huge.width(), 4096);
    EXPECT_EQ(huge.height(), 1);
}

// A painted texture paints once, at the first use of its pixels, from the white start, and the
// painting is its first revision; a write before any read lands on top of the painting.
TEST(TextureTest, PainterRunsOnceAtFirstUse) {
    // Shared by the painters of all three textures below, so the expected count carries on from
    // one texture to the next.
    int runs = 0;
    // The painter reads and writes the texture it is painting. Those calls must not start the
    // painting again, or it would recurse without end.
    auto paint = [&runs](Texture& t) {
        ++runs;
        EXPECT_EQ(t.pixel(1, 0), Color::white()) << "the painter starts from white";
        t.setPixel(0, 0, Color::black());
    };
    Texture read(2, 1, "read", paint);
    // Reading the revision or the size must not count as a use of the pixels; runs is still 0
    // after it.
    const uint64_t rev = read.revision();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(read.painted());
    EXPECT_EQ(read.width(), 2) << "the size is known without painting";
    EXPECT_EQ(read.pixels().size(), 8u);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(read.painted());
    EXPECT_EQ(read.pixel(0, 0), Color::black());
    EXPECT_EQ(read.revision(), rev) << "a backend that read the revision first sees no change";
    read.pixel(1, 0);
    EXPECT_EQ(runs, 1);

    Texture written(2, 1, "written", paint);
    // The painter runs first and this write follows. Pixel (0, 0) therefore shows the painted
    // black, while (1, 0) ends up clear instead of the white the painter left.
    written.setPixel(1, 0, Color::clear());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(written.pixel(0, 0), Color::black());
    EXPECT_EQ(written.pixel(1, 0), Color::clear());
    EXPECT_GT(written.revision(), rev);

    Texture filled(2, 1, "filled", paint);
    filled.fill(Color::clear());
    EXPECT_EQ(runs, 2) << "a fill replaces every pixel: nothing to paint";
    // Reading after the fill must not set off the skipped painter, which would put black back at
    // this pixel.
    EXPECT_EQ(filled.pixel(0, 0), Color::clear());
    // A 2 by 1 texture takes exactly 8 bytes, so these 4 leave the pixels as they were.
    filled.assignPixels({1, 2, 3, 4});  // the wrong size: ignored
    EXPECT_EQ(filled.pixel(0, 0), Color::clear());
}

TEST(Mat4Test, ProjectionWorldAndView) {
    // The view looks along +z and depth maps near to -1 and far to 1. At distance 10 the top edge
    // is at tan(30 degrees) * 10, about 5.77, because 60 degrees is the full vertical angle.
    Mat4 p = Mat4::perspective(60, 16.0f / 9.0f, 0.5f, 400);
    EXPECT_NEAR(p.transformPoint({0, 0, 0.5f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(p.transformPoint({0, 0, 400}).z, 1.0f, 1e-3f);
    // A point on the top edge of a 60 degree view lands on y = 1.
    EXPECT_NEAR(p.transformPoint({0, std::tan(30 * kDeg2Rad) * 10, 10}).y, 1.0f, 1e-4f);

    Engine e{EngineConfig{"", 1, false}};
    GameObject* parent = e.createObject("p");
    parent->setPosition({1, 2, 3});
    parent->setEulerAngles({0, 90, 0});
    parent->setLocalScale({2, 2, 2});
    GameObject* child = e.createObject("c", parent);
    child->setLocalPosition({0, 0, 1});
    child->setLocalEulerAngles({30, 0, 0});
    // The matrix must chain the parent's scale, turn and position. The child's origin (0, 0, 1) is
    // doubled to (0, 0, 2), turned 90 degrees about y to (2, 0, 0), then moved to (3, 2, 3).
    Mat4 w = worldMatrix(*child);
    expectNear(w.transformPoint({0.5f, 0, 0}), child->transformPoint({0.5f, 0, 0}));
    Mat4 inv = w.inverse();
    expectNear(inv.transformPoint(w.transformPoint({1, 2, 3})), {1, 2, 3}, 1e-3f);

    auto* cam = e.createObject("cam")->addComponent<Camera>();
    cam->gameObject().setPosition({0, 0, -10});
    cam->gameObject().setEulerAngles({0, 90, 0});  // looking along +x
    // The point is 5 units along +x from the camera, which looks that way, so in view space it is
    // straight ahead at z = 5.
    expectNear(cam->viewMatrix().transformPoint({5, 0, -10}), {0, 0, 5});
}

TEST_F(RenderTest, GatherWalksActiveRenderersCamerasByDepthAndTheSky) {
    auto mesh = std::make_shared<Mesh>(Mesh::box());
    auto mat = std::make_shared<Material>();
    GameObject* root = e.createObject("root");
    root->setPosition({10, 0, 0});
    auto* shown = e.createObject("shown", root)->addComponent<MeshRenderer>(mesh, mat);
    shown->gameObject().setLocalPosition({0, 1, 0});
    e.createObject("off")->addComponent<MeshRenderer>(mesh, mat)->setEnabled(false);
    e.createObject("hidden")->addComponent<MeshRenderer>(mesh, mat)->gameObject().setActive(false);
    // The two missing pieces are handled differently: without a material the renderer is still
    // listed, while without a mesh there is nothing to draw and it is skipped.
    auto* noMat = e.createObject("noMat")->addComponent<MeshRenderer>(mesh, nullptr);
    e.createObject("noMesh")->addComponent<MeshRenderer>(nullptr, mat);

    auto* minimap = e.createObject("minimap")->addComponent<Camera>();
    // The minimap is created before the player camera but has the higher depth, so the expected
    // order can only come from sorting by depth.
    minimap->depth = 2;
    minimap->viewport = {0.7f, 0.7f, 0.3f, 0.3f};
    auto* player = e.createObject("player")->addComponent<Camera>();
    player->farClipPlane = 250;
    auto* cut = e.createObject("cutscene")->addComponent<Camera>();
    cut->setEnabled(false);
    e.createObject("sun")->addComponent<Light>();

    auto& rendering = e.module<Rendering>();
    auto sky = std::make_shared<Material>("Skybox");
    rendering.settings().skybox = sky;

    FrameList f = rendering.gather();
    ASSERT_EQ(f.items.size(), 2u);
    EXPECT_EQ(f.items[0].renderer, shown);
    expectNear(f.items[0].world.transformPoint({}), {10, 1, 0});
    EXPECT_EQ(f.items[1].renderer, noMat);
    EXPECT_NE(f.items[1].material, nullptr) << "a stand-in material is drawn";
    ASSERT_EQ(f.cameras.size(), 2u);
    EXPECT_EQ(f.cameras[0].camera, player);
    EXPECT_EQ(f.cameras[1].camera, minimap);
    EXPECT_EQ(f.lights.size(), 1u);
    // The light object was never turned, so it shines along its own forward axis, +z.
    expectNear(f.sun.direction, {0, 0, 1});
    EXPECT_EQ(f.settings->skybox, sky);
    EXPECT_TRUE(f.shadows.empty()) << "shadows only when asked for";

    // Switching cameras over, as a cutscene does.
    player->setEnabled(false);
    cut->setEnabled(true);
    auto cams = rendering.enabledCameras();
    ASSERT_EQ(cams.size(), 2u);
    EXPECT_EQ(cams[0], cut);

    // A removed renderer leaves the list at the end of the frame.
    e.destroy(&shown->gameObject());
    // destroy() only takes effect at the end of a frame, so one has to run before the list is
    // gathered. The renderer without a material is the one left.
    e.frame();
    EXPECT_EQ(rendering.gather().items.size(), 1u);
}

TEST_F(RenderTest, NullBackendCountsFramesAndHasNoScreenshot) {
    auto& rendering = e.module<Rendering>();
    ASSERT_NE(rendering.nullBackend(), nullptr);
    for (int i = 0; i < 3; ++i) e.frame();
    EXPECT_EQ(rendering.nullBackend()->frames(), 3);
    std::string why;
    EXPECT_FALSE(rendering.screenshot("/tmp/x.png", &why));
    EXPECT_NE(why.find("not available"), std::string::npos);
}

TEST_F(RenderTest, CameraDescribesEnabledFovAndFar) {
    auto* cam = e.createObject("cam")->addComponent<Camera>();
    cam->farClipPlane = 400;
    cam->setEnabled(false);
    // Collects each numeric or boolean field as a double under its name, so the test can look
    // values up without depending on their order or type. Strings, vectors, references and lists
    // are ignored.
    struct Grab : FieldVisitor {
        std::map<std::string, double> nums;
        void value(const char* n, bool& v) override { nums[n] = v; }
        void value(const char* n, int& v) override { nums[n] = v; }
        void value(const char* n, int64_t& v) override { nums[n] = static_cast<double>(v); }
        void value(const char* n, float& v) override { nums[n] = v; }
        void value(const char* n, double& v) override { nums[n] = v; }
        void value(const char*, std::string&) override {}
        void value(const char*, Vec3&) override {}
        void value(const char*, RefBase&) override {}
        void beginList(const char*) override {}
        void endList() override {}
    } g;
    cam->fields(g);
    EXPECT_EQ(g.nums["enabled"], 0);
    // The field of view is never set here, so 60 is the camera's default.
    EXPECT_EQ(g.nums["fov"], 60);
    EXPECT_EQ(g.nums["far"], 400);
}

// A body's shadow is placed once a frame from its opaque, shadow-casting parts, on the ground the
// world finds below it; the backend only draws it.
TEST_F(RenderTest, BlobShadowsLieOnTheGroundUnderEachBodyOnce) {
    auto& rendering = e.module<Rendering>();
    EXPECT_GT(rendering.gather().sun.direction.y, -1.0f) << "no light: a morning sun stands in";
    auto box = std::make_shared<Mesh>(Mesh::box());
    auto solid = std::make_shared<Material>();
    auto glass = std::make_shared<Material>();
    glass->setColor(Color(1, 1, 1, 0.5f));
    GameObject* ground = e.createObject("ground");
    // The collider is 1 thick and centred at y = -0.5, which puts the top of the ground at y = 0.
    // It spans x from -10 to 10, so the flyer at x = 50 has nothing under it.
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>(Vec3{20, 1, 20});

    auto body = [&](const char* name, Vec3 at) {
        GameObject* o = e.createObject(name);
        o->setPosition(at);
        o->addComponent<Rigidbody>(1.0f, true);
        o->addComponent<BoxCollider>(Vec3{1, 1, 1});
        return o;
    };
    auto part = [&](GameObject* parent, Vec3 local, Vec3 scale, std::shared_ptr<Material> m) {
        GameObject* p = e.createObject("part", parent);
        p->setLocalPosition(local);
        p->setLocalScale(scale);
        return p->addComponent<MeshRenderer>(box, m);
    };
    GameObject* car = body("car", {0, 2, 0});
    part(car, {}, {2, 1, 2}, solid);
    part(car, {0, 1, 0}, {1, 1, 3}, solid);  // a second part widens the one shadow
    part(car, {5, 0, 0}, {1, 1, 1}, glass);  // see-through: no shadow
    // Like the glass part, this one sits far out to the side, so counting either by mistake would
    // show up as a much wider shadow.
    part(car, {-5, 0, 0}, {1, 1, 1}, solid)->castShadows = false;
    GameObject* flyer = body("flyer", {50, 3, 0});  // nothing below: under its own bottom
    part(flyer, {}, {1, 1, 1}, solid);
    e.createObject("loose")->addComponent<MeshRenderer>(box, solid);  // no body: no shadow

    FrameList f = rendering.gather({true});
    ASSERT_EQ(f.shadows.size(), 2u);
    // The shadow lies 0.03 above the ground's top at y = 0. The car has a collider of its own,
    // which must not be taken for the ground.
    expectNear(f.shadows[0].centre, {0, 0.03f, 0});
    // The opaque parts together span 2 on x and 3 on z, the latter from the second part, and each
    // size is widened by a quarter: 2.5 by 3.75.
    EXPECT_NEAR(f.shadows[0].sizeX, 2 * 1.25f, 1e-4f);
    EXPECT_NEAR(f.shadows[0].sizeZ, 3 * 1.25f, 1e-4f);
    // With no ground below, the shadow goes under the body's lowest drawn point: 3 - 0.5 + 0.03 =
    // 2.53.
    expectNear(f.shadows[1].centre, {50, 2.53f, 0});
    EXPECT_TRUE(rendering.gather().shadows.empty());

    // Moved or reshaped, the shadow follows in the next frame's list.
    car->setPosition({3, 2, 0});
    for (Vec3& p : box->positions) p = p * 2.0f;  // written directly, then announced
    // The positions vector is changed without the mesh knowing, so touch() has to follow the write
    // for sizes worked out from the old positions to be renewed.
    box->touch();
    f = rendering.gather({true});
    ASSERT_EQ(f.shadows.size(), 2u);
    expectNear(f.shadows[0].centre, {3, 0.03f, 0});
    // The box is now 2 on each side, so the car's parts span 4 by 6 before widening. The flyer's
    // bottom drops to 3 - 1 = 2, which puts its shadow at 2.03.
    EXPECT_NEAR(f.shadows[0].sizeX, 4 * 1.25f, 1e-4f);
    EXPECT_NEAR(f.shadows[0].sizeZ, 6 * 1.25f, 1e-4f);
    expectNear(f.shadows[1].centre, {50, 2.03f, 0});
}
