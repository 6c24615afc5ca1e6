// Particle emitters: making and configuring them from the scene's definitions, emitting, moving,
// ageing and killing their particles in closed form, building their quads into the particle
// batch and drawing it; effects groups (bundles of emitters and sounds launched together) and
// effect planes (splashes where things cross a water surface).
#pragma once
#include <cstdint>

#include "objects/obj.h"
#include "objects/partemitter.h"

struct DrawState;
struct ObjCam;
struct Scene;
struct GunHitRecord;
struct FxGroupDef;

// ---- Results ------------------------------------------------------------------------------------

enum PartResult : int {
  PART_ERR_ARGS = -1,         // no emitter (or no object could be made)
  PART_ERR_NO_SCENE = -1,     // particle_emitter_from_def: no current scene
  PART_ERR_NO_DEF = -2,       // particle_emitter_from_def: no definition of the name
  PART_ERR_NO_ROOM = -2,      // particle_emitter_spawn: maxParticles is 0
  PART_ERR_DOES_NOT_FIT = -1, // particle_build_renderdata: the destination is too small
};

enum PartKind : int32_t {
  PART_SPRITES = 0, PART_SCALED = 1, PART_STREAKS = 2, PART_OBJECTS = 3,
};
enum PartOrientation : int32_t {
  PART_FACE_CAMERA = 0, PART_FLAT = 1, PART_UPRIGHT = 2, PART_EMITTER_FIXED = 3, PART_STRETCHED = 4,
};
enum PartBlend : int32_t { PART_BLEND_ALPHA = 0, PART_BLEND_ADD = 1, PART_BLEND_REVSUB = 2 };
enum PartShading : int32_t { PART_FX_PLAIN = 0, PART_FX_FOG = 1, PART_FX_GLOW = 2, PART_FX_HEAT = 3 };
enum PartVelDir : int32_t {
  PART_VEL_AS_DRAWN = 0, PART_VEL_AWAY = 1, PART_VEL_TOWARDS = 2, PART_VEL_RADIAL_OUT = 3,
  PART_VEL_RADIAL_IN = 4,
};
// Bit of a vel child's flags word: the child waits until its emitter's delay has run out.
enum : uint32_t { PART_VEL_WAITING = 0x100 };
enum { PART_VERTEX_FLOATS = 9, PART_STREAK_DEFAULT = 8 };

// ---- Emitters -----------------------------------------------------------------------------------

PartEmitter* PartEmitterOf(Obj* obj);  // the body of an emitter object, else null
int particle_emitter_setup(PartEmitter* e, const float* pos, const float* posVar, const float* vel,
                           const float* velVar, const float* acc, const float* accVar, float size,
                           float sizeVar, float sizeVel, float sizeVelVar, float thetaVel,
                           float thetaVelVar, float lifetime, float lifetimeVar, float alphaIn,
                           float alphaOut, float ejectionRate, uint32_t maxParticles,
                           Res* textureNode);
int particle_emitter_set_color(PartEmitter* e, float r, float g, float b, float a);
int particle_emitter_scale(PartEmitter* e, float factor);
int particle_emitter_scale_children(Obj* obj, float factor);
int particle_emitter_create_default(Obj** out);
int particle_emitter_create(Obj** out, const PartEmitter* definition, int unplaced);
int particle_emitter_from_def(const char* name, const float* offset, PartEmitter** out, int unplaced);
int particle_emitter_from_def_unplaced(const char* name, const float* offset, PartEmitter** out);
int particle_emitter_from_def_placed(const char* name, const float* offset, PartEmitter** out);
PartEmitter* particle_emitter_attach(const char* name, Obj* target);
int particle_emitter_emit_at(const char* name, const float* offset, PartEmitter** out);
int particle_emitter_free(PartEmitter* e);
// The geometry a texture reference names: "group.name" is looked up by the name after the dot,
// a reference without a dot by its whole text; a "d3" record first, else a "d2" one.
int particle_find_texture(const char* reference, Res** out);

// ---- Simulation ---------------------------------------------------------------------------------

int particle_emitter_spawn(PartEmitter* e, const float* point, Particle** out);
int particle_emitter_update(PartEmitter* e, float dt);
int particle_emitter_kill_particle(PartEmitter* e, Particle* p);
// The fade of a particle at its age (1 for a life of 0).
float PartFade(const PartEmitter* e, const Particle* p);

