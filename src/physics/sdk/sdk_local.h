// Insides of the physics SDK: its objects and the Bullet world behind each scene.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <new>

#include "physics/sdk/sdk.h"
#include "physics/sdk/sdk_solver.h"

constexpr float SDK_DEFAULT_SKIN_WIDTH = 0.025f;
constexpr float SDK_SLEEP_LINEAR = 0.15f;  // speeds below which a body may fall asleep
constexpr float SDK_SLEEP_ANGULAR = 0.14f;
constexpr float SDK_SKIN_CLAMP = 0.25f;  // a skin takes at most this share of a hull's inner radius
constexpr uint32_t SDK_COOKED_CONVEX = 0x58564353;  // "SCVX"
constexpr uint32_t SDK_COOKED_MESH = 0x48534d53;    // "SMSH"
constexpr uint32_t SDK_COOKED_VERSION = 1;
constexpr uint32_t SDK_COOKED_MAX_POINTS = 1u << 20;  // bounds what a damaged stream can ask for

struct SdkPhysics {
  float params[SDK_PARAM_COUNT];
  btAlignedObjectArray<SdkScene*> scenes;
  btAlignedObjectArray<SdkConvexMesh*> convexMeshes;
  btAlignedObjectArray<SdkTriangleMesh*> triangleMeshes;
};

struct SdkCooking {
  bool initialised;
};

// A convex hull with the mass properties of its solid at density 1: volume, centroid, and the
// principal frame (rotation and the diagonal inertia about the centroid).
struct SdkConvexMesh {
  SdkPhysics* sdk;
  btAlignedObjectArray<btVector3> points;
  btAlignedObjectArray<uint32_t> triangles;  // the hull's surface, outward winding
  float volume;
  btVector3 centroid;
  btMatrix3x3 principal;
  btVector3 inertia;
  // A hull that is a rectangular box collides as one (Bullet's box contacts hold a tower steady):
  // its frame (axes and centre) and half extents.
  bool box;
  btTransform boxFrame;
  btVector3 boxHalf;
  int refs;
};

struct SdkTriangleMesh {
  SdkPhysics* sdk;
  btAlignedObjectArray<float> points;
  btAlignedObjectArray<int> triangles;
  btTriangleIndexVertexArray* array;
  btBvhTriangleMeshShape* shape;  // shared by every shape on this mesh
  // A mesh that is the closed surface of a rectangular box collides as one, as box hulls do: a
  // tower standing on a box-shaped base then holds as it does on a box.
  bool box;
  btTransform boxFrame;
  btVector3 boxHalf;
  int refs;
};

struct SdkMaterial {
  SdkScene* scene;
  uint16_t index;
  float restitution, staticFriction, dynamicFriction;
};

struct SdkShape {
  SdkActor* actor;
  SdkShapeType type;
  unsigned flags;
  uint16_t group;
  uint16_t material;
  btCollisionShape* bt;  // owned, except a triangle mesh's
  SdkConvexMesh* convex;
  SdkTriangleMesh* mesh;
};

struct SdkActor {
  SdkScene* scene;
  uint32_t serial;  // unique within the scene, so pair records never mistake a new actor for an old
  btRigidBody* body;
  SdkShape* shape;  // null once released
  bool dynamic;     // has a body
  bool kinematic;
  bool inWorld;
  bool released;  // released while reports were being delivered; freed after them
  bool wasSleeping;
  unsigned flags;  // SdkActorFlag bits
  uint16_t group;
  intptr_t userData;
  // The body sits at the centre of mass on the principal axes: body = actor x toBody.
  btTransform toBody, fromBody;
  bool offset;  // toBody is not the identity
  float mass;
  btVector3 inertia;
  float linearDamping;
  btQuaternion quat;  // the reported orientation, its sign kept from step to step
};

struct SdkJoint {
  SdkScene* scene;
  SdkJointType type;
  SdkActor* actors[2];
  btTypedConstraint* bt;
  btVector3 pivot[2];  // the anchors in each body's frame
  unsigned flags;
  float maxForce, maxTorque;
  SdkJointState state;
  bool released;
  intptr_t userData;
};

// A pair of actor serials or of groups, smaller first: the key of touching pairs and of group pairs.
struct SdkPairKey {
  uint64_t k;
  static SdkPairKey Of(uint32_t a, uint32_t b) {
    return {a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a)};
  }
  unsigned getHash() const {
    uint64_t h = k * 0x9E3779B97F4A7C15ull;
    return unsigned(h >> 32);
  }
  bool equals(const SdkPairKey& o) const { return k == o.k; }
};

// The narrow phase asks here first: actors with collision off, shape groups switched off, and
// shapeless actors make no contacts.
class SdkDispatcher : public btCollisionDispatcher {
 public:
  SdkDispatcher(btCollisionConfiguration* config, SdkScene* scene)
      : btCollisionDispatcher(config), scene_(scene) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

 private:
  SdkScene* scene_;
};

