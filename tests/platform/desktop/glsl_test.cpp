// Every program the renderer links must be valid GLSL ES 3.00 as well as desktop GLSL: the web
// build compiles the same bodies under the ES prelude, where a uniform read in both stages must
// carry one precision or the program does not link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "platform/desktop/glsl.h"

namespace sw {
namespace {

enum class Kind { Float, Int, Sampler, None };

Kind kindOf(const std::string& type) {
    if (type == "bool" || type.rfind("bvec", 0) == 0) return Kind::None;
    if (type.find("sampler") != std::string::npos) return Kind::Sampler;
    if (type == "int" || type == "uint" || type.rfind("ivec", 0) == 0 || type.rfind("uvec", 0) == 0) return Kind::Int;
    return Kind::Float;
}

// The precision each uniform of one stage ends up with, by the ES 3.00 rules: an explicit
// qualifier, else the last default stated before it, else the stage's built-in default (the
// fragment stage has none for float; "" then means the declaration is an error on ES).
std::map<std::string, std::string> uniformPrecisions(const std::string& src, bool fragment) {
    std::map<Kind, std::string> defaults = {{Kind::Float, fragment ? "" : "highp"},
                                            {Kind::Int, fragment ? "mediump" : "highp"},
                                            {Kind::Sampler, "lowp"},
                                            {Kind::None, "-"}};
    std::map<std::string, std::string> out;
    static const std::regex stmt(
        R"(\bprecision\s+(lowp|mediump|highp)\s+(\w+)\s*;|\buniform\s+(?:(lowp|mediump|highp)\s+)?(\w+)\s+(\w+))");
    for (auto it = std::sregex_iterator(src.begin(), src.end(), stmt); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        if (m[1].matched) {
            defaults[kindOf(m[2])] = m[1];
        } else {
            out[m[5]] = m[3].matched ? std::string(m[3]) : defaults[kindOf(m[4])];
        }
    }
    return out;
}

TEST(Glsl, EsPreludeStartsWithTheVersionAndDesktopStaysOnCore) {
    EXPECT_EQ(std::string(glslHeader(GlslTarget::Web)).rfind("#version 300 es\n", 0), 0u);
    EXPECT_EQ(std::string(glslHeader(GlslTarget::Desktop)).rfind("#version 330 core\n", 0), 0u);
}

TEST(Glsl, UniformsSharedByBothStagesHaveOnePrecisionOnEs) {
    ASSERT_FALSE(glslPrograms().empty());
    const std::string head = glslHeader(GlslTarget::Web);
    for (const auto& p : glslPrograms()) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(std::string(p.vertex).find("#version"), std::string::npos) << "the prelude supplies it";
        EXPECT_EQ(std::string(p.fragment).find("#version"), std::string::npos) << "the prelude supplies it";
        auto vs = uniformPrecisions(head + p.vertex, false);
        auto fs = uniformPrecisions(head + p.fragment, true);
        for (const auto& [name, prec] : fs) EXPECT_NE(prec, "") << name << " has no precision in the fragment stage";
        for (const auto& [name, prec] : vs) {
            auto f = fs.find(name);
            if (f != fs.end()) { EXPECT_EQ(prec, f->second) << "uniform " << name; }
        }
    }
}

TEST(Glsl, ThePrecisionCheckCatchesTheMismatchItGuardsAgainst) {
    // A fragment stage that lowers the float default after the prelude, as the shaders once did.
    const std::string head = glslHeader(GlslTarget::Web);
    auto vs = uniformPrecisions(head + "uniform vec4 uColor; uniform int uMode;", false);
    auto fs = uniformPrecisions(head + "precision mediump float; uniform vec4 uColor; uniform int uMode;", true);
    EXPECT_NE(vs["uColor"], fs["uColor"]);
    EXPECT_EQ(vs["uMode"], fs["uMode"]);
    auto bare = uniformPrecisions("#version 300 es\nuniform int uMode; uniform vec3 uTint;", true);
    EXPECT_EQ(bare["uMode"], "mediump");
    EXPECT_EQ(bare["uTint"], "");
}

#ifdef SW_GLSLANG_VALIDATOR
// The reference compiler links each program's two stages as ES 3.00: it checks syntax, types and
// the cross-stage interface (in/out and uniforms) with rules we would otherwise have to restate.
TEST(Glsl, ReferenceCompilerLinksEveryProgramAsEs) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("sw_glsl_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& p : glslPrograms()) {
        SCOPED_TRACE(p.name);
        fs::path v = dir / (std::string(p.name) + ".vert"), f = dir / (std::string(p.name) + ".frag");
        std::ofstream(v) << glslHeader(GlslTarget::Web) << p.vertex;
        std::ofstream(f) << glslHeader(GlslTarget::Web) << p.fragment;
        fs::path log = dir / (std::string(p.name) + ".log");
        std::string cmd = std::string(SW_GLSLANG_VALIDATOR) + " -l " + v.string() + " " + f.string() + " > " +
                          log.string() + " 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rc, 0) << text;
    }
    fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace sw
