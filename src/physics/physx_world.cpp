// The physics world: one SDK object and one scene, the per-frame step, pause and resume, the
// world reset between modes, and the scene-wide operations.
#include <cstdio>
#include <string_view>

#include "core/mem.h"
#include "objects/objects.h"
#include "physics/physx_local.h"

PhysXWorld gPhysX;

namespace {

constexpr float kSkinWidth = 0.05f;
constexpr float kVisualizationScale = 1.0f;
constexpr float kGroundDistance = -500.0f;
// PhysXPushPose and PhysXPullPose compare an actor's user data with this to leave the ground
// alone.
constexpr intptr_t kGroundUserData = -1;

struct MaterialValues {
  float restitution, staticFriction, dynamicFriction;
};
constexpr MaterialValues kInitMaterial = {0.3f, 0.5f, 0.4f};
constexpr MaterialValues kResetMaterial = {0.6f, 0.5f, 0.4f};  // from the first reset on

// Edits material 0 in place, so shapes that already use index 0 take the new values without being
// touched.
void SetDefaultMaterial(const MaterialValues& v) {
  SdkMaterial* m = SdkSceneMaterial(gPhysX.scene, 0);
  SdkMaterialSetRestitution(m, v.restitution);
  SdkMaterialSetStaticFriction(m, v.staticFriction);
  SdkMaterialSetDynamicFriction(m, v.dynamicFriction);
}

void ReleaseAllActorsAndJoints() {
  for (SdkActor* a : PhysXActorsNow()) PhysXReleaseActor(a);
  // The joint list is taken only after the actors have gone, so it holds just the joints still in
  // the scene at that point.
  for (SdkJoint* j : PhysXJointsNow()) SdkSceneReleaseJoint(gPhysX.scene, j);
  // The ground was among the released actors, so its pointer must not outlive them.
  gPhysX.ground = nullptr;
}

void SetVisualization(float v) {
  SdkSetParameter(gPhysX.sdk, SDK_PARAM_VISUALIZE_SHAPES, v);
  SdkSetParameter(gPhysX.sdk, SDK_PARAM_VISUALIZE_JOINTS, v);
  SdkSetParameter(gPhysX.sdk, SDK_PARAM_VISUALIZE_CONTACTS, v);
}

void Simulate() {
  // The frame step is in milliseconds and the scene wants seconds: 16 becomes 0.016.
  SdkSceneSimulate(gPhysX.scene, PhysXFrameMs() / kPhysXMsPerSecond);
  unsigned error = 0;
  // Results have to be fetched before PhysXStep reads any pose back. A failure is only printed and
  // the step goes on.
  if (!SdkSceneFetchResults(gPhysX.scene, &error)) printf("Results not returned!\n");
  if (error) printf("PhysX: Abnormal termination detected on hardware; PhysX reset required!\n");
}

// Joints whose physjoint object has gone.
void ReleaseOrphanJoints() {
  for (SdkJoint* j : PhysXJointsNow()) PhysXReleaseOrphanJoint(j);
}

void AddStatistics() {
  // Added once per step, so these are sums over steps and not current counts: 10 static shapes
  // over 3 steps add 30.
  gPhysX.numStatic += SdkSceneStaticShapeCount(gPhysX.scene);
  gPhysX.numDynamic += SdkSceneDynamicShapeCount(gPhysX.scene);
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------------

std::vector<SdkActor*> PhysXActorsNow() {
  std::vector<SdkActor*> v;
  if (!gPhysX.scene) return v;
  v.resize(SdkSceneActorCount(gPhysX.scene));
  // The second resize trims the list to the number the scene really wrote.
  v.resize(SdkSceneGetActors(gPhysX.scene, v.data(), (uint32_t)v.size()));
  return v;
}

std::vector<SdkJoint*> PhysXJointsNow() {
  std::vector<SdkJoint*> v;
  if (!gPhysX.scene) return v;
  v.resize(SdkSceneJointCount(gPhysX.scene));
  v.resize(SdkSceneGetJoints(gPhysX.scene, v.data(), (uint32_t)v.size()));
  return v;
}

void PhysXMapInit() {
  // Freeing first lets PhysXReset call this again on a live map and get an empty one.
  PhysXMapFree();
  // If the table cannot be made, mapReady stays false: setting and removing then do nothing and
  // PhysXFindActor finds no actor.
  gPhysX.mapReady = HashInit(&gPhysX.actorMap, kPhysXMapBuckets, MemAlloc, MemFree) == 0;
}

void PhysXMapFree() {
  if (gPhysX.mapReady) HashFree(&gPhysX.actorMap);
  gPhysX.mapReady = false;
}

void PhysXMapSet(uint32_t oid, SdkActor* actor) {
  if (gPhysX.mapReady) HashSetInt(&gPhysX.actorMap, oid, actor, 0);
}

void PhysXMapRemove(uint32_t oid) {
  if (gPhysX.mapReady) HashRemoveInt(&gPhysX.actorMap, oid);
}

SdkActor* PhysXFindActor(uint32_t oid) {
  if (!gPhysX.mapReady) return nullptr;
  return static_cast<SdkActor*>(HashGetInt(&gPhysX.actorMap, oid, nullptr));
}

uint32_t PhysXGameClock() { return GameClockMs; }
// A step back in time simulates nothing rather than a huge step.
uint32_t PhysXFrameMs() { return FrameStepMs > 0 ? (uint32_t)FrameStepMs : 0; }

// The normal points up, so the plane's distance is its height, here y = -500. The ground is not
// entered in the actor map and is reached through gPhysX.ground.
int PhysXBuildGround() {
  SdkShapeDesc plane;
  plane.type = SDK_SHAPE_PLANE;
  plane.planeNormal = {0, 1, 0};
  plane.planeDistance = kGroundDistance;
  SdkActorDesc d;
  d.shape = &plane;
  gPhysX.ground = SdkSceneCreateActor(gPhysX.scene, d);
  if (!gPhysX.ground) return -1;
  SdkActorSetGroup(gPhysX.ground, 0);
  SdkActorSetUserData(gPhysX.ground, kGroundUserData);
  return 0;
}

// ---- Life cycle -----------------------------------------------------------------------------------

int PhysXStaticInit() {
  // The cooking interface is looked up once and its pointer is kept through PhysXClose, so a later
  // PhysXInit can use it again.
  if (gPhysX.staticDone) return 0;
  gPhysX.cooking = SdkCookingGet(SDK_VERSION);
  gPhysX.staticDone = true;
  return gPhysX.cooking ? 0 : -1;
}

int PhysXInit() {
  PhysXStaticInit();
  // A second call starts over: the old world is closed completely before a new SDK object is made.
  if (gPhysX.sdk) PhysXClose();
  int error = 0;
  gPhysX.sdk = SdkCreate(SDK_VERSION, &error);
  if (!gPhysX.sdk) {
    printf("PhysX Error: Could not init PhysX engine! Error Code: %i\n", error);
    return -1;
  }
  SdkSetParameter(gPhysX.sdk, SDK_PARAM_SKIN_WIDTH, kSkinWidth);
  SdkSetParameter(gPhysX.sdk, SDK_PARAM_VISUALIZATION_SCALE, kVisualizationScale);
  gPhysX.scene = SdkCreateScene(gPhysX.sdk, SdkSceneDesc{});
  if (!gPhysX.scene) {
    printf("PhysX Error: Could not init PhysX scene!\n");
    // The SDK object stays set, so the next PhysXInit closes it before trying again.
    return -1;
  }
  SdkSceneSetUserNotify(gPhysX.scene, PhysXNotifyObject());
  SdkSceneSetGravity(gPhysX.scene, {0, kPhysXDefaultGravityY, 0});
  PhysXMapInit();
  SetDefaultMaterial(kInitMaterial);
  PhysXBuildGround();
  // The result of PhysXStaticInit is not checked above, so the pointer is tested here; the world
  // also runs without cooking.
  if (gPhysX.cooking) SdkCookingInit(gPhysX.cooking);
  SdkSceneSetContactReport(gPhysX.scene, PhysXReportObject());
  // Only the start of a touch between actors of group 0 is reported at first. PhysXSetPairFlags
  // changes this and adds group 1.
  SdkSceneSetActorGroupPairFlags(gPhysX.scene, 0, 0, SDK_NOTIFY_ON_START_TOUCH);
  PhysXInstallHooks();
  if (SdkSceneSimType(gPhysX.scene) == SDK_SIM_HARDWARE)
    printf("PhysX ready & running in HARDWARE mode.\n");
  else
    printf("PhysX ready & running in SOFTWARE mode.\n");
  return 0;
}

int PhysXStep() {
  // While paused nothing runs, so queued commands also wait for PhysXResume.
  if (!gPhysX.enabled || !gPhysX.scene) return 0;
  // Commands come first so that an actor built now is there for the joints retried next, and both
  // are in place before poses are pushed and the scene is simulated.
  PhysXRunCommands();
  PhysXRetryJoints();
  for (SdkActor* a : PhysXActorsNow()) PhysXPushPose(a);
  Simulate();
  if (gPhysX.debugDraw) {
    gPhysX.debug = SdkSceneDebugRenderable(gPhysX.scene);
    // Set after Simulate, so a change made through PhysXSetDebugDraw affects the next step's
    // simulation, not the one just done.
    SetVisualization(1.0f);
  } else {
    SetVisualization(0.0f);
  }
  // The list is taken afresh, because the push pass may have released actors.
  for (SdkActor* a : PhysXActorsNow()) PhysXPullPose(a);
  ReleaseOrphanJoints();
  AddStatistics();
  return 0;
}

// Pausing a paused world gives -1, as does resuming a running one, so a caller can tell whether
// its call changed anything.
int PhysXPause() {
  if (!gPhysX.enabled) return -1;
  gPhysX.enabled = 0;
  return 0;
}

int PhysXResume() {
  if (gPhysX.enabled) return -1;
  gPhysX.enabled = 1;
  return 0;
}

// Empties the world but keeps the SDK object and the scene, which is cheaper than closing and
// keeps the registered reports. The command queue is not cleared here, unlike in PhysXClose.
int PhysXReset() {
  if (!gPhysX.scene) return 0;
  ReleaseAllActorsAndJoints();
  PhysXMapInit();
  uint16_t highest = SdkSceneHighestMaterialIndex(gPhysX.scene);
  // Starts at 1 because material 0 is the default and is given new values below instead of being
  // released.
  for (uint16_t i = 1; i < highest; i++)
    if (SdkMaterial* m = SdkSceneMaterial(gPhysX.scene, i)) SdkSceneReleaseMaterial(gPhysX.scene, m);
  SdkSceneSetGravity(gPhysX.scene, {0, kPhysXDefaultGravityY, 0});
  SetDefaultMaterial(kResetMaterial);
  PhysXBuildGround();
  return 0;
}

// Takes the world down from the inside out: actors and joints, map, queue, cooking, then the scene
// before the SDK object that made it. Each pointer is tested, so a world that was only partly set
// up can be closed too.
int PhysXClose() {
  if (gPhysX.scene) ReleaseAllActorsAndJoints();
  PhysXMapFree();
  PhysXQueueClearAll();
  if (gPhysX.cooking) SdkCookingClose(gPhysX.cooking);
  if (gPhysX.sdk) {
    if (gPhysX.scene) SdkReleaseScene(gPhysX.sdk, gPhysX.scene);
    SdkRelease(gPhysX.sdk);
  }
  gPhysX.sdk = nullptr;
  gPhysX.scene = nullptr;
  gPhysX.ground = nullptr;
  gPhysX.debug = nullptr;
  // A pause does not outlast the world, so the next PhysXInit starts out running.
  gPhysX.enabled = 1;
  gPhysX.numStatic = gPhysX.numDynamic = 0;
  return 0;
}

SdkScene* PhysXGetScene() { return gPhysX.scene; }
SdkPhysics* PhysXGetSdk() { return gPhysX.sdk; }

// ---- Scene-wide operations ------------------------------------------------------------------------

void PhysXSetGravity(float x, float y, float z) {
  if (gPhysX.scene) SdkSceneSetGravity(gPhysX.scene, {x, y, z});
}

// Returns gravity per millisecond squared, while PhysXSetGravity takes it per second squared: a
// set value of -24.5 reads back as -0.0000245. The queue stores this as a vel child's
// acceleration. Without a scene it is 0.
void PhysXGetGravity(float* x, float* y, float* z) {
  SdkVec3 g = gPhysX.scene ? SdkSceneGetGravity(gPhysX.scene) : SdkVec3{0, 0, 0};
  if (x) *x = g.x / kPhysXAccelScale;
  if (y) *y = g.y / kPhysXAccelScale;
  if (z) *z = g.z / kPhysXAccelScale;
}

void PhysXSetPairFlags() {
  if (!gPhysX.scene) return;
  SdkSceneSetActorGroupPairFlags(gPhysX.scene, 0, 0, SDK_NOTIFY_ON_TOUCH);
  SdkSceneSetActorGroupPairFlags(gPhysX.scene, 1, 1, SDK_NOTIFY_ON_TOUCH);
}

// With the normal straight up, d is the ground's height. A missing ground or a shape that is not a
// plane gives -1.
int PhysXSetGroundLevel(float d) {
  if (!gPhysX.ground) return -1;
  SdkShape* s = SdkActorShape(gPhysX.ground);
  if (!s || SdkShapeGetType(s) != SDK_SHAPE_PLANE) return -1;
  return SdkShapeSetPlane(s, {0, 1, 0}, d);
}

// The word is passed on untouched, so PhysXClampSpeedWord with a word from PhysXSpeedWord limits
// every actor in one call.
void PhysXForEachActor(PhysXActorWordFn fn, intptr_t word) {
  if (fn)
    for (SdkActor* a : PhysXActorsNow()) fn(a, word);
}

void PhysXForEachActorPlain(PhysXActorFn fn) {
  if (fn)
    for (SdkActor* a : PhysXActorsNow()) fn(a);
}

void PhysXForEachJoint(PhysXJointFn fn) {
  if (fn)
    for (SdkJoint* j : PhysXJointsNow()) fn(j);
}

int PhysXGetStaticShapeCount() { return gPhysX.scene ? (int)SdkSceneStaticShapeCount(gPhysX.scene) : 0; }
int PhysXGetDynamicShapeCount() { return gPhysX.scene ? (int)SdkSceneDynamicShapeCount(gPhysX.scene) : 0; }
int PhysXGetShapeCount() { return gPhysX.scene ? (int)SdkSceneShapeCount(gPhysX.scene) : 0; }

// Returns the sums gathered by AddStatistics, which PhysXClose sets back to 0 and PhysXReset
// leaves. An unknown name gives 0, the same as an empty total.
uint64_t PhysXStatTotal(const char* name) {
  if (!name) return 0;
  std::string_view n(name);
  if (n == "PxNumStatic") return gPhysX.numStatic;
  if (n == "PxNumDynam") return gPhysX.numDynamic;
  return 0;
}

void PhysXSetDebugDraw(int on) { gPhysX.debugDraw = on ? 1 : 0; }
