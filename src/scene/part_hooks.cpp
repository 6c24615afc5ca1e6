// What the emitters, effects groups and effect planes give the layers below: the executor's
// emitter and plane steps and releases, the render-list walk's batch building and drawing, the
// state machines' effect actions and the object layer's group launches.
#include "objects/smact.h"
#include "objects/xform.h"
#include "render/draw.h"
#include "scene/particle.h"

namespace {

int FreeEmitter(Obj* o) { return particle_emitter_free(PartEmitterOf(o)); }

// A launch with a target starts at the target's position.
int Launch(Obj* group, Obj* target, int keepCentre) {
  float at[3];
  if (target && ObjGetWorldTransform(OBJ_CHANNEL_PLACE, target, nullptr, at, nullptr, nullptr) >= 0)
    return fxgroup_launch(group, at, keepCentre);
  return fxgroup_launch(group, nullptr, keepCentre);
}

int LaunchRvel(const char* name, const float* point, const GunHitRecord* hit, int link) {
  return fxgroup_launch_rvel(name, point, link ? hit : nullptr);
}

void LaunchAtNode(const char* name, const char* node, const float* offset, uint32_t oid) {
  fxgroup_launch_at_node(name, node, offset, oid);
}

}  // namespace

void PartInstallHooks() {
  ObjHooks obj = {};
  obj.particleEmitterFree = FreeEmitter;
  obj.fxplaneClear = FxPlaneClear;
  obj.particleEmitterUpdate = particle_emitter_update;
  obj.zoneSensorUpdate = ZoneSensorUpdate;
  obj.fxgroupCreate = fxgroup_create;
  obj.fxgroupLaunchAtNode = LaunchAtNode;
  ObjSetHooks(&obj);
  DrawHooks draw = {};
  draw.particleBuild = particle_build_renderdata;
  draw.particleDrawBatch = particle_draw_batch;
  DrawSetHooks(&draw);
  SmActionHooks act = {};
  act.fxgroupLaunch = Launch;
  act.fxgroupLaunchAt = fxgroup_launch_at;
  act.fxgroupLaunchRvel = LaunchRvel;
  SmSetActionHooks(&act);
}