// A manifold with points, by the key of its actor pair.
struct SdkTouch {
  uint64_t key;
  int manifold;
};

// Reports gathered after a step, before any is delivered.
struct SdkGatheredPair {
  SdkActor* actors[2];
  uint32_t firstShapePair, shapePairCount;
  uint32_t firstPoint, pointCount;
  unsigned events;
};

struct SdkScene {
  SdkPhysics* sdk;
  btDefaultCollisionConfiguration* config;
  SdkDispatcher* dispatcher;
  btDbvtBroadphase* broadphase;
  SdkSolver* solver;
  btDiscreteDynamicsWorld* world;
  float maxTimestep;
  int maxIterations;
  uint32_t nextSerial;
  btAlignedObjectArray<SdkActor*> actors;
  btAlignedObjectArray<SdkJoint*> joints;
  btAlignedObjectArray<SdkMaterial*> materials;  // by index; null where released
  btHashMap<SdkPairKey, unsigned> pairFlags;     // actor groups
  btHashMap<SdkPairKey, int> noCollide;          // shape groups switched off
  SdkUserNotify* notify;
  SdkContactReport* report;
  float pendingTime;
  bool pending;
  int delivering;  // > 0 while callbacks run
  btAlignedObjectArray<SdkActor*> deadActors;
  btAlignedObjectArray<SdkJoint*> deadJoints;
  btAlignedObjectArray<SdkShape*> deadShapes;
  // Reports of the last step.
  btAlignedObjectArray<SdkTouch> touches;
  btAlignedObjectArray<uint64_t> touching[2];  // sorted pair keys of this step and the one before
  int touchFlip;
  btAlignedObjectArray<uint64_t>& touchingNow() { return touching[touchFlip]; }
  btAlignedObjectArray<uint64_t>& touchingBefore() { return touching[touchFlip ^ 1]; }
  btAlignedObjectArray<SdkGatheredPair> pairs;
  btAlignedObjectArray<SdkContactShapePair> shapePairs;
  btAlignedObjectArray<SdkContactPatch> patches;
  btAlignedObjectArray<SdkContactPoint> points;
  btAlignedObjectArray<SdkJoint*> broken;
  btAlignedObjectArray<SdkActor*> woken, slept;
  // The debug renderable's storage.
  btAlignedObjectArray<SdkDebugPoint> debugPoints;
  btAlignedObjectArray<SdkDebugLine> debugLines;
  SdkDebugRenderable debug;
};

inline btVector3 SdkBt(SdkVec3 v) { return btVector3(v.x, v.y, v.z); }
inline SdkVec3 SdkOf(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btMatrix3x3 SdkBt(const SdkMat33& m) {
  return btMatrix3x3(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1],
                     m.m[2][2]);
}
inline SdkMat33 SdkOf(const btMatrix3x3& b) {
  SdkMat33 m;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) m.m[r][c] = b[r][c];
  return m;
}
inline btTransform SdkBt(const SdkMat34& p) { return btTransform(SdkBt(p.M), SdkBt(p.t)); }

// Removes one entry keeping the order of the rest.
template <typename T>
bool SdkEraseOrdered(btAlignedObjectArray<T>& a, const T& v) {
  int n = a.size();
  for (int i = 0; i < n; i++) {
    if (a[i] != v) continue;
    for (int j = i + 1; j < n; j++) a[j - 1] = a[j];
    a.pop_back();
    return true;
  }
  return false;
}

// sdk_shape.cpp
bool SdkShapeBuild(SdkScene* scene, const SdkShapeDesc& d, bool massive, SdkShape* out,
                   btTransform* massFrame, float* volume, btVector3* unitInertia);
void SdkShapeFree(SdkShape* s);
void SdkShapeApplyMaterial(SdkShape* s);
// sdk_actor.cpp
void SdkActorFree(SdkActor* a);
void SdkActorSyncQuat(SdkActor* a);
void SdkActorRefreshPairs(SdkActor* a);
// sdk_joint.cpp
void SdkJointFree(SdkJoint* j);
bool SdkJointFoundBroken(SdkJoint* j);
// sdk_material.cpp
bool SdkMaterialsInit(SdkScene* scene);
void SdkMaterialsFree(SdkScene* scene);
const SdkMaterial* SdkMaterialOrDefault(const SdkScene* scene, uint16_t index);
// sdk_report.cpp
void SdkReportsGather(SdkScene* scene);
void SdkReportsDeliver(SdkScene* scene);
// sdk_mesh.cpp
void SdkMeshesFree(SdkPhysics* sdk);
bool SdkHullBox(const btAlignedObjectArray<btVector3>& pts, const btAlignedObjectArray<uint32_t>& tris,
                btTransform* frame, btVector3* half);
void SdkConvexHullMassProperties(const btAlignedObjectArray<btVector3>& pts,
                                 const btAlignedObjectArray<uint32_t>& tris, float* volume,
                                 btVector3* centroid, btMatrix3x3* principal, btVector3* inertia);
