/*
 * Prints where the body and the drill tip stand in world space, then holds the vertical control
 * one way and the other for five seconds each, printing the drill tip's box after each second; it
 * asserts nothing.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "game/play/game_play_controller.h"
#include "tests/game/play/play_fixture.h"
#include "platform/engine/physics.h"
namespace sw::game {
using testing::PlayFixture;
static void box(const char* what, GameObject* o) {
    if (!o) { printf("%s: none\n", what); return; }
    auto* b = o->getComponent<BoxCollider>();
    Vec3 c = o->position() + o->rotation().rotate(b->center());
    Vec3 h = b->size() * 0.5f; Vec3 ext{0,0,0};
    // Turns the eight corners and keeps the largest reach on each axis, which gives the
    // world-aligned box; corners lie symmetrically about the centre, so absolute values are
    // enough.
    for (int sx=-1;sx<=1;sx+=2) for(int sy=-1;sy<=1;sy+=2) for(int sz=-1;sz<=1;sz+=2){
        Vec3 d = o->rotation().rotate(Vec3{h.x*sx,h.y*sy,h.z*sz});
        ext.x = std::max(ext.x, std::fabs(d.x)); ext.y = std::max(ext.y, std::fabs(d.y)); ext.z = std::max(ext.z, std::fabs(d.z));
    }
    printf("%s: %s y %.2f..%.2f  x %.2f..%.2f z %.2f..%.2f\n", what, o->name.c_str(), c.y-ext.y, c.y+ext.y, c.x-ext.x, c.x+ext.x, c.z-ext.z, c.z+ext.z);
}
TEST(Probe, Drill) {
    PlayFixture f; f.load(0, 2); f.pastCutscene(); f.typeOut();
    f.e.module<Ui>().click(f.gpc->ok_dialogue_btn.get()); f.run(0.5);
    box("body", f.part("Body")); box("rest", f.part("drill_tip"));
    for (int dir : {1, -1}) { for (int k = 0; k < 5; ++k) { f.gpc->VerticalPressed(dir); f.run(1.0); char buf[64]; snprintf(buf,64,"dir %d %ds",dir,k+1); box(buf, f.part("drill_tip")); } f.gpc->VerticalPressed(0); }
}
}
