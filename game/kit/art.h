// Site Works' look, shared by the scenes and every panel: the construction palette, pictures painted in
// code (avatar portraits, mode cards, menu backdrops, button and panel faces, coins, ground
// surfaces) and the mesh builders the machines are made of (tracks, tyres, cabs, booms, buckets,
// hooks, forks, drums, beds).
//
// Rules of use:
//  - Pictures are registered in the engine's Assets under the name a function returns (UI images
//    name them as their sprite); asking again hands back the same one, so calling from several
//    scenes or many widgets costs one texture.
//  - "look" functions only add MeshRenderers to the object they are given, in its local space:
//    they never add colliders, bodies or behaviour, nor children, so a working part keeps its
//    child order and its collision volume.
//  - Meshes from the builders carry vertex colours; drawn with detail() they show those colours,
//    drawn with a paint material the paint is multiplied by them (white where the paint shows).
#pragma once
#include <memory>
#include <string>

#include "platform/engine/color.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace sw::game::art {

// ---- palette -----------------------------------------------------------------------------------

inline constexpr Color kYellow = Color::bytes(245, 180, 20);
inline constexpr Color kOrange = Color::bytes(238, 118, 22);
inline constexpr Color kRed = Color::bytes(205, 62, 42);
inline constexpr Color kRubber = Color::bytes(38, 38, 42);
inline constexpr Color kIron = Color::bytes(72, 74, 80);
inline constexpr Color kSteel = Color::bytes(160, 165, 172);
inline constexpr Color kChrome = Color::bytes(215, 220, 228);
inline constexpr Color kGlass = Color::bytes(110, 165, 205);
inline constexpr Color kStone = Color::bytes(132, 126, 118);
inline constexpr Color kSand = Color::bytes(218, 184, 120);
inline constexpr Color kBrick = Color::bytes(178, 74, 52);
inline constexpr Color kConcrete = Color::bytes(196, 194, 188);
inline constexpr Color kEarth = Color::bytes(150, 110, 72);
inline constexpr Color kInk = Color::bytes(28, 30, 36);      // text on light buttons
inline constexpr Color kNight = Color::bytes(24, 30, 44);    // panel tint
inline constexpr Color kGo = Color::bytes(92, 200, 84);      // play / confirm
inline constexpr Color kLink = Color::bytes(120, 170, 255);  // video, links

Color shade(const Color& c, float k);  // each channel times k, alpha kept

// ---- materials and meshes ----------------------------------------------------------------------

// White "Standard": the mesh's vertex colours show as they are.
std::shared_ptr<Material> detail(Engine& e);
// Glass with a sharp highlight.
std::shared_ptr<Material> glass(Engine& e);
// One shared "Standard" material per colour.
std::shared_ptr<Material> paint(Engine& e, const Color& c);

// A machine's paint: its body and its trim (the garage's materials when the garage made them).
struct Paint {
    std::shared_ptr<Material> body;
    std::shared_ptr<Material> trim;
};
// The garage's "garage/<name>/body" and ".../trim" materials when they exist, else plain paint
// of `fallback` (and a darker trim).
Paint vehiclePaint(Engine& e, const std::string& garageName, const Color& fallback);

void addMesh(Engine& e, GameObject* obj, Mesh mesh, std::shared_ptr<Material> mat, bool castShadows = true);

// A box whose eight corners are given (index bits: 1 = +x, 2 = +y, 4 = +z), flat shaded.
Mesh hull(const Vec3 corners[8]);
// A box of `size` at `centre` whose top face is shrunk by `insetX`, `insetZ` on each side.
Mesh taperedBox(const Vec3& size, float insetX, float insetZ, const Vec3& centre = {});
// A frustum along y (rTop 0 makes a cone), centred on the origin.
Mesh frustum(float rBottom, float rTop, float height, int segments = 12);

// ---- machine parts ("looks") -------------------------------------------------------------------

