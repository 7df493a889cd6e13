// Sections: the GL entry points; the shaders; GPU meshes, textures and framebuffers; the scene pass
//   over the frame list; pictures and view targets; the UI pass (images, texts, the opaque cover);
//   the backend.
#include "platform/desktop/gl_backend.h"

#include <GL/glcorearb.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "platform/desktop/glsl.h"
#include "platform/desktop/opaque_area.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

// Declared by hand with C linkage, so the definition has to be linked in from elsewhere. The
// stride is in bytes and a zero result means the file was not written, which screenshot() turns
// into its error.
extern "C" int stbi_write_png(char const* filename, int w, int h, int comp, const void* data, int stride_in_bytes);

namespace sw {
namespace {

// Every GL entry point we call, fetched through the host (SDL_GL_GetProcAddress), so the same
// code runs on a GLX window and on an EGL offscreen surface.
#define SW_GL_FUNCS                                                \
    X(glGetString, PFNGLGETSTRINGPROC)                             \
    X(glGetError, PFNGLGETERRORPROC)                               \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                         \
    X(glViewport, PFNGLVIEWPORTPROC)                               \
    X(glScissor, PFNGLSCISSORPROC)                                 \
    X(glEnable, PFNGLENABLEPROC)                                   \
    X(glDisable, PFNGLDISABLEPROC)                                 \
    X(glClearColor, PFNGLCLEARCOLORPROC)                           \
    X(glClear, PFNGLCLEARPROC)                                     \
    X(glBlendFunc, PFNGLBLENDFUNCPROC)                             \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)             \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                             \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                             \
    X(glCullFace, PFNGLCULLFACEPROC)                               \
    X(glFrontFace, PFNGLFRONTFACEPROC)                             \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC)                     \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                           \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                     \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                           \
    X(glBufferData, PFNGLBUFFERDATAPROC)                           \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                 \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)           \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                 \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)         \
    X(glCreateShader, PFNGLCREATESHADERPROC)                       \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                       \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                     \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                         \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)               \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                       \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                     \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                       \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                         \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                       \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)             \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                           \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                     \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)           \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                             \
    X(glUniform1f, PFNGLUNIFORM1FPROC)                             \
    X(glUniform3f, PFNGLUNIFORM3FPROC)                             \
    X(glUniform4f, PFNGLUNIFORM4FPROC)                             \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)               \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)               \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                         \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                   \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                         \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                           \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                     \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                   \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                     \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                         \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                 \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)           \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                 \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)       \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC) \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)   \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)               \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)         \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)               \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)         \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                 \
    X(glReadPixels, PFNGLREADPIXELSPROC)                           \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC)                       \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                           \
    X(glFinish, PFNGLFINISHPROC)

// First use of the list: one function pointer per entry point, null until loadGl() fills it. They
// sit in the unnamed namespace, so they do not collide with functions of the same names exported
// by a GL library.
#define X(name, type) type name = nullptr;
SW_GL_FUNCS
#undef X
// Not in OpenGL ES 3.0 (WebGL2): without it ImGui is asked for 16-bit lists with no vertex offset.
PFNGLDRAWELEMENTSBASEVERTEXPROC glDrawElementsBaseVertex = nullptr;

// Fetches the whole list even after a miss, but `why` keeps just the first missing name, and only
// if it came in empty. The base-vertex call fetched at the end is optional and does not affect the
// result. The GL context should be current by now, since addresses may depend on it.
bool loadGl(const std::function<void*(const char*)>& proc, std::string* why) {
    bool ok = true;
#define X(name, type)                                                     \
    name = reinterpret_cast<type>(proc(#name));                           \
    if (!name) {                                                          \
        ok = false;                                                       \
        if (why && why->empty()) *why = "GL entry point missing: " #name; \
    }
    SW_GL_FUNCS
#undef X
    glDrawElementsBaseVertex = reinterpret_cast<PFNGLDRAWELEMENTSBASEVERTEXPROC>(proc("glDrawElementsBaseVertex"));
    return ok;
}

// ---- shaders (bodies only, within GLSL ES 3.00: glslHeader() supplies version and precision) ----

// One program per material kind, built from one source with MODE defined: 0 lit, 1 unlit,
// 2 matcap with emission, 3 blob shadow. Lighting and fog are worked out per vertex (the meshes
// are low-poly and flat-shaded anyway, and a software rasteriser spends its time per pixel), and
// folded so the fragment stage is one texture read and one multiply-add:
//   colour = texture * vMul + vAdd, with fog already mixed into both.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uUvST;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform mat3 uView3;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uFar;
uniform vec3 uSpecEmission;  // emission added by lit materials
uniform float uGloss;
out vec2 vUv;
out vec4 vMul;
out vec3 vAdd;
#if MODE == 2
out float vKeep;  // 1 - fog, for the emission texture read per pixel
#endif
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vUv = aUv * uUvST.xy + uUvST.zw;
    gl_Position = uViewProj * w;
#if MODE == 3
    vMul = uColor;
    vAdd = vec3(0.0);
#else
    vec4 base = uColor * aColor;
    vec3 lit = base.rgb;
    vec3 add = vec3(0.0);
#if MODE != 1
    vec3 n = normalize(uNormalMat * aNormal);
    // Sky from above, bounce from below; faces turned down read darker, like occlusion.
    vec3 hemi = uAmbient * mix(0.55, 1.15, n.y * 0.5 + 0.5);
    float ndl = max((dot(n, -uLightDir) + 0.2) / 1.2, 0.0);
#if MODE == 2
    vec3 vn = normalize(uView3 * n);
    float shine = pow(clamp(1.0 - length(vn.xy - vec2(-0.35, 0.45)), 0.0, 1.0), 5.0);
    float rim = pow(1.0 - abs(vn.z), 3.0);
    lit = base.rgb * (hemi + uLightColor * ndl * 0.8);
    add = vec3(shine * 0.55 + rim * 0.12);
#else
    vec3 v = normalize(uCamPos - w.xyz);
    vec3 h = normalize(v - uLightDir);
    lit = base.rgb * (hemi + uLightColor * ndl);
    add = uLightColor * pow(max(dot(n, h), 0.0), 24.0) * uGloss + uSpecEmission;
#endif
#endif
    float d = length(w.xyz - uCamPos);
    float fog = 1.0 - exp(-(uFogDensity * d) * (uFogDensity * d));
    fog = max(fog, smoothstep(uFar * 0.7, uFar, d));
    vMul = vec4(lit * (1.0 - fog), base.a);
    vAdd = add * (1.0 - fog) + uFogColor * fog;
#if MODE == 2
    vKeep = 1.0 - fog;
#endif
#endif
}
)";

// The fragment half of the four mesh programs. Lit and matcap colours are scaled down before vAdd,
// so a paint of (1.6, 0.8, 0.4) becomes (1, 0.5, 0.25) and highlights and fog are added on top of
// that. The blob mode reads no texture: its darkness depends on the distance from the middle of
// the uv square, full up to a quarter of the way out and gone at the edge, so the quad's corners
// stay clear.
const char* kMeshFs = R"(
in vec2 vUv;
in vec4 vMul;
in vec3 vAdd;
#if MODE == 2
in float vKeep;
uniform sampler2D uEmissionTex;
uniform vec3 uEmission;
#endif
uniform sampler2D uMainTex;
out vec4 fragColor;
void main() {
#if MODE == 3
    float r = length(vUv * 2.0 - 1.0);
    fragColor = vec4(0.0, 0.0, 0.0, vMul.a * (1.0 - smoothstep(0.25, 1.0, r)));
#else
    vec4 c = texture(uMainTex, vUv) * vMul;
#if MODE != 1
    // A sunlit paint brighter than white keeps its hue (orange stays orange, not yellow): the
    // channels are scaled down together instead of each clipping on its own.
    c.rgb /= max(1.0, max(c.r, max(c.g, c.b)));
#endif
    c.rgb += vAdd;
#if MODE == 2
    c.rgb += texture(uEmissionTex, vUv).rgb * uEmission * vKeep;
#endif
    fragColor = c;
#endif
}
)";

// The sky is a dome of directions around the camera, its colours (gradient, turning clouds, haze
// at the horizon) worked out per vertex on a grid fine enough for soft clouds; it sits on the far
// plane, so drawn after the opaque meshes it only fills the pixels they left.
const char* kSkyVs = R"(
layout(location = 0) in vec3 aDir;
layout(location = 1) in vec2 aUv;  // turn (0..1 round from +z) and height (0 down .. 1 up)
uniform mat4 uViewProjRot;  // the camera's rotation and projection, no translation
uniform float uRotation;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uFogColor;
uniform float uFogAmount;
out vec3 vColor;
out vec2 vUv;
void main() {
    vec3 d = aDir;
    float a = radians(uRotation);
    vec3 r = vec3(cos(a) * d.x + sin(a) * d.z, d.y, -sin(a) * d.x + cos(a) * d.z);
    vec3 col = d.y >= 0.0 ? mix(uHorizon, uZenith, sqrt(d.y)) : mix(uHorizon, uGround, min(1.0, -d.y * 4.0));
    vUv = vec2(aUv.x + a / 6.2831853, aUv.y);
    if (r.y > 0.0) {
        // Soft clouds that turn with the sky's rotation.
        vec2 p = r.xz / (r.y + 0.3) * 1.5;
        float c = sin(p.x * 1.3 + sin(p.y * 0.9)) * sin(p.y * 1.7 + sin(p.x * 0.6)) + 0.45 * sin(p.x * 2.9 + p.y * 2.1);
        c = smoothstep(0.45, 1.15, c) * smoothstep(0.02, 0.3, r.y);
        vColor = mix(col, vec3(1.0), c * 0.75);
    } else {
        vColor = col;
    }
    vColor = mix(vColor, uFogColor, uFogAmount * (1.0 - smoothstep(0.0, 0.35, d.y)));
    vec4 p = uViewProjRot * vec4(d, 1.0);
    gl_Position = p.xyww;  // on the far plane
}
)";

// With a sky texture the dome's colours tint it (the texture is read by direction, per pixel).
const char* kSkyFs = R"(
in vec3 vColor;
in vec2 vUv;
uniform int uHasTex;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec3 col = vColor;
    if (uHasTex == 1) col *= texture(uTex, vUv).rgb;
    fragColor = vec4(col, 1.0);
}
)";

// Positions arrive in framebuffer pixels and uProj turns them into clip space. The attribute
// locations 0 to 2 match the layout of ImDrawVert set up in init(), and drawPicture() uses the
// same program for its quad.
const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// Colour and texture are multiplied, so a plain coloured shape needs a white texel to sample:
// drawImage() uses the white pixel of the font atlas for that.
const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

}  // namespace