// ---- Rendering ----------------------------------------------------------------------------------

// The camera the quads face and the streaks are widened for: the one set here, else the world
// list's camera copy. Null restores the default.
void PartSetCamera(const ObjCam* cam);
const ObjCam* PartGetCamera();
int particle_build_renderdata(PartEmitter* e, void* dest, int freeQuads);
int particle_build_streak(PartEmitter* e, const Particle* p, float* dest, const float* space);
int particle_build_streaks(PartEmitter* e, float* dest, int freeQuads);
int particle_screen_side(const float* head, const float* tail, float* out);
int particle_draw_batch(PartBatch* batch, DrawState* ds);
int particle_draw_emitter(PartEmitter* e, DrawState* ds);

// ---- Effects groups -----------------------------------------------------------------------------

enum FxGroupResult : int {
  FXG_ERR_ARGS = -1,      // SceneFindFxGroupDef: no out pointer; launches: no object, scene or def
  FXG_ERR_NO_SCENE = -2,  // SceneFindFxGroupDef
  FXG_ERR_NOT_FOUND = -3, // SceneFindFxGroupDef
  FXG_ERR_NO_OBJECT = -2, // fxgroup_create: the group object cannot be made
  FXG_ERR_NO_CHILD = -3,  // fxgroup_launch_rvel: the "rvel" child cannot be made
};
enum : uint32_t { FXGROUPF_LAUNCHED = 0x1 };  // ObjFxGroup::groupFlags

int SceneFindFxGroupDef(const char* name, const FxGroupDef** out);
int fxgroup_launch(Obj* group, const float* point, int keepCentre);
int fxgroup_create(const char* name, Obj* near, Obj** out, const float* point, int noPointChild);
int fxgroup_spawn(const char* name, Obj** out, const float* point, int noPointChild);
int fxgroup_launch_at(const char* name, const float* point, Obj* target);
int fxgroup_launch_at_node(const char* name, const char* joint, const float* offset, uint32_t oid);
int fxgroup_launch_rvel(const char* name, const float* point, const GunHitRecord* hit);
int fxgroup_launch_at_vel(const char* name, const float* point);

// ---- Effect planes ------------------------------------------------------------------------------

struct FxPlane;
typedef void (*FxPlaneFn)(FxPlane* plane, const float* point, uint32_t id);
struct FxPlaneContact {
  float x, y, z;
  float weight;
  uint32_t id;
  int32_t frames;
};
struct FxPlane {
  DList current;   // FxPlaneContact copies found in this step
  DList previous;  // ... in the step before
  FxPlaneFn onSmall, onBig, onEnter, onLeave, onGun;
  float level;
  float minX, minZ, maxX, maxZ;
  uint32_t sourceId;
  const Res* mesh;  // the geometry the rectangle was taken from, when it was
};
struct ObjFxPlane {
  ObjHead h;
  FxPlane p;
};
enum FxPlaneResult : int {
  FXPLANE_ERR_ARGS = -1,
  FXPLANE_SOURCE_GONE = -2,
  FXPLANE_SOURCE_HIDDEN = -3,
};
enum { FXPLANE_NAME_SIZE = 64 };

int SceneCreateFxPlanes();
int FxPlaneCreate(Obj** out);
int FxPlaneUpdate(Obj* plane);
// The executor's step of an effect plane (FxPlaneUpdate, its result not wanted).
void ZoneSensorUpdate(Obj* plane);
// Takes the sensor's rectangle from the geometry of the display object with that id: the bounds
// of its vertices in x and z, each placed by the geometry's offset and scale; the geometry and
// the id are kept in the sensor. 1, or -1 when there is no such object or it has no d2 or d3.
int ZoneSetRectFromMesh(FxPlane* sensor, uint32_t id);
void FxPlaneAddContact(FxPlane* plane, const float* point, uint32_t id);
int FxPlaneTrackObject(uint32_t id);
void FxPlaneForgetTracked();
int FxGroupSpawnAt(const char* name, const float* point);
const char* FxGroupScopedName(const char* name);
// Frees a plane's contact lists (the object is being destroyed).
void FxPlaneClear(Obj* plane);
