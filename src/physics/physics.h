// Subsystem 6, physics: one physics scene beside the object tree. Objects get actors (static
// meshes, dynamic hulls and spheres, skeleton-driven parts), dynamic actors are built through a
// throttled queue, blocks are glued by joints mirrored as physjoint objects, and contacts, tilt
// and broken joints are reported back to the game.
//
// Units: lengths are shared; the engine counts time in ms and the scene in seconds, so engine
// velocities are scene velocities / 1000 and engine accelerations scene ones / 1000000. An
// actor's user data is its object's id (-1 for the ground), a joint's that of its physjoint
// object. Every call comes from the main thread. Results: 0 success, -1 failure, unless stated.
#pragma once
#include <cstddef>
#include <cstdint>

#include "objects/obj.h"
#include "physics/sdk/sdk.h"

// The "no value" float: an ordinary finite number (not a NaN), returned by the tilt and speed
// queries for an object without actor and taken by PhysXJointCreate as "no anchor".
constexpr float PHYSX_NO_VALUE = 2143289344.0f;

enum PhysXResult : int {
  PHYSX_OK = 0,
  PHYSX_FAIL = -1,
};

// Ordering of the deferred actor queue: the block drop's key, and the default.
enum : int { PHYSX_KEY_BLOCK = 5, PHYSX_KEY_DEFAULT = 50 };
enum : int { PHYSX_LIVE_MAX = 20 };  // actors built through the queue that stay in the scene

enum : int { PHYSX_JOINT_FIXED = 0, PHYSX_JOINT_DISTANCE = 1 };  // PhysXJointCreate kinds

// The physjoint object (kind 32) that mirrors one joint in the object tree.
struct PhysXJointObj {
  ObjHead h;
  uint32_t oidA, oidB;
  uint8_t kind;
  float anchorA[3], anchorB[3];  // the joint's local anchors on each actor
};

// What a contact callback receives: fifteen 32-bit words.
struct PhysXContactInfo {
  float point[3];     // mean contact point
  float normal[3];    // patch normals summed, over the last shape pair's patch count
  float force;        // mean point normal force
  float separation;   // mean separation, each taken as not positive
  float velocityA[3]; // the pair's first actor, scene units per second
  float velocityB[3];
  int32_t pointCount;
};
static_assert(sizeof(PhysXContactInfo) == 15 * 4);

// ---- World and step ----
int PhysXStaticInit();  // the callback objects and the cooker; run by PhysXInit when not yet run
int PhysXInit();        // the SDK, the scene, the ground; installs the objects' physics hooks
int PhysXStep();        // once a frame after the executor: queue, joints, poses, simulate
int PhysXPause();       // -1 when already paused
int PhysXResume();      // -1 when already running
int PhysXReset();
int PhysXClose();

void PhysXSetGravity(float x, float y, float z);       // scene units
void PhysXGetGravity(float* x, float* y, float* z);    // engine units; null pointers skipped
void PhysXSetPairFlags();                               // every touching step of groups 0 and 1
int PhysXSetGroundLevel(float d);
SdkActor* PhysXFindActor(uint32_t oid);
typedef void (*PhysXActorWordFn)(SdkActor* actor, intptr_t word);
typedef void (*PhysXActorFn)(SdkActor* actor);
typedef void (*PhysXJointFn)(SdkJoint* joint);
void PhysXForEachActor(PhysXActorWordFn fn, intptr_t word);
void PhysXForEachActorPlain(PhysXActorFn fn);
void PhysXForEachJoint(PhysXJointFn fn);
int PhysXGetStaticShapeCount();
int PhysXGetDynamicShapeCount();
int PhysXGetShapeCount();
// Debug listing into out (size bytes, always terminated): -1 when an actor's object is missing
// or the listing did not fit.
int PhysXListActors(char* out, size_t size, int skip, int count);
// The debug-drawing switch: the step asks the scene for its debug picture while it is on.
void PhysXSetDebugDraw(int on);
void PhysXDebugRender();
void PhysXSetDebugColour(int rgb);
// The totals of the scene's static and dynamic shapes, added at every step.
uint64_t PhysXStatTotal(const char* name);  // "PxNumStatic" or "PxNumDynam"; else 0
SdkScene* PhysXGetScene();
SdkPhysics* PhysXGetSdk();