// The mesh source is listed once per material kind, with the MODE line in front, so the ES check
// sees every program the renderer actually links.
const std::vector<GlslProgram>& glslPrograms() {
    // The joined sources are static because the list below holds bare pointers into them; as
    // locals they would dangle once the function returned.
    static const std::string meshVs[4] = {std::string("#define MODE 0\n") + kMeshVs,
                                          std::string("#define MODE 1\n") + kMeshVs,
                                          std::string("#define MODE 2\n") + kMeshVs,
                                          std::string("#define MODE 3\n") + kMeshVs};
    static const std::string meshFs[4] = {std::string("#define MODE 0\n") + kMeshFs,
                                          std::string("#define MODE 1\n") + kMeshFs,
                                          std::string("#define MODE 2\n") + kMeshFs,
                                          std::string("#define MODE 3\n") + kMeshFs};
    static const std::vector<GlslProgram> programs = {{"mesh_lit", meshVs[0].c_str(), meshFs[0].c_str()},
                                                      {"mesh_unlit", meshVs[1].c_str(), meshFs[1].c_str()},
                                                      {"mesh_matcap", meshVs[2].c_str(), meshFs[2].c_str()},
                                                      {"mesh_blob", meshVs[3].c_str(), meshFs[3].c_str()},
                                                      {"sky", kSkyVs, kSkyFs},
                                                      {"ui", kUiVs, kUiFs}};
    return programs;
}

namespace {

// Compiles header, defines and body as one source, in that order, because the version directive
// has to come before everything else. On failure the shader is deleted, the driver's log goes into
// `why` and 0 is returned.
GLuint compile(GLenum kind, const std::string& defines, const char* body, std::string* why) {
    GLuint s = glCreateShader(kind);
    const char* parts[3] = {glslHeader(glslBuildTarget()), defines.c_str(), body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[1024] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        if (why) *why = std::string("shader compile failed: ") + buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns a linked program, or 0 with the reason and nothing left behind. Both stages get the same
// defines, so their in and out variables agree for a given MODE.
GLuint link(const char* vs, const char* fs, std::string* why, const std::string& defines = "") {
    GLuint v = compile(GL_VERTEX_SHADER, defines, vs, why);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, defines, fs, why);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Shaders attached to a program are just marked for deletion here and go away with it, so the
    // program's id is the one thing left to free.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[1024] = {};
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        if (why) *why = std::string("shader link failed: ") + buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Same size: a plain copy. An exact double (the low quality level on a 1080-row screen) repeats
// each pixel, which is sharp and cheaper than blending four; other ratios are blended.
GLenum upscaleFilter(int w, int h, int dw, int dh) {
    // Examples: 960x540 into 1920x1080 doubles both sides and stays nearest, 1280x720 into the
    // same window is one and a half times and is blended. Doubling on one axis alone is blended
    // too.
    if (w == dw && h == dh) return GL_NEAREST;
    if (dw == 2 * w && dh == 2 * h) return GL_NEAREST;
    return GL_LINEAR;
}

// One interleaved vertex as upload() sends it: 32 bytes of floats and 4 bytes of colour. The
// attribute pointers there use offsetof and sizeof on this struct, and their locations match the
// mesh vertex shader, so a new field needs changes in all three places.
struct Vertex {
    float pos[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};

// The GPU copy of one mesh. The weak owner tells a live mesh from a new one that happens to have
// the same address, the revision tells when the contents changed, and the centre and radius are
// the bounding sphere in the mesh's own space used for culling.
struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    uint64_t revision = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    Vec3 center;
    float radius = 0;
    Bounds bounds;
};

// The GPU copy of one texture, checked by owner and revision in the same way as a mesh.
struct GpuTexture {
    std::weak_ptr<Texture> owner;
    uint64_t revision = 0;
    GLuint id = 0;
};

// The order matters: init() fills this struct by position. A uniform that a MODE does not use has
// location -1, which GL ignores when it is set, so drawCamera() can send the same values to all
// four programs.
struct MeshUniforms {
    GLint model, viewProj, normalMat, uvST, mainTex, emissionTex, color, emission, specEmission, lightDir, lightColor,
        ambient, camPos, view3, fogColor, fogDensity, far, gloss;
};

// The material kinds, each its own program.
enum MeshKind { kLit = 0, kUnlit = 1, kMatcap = 2, kBlob = 3, kKinds = 4 };
struct MeshProgram {
    GLuint id = 0;
    MeshUniforms u{};
};

// Exact "Unlit" or a name starting with "Unlit/" is unlit, one exact name is matcap, and an
// unknown shader falls back to lit. The blob kind is not reachable from a material; the shadow
// pass picks it itself.
MeshKind kindOf(const Material& m) {
    const std::string& sh = m.shaderName();
    if (sh == "Unlit" || sh.rfind("Unlit/", 0) == 0) return kUnlit;
    if (sh == "Custom/Matcap Emission") return kMatcap;
    return kLit;
}

Vec3 v3(float x, float y, float z) { return {x, y, z}; }
float len3(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
uint32_t packColor(const Color& c) { return IM_COL32(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)); }
// The next mipmap level: each pixel the mean of the 2x2 block under it (of an odd size, the last
// row or column is left out; of a size 1, the one row or column is read twice).
void halve(const std::vector<uint8_t>& src, int w, int h, std::vector<uint8_t>& dst, int nw, int nh) {
    dst.resize(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4);
    auto at = [&](int x, int y, int c) {
        return static_cast<unsigned>(src[(static_cast<size_t>(std::min(y, h - 1)) * static_cast<size_t>(w) +
                                          static_cast<size_t>(std::min(x, w - 1))) *
                                             4 +
                                         static_cast<size_t>(c)]);
    };
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                               at(2 * x + 1, 2 * y + 1, c);
                // Adding 2 before the division rounds to nearest: values 1, 1, 0, 0 sum to 2 and
                // give 1 where plain division would give 0. Without it the smaller levels would
                // drift darker.
                dst[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4 +
                    static_cast<size_t>(c)] = static_cast<uint8_t>((sum + 2) / 4);
            }
}
// ImGui carries texture ids as an opaque handle; the GL name is put into it here and taken out by
// the reverse cast in renderDrawData().
ImTextureID texId(GLuint id) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id)); }

// Words wrapped into the width; explicit newlines kept.
struct TextLine {
    // The pointers lead into the string that was wrapped, so a line is good only while that string
    // lives and is not changed. The width is in pixels at the size asked for.
    const char* begin;
    const char* end;
    float width;
};
// Gives one line even for an empty string, and a newline at the end adds an empty line after it:
// "a\n" is two lines. drawTextItem() relies on the line count for the height of the block.
std::vector<TextLine> wrapText(ImFont* font, float size, const std::string& s, float wrapWidth) {
    std::vector<TextLine> lines;
    const char* p = s.data();
    const char* end = s.data() + s.size();
    float scale = size / font->FontSize;
    while (p <= end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* paraEnd = nl ? nl : end;
        const char* q = p;
        do {
            const char* brk = paraEnd;
            // The whole rest of the paragraph is measured first, so text that fits takes no search
            // for a break. A box of one pixel or less turns wrapping off, leaving just the
            // explicit newlines.
            if (wrapWidth > 1 && font->CalcTextSizeA(size, FLT_MAX, 0, q, paraEnd).x > wrapWidth) {
                brk = font->CalcWordWrapPositionA(scale, q, paraEnd, wrapWidth);
                if (brk <= q) brk = q + 1;  // a single glyph wider than the box
                if (brk > paraEnd) brk = paraEnd;
            }
            // Spaces at the break are left out of the measured width, otherwise a centred or
            // right-aligned line would sit too far to the left. The spaces that follow the break
            // are skipped below, so the next line starts with a word.
            const char* lineEnd = brk;
            while (lineEnd > q && lineEnd[-1] == ' ') --lineEnd;
            lines.push_back({q, lineEnd, font->CalcTextSizeA(size, FLT_MAX, 0, q, lineEnd).x});
            q = brk;
            while (q < paraEnd && *q == ' ') ++q;
        } while (q < paraEnd);
        if (!nl) break;
        p = nl + 1;
    }
    return lines;
}

}  // namespace

// Everything the renderer owns, GL objects and caches alike. One rule runs through it: fbW and fbH
// are the size that toFb() maps the UI onto, and renderFrame() sets them first to the window's
// size and then to the size actually drawn. The GL context must be current whenever these methods
// run, the destructor included.
struct GlBackend::Impl {
    Host host;
    MeshProgram progs[kKinds];
    GLuint skyProg = 0, uiProg = 0;
    GLint skyVpRot = -1, skyRot = -1, skyZenith = -1, skyHorizon = -1, skyGround = -1, skyFog = -1, skyFogAmount = -1,
          skyHasTex = -1, skyTex = -1;
    GLint uiProj = -1, uiTex = -1;
    GLuint skyVao = 0, skyVbo = 0, skyIbo = 0;
    GLsizei skyCount = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLuint white = 0, black = 0;
    GLuint fbo = 0, fboColor = 0, fboDepth = 0;
    GLuint target = 0;                    // the framebuffer this frame is drawn into: fbo, or the window's (0)
    std::unique_ptr<FrameScaler> scaler;  // made with the first frame scaled on the CPU
    std::vector<uint8_t> readBuf;         // that frame, read back
    // Set when nobody needs to read frames back: renderFrame() may then skip the framebuffer of
    // our own, though it still uses it when the frame has to be scaled.
    bool directToWindow = false;
    bool displayScales = false;
    int fbW = 0, fbH = 0;    // the size this frame is drawn at
    int fboW = 0, fboH = 0;  // the size fbo was made at
    // True while fbo holds a finished frame that readPixels() may fetch. It is dropped when fbo
    // gets a new size and when a frame goes straight into the window, since fbo would then show an
    // older picture.
    bool haveFrame = false;
    float renderScale = 1.0f;
    RenderCosts costs;
    float resolutionFraction = 1.0f;
    // Keyed by address, which a new mesh can reuse after an old one dies; the owner and revision
    // in the entry settle whether it still fits.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    // Cameras that draw into a part of the screen (the minimap) draw into a picture of their own,
    // redrawn every costs.viewportCameraEvery frames and copied into place every frame. There are
    // two: the one copied is the last one finished in an earlier frame while the other is
    // redrawn (copying a picture drawn in the same frame makes a software renderer finish the
    // whole frame so far first, the CPU waiting for it). Frames that are read back show the
    // picture drawn in their own frame.
    struct Picture {
        GLuint fbo = 0, color = 0, depth = 0;
    };
    struct ViewTarget {
        Picture pic[2];
        int w = 0, h = 0;
        int shown = -1;  // the picture copied into the frame
        int fresh = -1;  // drawn this frame, shown from the next
        int64_t drawnAt = -1000;
    };
    std::unordered_map<const Camera*, ViewTarget> viewTargets;
    // The part of a picture every pixel of which is opaque (uvs; empty when none), by revision.
    struct OpaqueArea {
        std::weak_ptr<Texture> owner;
        uint64_t revision = 0;
        bool whole = false;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    std::unordered_map<const Texture*, OpaqueArea> opaqueTextures;
    // What the UI hides this frame: every drawable before `whole` (the scene too) is hidden by it;
    // those before `inner` are hidden inside its rectangle (fractions of the framebuffer, from
    // the top left) and drawn only around it.
    struct UiCover {
        // Both indices count drawables in the order forEachDrawable() visits them, and -1 means
        // none. uiCover() sets them and drawUi() counts again, so the UI must not change in
        // between.
        int whole = -1;
        int inner = -1;
        ImVec2 min, max;
    };
    std::unordered_map<const Texture*, GpuTexture> textures;
    // The unit plane stretched under each blob shadow. It is kept apart from `meshes` because it
    // has no owner, and prune() drops entries without a living owner.
    GpuMesh blob;
    ImGuiContext* imgui = nullptr;
    ImFont* font = nullptr;
    GLuint fontTex = 0;
    bool helpVisible = false;
    std::string helpText;
    // Frames finished so far. It also serves as the clock for redrawing camera pictures and for
    // the pruning every 300 frames.
    int64_t frames = 0;

