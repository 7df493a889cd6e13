// The GLSL prelude every shader of the renderer starts with, and the table of its programs.
// The shader bodies are written once, in the common ground of GLSL 3.30 core (desktop) and
// GLSL ES 3.00 (WebGL2); only this prelude differs between the two.
//
// Rules of use: shader bodies declare no #version and no default precision of their own; the
// prelude sets highp for float and int in both stages, because the ES linker refuses a uniform
// that the vertex and the fragment stage declare with different precisions. Every program the
// renderer links is listed in glslPrograms(), so the native tests check each one as ES.
#pragma once
#include <vector>

namespace sw {

enum class GlslTarget { Desktop, Web };

GlslTarget glslBuildTarget();  // the target this binary was built for
const char* glslHeader(GlslTarget target);

struct GlslProgram {
    const char* name;
    const char* vertex;  // body only: glslHeader() goes in front
    const char* fragment;
};
const std::vector<GlslProgram>& glslPrograms();

}  // namespace sw