// ---- Actors, shapes, materials and poses ----
int PhysXAddStatic(Obj* obj);
int PhysXAddStaticParts(Obj* obj, int type, float density);
int PhysXAddStaticMesh(Obj* obj, int type, float density);
int PhysXBuildDynamicActor(Obj* obj, float density, int key, int kinematic);
int PhysXBuildSimpleActor(Obj* obj, float density, int key, int kinematic);
void PhysXReleaseActor(SdkActor* actor);
int PhysXRemove(Obj* obj);
void PhysXPushPose(SdkActor* actor);
void PhysXPullPose(SdkActor* actor);

int PhysXSetVelocity(Obj* obj, float x, float y, float z);
int PhysXSetAngularVelocity(Obj* obj, float x, float y, float z);
int PhysXSetVelocityMagnitude(Obj* obj, float speed);
int PhysXGetVelocity(Obj* obj, float* x, float* y, float* z);
int PhysXGetAngularVelocity(Obj* obj, float* x, float* y, float* z);
float PhysXGetSpeed(Obj* obj);
int PhysXGetExtents(Obj* obj, float* x, float* y, float* z);
int PhysXSetDamping(Obj* obj, float d);
int PhysXSetPose(Obj* obj, float x, float y, float z, float ax, float ay, float az);
int PhysXSetNonCollideGroup(Obj* obj, int group);
int PhysXSetKinematic(Obj* obj, int flag);
int PhysXSetMaterial(Obj* obj, float restitution, float staticFriction, float dynamicFriction);
int PhysXSetDefaultMaterial(float restitution, float staticFriction, float dynamicFriction);  // material 0
void PhysXClampSpeed(SdkActor* actor, float limit);  // scene units
// The same as a PhysXForEachActor callback: the word holds the limit (PhysXSpeedWord).
void PhysXClampSpeedWord(SdkActor* actor, intptr_t word);
intptr_t PhysXSpeedWord(float limit);
// Engine angles (a pose read back inverts Rz Ry Rx) from a row-major orientation matrix.
void PhysXMatrixToAngles(const SdkMat33& m, float* angles);
SdkMat33 PhysXAnglesToMatrix(float ax, float ay, float az);  // Rx Ry Rz

// ---- Deferred actors and joints ----
int PhysXAddDynamic(Obj* obj, float density);
int PhysXAddSimple(Obj* obj, float density);
int PhysXAddDynamicEx(Obj* obj, float density, int key, int flag);
int PhysXAddSimpleEx(Obj* obj, float density, int key, int flag);
void PhysXRunCommands();
void PhysXDropHeapEntries(uint32_t oid);
int PhysXQueuedCount();
int PhysXLiveCount();
int PhysXPendingJointCount();

// The new physjoint object's id; 0 while pending, for one shared actor, or when refused; -1 for a
// null object. Break limit 0: unbreakable; an anchor coordinate of PHYSX_NO_VALUE: no anchor.
int PhysXJointCreate(Obj* a, Obj* b, int kind, float anchorX, float anchorY, float anchorZ,
                     float breakLimit, float maxDistance, float minDistance, int collide);
void PhysXRetryJoints();
int PhysXSetJointBreakable(Obj* joint, float limit);
int PhysXObjHasJoint(Obj* joint);
int PhysXReleaseJointsAndKill(Obj* joint);
void PhysXReleaseOrphanJoint(SdkJoint* joint);

// ---- Tilt and contacts ----
float PhysXTiltAngle(Obj* obj, unsigned face);
int PhysXPrintContact(Obj* own, Obj* other, const void* info);