    ~Impl();
    bool init(std::string* why);
    void buildSkyDome();
    GLuint solidTexture(uint8_t r, uint8_t g, uint8_t b);
    GLuint texture(const std::shared_ptr<Texture>& t);
    const GpuMesh* mesh(const DrawItem& item);
    void upload(GpuMesh& g, const Mesh& m);
    void freeMesh(GpuMesh& g);
    void prune();
    bool ensureFramebuffer(int w, int h);
    void drawScene(const FrameList& list);
    bool drawIntoTarget(ViewTarget& t, int which, int w, int h);
    void freeTarget(ViewTarget& t);
    void drawPicture(GLuint tex, int x, int y, int w, int h, int viewW, int viewH, GLenum filter);
    UiCover uiCover(Engine& e);
    // The framebuffer rectangle the drawable hides (an unturned picture, its opaque part); false
    // when it hides nothing for certain.
    bool opaqueRect(const Ui& ui, const Drawable& d, Engine& e, ImVec2& mn, ImVec2& mx);
    const OpaqueArea& opaqueArea(const std::shared_ptr<Texture>& t);
    // cleared: the target was just cleared to this camera's clear (colour and depth), so the
    // camera need not clear again.
    void drawCamera(const FrameList& list, const CameraView& cv, int vx, int vy, int vw, int vh, bool cleared = false);
    bool presentScaledOnCpu(int dw, int dh);
    void drawUi(Engine& e, const UiCover& cover);
    void drawImage(ImDrawList* dl, const Ui& ui, const Drawable& d, Engine& e);
    void drawTextItem(ImDrawList* dl, const Ui& ui, const Drawable& d, Engine& e);
    void renderDrawData(ImDrawData* dd);
    // From the UI's reference units to framebuffer pixels. With a screen 1920 wide and a frame
    // drawn 1280 wide, screen x 960 becomes 640. An empty screen size leaves the scale at 1
    // instead of dividing by zero.
    ImVec2 toFb(const Ui& ui, Vec2 ref) const {
        Vec2 s = ui.referenceToScreen(ref);
        Vec2 size = ui.screenSize();
        float kx = size.x > 0 ? static_cast<float>(fbW) / size.x : 1.0f;
        float ky = size.y > 0 ? static_cast<float>(fbH) / size.y : 1.0f;
        return {s.x * kx, s.y * ky};
    }
};

// Also runs after an init() that stopped halfway, so it must cope with ids still 0. The entry
// points are loaded by then, because create() makes the Impl after loadGl() has succeeded.
GlBackend::Impl::~Impl() {
    for (auto& [k, g] : meshes) freeMesh(g);
    for (auto& [k, t] : viewTargets) freeTarget(t);
    freeMesh(blob);
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
    GLuint texs[3] = {white, black, fontTex};
    // GL ignores the name 0 in this call, so these three need no tests of their own.
    glDeleteTextures(3, texs);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (fboColor) glDeleteTextures(1, &fboColor);
    if (fboDepth) glDeleteRenderbuffers(1, &fboDepth);
    if (uiVbo) glDeleteBuffers(1, &uiVbo);
    if (uiIbo) glDeleteBuffers(1, &uiIbo);
    if (uiVao) glDeleteVertexArrays(1, &uiVao);
    if (skyVao) glDeleteVertexArrays(1, &skyVao);
    if (skyVbo) glDeleteBuffers(1, &skyVbo);
    if (skyIbo) glDeleteBuffers(1, &skyIbo);
    for (MeshProgram& p : progs)
        if (p.id) glDeleteProgram(p.id);
    if (skyProg) glDeleteProgram(skyProg);
    if (uiProg) glDeleteProgram(uiProg);
    if (imgui) ImGui::DestroyContext(imgui);
}

// A single texel that stands in for a missing map: white leaves the material's colour as it is,
// black adds no emission. Nearest filtering matters, as GL's default minifying filter expects
// mipmaps and would treat this texture as incomplete.
GLuint GlBackend::Impl::solidTexture(uint8_t r, uint8_t g, uint8_t b) {
    GLuint id = 0;
    uint8_t px[4] = {r, g, b, 255};
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return id;
}

// Rings close together near the horizon, where the colours and the clouds change fastest.
void GlBackend::Impl::buildSkyDome() {
    static constexpr float kRings[] = {-90, -45, -20, -8, -3, 0, 2, 4, 6, 9, 12, 16, 21, 27, 34, 42, 52, 64, 77, 90};
    constexpr int kColumns = 64;
    constexpr int kRingCount = static_cast<int>(sizeof kRings / sizeof kRings[0]);
    std::vector<float> v;  // x y z u v
    for (int r = 0; r < kRingCount; ++r) {
        float el = kRings[r] * static_cast<float>(M_PI) / 180.0f;
        // One column more than there are cells: the first and last lie in the same direction but
        // carry u = 0 and u = 1. Sharing one column would make the last cell run back through the
        // whole texture.
        for (int c = 0; c <= kColumns; ++c) {
            float u = static_cast<float>(c) / kColumns;
            // u = 0.5 looks along +z and u = 0.75 along +x. Heights map the same way: -90 degrees
            // gives v = 0, the horizon 0.5 and straight up 1.
            float az = (u - 0.5f) * 2.0f * static_cast<float>(M_PI);  // atan(x, z)
            v.insert(v.end(), {std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az), u,
                               el / static_cast<float>(M_PI) + 0.5f});
        }
    }
    std::vector<uint32_t> idx;
    for (int r = 0; r + 1 < kRingCount; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // Vertices lie ring after ring, 65 to a ring, so ring 1 begins at index 65. Each cell
            // becomes two triangles; their winding does not matter because the sky is drawn with
            // culling off.
            auto at = [&](int rr, int cc) { return static_cast<uint32_t>(rr * (kColumns + 1) + cc); };
            idx.insert(idx.end(), {at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c), at(r + 1, c + 1), at(r, c + 1)});
        }
    glGenVertexArrays(1, &skyVao);
    glGenBuffers(1, &skyVbo);
    glGenBuffers(1, &skyIbo);
    glBindVertexArray(skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    // The index buffer binding is recorded in the vertex array, so it has to be made while skyVao
    // is bound. That is why drawSky() can bind the array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    skyCount = static_cast<GLsizei>(idx.size());
}

// Builds everything that lives as long as the renderer. A program that fails to link ends it with
// false and the reason; a missing font file is merely logged.
bool GlBackend::Impl::init(std::string* why) {
    for (int k = 0; k < kKinds; ++k) {
        MeshProgram& p = progs[k];
        // The loop index doubles as the MODE number, so the values of MeshKind and the MODE
        // branches in the shader source must stay in step.
        p.id = link(kMeshVs, kMeshFs, why, "#define MODE " + std::to_string(k) + "\n");
        if (!p.id) return false;
        auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        // Listed in the order the fields of MeshUniforms are declared; swapping two here would
        // send values to the wrong uniform without an error from the compiler.
        p.u = {u("uModel"),  u("uViewProj"), u("uNormalMat"),    u("uUvST"),       u("uMainTex"),    u("uEmissionTex"),
               u("uColor"),  u("uEmission"), u("uSpecEmission"), u("uLightDir"),   u("uLightColor"), u("uAmbient"),
               u("uCamPos"), u("uView3"),    u("uFogColor"),     u("uFogDensity"), u("uFar"),        u("uGloss")};
    }
    skyProg = link(kSkyVs, kSkyFs, why);
    // The UI program is tried only once the sky's has linked, so a single test covers both and
    // `why` keeps the message of the one that failed.
    uiProg = skyProg ? link(kUiVs, kUiFs, why) : 0;
    if (!uiProg) return false;
    auto s = [&](const char* n) { return glGetUniformLocation(skyProg, n); };
    skyVpRot = s("uViewProjRot");
    skyRot = s("uRotation");
    skyZenith = s("uZenith");
    skyHorizon = s("uHorizon");
    skyGround = s("uGround");
    skyFog = s("uFogColor");
    skyFogAmount = s("uFogAmount");
    skyHasTex = s("uHasTex");
    skyTex = s("uTex");
    uiProj = glGetUniformLocation(uiProg, "uProj");
    uiTex = glGetUniformLocation(uiProg, "uTex");
    buildSkyDome();
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    // The array remembers these buffers by name. Later uploads replace their contents with
    // glBufferData() but keep the names, so the attribute setup holds for the life of the
    // renderer.
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    // Colours are four bytes, normalised to 0..1 on their way into the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    white = solidTexture(255, 255, 255);
    black = solidTexture(0, 0, 0);
    upload(blob, Mesh::plane(1, 1));

    IMGUI_CHECKVERSION();
    imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Announces that commands may carry a vertex offset, but only when the call that honours it
    // was found. Without the flag ImGui sends none, and renderDrawData() does not reach the
    // missing function.
    if (glDrawElementsBaseVertex) io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.DisplaySize = ImVec2(1280, 720);
    // Pairs of first and last code point, ended by 0. ImGui keeps the pointer until the atlas is
    // built, so the table is static. A character outside these ranges is drawn as the font's
    // fallback glyph.
    static const ImWchar kRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x20A0,
                                      0x20CF, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0x2600, 0x26FF, 0};
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    // Glyphs are baked once at 48 pixels and scaled to each text's size when drawn, so one atlas
    // serves all sizes.
    font = io.Fonts->AddFontFromFileTTF(path, 48.0f, &cfg, kRanges);
    if (!font) {
        Log::error(std::string("desktop: font ") + path + " not found; using the built-in font");
        font = io.Fonts->AddFontDefault();
    }
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels is what builds the atlas, so the font has to be added before this.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    glGenTextures(1, &fontTex);
    glBindTexture(GL_TEXTURE_2D, fontTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    io.Fonts->SetTexID(texId(fontTex));
    // GL has its own copy by now, so the atlas pixels in main memory can go. The glyph table
    // stays, since text layout needs it.
    io.Fonts->ClearTexData();
    return true;
}

