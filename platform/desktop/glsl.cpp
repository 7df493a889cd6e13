#include "platform/desktop/glsl.h"

namespace sw {

GlslTarget glslBuildTarget() {
#ifdef __EMSCRIPTEN__
    return GlslTarget::Web;
#else
    return GlslTarget::Desktop;
#endif
}

const char* glslHeader(GlslTarget target) {
    // Precision qualifiers are accepted and ignored by desktop GLSL; stating them there too keeps
    // one set of bodies valid for both.
    if (target == GlslTarget::Web) return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    return "#version 330 core\nprecision highp float;\nprecision highp int;\n";
}

}  // namespace sw
