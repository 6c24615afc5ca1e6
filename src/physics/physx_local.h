// Insides of the physics wrapper: the world state and the helpers its files share.
#pragma once
#include <vector>

#include "core/base/hash.h"
#include "physics/physics.h"

struct ObjVel;
struct ObjDisp;

struct PhysXWorld {
  SdkPhysics* sdk = nullptr;
  SdkScene* scene = nullptr;
  SdkCooking* cooking = nullptr;
  SdkActor* ground = nullptr;
  HashTable actorMap{};
  bool mapReady = false;
  int enabled = 1;
  int debugDraw = 0;
  const SdkDebugRenderable* debug = nullptr;
  uint64_t numStatic = 0, numDynamic = 0;
  bool staticDone = false;
};
extern PhysXWorld gPhysX;

constexpr int kPhysXMapBuckets = 512;
constexpr float kPhysXMsPerSecond = 1000.0f;
constexpr float kPhysXAccelScale = 1000000.0f;
constexpr float kPhysXDefaultGravityY = -24.5f;

// The scene's actors or joints now, so a walk survives releases made by what it calls.
std::vector<SdkActor*> PhysXActorsNow();
std::vector<SdkJoint*> PhysXJointsNow();

void PhysXMapInit();
void PhysXMapFree();
void PhysXMapSet(uint32_t oid, SdkActor* actor);
void PhysXMapRemove(uint32_t oid);
int PhysXBuildGround();
void PhysXReleaseJointsWithId(uint32_t oid);  // every joint whose user data is oid, no kills

// The object an actor belongs to: null for the ground (-1) and for an object that is gone.
Obj* PhysXActorObject(const SdkActor* actor);
ObjVel* PhysXVelOf(Obj* obj);
ObjDisp* PhysXDispOf(Obj* obj);  // obj itself when it is a display object

// The game clock and frame step the step runs on (objects' frame clock).
uint32_t PhysXGameClock();
uint32_t PhysXFrameMs();

// Queue rewrites and the pending-joint upkeep that the actor code triggers.
int PhysXQueueSetMaterial(Obj* obj, float restitution, float staticFriction, float dynamicFriction);
int PhysXQueueSetKinematic(Obj* obj, int flag);
void PhysXJointsActorGone(const SdkActor* actor);
void PhysXQueueClearAll();  // the queue, the heap and the pending joints (close only)
void PhysXQueueClearCommands();  // the queued commands only, not the pending joints
// The physics wrapper's services in the object layer's and the command language's hook tables;
// PhysXInit calls it.
void PhysXInstallHooks();

// Reports and notify, registered with the scene.
SdkUserNotify* PhysXNotifyObject();
SdkContactReport* PhysXReportObject();

// The actor's pose, velocities, time stamp and accelerations into the object's vel child; removing
// also adds the centre-of-mass offset and leaves the vel to integrate on its own.
void PhysXWriteBackVel(Obj* obj, SdkActor* actor, bool removing);