// Returns the GL texture for `t`, uploading it when it is new, changed, or another texture at a
// reused address; null gives plain white. An upload binds the texture to the active unit, so
// callers choose the unit first and bind the result themselves.
GLuint GlBackend::Impl::texture(const std::shared_ptr<Texture>& t) {
    if (!t) return white;
    GpuTexture& g = textures[t.get()];
    if (g.id && g.owner.lock() == t && g.revision == t->revision()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    g.owner = t;
    g.revision = t->revision();
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t->filtered) {
        // Mipmaps keep far ground calm; bilinear within the nearest level reads the same as
        // blending two levels and costs half the texture reads per pixel. They are made here:
        // a software renderer makes them by drawing, compiling a program for each kind of
        // texture first (40-60 ms each, in the frame that first shows the picture).
        std::vector<uint8_t> level = t->pixels(), next;
        int w = t->width(), h = t->height();
        // GL counts a mipmapped texture as complete only when the chain runs down to 1x1. A 5x3
        // picture gives 2x1 and then 1x1; max() keeps the shorter side from reaching 0.
        for (int lv = 1; w > 1 || h > 1; ++lv) {
            int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            halve(level, w, h, next, nw, nh);
            glTexImage2D(GL_TEXTURE_2D, lv, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
            level.swap(next);
            w = nw;
            h = nh;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // Level 0 is enough here, because this minifying filter does not look at mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return g.id;
}

// Fills the GPU copy from a mesh and works out its culling sphere. Missing attributes get
// defaults: uv (0, 0) and white. A mesh whose normals do not match its positions in number is
// copied, and the normals are computed on the copy, so the caller's mesh stays as it was.
void GlBackend::Impl::upload(GpuMesh& g, const Mesh& src) {
    const Mesh* m = &src;
    Mesh withNormals;
    if (src.normals.size() != src.positions.size()) {
        withNormals = src;
        withNormals.recalculateNormals();
        m = &withNormals;
    }
    std::vector<Vertex> v(m->positions.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const Vec3& p = m->positions[i];
        v[i].pos[0] = p.x, v[i].pos[1] = p.y, v[i].pos[2] = p.z;
        Vec3 n = i < m->normals.size() ? m->normals[i] : Vec3{0, 1, 0};
        v[i].normal[0] = n.x, v[i].normal[1] = n.y, v[i].normal[2] = n.z;
        Vec2 uv = i < m->uvs.size() ? m->uvs[i] : Vec2{0, 0};
        v[i].uv[0] = uv.x, v[i].uv[1] = uv.y;
        Color c = i < m->colors.size() ? m->colors[i] : Color::white();
        v[i].color[0] = toByte(c.r), v[i].color[1] = toByte(c.g), v[i].color[2] = toByte(c.b),
        v[i].color[3] = toByte(c.a);
    }
    // The GL objects are made once; a later revision of the mesh refills the same ones.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    // As with the sky, the vertex array records this binding, so it must come while g.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * sizeof(uint32_t)),
                 m->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(m->indices.size());
    g.bounds = m->bounds();
    g.center = g.bounds.center();
    // Half the diagonal of the box, so the sphere around the box's centre holds every corner: a
    // box of 3 x 4 x 0 gets radius 2.5.
    g.radius = len3(g.bounds.size()) * 0.5f;
    // Taken from the source and not from the copy with normals, because mesh() compares it with
    // the source's revision on the next frame.
    g.revision = src.revision();
}

void GlBackend::Impl::freeMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    // Cleared ids make a second call harmless and let upload() create new objects for the same
    // entry.
    g.vao = g.vbo = g.ibo = 0;
}

// Finds or refreshes the GPU copy for an item, null when there is nothing to draw. The pointer
// stays good while later items add entries, as an unordered_map does not move its elements;
// drawCamera() keeps such pointers in its lists.
const GpuMesh* GlBackend::Impl::mesh(const DrawItem& item) {
    if (!item.mesh || item.mesh->indices.empty()) return nullptr;
    GpuMesh& g = meshes[item.mesh];
    std::shared_ptr<Mesh> owner = item.renderer ? item.renderer->mesh : nullptr;
    // An item without a renderer has no owner to compare, so the revision alone decides. Its entry
    // has an expired owner, so prune() removes it and the next use uploads it again.
    bool same = owner ? g.owner.lock() == owner : true;
    if (!g.vao || !same || g.revision != item.mesh->revision()) {
        if (owner) g.owner = owner;
        upload(g, *item.mesh);
    }
    return &g;
}

// Releases GPU copies whose mesh or texture is gone, and the pictures of cameras not redrawn for
// more than 300 frames. Cameras are known here only by address and are not looked into, so a
// destroyed one does no harm.
void GlBackend::Impl::prune() {
    for (auto it = viewTargets.begin(); it != viewTargets.end();) {
        if (frames - it->second.drawnAt > 300) {
            freeTarget(it->second);
            it = viewTargets.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(opaqueTextures, [](const auto& kv) { return kv.second.owner.expired(); });
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            freeMesh(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Makes fbo fit a w x h frame and sets the drawing size to match. New storage is made just when
// the size changes, and the kept frame is then forgotten, as its pixels are gone. False means the
// driver refused the size, and renderFrame() gives up the frame.
bool GlBackend::Impl::ensureFramebuffer(int w, int h) {
    if (fbo && w == fboW && h == fboH) {
        // Needed even when nothing is rebuilt: renderFrame() has set the drawing size to the
        // window's for the cover test.
        fbW = w;
        fbH = h;
        return true;
    }
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &fboColor);
        glGenRenderbuffers(1, &fboDepth);
    }
    glBindTexture(GL_TEXTURE_2D, fboColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, fboDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fboDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::error("desktop: offscreen framebuffer incomplete at " + std::to_string(w) + "x" + std::to_string(h));
        return false;
    }
    fbW = fboW = w;
    fbH = fboH = h;
    haveFrame = false;
    return true;
}

// Draws the frame's cameras into `target`. First it refreshes the pictures of cameras with a part
// of the screen, which binds other framebuffers; then it clears the target once and goes through
// the cameras in list order, drawing directly or copying a picture, so later ones lie over earlier
// ones.
void GlBackend::Impl::drawScene(const FrameList& list) {
    // A full-screen camera that clears hides every camera below it: start there.
    size_t first = 0;
    for (size_t i = 0; i < list.cameras.size(); ++i) {
        const Camera* c = list.cameras[i].camera;
        // The last match wins. A depth-only camera leaves the colours below it in place and so
        // does not count as hiding anything.
        if (c && c->clear != CameraClear::DepthOnly && c->viewport == ViewportRect{}) first = i;
    }
    struct Placed {
        const CameraView* cv;
        int x, y, w, h;
        ViewTarget* own;  // a camera drawing into a part of the screen has a picture of its own
    };
    std::vector<Placed> placed;
    for (size_t i = first; i < list.cameras.size(); ++i) {
        const CameraView& cv = list.cameras[i];
        if (!cv.camera) continue;
        const ViewportRect& r = cv.camera->viewport;
        float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
        float x1 = std::clamp(r.x + r.w, 0.0f, 1.0f), y1 = std::clamp(r.y + r.h, 0.0f, 1.0f);
        // Edges are rounded, not sizes, so neighbouring viewports meet without a gap or overlap.
        // On 1281 pixels two halves share the edge 641 and get widths of 641 and 640.
        int vx = static_cast<int>(std::lround(x0 * static_cast<float>(fbW)));
        int vy = static_cast<int>(std::lround(y0 * static_cast<float>(fbH)));
        int vw = static_cast<int>(std::lround(x1 * static_cast<float>(fbW))) - vx;
        int vh = static_cast<int>(std::lround(y1 * static_cast<float>(fbH))) - vy;
        if (vw <= 0 || vh <= 0) continue;
        // A depth-only camera with a part of the screen draws over what is there, so it cannot
        // have a separate picture and goes straight into the target.
        bool part = !(cv.camera->viewport == ViewportRect{}) && cv.camera->clear != CameraClear::DepthOnly;
        // Keeping the address is sound although more entries may follow, since unordered_map
        // elements stay put on insertion.
        placed.push_back({&cv, vx, vy, vw, vh, part ? &viewTargets[cv.camera] : nullptr});
    }
    // The pictures of their own are brought up to date before the frame's own drawing starts.
    for (const Placed& p : placed) {
        if (!p.own) continue;
        ViewTarget& t = *p.own;
        // The picture finished in the previous frame is now the one to copy.
        if (t.fresh >= 0) t.shown = t.fresh;
        t.fresh = -1;
        bool resized = t.w != p.w || t.h != p.h;
        // With an interval of 3, a picture drawn at frame 12 is redrawn at 15. An interval below 1
        // counts as 1, which is every frame.
        bool stale = resized || frames - t.drawnAt >= std::max(1, costs.viewportCameraEvery);
        if (!stale) continue;
        if (resized) {
            freeTarget(t);
            t.w = p.w;
            t.h = p.h;
        }
        // Redraws the picture that is not being shown, so the copy below need not wait for drawing
        // made in this frame.
        int which = t.shown < 0 ? 0 : 1 - t.shown;
        if (drawIntoTarget(t, which, p.w, p.h)) {
            drawCamera(list, *p.cv, 0, 0, p.w, p.h);
            t.drawnAt = frames;
            // The first picture has nothing older to stand in for it, and a frame drawn into fbo
            // is to show the current one, so both show it at once. Straight to the window, it
            // waits as `fresh` until the next frame.
            if (t.shown < 0 || target != 0) t.shown = which;
            else t.fresh = which;
        }
    }
    // The whole target is cleared, once, to what the first camera would clear it to: a software
    // renderer clears a whole framebuffer in its tiles at no cost, but a clear cut by a scissor
    // (the picture in a corner of the window, for display scaling) is drawn as a quad, pixel by
    // pixel; so is a depth clear that has to keep the stencil beside it.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    // A clear is cut by the scissor but not by the viewport, so the test must be off for the whole
    // target to be cleared.
    glDisable(GL_SCISSOR_TEST);
    Color clear = Color::bytes(31, 33, 38);
    const Camera* firstCam = placed.empty() || placed.front().own ? nullptr : placed.front().cv->camera;
    if (firstCam && firstCam->clear == CameraClear::SolidColor) clear = firstCam->backgroundColor;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    // Clearing depth obeys the depth mask; with writes off the old depth would stay and hide the
    // new frame.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (const Placed& p : placed) {
        if (!p.own) {
            // Only the first camera can skip its own clear. A later one must still clear its
            // depth, or what was drawn before would cover it.
            drawCamera(list, *p.cv, p.x, p.y, p.w, p.h, &p == &placed.front());
            continue;
        }
        // A camera whose picture could not be made has shown = -1 and is left out of the frame.
        if (p.own->shown >= 0) drawPicture(p.own->pic[p.own->shown].color, p.x, p.y, p.w, p.h, fbW, fbH, GL_NEAREST);
    }
}

// The finished frame in fbo read back and scaled into the window's own pixels, then shown;
// false (nothing done) when the host has no such pixels, so the GL blit does it.
bool GlBackend::Impl::presentScaledOnCpu(int dw, int dh) {
    // The two hooks are optional, and this path needs both.
    if (!host.windowPixels || !host.presentPixels) return false;
    PixelView win;
    bool blueFirst = false;
    // A pixel buffer that does not match the size measured at the start of the frame is refused,
    // which sends the frame through the GL blit.
    if (!host.windowPixels(win, blueFirst) || win.width != dw || win.height != dh) return false;
    readBuf.resize(static_cast<size_t>(fbW) * static_cast<size_t>(fbH) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Asks for the byte order the window uses, since the scaler blends bytes without knowing the
    // channels. The call waits until the frame is drawn. Rows are four bytes to a pixel, so an
    // alignment of 4 adds no padding.
    glReadPixels(0, 0, fbW, fbH, blueFirst ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, readBuf.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The scaler starts a thread, so it is made on first use and then kept for later frames.
    if (!scaler) scaler = std::make_unique<FrameScaler>();
    scaler->scale({readBuf.data(), fbW, fbH, fbW * 4}, win);
    // The frame is still in fbo at its drawn size, so it can also be read for a screenshot.
    haveFrame = true;
    host.presentPixels();
    return true;
}

// A picture copied into the bound framebuffer's rectangle (x, y, w, h; GL's rows from the bottom)
// of a viewW x viewH view as a textured quad. A framebuffer blit would do the same, but a
// software renderer first finishes everything drawn so far into the target (the CPU waits for the
// whole view); a draw only waits for the picture's own drawing.
void GlBackend::Impl::drawPicture(GLuint tex, int x, int y, int w, int h, int viewW, int viewH, GLenum filter) {
    glViewport(0, 0, viewW, viewH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(uiProg);
    // The projection below takes pixel x = 0 to -1 and x = W to +1, and turns y over so that 0 is
    // the top.
    float W = static_cast<float>(viewW), H = static_cast<float>(viewH);
    // Pixels from the top-left, as the UI's projection takes them.
    const float proj[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(uiProj, 1, GL_FALSE, proj);
    glUniform1i(uiTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    float x0 = static_cast<float>(x), x1 = static_cast<float>(x + w);
    // The rectangle comes with y counted from the bottom and is turned over: in a view 720 high, y
    // = 500 and h = 200 give top 20 and bottom 220.
    float top = H - static_cast<float>(y + h), bottom = H - static_cast<float>(y);
    const ImU32 white32 = IM_COL32(255, 255, 255, 255);
    // Texture rows run from the bottom too: the picture's top row is v = 1.
    const ImDrawVert quad[4] = {{ImVec2(x0, top), ImVec2(0, 1), white32},
                                {ImVec2(x1, top), ImVec2(1, 1), white32},
                                {ImVec2(x1, bottom), ImVec2(1, 0), white32},
                                {ImVec2(x0, bottom), ImVec2(0, 0), white32}};
    const ImDrawIdx idx[6] = {0, 1, 2, 0, 2, 3};
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // Borrows the UI's vertex array and buffers. Nothing is lost, as the UI pass uploads its own
    // lists before drawing them.
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, 6, sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

// Binds picture `which` of the camera's own, made at w x h when missing; false when the driver
// refuses it.
bool GlBackend::Impl::drawIntoTarget(ViewTarget& t, int which, int w, int h) {
    // An existing picture is used as it is, without comparing sizes: drawScene() frees the pair
    // whenever the rectangle changes size, so what is left has the right one.
    Picture& p = t.pic[which];
    if (!p.fbo) {
        glGenFramebuffers(1, &p.fbo);
        glGenTextures(1, &p.color);
        glGenRenderbuffers(1, &p.depth);
        glBindTexture(GL_TEXTURE_2D, p.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindRenderbuffer(GL_RENDERBUFFER, p.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, p.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::error("desktop: camera picture incomplete at " + std::to_string(w) + "x" + std::to_string(h));
            // Frees both pictures and resets the entry, so drawScene() finds nothing to show and
            // tries again from the start on the next frame.
            freeTarget(t);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
    return true;
}

void GlBackend::Impl::freeTarget(ViewTarget& t) {
    for (Picture& p : t.pic) {
        if (p.fbo) glDeleteFramebuffers(1, &p.fbo);
        if (p.color) glDeleteTextures(1, &p.color);
        if (p.depth) glDeleteRenderbuffers(1, &p.depth);
    }
    // Back to the defaults: shown and fresh are -1 and the size is 0, which makes the next frame
    // treat the entry as resized.
    t = ViewTarget{};
}

// Draws one camera into the framebuffer that is bound, inside the given rectangle, which must not
// be empty because its height divides the aspect ratio. The order is clear, opaque items near to
// far, sky, blob shadows, transparent items far to near. On return depth writes are on and
// blending and the scissor are off.
void GlBackend::Impl::drawCamera(const FrameList& list, const CameraView& cv, int vx, int vy, int vw, int vh,
                                 bool cleared) {
    const Camera& cam = *cv.camera;
    const RenderSettings* rs = list.settings;
    glViewport(vx, vy, vw, vh);
    // The viewport alone would not hold back glClear(), which would wipe the other cameras' parts
    // of the target.
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    Mat4 proj = cam.projectionMatrix(static_cast<float>(vw) / static_cast<float>(vh));
    Mat4 vp = proj * cv.view;

    // Sky colours: the sky material's colours when it has them, else a clear day.
    const Material* sky = rs && rs->skybox ? rs->skybox.get() : nullptr;
    Color zenith = Color::bytes(92, 150, 224), horizon = Color::bytes(200, 222, 240),
          ground = Color::bytes(120, 112, 100);
    if (sky) {
        Color tint = sky->color();
        auto tinted = [&](const Color& c) { return Color{c.r * tint.r, c.g * tint.g, c.b * tint.b, 1}; };
        zenith = tinted(sky->getColor("_SkyColor", zenith));
        horizon = tinted(sky->getColor("_HorizonColor", horizon));
        ground = tinted(sky->getColor("_GroundColor", ground));
    }
    bool fogOn = rs && rs->fog;
    // Needed even with fog off: the mesh shader still fades everything into this colour between 70
    // and 100 per cent of the far distance, so it follows the background to hide the cut.
    Color fogColor = fogOn ? rs->fogColor : (cam.clear == CameraClear::SolidColor ? cam.backgroundColor : horizon);

    glDepthMask(GL_TRUE);
    if (cleared) {
        // nothing to do
    } else if (cam.clear == CameraClear::SolidColor) {
        Color c = cam.backgroundColor;
        glClearColor(c.r, c.g, c.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else {
        // Skybox and depth-only cameras leave the colours alone: the sky will fill the gaps, and a
        // depth-only camera draws over the earlier picture.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // The sky goes in after the opaque meshes, at the far plane, so the depth test skips every
    // pixel they already cover.
    auto drawSky = [&] {
        // The sky tests depth but does not write it. It lies exactly at the far plane, equal to
        // the cleared depth, so the test has to be LEQUAL; with LESS the sky would vanish.
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(skyProg);
        Mat4 viewRot = cv.view;
        // Without the translation the camera stays at the centre of the dome however far it
        // travels.
        viewRot.at(0, 3) = viewRot.at(1, 3) = viewRot.at(2, 3) = 0;
        Mat4 vpRot = proj * viewRot;
        glUniformMatrix4fv(skyVpRot, 1, GL_FALSE, vpRot.m);
        glUniform1f(skyRot, sky ? sky->getFloat("_Rotation") : 0.0f);
        glUniform3f(skyZenith, zenith.r, zenith.g, zenith.b);
        glUniform3f(skyHorizon, horizon.r, horizon.g, horizon.b);
        glUniform3f(skyGround, ground.r, ground.g, ground.b);
        glUniform3f(skyFog, fogColor.r, fogColor.g, fogColor.b);
        glUniform1f(skyFogAmount, fogOn ? 0.85f : 0.0f);
        auto skyTexPtr = sky ? sky->mainTexture() : nullptr;
        glUniform1i(skyHasTex, skyTexPtr ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, skyTexPtr ? texture(skyTexPtr) : white);
        glUniform1i(skyTex, 0);
        glBindVertexArray(skyVao);
        glDrawElements(GL_TRIANGLES, skyCount, GL_UNSIGNED_INT, nullptr);
        glDepthMask(GL_TRUE);
    };

    const Vec3& lightDir = list.sun.direction;
    const Color& lightColor = list.sun.color;
    Color ambient = rs ? rs->ambientLight : Color::gray(0.4f);

    float view3[9];
    // The rotation part of the view, column by column as GL expects it. The matcap shader uses it
    // to turn normals into view space for its highlights.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) view3[c * 3 + r] = cv.view.at(r, c);
    // Uniform values belong to a program, not to the context, so the camera's values go to each of
    // the four. A fog density of 0 makes the exponent 0 and so leaves just the fade near the far
    // distance.
    for (const MeshProgram& p : progs) {
        const MeshUniforms& u = p.u;
        glUseProgram(p.id);
        glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, vp.m);
        glUniformMatrix3fv(u.view3, 1, GL_FALSE, view3);
        glUniform3f(u.lightDir, lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(u.lightColor, lightColor.r, lightColor.g, lightColor.b);
        glUniform3f(u.ambient, ambient.r, ambient.g, ambient.b);
        glUniform3f(u.camPos, cv.position.x, cv.position.y, cv.position.z);
        glUniform3f(u.fogColor, fogColor.r, fogColor.g, fogColor.b);
        glUniform1f(u.fogDensity, fogOn ? rs->fogDensity : 0.0f);
        glUniform1f(u.far, cam.farClipPlane);
        glUniform1i(u.mainTex, 0);
        glUniform1i(u.emissionTex, 1);
    }
    int current = -1;
    // Switches programs only when the kind changes. It trusts `current`, so code that binds a
    // program on its own has to set that back to -1.
    auto use = [&](MeshKind k) -> const MeshUniforms& {
        if (current != k) {
            glUseProgram(progs[k].id);
            current = k;
        }
        return progs[k].u;
    };

    // Frustum planes for culling by bounding sphere.
    float planes[6][4];
    for (int i = 0; i < 3; ++i) {
        for (int s = 0; s < 2; ++s) {
            float* p = planes[i * 2 + s];
            // The fourth row of the view-projection matrix plus or minus row i gives the two
            // planes of one axis, positive on the inner side. They are not normalised.
            for (int k = 0; k < 4; ++k) p[k] = vp.at(3, k) + (s == 0 ? 1.0f : -1.0f) * vp.at(i, k);
        }
    }
    auto visible = [&](const Vec3& c, float r) {
        for (auto& p : planes) {
            float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            // Because the plane's normal has length l, the radius is multiplied by l too: with l =
            // 2 and r = 3 a sphere is dropped below -6. One that touches a plane is kept.
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r * l) return false;
        }
        return true;
    };

    struct Ready {
        const DrawItem* item;
        const GpuMesh* mesh;
        float dist;
    };
    std::vector<Ready> opaque, blended;
    for (const DrawItem& item : list.items) {
        const GpuMesh* g = mesh(item);
        if (!g) continue;
        const Mat4& w = item.world;
        Vec3 c = w.transformPoint(g->center);
        // The lengths of the first three columns are the scales along the mesh's axes. The largest
        // one is used for the sphere, so a scale of (1, 2, 1) turns radius 0.5 into 1, which may
        // keep too much but cuts nothing visible.
        float sx = len3(v3(w.at(0, 0), w.at(1, 0), w.at(2, 0)));
        float sy = len3(v3(w.at(0, 1), w.at(1, 1), w.at(2, 1)));
        float sz = len3(v3(w.at(0, 2), w.at(1, 2), w.at(2, 2)));
        float r = g->radius * std::max({sx, sy, sz});
        if (!visible(c, r)) continue;
        Vec3 d = c - cv.position;
        float dist = len3(d);
        if (dist - r > cam.farClipPlane) continue;
        // Small detail is dropped once the near side of its sphere is past the limit; a limit of 0
        // turns this off.
        if (item.renderer && item.renderer->farDetail && costs.detailDistance > 0 && dist - r > costs.detailDistance)
            continue;
        // The material's alpha alone decides. Transparent texels or vertex colours do not move an
        // item to the blended pass, and in the opaque pass they are written without blending.
        bool transparent = item.material->color().a < 0.99f;
        (transparent ? blended : opaque).push_back({&item, g, dist});
    }

    auto drawItem = [&](const Ready& rd) {
        const Material& m = *rd.item->material;
        const Mat4& w = rd.item->world;
        // Normals need the inverse transpose to stay at right angles to a surface scaled unevenly.
        // The transposing is done by swapping the indices as the nine values are copied.
        Mat4 inv = w.inverse();
        float nm[9];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) nm[c * 3 + r] = inv.at(c, r);  // inverse transpose
        MeshKind kind = kindOf(m);
        const MeshUniforms& u = use(kind);
        glUniformMatrix4fv(u.model, 1, GL_FALSE, w.m);
        glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, nm);
        Vec2 sc = m.mainTextureScale(), off = m.mainTextureOffset();
        glUniform4f(u.uvST, sc.x, sc.y, off.x, off.y);
        Color c = m.color();
        glUniform4f(u.color, c.r, c.g, c.b, c.a);
        // A matcap material without the property glows with a mild grey, others not at all. Lit
        // materials add the value per vertex; matcap ones multiply it by the emission texture, so
        // without a texture the black one cancels it.
        Color em = m.getColor("_EmissionColor", kind == kMatcap ? Color::gray(0.3f) : Color::black());
        if (kind == kMatcap) {
            glUniform3f(u.emission, em.r, em.g, em.b);
            glActiveTexture(GL_TEXTURE1);
            auto emTex = m.getTexture("_EmissionTex");
            glBindTexture(GL_TEXTURE_2D, emTex ? texture(emTex) : black);
            // Back to unit 0, since the main texture is bound below without naming a unit and
            // would otherwise replace the emission map.
            glActiveTexture(GL_TEXTURE0);
        } else if (kind == kLit) {
            glUniform3f(u.specEmission, em.r, em.g, em.b);
            glUniform1f(u.gloss, m.getFloat("_Glossiness", 0.25f));
        }
        glBindTexture(GL_TEXTURE_2D, texture(m.mainTexture()));
        glBindVertexArray(rd.mesh->vao);
        glDrawElements(GL_TRIANGLES, rd.mesh->count, GL_UNSIGNED_INT, nullptr);
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces are wound clockwise here, the opposite of GL's default; with the default,
    // culling would remove the visible side.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    // Near first: fewer shaded pixels on a software rasteriser.
    std::sort(opaque.begin(), opaque.end(), [](const Ready& a, const Ready& b) { return a.dist < b.dist; });
    for (const Ready& rd : opaque) drawItem(rd);
    if (cam.clear == CameraClear::Skybox) {
        drawSky();
        // The sky turned culling off and bound its own program, so both are put right before the
        // next item. Without the reset of `current`, use() could skip a needed switch.
        glEnable(GL_CULL_FACE);
        current = -1;
    }

    glEnable(GL_BLEND);
    // Alpha is blended by its own rule so an opaque target stays opaque: source 0.5 over 1 gives
    // 0.5 + 0.5 = 1, where the colour rule would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent things test depth but do not write it, so one does not cut out another behind
    // it.
    glDepthMask(GL_FALSE);
    if (!list.shadows.empty()) {
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls the shadows slightly towards the viewer, because they lie almost in the ground's
        // plane and would flicker against it.
        glPolygonOffset(-2.0f, -2.0f);
        const MeshUniforms& u = use(kBlob);
        glUniform4f(u.color, 0, 0, 0, 0.45f);
        glUniform4f(u.uvST, 1, 1, 0, 0);
        glBindVertexArray(blob.vao);
        for (const BlobShadow& b : list.shadows) {
            // The radius is half the diagonal of the shadow: sizes 3 and 4 give 2.5.
            if (!visible(b.centre, 0.5f * std::sqrt(b.sizeX * b.sizeX + b.sizeZ * b.sizeZ))) continue;
            Mat4 model = Mat4::trs(b.centre, Quat{}, v3(b.sizeX, 1, b.sizeZ));
            glUniformMatrix4fv(u.model, 1, GL_FALSE, model.m);
            glDrawElements(GL_TRIANGLES, blob.count, GL_UNSIGNED_INT, nullptr);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
    }
    // Blending depends on order, so the farthest goes first. The distance is to the centre of the
    // sphere, so large items that overlap are ordered only roughly.
    std::sort(blended.begin(), blended.end(), [](const Ready& a, const Ready& b) { return a.dist > b.dist; });
    for (const Ready& rd : blended) drawItem(rd);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

// Adds one UI image to the draw list: picks the tint, finds the texture, builds the visible shape
// in units of the rectangle, then moves it through the layout's transform into pixels. A sprite
// that cannot be found leaves a plain coloured shape.
void GlBackend::Impl::drawImage(ImDrawList* dl, const Ui& ui, const Drawable& d, Engine& e) {
    const Image& img = *d.image;
    Color c = d.color;
    bool held = d.pressed;
    if (!held && d.object)
        if (const HoldControl* hc = d.object->getComponent<HoldControl>()) held = hc->pressed();
    if (d.disabled) {
        // Greyed and dimmed but as solid as ever: a control that cannot be used now must not let
        // the page behind it show through.
        const float grey = c.r * 0.3f + c.g * 0.59f + c.b * 0.11f;
        // Mixes 35 per cent of the colour with 65 per cent grey and darkens the result. White
        // becomes 0.7; pure red has grey 0.3 and becomes about (0.38, 0.14, 0.14).
        auto dim = [grey](float v) { return (v * 0.35f + grey * 0.65f) * 0.7f; };
        c = Color{dim(c.r), dim(c.g), dim(c.b), c.a};
    } else if (held) c = Color{c.r * 0.72f, c.g * 0.72f, c.b * 0.72f, c.a};
    if (c.a <= 0.002f) return;
    // Plain shapes use the font atlas and its white pixel, so they can share a draw command with
    // the text around them.
    ImTextureID tex = texId(fontTex);
    bool textured = false;
    if (!img.sprite.empty()) {
        if (auto* assets = e.moduleIfPresent<Assets>()) {
            if (auto t = assets->get<Texture>(img.sprite)) {
                tex = texId(texture(t));
                textured = true;
            }
        }
    }
    ImVec2 whiteUv = ImGui::GetFontTexUvWhitePixel();
    const Rect& r = d.layout.rect;
    // The shape in the rectangle's own units with uvs 0..1 across it: a fill cuts it down.
    std::vector<Vec2> local;
    float f = img.fillAmount();
    if (img.fillMethod == FillMethod::None || f >= 1.0f) {
        local = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    } else if (f <= 0.0f) {
        return;
    } else if (img.fillMethod == FillMethod::Horizontal) {
        // A fill of 0.25 covers 0 to 0.25, or 0.75 to 1 with origin 1. The uvs are cut along with
        // the shape, so the picture is uncovered and not squeezed.
        float a = img.fillOrigin == 1 ? 1 - f : 0, b = img.fillOrigin == 1 ? 1 : f;
        local = {{a, 0}, {b, 0}, {b, 1}, {a, 1}};
    } else if (img.fillMethod == FillMethod::Vertical) {
        float a = img.fillOrigin == 1 ? 1 - f : 0, b = img.fillOrigin == 1 ? 1 : f;
        local = {{0, a}, {1, a}, {1, b}, {0, b}};
    } else {
        // Radial: clockwise from the top (origin 0) or from the bottom (origin 1), as a fan.
        local.push_back({0.5f, 0.5f});
        // 48 steps to a full turn, so a quarter takes 12, with a minimum of 2 for thin slices.
        int steps = std::max(2, static_cast<int>(std::ceil(f * 48)));
        float start = img.fillOrigin == 1 ? -static_cast<float>(M_PI) * 0.5f : static_cast<float>(M_PI) * 0.5f;
        for (int i = 0; i <= steps; ++i) {
            float a = start - f * 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(steps);
            // Onto the square's edge, so a full turn fills the whole rectangle.
            float cx = std::cos(a), cy = std::sin(a);
            // Stretches the direction until its longer part is half the side: at 45 degrees both
            // parts are 0.71, k is 0.71, and the point lands on the corner (1, 1).
            float k = 0.5f / std::max(std::fabs(cx), std::fabs(cy));
            local.push_back({0.5f + cx * k, 0.5f + cy * k});
        }
    }
    int n = static_cast<int>(local.size());
    uint32_t col = packColor(c);
    dl->PushTextureID(tex);
    // The counts reserved have to match what is written below. A quarter turn has 1 centre and 13
    // edge points, so 14 vertices and 12 triangles.
    dl->PrimReserve((n - 2) * 3, n);
    // Read after the reservation, which may begin a new vertex offset and restart the numbering,
    // and before the vertices are written, which moves the counter on.
    auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (const Vec2& l : local) {
        Vec2 ref = d.layout.toReference.apply({r.x + l.x * r.w, r.y + l.y * r.h});
        ImVec2 uv = textured ? ImVec2(l.x, l.y) : whiteUv;
        dl->PrimWriteVtx(toFb(ui, ref), uv, col);
    }
    for (int i = 1; i + 1 < n; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
    dl->PopTextureID();
}

// Lays out one text in its box, wrapped and aligned, with a blinking caret when it belongs to the
// focused input field. Text in a turned box is placed upright first and its vertices are turned
// afterwards, since ImGui lays out only horizontal lines.
void GlBackend::Impl::drawTextItem(ImDrawList* dl, const Ui& ui, const Drawable& d, Engine& e) {
    const Text& t = *d.text;
    const InputField* field = nullptr;
    if (const GameObject* o = d.object)
        if (const InputField* fi = o->getComponentInParent<InputField>())
            if (fi->isFocused() && fi->textComponent.get() == &t) field = fi;
    // An empty text still matters while its field has the focus, because the caret must show.
    if (t.text.empty() && !field) return;
    Color c = d.color;
    if (c.a <= 0.002f) return;
    // The box on screen: its top-left corner, its width along the text's x axis and its height
    // down the text's lines (corners run bottom-left, bottom-right, top-right, top-left).
    auto corners = d.layout.corners();
    ImVec2 bl = toFb(ui, corners[0]), br = toFb(ui, corners[1]), tl = toFb(ui, corners[3]);
    ImVec2 ax(br.x - bl.x, br.y - bl.y), ay(bl.x - tl.x, bl.y - tl.y);
    float boxW = std::sqrt(ax.x * ax.x + ax.y * ax.y), boxH = std::sqrt(ay.x * ay.x + ay.y * ay.y);
    if (boxW < 0.5f || boxH < 0.5f) return;
    // Unit vectors along a line and down the lines, in pixels. An upright box gives (1, 0) and (0,
    // 1), which is how `turned` is decided.
    ImVec2 ux(ax.x / boxW, ax.y / boxW), uy(ay.x / boxH, ay.y / boxH);
    bool turned = !(ux.x > 0.9999f && uy.y > 0.9999f);
    Vec2 up = d.layout.toReference.applyVector({0, 1});
    float refScale = std::sqrt(up.x * up.x + up.y * up.y);
    ImVec2 one = toFb(ui, {0, 0}), two = toFb(ui, {0, 1});
    float pxPerRef = std::fabs(one.y - two.y);
    // Font size times the scale of the layout's transform times the pixels in one reference unit:
    // 20 * 1.5 * 2 gives 60 pixels. The unit is measured as a difference of two points, so an
    // offset in the mapping drops out.
    float size = t.fontSize * refScale * pxPerRef;
    if (size < 1.0f) return;
    // A turned box is laid out upright around its centre, then its vertices are turned into place.
    // The font's own culling keeps only glyphs inside the clip rectangle, so the upright layout
    // gets an unlimited one and the real clip goes back on the finished command.
    ImVec2 centre((tl.x + br.x) * 0.5f, (tl.y + br.y) * 0.5f);
    ImVec2 mn = turned ? ImVec2(centre.x - boxW * 0.5f, centre.y - boxH * 0.5f) : tl;
    ImVec2 mx(mn.x + boxW, mn.y + boxH);
    // Copied before the unlimited clip is pushed, as it is needed again for the finished command.
    ImVec4 clip = dl->_ClipRectStack.back();
    int firstVtx = dl->VtxBuffer.Size;
    if (turned) dl->PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f), false);
    std::vector<TextLine> lines = wrapText(font, size, t.text, boxW);
    float lineH = size * 1.1f;
    float total = lineH * static_cast<float>(lines.size());
    int a = static_cast<int>(t.alignment);
    // The nine alignments are numbered row by row, so 5 gives column 2 and row 1: right, in the
    // middle.
    int col = a % 3, row = a / 3;  // 0 upper / left, 1 middle, 2 lower / right
    // A block taller than the box spills out evenly at both ends when it is in the middle row, or
    // upwards when it is in the lower one.
    float y = row == 0 ? mn.y : row == 1 ? mn.y + (boxH - total) * 0.5f : mx.y - total;
    uint32_t pc = packColor(c);
    ImVec2 caret(mn.x, y);
    for (const TextLine& l : lines) {
        float x = col == 0 ? mn.x : col == 1 ? mn.x + (boxW - l.width) * 0.5f : mx.x - l.width;
        if (l.end > l.begin) dl->AddText(font, size, ImVec2(x, y + (lineH - size) * 0.5f), pc, l.begin, l.end);
        caret = ImVec2(x + l.width, y);
        y += lineH;
    }
    // Shown for the first 0.6 of each second of real time, so it blinks whatever happens to game
    // time.
    if (field && std::fmod(e.time().realtime, 1.0) < 0.6) {
        if (t.text.empty()) {
            float cx = col == 0 ? mn.x : col == 1 ? (mn.x + mx.x) * 0.5f : mx.x;
            caret = ImVec2(cx, row == 0 ? mn.y : row == 1 ? (mn.y + mx.y - lineH) * 0.5f : mx.y - lineH);
        }
        dl->AddRectFilled(ImVec2(caret.x + 1, caret.y + lineH * 0.1f),
                          ImVec2(caret.x + 1 + std::max(2.0f, size * 0.07f), caret.y + lineH * 0.95f), pc);
    }
    if (turned) {
        for (int i = firstVtx; i < dl->VtxBuffer.Size; ++i) {
            ImVec2& p = dl->VtxBuffer[i].pos;
            float qx = p.x - centre.x, qy = p.y - centre.y;
            // The offset from the centre is rebuilt along the turned axes. For a quarter turn with
            // ux = (0, 1), a point 10 to the right of the centre ends up 10 below it.
            p = ImVec2(centre.x + qx * ux.x + qy * uy.x, centre.y + qx * ux.y + qy * uy.y);
        }
        // Must come before the pop: until then the last command is the one holding this text.
        dl->CmdBuffer.back().ClipRect = clip;
        dl->PopClipRect();
    }
}

// An image that hides the whole screen behind it: axis-aligned over every pixel, whole (no fill
// cut, no clip), fully opaque in its colour, its tint and its picture.
bool GlBackend::Impl::opaqueRect(const Ui& ui, const Drawable& d, Engine& e, ImVec2& mn, ImVec2& mx) {
    // A wrong yes would leave a hole in the picture while a wrong no just costs some drawing, so
    // every doubtful case answers false. Disabled images are left out although they are drawn
    // solid.
    if (!d.image || d.disabled || d.clipped || d.color.a < 0.999f) return false;
    const Image& img = *d.image;
    if (img.fillMethod != FillMethod::None && img.fillAmount() < 1.0f) return false;
    auto corners = d.layout.corners();
    mn = ImVec2(FLT_MAX, FLT_MAX), mx = ImVec2(-FLT_MAX, -FLT_MAX);
    ImVec2 fb[4];
    for (int i = 0; i < 4; ++i) {
        fb[i] = toFb(ui, corners[static_cast<size_t>(i)]);
        mn.x = std::min(mn.x, fb[i].x), mn.y = std::min(mn.y, fb[i].y);
        mx.x = std::max(mx.x, fb[i].x), mx.y = std::max(mx.y, fb[i].y);
    }
    for (const ImVec2& p : fb) {  // every corner on the box: not turned
        bool onX = std::fabs(p.x - mn.x) < 0.5f || std::fabs(p.x - mx.x) < 0.5f;
        bool onY = std::fabs(p.y - mn.y) < 0.5f || std::fabs(p.y - mx.y) < 0.5f;
        if (!onX || !onY) return false;
    }
    if (img.sprite.empty()) return true;
    Assets* assets = e.moduleIfPresent<Assets>();
    auto t = assets ? assets->get<Texture>(img.sprite) : nullptr;
    // drawImage() draws a plain rectangle for a sprite it cannot find, and that hides what is
    // behind it as well.
    if (!t) return true;  // drawn plain
    const OpaqueArea& a = opaqueArea(t);
    if (a.whole) return true;
    if (a.u1 <= a.u0 || a.v1 <= a.v0) return false;
    const Rect& r = d.layout.rect;
    ImVec2 p = toFb(ui, d.layout.toReference.apply({r.x + a.u0 * r.w, r.y + a.v0 * r.h}));
    ImVec2 q = toFb(ui, d.layout.toReference.apply({r.x + a.u1 * r.w, r.y + a.v1 * r.h}));
    // Whole pixels inside only.
    mn = ImVec2(std::ceil(std::min(p.x, q.x)), std::ceil(std::min(p.y, q.y)));
    // Rounded inwards, so a pixel the image covers just partly is not counted: 10.2 to 99.7
    // becomes 11 to 99. Nothing may be left after that, hence the test below.
    mx = ImVec2(std::floor(std::max(p.x, q.x)), std::floor(std::max(p.y, q.y)));
    return mx.x > mn.x && mx.y > mn.y;
}

// Scans a texture's pixels once per revision and remembers the result, since uiCover() asks for it
// on each frame. A texture with no usable rectangle keeps all four uvs at 0, which opaqueRect()
// takes as hiding nothing.
const GlBackend::Impl::OpaqueArea& GlBackend::Impl::opaqueArea(const std::shared_ptr<Texture>& t) {
    OpaqueArea& a = opaqueTextures[t.get()];
    if (a.revision == t->revision() && a.owner.lock() == t) return a;
    a = OpaqueArea{t, t->revision()};
    const OpaqueRect r = findOpaqueRect(t->pixels().data(), t->width(), t->height());
    a.whole = r.whole;
    if (r.found && !r.whole) {
        a.u0 = static_cast<float>(r.x0) / static_cast<float>(t->width());
        a.u1 = static_cast<float>(r.x1) / static_cast<float>(t->width());
        a.v0 = static_cast<float>(r.y0) / static_cast<float>(t->height());
        a.v1 = static_cast<float>(r.y1) / static_cast<float>(t->height());
    }
    return a;
}

// The last drawable that hides the whole screen (nothing under it, the scene included, needs
// drawing), and above it the last one whose opaque part hides at least a quarter of the screen
// (what lies under it is drawn only around it: a panel over the menu).
GlBackend::Impl::UiCover GlBackend::Impl::uiCover(Engine& e) {
    // Goes through the UI once, from the bottom up. It runs while fbW and fbH hold the window's
    // size, so the rectangle is stored as fractions and still fits when the frame is then drawn
    // smaller.
    UiCover c;
    Ui* ui = e.moduleIfPresent<Ui>();
    if (!ui) return c;
    const float screen = static_cast<float>(fbW) * static_cast<float>(fbH);
    int i = 0;
    ui->forEachDrawable([&](const Drawable& d) {
        ImVec2 mn, mx;
        if (opaqueRect(*ui, d, e, mn, mx)) {
            mn = ImVec2(std::max(mn.x, 0.0f), std::max(mn.y, 0.0f));
            mx = ImVec2(std::min(mx.x, static_cast<float>(fbW)), std::min(mx.y, static_cast<float>(fbH)));
            if (mn.x <= 0.5f && mn.y <= 0.5f && mx.x >= static_cast<float>(fbW) - 0.5f &&
                mx.y >= static_cast<float>(fbH) - 0.5f) {
                c.whole = i;
                // A panel found earlier lies under this picture and is hidden with the rest, so it
                // no longer counts.
                c.inner = -1;
            } else if ((mx.x - mn.x) * (mx.y - mn.y) >= screen * 0.25f) {
                c.inner = i;
                c.min = ImVec2(mn.x / static_cast<float>(fbW), mn.y / static_cast<float>(fbH));
                c.max = ImVec2(mx.x / static_cast<float>(fbW), mx.y / static_cast<float>(fbH));
            }
        }
        // Counts every drawable, those that hide nothing too, because drawUi() compares with the
        // plain position in the list.
        ++i;
    });
    return c;
}

// Turns the UI into ImGui draw lists and draws them. Drawables below the full cover are skipped,
// those below a large opaque panel are drawn in up to four strips around it, and the rest are
// drawn once. The help box comes last and on top.
void GlBackend::Impl::drawUi(Engine& e, const UiCover& cover) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(fbW), static_cast<float>(fbH));
    // ImGui demands a time step above zero, which a paused or first frame might not give.
    io.DeltaTime = std::max(1e-4f, e.time().unscaledDeltaTime);
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // Around a panel's opaque rectangle: the strips above, below, left and right of it.
    const float W = static_cast<float>(fbW), H = static_cast<float>(fbH);
    // The hole is rounded inwards, so the strips reach slightly under the panel's edge and leave
    // no gap: 0.25 of 1281 is 320.25, and the left strip runs to 321.
    const ImVec2 a(std::ceil(cover.min.x * W), std::ceil(cover.min.y * H));
    const ImVec2 b(std::floor(cover.max.x * W), std::floor(cover.max.y * H));
    const ImVec4 around[4] = {{0, 0, W, a.y}, {0, b.y, W, H}, {0, a.y, a.x, b.y}, {b.x, a.y, W, b.y}};
    if (Ui* ui = e.moduleIfPresent<Ui>()) {
        int index = 0;
        ui->forEachDrawable([&](const Drawable& d) {
            int at = index++;
            if (at < cover.whole) return;
            // May run up to four times for one drawable, with a different strip as the clip, so it
            // must not change anything but the draw list.
            auto draw = [&] {
                bool clip = d.clipped;
                if (clip) {
                    // The clip's y runs upwards while pixels run down, so its top-left corner is
                    // made from yMax.
                    ImVec2 p = toFb(*ui, {d.clip.x, d.clip.yMax()}), q = toFb(*ui, {d.clip.xMax(), d.clip.y});
                    dl->PushClipRect(p, q, true);
                }
                if (d.image) drawImage(dl, *ui, d, e);
                else if (d.text) drawTextItem(dl, *ui, d, e);
                if (clip) dl->PopClipRect();
            };
            if (at >= cover.inner) {
                draw();
                return;
            }
            for (const ImVec4& s : around) {
                if (s.z <= s.x || s.w <= s.y) continue;
                // `true` cuts the strip with the clip already in force; the drawable's own clip
                // then narrows it further in the same way.
                dl->PushClipRect(ImVec2(s.x, s.y), ImVec2(s.z, s.w), true);
                draw();
                dl->PopClipRect();
            }
        });
    }
    if (helpVisible && !helpText.empty()) {
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        // A 36th of the height but at least 14 pixels: 30 on 1080 rows, 20 on 720.
        float size = std::max(14.0f, static_cast<float>(fbH) / 36.0f);
        ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0, helpText.c_str());
        ImVec2 p(size, size);
        fg->AddRectFilled(p, ImVec2(p.x + ts.x + size * 1.2f, p.y + ts.y + size * 1.2f), IM_COL32(20, 24, 30, 215),
                          size * 0.4f);
        fg->AddText(font, size, ImVec2(p.x + size * 0.6f, p.y + size * 0.6f), IM_COL32(255, 236, 170, 255),
                    helpText.c_str());
    }
    ImGui::Render();
    renderDrawData(ImGui::GetDrawData());
}

// Sends ImGui's lists to GL with a projection that has its origin at the top left. Both buffers
// are refilled for each list, then its commands are drawn with their own clip and texture.
// Blending and the scissor are off again afterwards.
void GlBackend::Impl::renderDrawData(ImDrawData* dd) {
    if (!dd || dd->CmdListsCount == 0) return;
    glViewport(0, 0, fbW, fbH);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(uiProg);
    float L = 0, R = static_cast<float>(fbW), T = 0, B = static_cast<float>(fbH);
    const float proj[16] = {2.0f / (R - L),    0, 0, 0, 0, 2.0f / (T - B), 0, 0, 0, 0, -1, 0, (R + L) / (L - R),
                            (T + B) / (B - T), 0, 1};
    glUniformMatrix4fv(uiProj, 1, GL_FALSE, proj);
    glUniform1i(uiTex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList* cl = dd->CmdLists[n];
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(cl->VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                     cl->VtxBuffer.Data, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(cl->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                     cl->IdxBuffer.Data, GL_STREAM_DRAW);
        for (int i = 0; i < cl->CmdBuffer.Size; ++i) {
            const ImDrawCmd& cmd = cl->CmdBuffer[i];
            // Callbacks are skipped and not run, so a draw list cannot use them with this
            // renderer.
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            float x0 = std::max(cmd.ClipRect.x, 0.0f), y0 = std::max(cmd.ClipRect.y, 0.0f);
            float x1 = std::min(cmd.ClipRect.z, R), y1 = std::min(cmd.ClipRect.w, B);
            if (x1 <= x0 || y1 <= y0) continue;
            // GL counts the scissor from the bottom: in a frame 720 high a clip from y 100 to 300
            // becomes y = 420 with height 200.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(B - y1), static_cast<GLsizei>(x1 - x0),
                      static_cast<GLsizei>(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.TextureId)));
            const GLenum idx = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
            // With an index buffer bound, GL takes this pointer as an offset in bytes, hence the
            // multiplication by the index size.
            void* first = reinterpret_cast<void*>(static_cast<intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx)));
            if (cmd.VtxOffset == 0) glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), idx, first);
            else
                glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), idx, first,
                                         static_cast<GLint>(cmd.VtxOffset));
        }
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

// ---- the backend ---------------------------------------------------------------------------------

GlBackend::GlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
GlBackend::~GlBackend() = default;

// Checks the three hooks the renderer cannot do without, loads GL, then builds the Impl; null with
// a reason if any step fails. The host's context must be current. When init() fails, the Impl's
// destructor frees what was made so far.
std::unique_ptr<GlBackend> GlBackend::create(Host host, std::string* why) {
    if (!host.proc || !host.drawableSize || !host.present) {
        if (why) *why = "GL host incomplete";
        return nullptr;
    }
    if (!loadGl(host.proc, why)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->host = std::move(host);
    if (!impl->init(why)) return nullptr;
    return std::unique_ptr<GlBackend>(new GlBackend(std::move(impl)));
}

// One frame from start to present: choose the drawing size, gather the scene, see what the UI
// hides, choose between fbo and the window, draw scene and UI, then get the result on screen.
// Frames dropped early are not counted and not presented.
void GlBackend::renderFrame(Engine& engine) {
    Impl& m = *impl_;
    int dw = 0, dh = 0;
    m.host.drawableSize(dw, dh);
    if (dw <= 0 || dh <= 0) return;  // minimised
    m.renderScale = renderScaleFor(m.costs, dh, m.resolutionFraction);
    // A 1920x1080 window at a scale of two thirds gives 1280x720. At least one pixel is kept on
    // each side.
    int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(dw) * m.renderScale)));
    int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(dh) * m.renderScale)));
    // The copy out of our framebuffer costs a software renderer about as much as a third of the
    // scene at full size: skip it whenever nothing needs the frame afterwards. A UI picture over
    // the whole screen hides the scene; then a blended GL upscale would cost as much as drawing
    // the UI at the window's own size, so without the CPU's scaling that is what happens (only a
    // pixel-doubling one is cheaper). Scaled on the CPU, the menus too are drawn at the render
    // size: a full-screen layer of UI then costs 720 rows' pixels, not the window's.
    m.fbW = dw;
    m.fbH = dh;
    FrameList list = engine.module<Rendering>().gather({m.costs.blobShadows});
    Impl::UiCover cover = m.uiCover(engine);
    bool scaledByDisplay = m.directToWindow && m.displayScales;
    bool cpuScales = m.host.windowPixels != nullptr;
    // Straight into the window when the display does the scaling, when no scaling is needed, or
    // when the UI hides the scene and the alternative would be a blended GL upscale. In this last
    // case the size below is raised to the window's.
    bool direct = m.directToWindow && (scaledByDisplay || (w == dw && h == dh) ||
                                       (cover.whole >= 0 && !cpuScales && upscaleFilter(w, h, dw, dh) == GL_LINEAR));
    if (direct) {
        if (!scaledByDisplay) {
            w = dw;
            h = dh;
        }
        m.fbW = w;
        m.fbH = h;
        m.target = 0;
        // The frame will not be in fbo, so readPixels() must not hand out the older one found
        // there.
        m.haveFrame = false;
    } else {
        if (!m.ensureFramebuffer(w, h)) return;
        m.target = m.fbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m.target);
    if (cover.whole < 0) {
        m.drawScene(list);
    } else {
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        // Nothing of the scene would be seen, so a clear replaces it. It still matters: leftovers
        // of the last frame would otherwise have to be kept, and the covering picture could be a
        // fraction of a pixel short at the edge.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    m.drawUi(engine, cover);
    if (!direct && m.presentScaledOnCpu(dw, dh)) {
        ++m.frames;
        if (m.frames % 300 == 0) m.prune();
        return;
    }
    if (!direct) {
        // A blit is cut by the scissor test, like a clear.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, upscaleFilter(w, h, dw, dh));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m.haveFrame = true;
    }
    ++m.frames;
    if (m.frames % 300 == 0) m.prune();
    m.host.present();
}

// Hands out the last kept frame at the size it was drawn, which may be smaller than the window.
// False when none is kept, with the reason telling the two cases apart.
bool GlBackend::readPixels(std::vector<uint8_t>& rgba, int& width, int& height, std::string* why) {
    Impl& m = *impl_;
    if (!m.haveFrame) {
        if (why) *why = m.directToWindow ? "frames go straight to the window: none kept to read" : "no frame drawn yet";
        return false;
    }
    width = m.fbW;
    height = m.fbH;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run from the bottom; images from the top.
    rgba.resize(raw.size());
    size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(y) * stride,
                    raw.data() + static_cast<size_t>(height - 1 - y) * stride, stride);
    // Alpha left over from blending would make parts of the saved picture see-through, so the
    // result is made opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool GlBackend::screenshot(const std::string& path, std::string* why) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!readPixels(px, w, h, why)) return false;
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        if (why) *why = "cannot write " + path;
        return false;
    }
    return true;
}

// Both values are read at the start of the next renderFrame(), so a change does not touch a frame
// already drawn.
void GlBackend::setCosts(const RenderCosts& costs, float resolutionFraction) {
    impl_->costs = costs;
    impl_->resolutionFraction = resolutionFraction;
}
// The scale worked out for the latest frame, not one predicted from new costs.
float GlBackend::renderScale() const { return impl_->renderScale; }
void GlBackend::setDirectToWindow(bool on) { impl_->directToWindow = on; }
void GlBackend::setDisplayScales(bool on) { impl_->displayScales = on; }
void GlBackend::setHelp(bool visible, std::string text) {
    impl_->helpVisible = visible;
    impl_->helpText = std::move(text);
}
int64_t GlBackend::framesDrawn() const { return impl_->frames; }
// Blocks until GL has carried out all commands given so far, so time measured around it includes
// the drawing itself.
void GlBackend::finish() { glFinish(); }

}  // namespace sw