// A crawler track along z with rollers and idlers, for a Track_L / Track_R object.
void lookTrack(Engine& e, GameObject* obj, float length, float height, float width, bool outerSideIsPlusX);
// A tyre with rim and lugs; the object's local y is the axle.
void lookWheel(Engine& e, GameObject* obj, float radius, float width, const Paint& p);
// A chassis of `size` centred on the object: bevelled top, dark skirt, hazard stripes at the rear.
void lookChassis(Engine& e, GameObject* obj, const Vec3& size, const Paint& p);
// An operator's cab of `size` centred on the object, windows all round, a beacon on the roof.
void lookCab(Engine& e, GameObject* obj, const Vec3& size, const Paint& p);
// An open operator's guard (posts and roof) with a seat, for fork lifters.
void lookGuard(Engine& e, GameObject* obj, const Vec3& size, const Paint& p);
// An arm from the object's origin along +z: tapered, with its hydraulic ram underneath.
void lookBoom(Engine& e, GameObject* obj, float length, float rootThickness, float tipThickness, const Paint& p);
// A bucket whose mouth faces up and forward, filling the box `size` at `centre`, with teeth.
void lookBucket(Engine& e, GameObject* obj, const Vec3& size, const Vec3& centre, const Paint& p);
// The excavator's upper structure on a turret object: slewing ring, deck, engine house and
// counterweight (the cab is added separately).
void lookTurret(Engine& e, GameObject* obj, const Vec3& deckSize, const Paint& p);
// A cable of `length` hanging from the object's origin, ending in a hook block and hook.
void lookHook(Engine& e, GameObject* obj, float cableLength, const Paint& p);
// Telescopic crane boom from the origin along +z, three sections.
void lookTelescopicBoom(Engine& e, GameObject* obj, float length, float thickness, const Paint& p);
// A fork lifter mast: two uprights, cross bars and a chain, `height` tall, centred at `centre`.
void lookMast(Engine& e, GameObject* obj, float height, float width, const Vec3& centre);
// The carriage and the two tines, tines reaching `length` forward (+z) from the origin.
void lookForks(Engine& e, GameObject* obj, float width, float length);
// A roller drum along the object's local y, with its yoke in paint.
void lookDrum(Engine& e, GameObject* obj, float radius, float width, const Paint& p);
// A dump bed from the hinge at the origin reaching `length` forward, sides flaring out.
void lookDumpBed(Engine& e, GameObject* obj, const Vec3& size, const Paint& p);
// A drill mast from the origin along +z with its hammer, and a bit along local y.
void lookDrillMast(Engine& e, GameObject* obj, float length, const Paint& p);
void lookDrillBit(Engine& e, GameObject* obj, float radius, float length);
// The paver's hopper: an open bin filling `size`, centred, with hot asphalt heaped in it.
void lookHopper(Engine& e, GameObject* obj, const Vec3& size, const Paint& p);
// The paver's screed: a steel plate `size` across, centred, under its housing in trim paint.
void lookScreed(Engine& e, GameObject* obj, const Vec3& size, const Paint& p);
// A water tank along z, centred: the shell in trim paint, bands and a hatch on top.
void lookWaterTank(Engine& e, GameObject* obj, float radius, float length, const Paint& p);
// A spray pipe `width` across x with its nozzles pointing down.
void lookSprayBar(Engine& e, GameObject* obj, float width);
// The paint machine's rig on its tank object: the upright paint tank at the origin, the seat and
// the handlebar ahead of it (+z).
void lookPaintRig(Engine& e, GameObject* obj, const Paint& p);
// The marking nozzle: a dark arm `height` tall with its yellow tip at the bottom.
void lookNozzle(Engine& e, GameObject* obj, float height);
// A flatbed trailer filling `size`, centred on the object: deck, side rails and mudguards, and
// two axles of tyres standing `axleBelow` under the object's origin.
void lookTrailer(Engine& e, GameObject* obj, const Vec3& size, float axleBelow, const Paint& p);

// Loads shown on the machines, filling `size` at `centre`.
void lookStones(Engine& e, GameObject* obj, const Vec3& size, const Vec3& centre);
void lookSandHeap(Engine& e, GameObject* obj, const Vec3& size, const Vec3& centre);
void lookBricks(Engine& e, GameObject* obj, const Vec3& size, const Vec3& centre);
void lookConcreteBlocks(Engine& e, GameObject* obj, const Vec3& size, const Vec3& centre);

// The garage's show machines (garage order: excavator, fork lifter, dumper, roller, crane,
// driller, paver, water truck, paint machine, trailer truck), built from the same parts as the Game_Play machines, without any behaviour.
GameObject* showMachine(Engine& e, GameObject* parent, int garageIndex, const std::string& name, const Paint& p);
// The garage floor: a turntable of concrete with a hazard ring on packed earth.
void garageFloor(Engine& e, GameObject* obj);

// ---- scene light -------------------------------------------------------------------------------

// A bright, warm day: sky colours, soft blue ambient, light haze towards the horizon.
void applyDaylight(Engine& e);

// ---- pictures (names for Image::sprite) --------------------------------------------------------

// "avatar_0" .. "avatar_5": six workers in different hard hats and looks.
std::string avatarSprite(Engine& e, int index);
// "mode_0" road, "mode_1" tunnel, "mode_2" house, and "mode_select" (the site at dusk).
std::string modeSprite(Engine& e, int index);  // index 3 gives "mode_select"
// A building site at the end of the day, for full-screen menu backgrounds.
std::string backdropSprite(Engine& e);
// A rounded face for a widget of `size` reference pixels: lit from above with a darker lip
// (raised, for controls) or flat with a light rim (panels). Tinted by the image colour.
std::string buttonSprite(Engine& e, Vec2 size);
std::string panelSprite(Engine& e, Vec2 size);
// A round face (level numbers, badges) and a gold coin.
std::string discSprite(Engine& e);
std::string coinSprite(Engine& e);
// Yellow and black hazard stripes, to be stretched along a band.
std::string hazardSprite(Engine& e);
// A rounded outline with a soft glow inside, clear in the middle, for a widget of `size`: laid over
// a card or a swatch to show it is the chosen one. Tinted by the image colour.
std::string frameSprite(Engine& e, Vec2 size);
// A horizontal ramp from opaque white on the left to clear on the right: the soft leading edge of
// a filled band. Tinted by the image colour.
std::string softEdgeSprite(Engine& e);
// A soft vertical band of light, clear at both sides: the shine that sweeps over a button.
std::string shineSprite(Engine& e);
// A five-pointed star, white (tinted by the image colour).
std::string starSprite(Engine& e);

// Ground materials for the work sites.
enum class Ground { Gravel, Asphalt, AsphaltLanes, Concrete, Earth, Grass };
std::shared_ptr<Material> groundMaterial(Engine& e, Ground kind);

}  // namespace sw::game::art
