// What the scenes, particles and effects give the layers below, installed once by
// SceneInstallHooks: the executor's emitter and plane steps and releases, the triggers, the
// render-list walk's batch building and drawing, the post-effect values, the state machines'
// effect, post-effect and scene actions, the object layer's group launches and the command
// language's timed events.
#include "cmdlang/resp.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "objects/xform.h"
#include "render/draw.h"
#include "scene/particle.h"
#include "scene/postfx.h"
#include "scene/scene_local.h"
#include "scene/tevent.h"
#include "scene/trig.h"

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

int MatchCurrent(const char* pattern, int kill, const char* event) {
  int count = 0;
  SceneMatchObjs(SceneGetCurrent(), pattern, &count, kill, event);
  return count;
}
uint32_t IdByName(const char* name) {
  uint32_t id = 0;
  SceneFindNamedObj(SceneGetCurrent(), name, &id);
  return id;
}

// What the renderer reads of the current post effect.
void PostFxValues(DrawPostFxValues* out) {
  const PostFxPreset& c = *PostFxCurrent();
  *out = {c.bloomThreshold, c.bloomScale, c.bloomKernelSize, c.bloomSTD, c.bloomAlpha,
          c.levelsInBlack, c.levelsInWhite, c.GlobalLightMult, c.glowThresholdFactor,
          c.glowRampFactor, c.glowLevel};
}
const char* PostFxBaseName() { return PostFxCurrent()->name; }

int BindEvent(const char* event, ObjExeContext* context, int) {
  return TeventDoEventAction(event, context, 0);
}
int SignalHook(const char* trigger, Obj* seq, int signal, int repeat) {
  return TeventObjSignal(trigger, seq, signal, repeat);
}
int CancelSignalHook(const char* trigger, Obj* seq, int signal) {
  return TeventCancelObjSignal(trigger, seq, signal);
}
int SplineSpeedHook(const char* trigger, Obj* ani, float speed) {
  return TeventSetSplineSpeed(trigger, ani, speed);
}

}  // namespace

void SceneInstallHooks() {
  const ObjHooks obj = {
      .particleEmitterFree = FreeEmitter,
      .fxplaneClear = FxPlaneClear,
      .fxgroupLaunchAtNode = LaunchAtNode,
      .fxgroupCreate = fxgroup_create,
      .trigFire = TrigFire,
      .trigIsFired = TrigIsFired,
      .trigMarkDone = TrigMarkDone,
      .particleEmitterUpdate = particle_emitter_update,
      .zoneSensorUpdate = ZoneSensorUpdate,
  };
  ObjSetHooks(&obj);
  const DrawHooks draw = {
      .particleBuild = particle_build_renderdata,
      .particleDrawBatch = particle_draw_batch,
  };
  DrawSetHooks(&draw);
  const DrawPostFxHooks postFx = {.values = PostFxValues};
  DrawSetPostFxHooks(&postFx);
  const SmActionHooks act = {
      .fxgroupLaunch = Launch,
      .fxgroupLaunchAt = fxgroup_launch_at,
      .fxgroupLaunchRvel = LaunchRvel,
      .postFxSelect = PostFxSelect,
      .postFxBasePreset = PostFxBaseName,
      .sceneMatchObjs = MatchCurrent,
      .sceneObjIdByName = IdByName,
  };
  SmSetActionHooks(&act);
  const RespHooks resp = {
      .teventObjSignal = SignalHook,
      .teventCancelObjSignal = CancelSignalHook,
      .teventStartSeq = TeventStartSeq,
      .teventCancelStartSeq = TeventCancelStartSeq,
      .teventAddRes = TeventAddRes,
      .teventKillObj = TeventKillObj,
      .teventSetSplineSpeed = SplineSpeedHook,
  };
  respSetHooks(&resp);
  const SmResHooks res = {.bindEvent = BindEvent};
  SmSetResHooks(&res);
}
