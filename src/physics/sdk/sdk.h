// The physics SDK: one SDK object owning scenes and cooked meshes; a scene of rigid actors (one
// shape each), materials, joints, collision groups and contact reports; a cooker for convex and
// triangle meshes. It runs on Bullet. The scene steps at a fixed 1/60 s with at most 8 sub-steps
// per simulate and 20 solver iterations, contacts taken from the top down: enough for a tower
// of twenty blocks to stand.
//
// Conventions: lengths in scene units, time in seconds. A matrix is row-major and acts on column
// vectors (v' = M v). An actor's pose is that of its own frame; its mass sits at the centroid of
// its shape (volume times density). A shape's skin width is a margin inside its hull, so two
// boxes at rest touch face to face. Every call comes from one thread; there is no buffering: a
// change applies at once. Objects handed to a callback stay valid until the callback returns,
// even when the callback releases them.
#pragma once
#include <cstdint>

#include "physics/sdk/sdk_stream.h"

constexpr uint32_t SDK_VERSION = 0x00010000;  // what SdkCreate and SdkCookingGet expect

struct SdkVec3 {
  float x, y, z;
};
struct SdkQuat {
  float x, y, z, w;
};
struct SdkMat33 {
  float m[3][3];
};
struct SdkMat34 {
  SdkMat33 M;
  SdkVec3 t;
};
constexpr SdkMat33 SDK_MAT33_IDENTITY = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr SdkMat34 SDK_POSE_IDENTITY = {SDK_MAT33_IDENTITY, {0, 0, 0}};

enum SdkResult : int {
  SDK_OK = 0,
  SDK_FAIL = -1,  // bad argument, object of the wrong kind, refused while reports are delivered
};

enum SdkCreateError : int {  // SdkCreate's error code
  SDK_CREATE_OK = 0,
  SDK_CREATE_VERSION = 1,  // the caller was built for another version of the SDK
  SDK_CREATE_NO_MEMORY = 2,
};

enum SdkParam : int {
  SDK_PARAM_SKIN_WIDTH,           // default skin width of new shapes; 0.025 at start
  SDK_PARAM_VISUALIZATION_SCALE,  // length of drawn axes; 0 (the default) draws nothing
  SDK_PARAM_VISUALIZE_SHAPES,     // non-zero: the debug renderable outlines every shape
  SDK_PARAM_VISUALIZE_JOINTS,     // non-zero: the axes of each joint at its two anchors
  SDK_PARAM_VISUALIZE_CONTACTS,   // non-zero: contact points and normals
  SDK_PARAM_COUNT
};

enum SdkSimType : int { SDK_SIM_SOFTWARE = 0, SDK_SIM_HARDWARE = 1 };  // hardware is not offered

enum SdkShapeType : int {
  SDK_SHAPE_PLANE,  // static actors only
  SDK_SHAPE_SPHERE,
  SDK_SHAPE_BOX,
  SDK_SHAPE_CAPSULE,  // along the shape's y axis
  SDK_SHAPE_CONVEX,   // a cooked convex mesh
  SDK_SHAPE_MESH,     // a cooked triangle mesh: static or kinematic actors only
};

enum SdkShapeFlag : unsigned {
  SDK_SF_POINT_CONTACT_FORCE = 1,  // contact reports of this shape carry each point's normal force
};
enum SdkActorFlag : unsigned {
  SDK_AF_DISABLE_COLLISION = 1,  // the actor collides with nothing
};
enum SdkBodyFlag : unsigned {
  SDK_BF_KINEMATIC = 1,  // moved by the caller (SdkActorMove*), pushes dynamic actors, never pushed
};
enum SdkPairFlag : unsigned {     // actor-group pair flags: which touching pairs are reported
  SDK_NOTIFY_ON_START_TOUCH = 1,  // the first step a pair touches
  SDK_NOTIFY_ON_TOUCH = 2,        // every step a pair touches
};

enum SdkJointType : int { SDK_JOINT_FIXED, SDK_JOINT_DISTANCE };
enum SdkJointFlag : unsigned {
  SDK_JF_COLLISION_ENABLED = 1,  // the two actors still collide with each other
  SDK_JF_VISUALIZATION = 2,      // the joint is drawn by the debug renderable
};
enum SdkDistanceFlag : unsigned {
  SDK_DJF_MAX_DISTANCE = 1,  // the anchors stay at most maxDistance apart
  SDK_DJF_MIN_DISTANCE = 2,  // the anchors stay at least minDistance apart
};
enum SdkJointState : int { SDK_JOINT_SIMULATING, SDK_JOINT_BROKEN };

struct SdkPhysics;
struct SdkScene;
struct SdkActor;
struct SdkShape;
struct SdkJoint;
struct SdkMaterial;
struct SdkConvexMesh;
struct SdkTriangleMesh;
struct SdkCooking;

struct SdkSceneDesc {
  SdkVec3 gravity = {0, 0, 0};
  float maxTimestep = 1.0f / 60.0f;  // the fixed internal step
  int maxIterations = 8;             // internal steps per simulate at most; the rest of the time is lost
  int solverIterations = 20;
  SdkSimType simType = SDK_SIM_SOFTWARE;
};

struct SdkMaterialDesc {
  float restitution = 0;
  float staticFriction = 0.5f;
  float dynamicFriction = 0.5f;
};

// One shape: the fields of its type are read, the others ignored.
struct SdkShapeDesc {
  SdkShapeType type = SDK_SHAPE_BOX;
  unsigned flags = 0;     // SdkShapeFlag bits
  uint16_t group = 0;     // collision group (SdkSceneSetGroupCollisionFlag)
  uint16_t material = 0;  // material index
  float density = 1;      // used when the actor's density is 0
  float mass = -1;        // > 0: the actor's mass, whatever the densities
  float skinWidth = -1;   // < 0: SDK_PARAM_SKIN_WIDTH
  SdkMat34 localPose = SDK_POSE_IDENTITY;
  SdkVec3 planeNormal = {0, 1, 0};  // plane: the points p with dot(normal, p) = planeDistance
  float planeDistance = 0;
  float radius = 0.5f;                       // sphere, capsule
  float height = 1;                          // capsule: distance between the two cap centres
  SdkVec3 halfExtents = {0.5f, 0.5f, 0.5f};  // box
  SdkConvexMesh* convexMesh = nullptr;
  SdkTriangleMesh* triangleMesh = nullptr;
};

struct SdkBodyDesc {
  float mass = 0;  // > 0: this mass; else from the shape's volume and the density
  float linearDamping = 0;
  float angularDamping = 0.05f;
  unsigned flags = 0;  // SdkBodyFlag bits
};

// An actor: static without a body. A dynamic actor's mass is the first of body mass, shape mass,
// and volume times density (the actor's when non-zero, else the shape's) that is positive.
struct SdkActorDesc {
  const SdkShapeDesc* shape = nullptr;  // required
  const SdkBodyDesc* body = nullptr;
  float density = 0;
  SdkMat34 globalPose = SDK_POSE_IDENTITY;
  unsigned flags = 0;  // SdkActorFlag bits
  uint16_t group = 0;  // actor group (SdkSceneSetActorGroupPairFlags)
  intptr_t userData = 0;
};

// A joint between two actors, at least one of them dynamic. The anchors are in each actor's frame
// (SdkJointDescSetGlobalAnchor sets both from one point). A fixed joint keeps the relative pose
// the actors have when it is made. It breaks when holding it takes more than maxForce (or
// maxTorque) within one internal step; it is then released unless the notify keeps it.
struct SdkJointDesc {
  SdkJointType type = SDK_JOINT_FIXED;
  SdkActor* actors[2] = {nullptr, nullptr};
  SdkVec3 localAnchor[2] = {{0, 0, 0}, {0, 0, 0}};
  float maxForce = 3.4028235e38f;
  float maxTorque = 3.4028235e38f;
  unsigned flags = 0;     // SdkJointFlag bits
  float minDistance = 0;  // distance joints
  float maxDistance = 0;
  unsigned distanceFlags = 0;  // SdkDistanceFlag bits
  intptr_t userData = 0;
};

// The hull of the points is cooked. A hull that is a rectangular box collides as a box (Bullet's
// box contacts keep a tower of them steadier than general hull contacts).
struct SdkConvexMeshDesc {
  const void* points = nullptr;
  uint32_t pointCount = 0;
  uint32_t pointStride = 12;
};

struct SdkTriangleMeshDesc {  // 32-bit indices
  const void* points = nullptr;
  uint32_t pointCount = 0;
  uint32_t pointStride = 12;
  const void* triangles = nullptr;
  uint32_t triangleCount = 0;
  uint32_t triangleStride = 12;
};

// A contact report of one touching actor pair. Each shape pair holds one patch per contact
// manifold, each patch its points. The normal points from the second actor towards the first.
// Every reported pair has at least one point.
struct SdkContactPoint {
  SdkVec3 position;
  float separation;   // negative when the shapes overlap
  float normalForce;  // 0 unless a shape of the pair has SDK_SF_POINT_CONTACT_FORCE
};
struct SdkContactPatch {
  SdkVec3 normal;
  uint32_t firstPoint, pointCount;
};
struct SdkContactShapePair {
  SdkShape* shapes[2];
  uint32_t firstPatch, patchCount;
};
struct SdkContactPair {
  SdkActor* actors[2];
  const SdkContactShapePair* shapePairs;
  uint32_t shapePairCount;
  const SdkContactPatch* patches;
  const SdkContactPoint* points;
  uint32_t pointCount;
};

// The caller's callbacks, run inside SdkSceneFetchResults after the step has ended. They may
// create and release actors and joints; they may not simulate.
class SdkUserNotify {
 public:
  virtual ~SdkUserNotify() = default;
  // A joint broke; true releases it, false keeps it in SDK_JOINT_BROKEN.
  virtual bool onJointBreak(float breakingForce, SdkJoint* joint) = 0;
  virtual void onWake(SdkActor** actors, uint32_t count) = 0;
  virtual void onSleep(SdkActor** actors, uint32_t count) = 0;
};
class SdkContactReport {
 public:
  virtual ~SdkContactReport() = default;
  // events: the SdkPairFlag bits that asked for this report.
  virtual void onContactNotify(const SdkContactPair& pair, unsigned events) = 0;
};

struct SdkDebugPoint {
  SdkVec3 p;
  uint32_t colour;  // 0xRRGGBB
};
struct SdkDebugLine {
  SdkVec3 p0, p1;
  uint32_t colour;
};
struct SdkDebugTriangle {
  SdkVec3 p0, p1, p2;
  uint32_t colour;
};
struct SdkDebugRenderable {
  const SdkDebugPoint* points;
  uint32_t pointCount;
  const SdkDebugLine* lines;
  uint32_t lineCount;
  const SdkDebugTriangle* triangles;
  uint32_t triangleCount;
};

// SDK object. SdkCreate: null with *error set when version is not SDK_VERSION or memory runs out.
SdkPhysics* SdkCreate(uint32_t version, int* error);
void SdkRelease(SdkPhysics* sdk);  // releases its scenes and meshes too; not from a callback
int SdkSetParameter(SdkPhysics* sdk, SdkParam param, float value);
float SdkGetParameter(const SdkPhysics* sdk, SdkParam param);         // 0 for an unknown parameter
SdkScene* SdkCreateScene(SdkPhysics* sdk, const SdkSceneDesc& desc);  // null: hardware asked, bad desc
void SdkReleaseScene(SdkPhysics* sdk, SdkScene* scene);

// Meshes from cooked streams: null when the stream fails or holds no valid mesh of that kind.
SdkConvexMesh* SdkCreateConvexMesh(SdkPhysics* sdk, SdkStream& stream);
SdkTriangleMesh* SdkCreateTriangleMesh(SdkPhysics* sdk, SdkStream& stream);
// A mesh is released only when no shape uses it: -1 while its reference count is above 0.
int SdkReleaseConvexMesh(SdkPhysics* sdk, SdkConvexMesh* mesh);
int SdkReleaseTriangleMesh(SdkPhysics* sdk, SdkTriangleMesh* mesh);
int SdkConvexMeshRefCount(const SdkConvexMesh* mesh);
int SdkTriangleMeshRefCount(const SdkTriangleMesh* mesh);
uint32_t SdkConvexMeshVertexCount(const SdkConvexMesh* mesh);

// Cooking. SdkCookingGet: the one cooker, null for another version. The cook functions need
// SdkCookingInit; they write the mesh to the stream and return 0, or -1 when the input holds no
// mesh (fewer than four points not in one plane, an index out of range) or the stream failed.
SdkCooking* SdkCookingGet(uint32_t version);
int SdkCookingInit(SdkCooking* cooking);
void SdkCookingClose(SdkCooking* cooking);
int SdkCookConvexMesh(SdkCooking* cooking, const SdkConvexMeshDesc& desc, SdkStream& stream);
int SdkCookTriangleMesh(SdkCooking* cooking, const SdkTriangleMeshDesc& desc, SdkStream& stream);

// Scene.
void SdkSceneSetUserNotify(SdkScene* scene, SdkUserNotify* notify);
void SdkSceneSetContactReport(SdkScene* scene, SdkContactReport* report);
void SdkSceneSetGravity(SdkScene* scene, SdkVec3 g);
SdkVec3 SdkSceneGetGravity(const SdkScene* scene);
SdkSimType SdkSceneSimType(const SdkScene* scene);
// Simulate stores the time (seconds, not negative); FetchResults runs the step, with at most
// maxIterations internal steps of maxTimestep, then delivers joint breaks, wake and sleep, and
// contact reports. It returns false when nothing was simulated or it is called from a callback;
// *errorState (may be null) is 0 then as always.
int SdkSceneSimulate(SdkScene* scene, float seconds);
bool SdkSceneFetchResults(SdkScene* scene, unsigned* errorState);

SdkActor* SdkSceneCreateActor(SdkScene* scene, const SdkActorDesc& desc);  // null when refused
void SdkSceneReleaseActor(SdkScene* scene, SdkActor* actor);               // its joints are released with it
uint32_t SdkSceneActorCount(const SdkScene* scene);
// Copies up to max actors in creation order; returns how many the scene has.
uint32_t SdkSceneGetActors(const SdkScene* scene, SdkActor** out, uint32_t max);
uint32_t SdkSceneStaticShapeCount(const SdkScene* scene);
uint32_t SdkSceneDynamicShapeCount(const SdkScene* scene);  // kinematic actors' shapes included
uint32_t SdkSceneShapeCount(const SdkScene* scene);

SdkJoint* SdkSceneCreateJoint(SdkScene* scene, const SdkJointDesc& desc);  // null when refused
void SdkSceneReleaseJoint(SdkScene* scene, SdkJoint* joint);
uint32_t SdkSceneJointCount(const SdkScene* scene);
uint32_t SdkSceneGetJoints(const SdkScene* scene, SdkJoint** out, uint32_t max);
// Local anchors of both actors (the world for a null actor) from one point in the world.
void SdkJointDescSetGlobalAnchor(SdkJointDesc* desc, SdkVec3 anchor);

// Materials combine by averaging. Material 0 always exists; a released material's shapes fall
// back to it; a new material takes the lowest free index.
SdkMaterial* SdkSceneCreateMaterial(SdkScene* scene, const SdkMaterialDesc& desc);
SdkMaterial* SdkSceneMaterial(const SdkScene* scene, uint16_t index);  // null when none
uint16_t SdkSceneHighestMaterialIndex(const SdkScene* scene);          // the highest index in use
int SdkSceneReleaseMaterial(SdkScene* scene, SdkMaterial* material);   // -1 for material 0
uint16_t SdkMaterialIndex(const SdkMaterial* m);
void SdkMaterialSetRestitution(SdkMaterial* m, float v);  // reaches every shape using it
void SdkMaterialSetStaticFriction(SdkMaterial* m, float v);
void SdkMaterialSetDynamicFriction(SdkMaterial* m, float v);
float SdkMaterialRestitution(const SdkMaterial* m);
float SdkMaterialStaticFriction(const SdkMaterial* m);
float SdkMaterialDynamicFriction(const SdkMaterial* m);

// Groups. Actor groups choose reports by their pair flags (symmetric, 0 for a pair never set);
// shape groups choose what collides (every pair collides until switched off).
void SdkSceneSetActorGroupPairFlags(SdkScene* scene, uint16_t g0, uint16_t g1, unsigned flags);
unsigned SdkSceneGetActorGroupPairFlags(const SdkScene* scene, uint16_t g0, uint16_t g1);
void SdkSceneSetGroupCollisionFlag(SdkScene* scene, uint16_t g0, uint16_t g1, bool collide);
bool SdkSceneGetGroupCollisionFlag(const SdkScene* scene, uint16_t g0, uint16_t g1);

// What to draw of the scene now, by the SDK_PARAM_VISUALIZE_* parameters. Valid until the next call.
const SdkDebugRenderable* SdkSceneDebugRenderable(SdkScene* scene);

// Actor.
void SdkActorSetUserData(SdkActor* a, intptr_t data);
intptr_t SdkActorUserData(const SdkActor* a);
void SdkActorSetGroup(SdkActor* a, uint16_t group);
bool SdkActorIsDynamic(const SdkActor* a);       // has a body, kinematic or not
uint32_t SdkActorShapeCount(const SdkActor* a);  // 1, or 0 once its shape is released
SdkShape* SdkActorShape(const SdkActor* a);
int SdkActorReleaseShape(SdkActor* a, SdkShape* shape);  // the actor then collides with nothing
void SdkActorRaiseActorFlag(SdkActor* a, SdkActorFlag flag);
void SdkActorClearActorFlag(SdkActor* a, SdkActorFlag flag);
bool SdkActorReadActorFlag(const SdkActor* a, SdkActorFlag flag);
// Body flags: -1 for a static actor. Raising SDK_BF_KINEMATIC stops the actor where it is.
int SdkActorRaiseBodyFlag(SdkActor* a, SdkBodyFlag flag);
int SdkActorClearBodyFlag(SdkActor* a, SdkBodyFlag flag);
bool SdkActorReadBodyFlag(const SdkActor* a, SdkBodyFlag flag);

// Pose. The Set forms place the actor at once (and wake it); the Move forms give a kinematic actor
// the pose it reaches by the end of the next step, pushing what is in its way (-1 otherwise).
SdkVec3 SdkActorGlobalPosition(const SdkActor* a);
SdkMat33 SdkActorGlobalOrientation(const SdkActor* a);
// The orientation as a quaternion whose sign follows the actor's motion from step to step (a
// full turn gives the negated quaternion), or as last set by SetGlobalOrientationQuat.
SdkQuat SdkActorGlobalOrientationQuat(const SdkActor* a);
SdkMat34 SdkActorGlobalPose(const SdkActor* a);
void SdkActorSetGlobalPosition(SdkActor* a, SdkVec3 p);
void SdkActorSetGlobalOrientation(SdkActor* a, const SdkMat33& m);
void SdkActorSetGlobalOrientationQuat(SdkActor* a, SdkQuat q);
void SdkActorSetGlobalPose(SdkActor* a, const SdkMat34& pose);
int SdkActorMoveGlobalPosition(SdkActor* a, SdkVec3 p);
int SdkActorMoveGlobalOrientation(SdkActor* a, const SdkMat33& m);
int SdkActorMoveGlobalPose(SdkActor* a, const SdkMat34& pose);
SdkVec3 SdkActorCMassGlobalPosition(const SdkActor* a);

// Motion of dynamic actors (static: zeros, and the setters do nothing). Velocities are those of
// the centre of mass; setting one wakes the actor.
float SdkActorMass(const SdkActor* a);  // 0 for static and kinematic actors
void SdkActorSetLinearVelocity(SdkActor* a, SdkVec3 v);
void SdkActorSetAngularVelocity(SdkActor* a, SdkVec3 w);
SdkVec3 SdkActorLinearVelocity(const SdkActor* a);
SdkVec3 SdkActorAngularVelocity(const SdkActor* a);
void SdkActorSetLinearDamping(SdkActor* a, float d);  // per second: v falls as exp(-d t)
float SdkActorLinearDamping(const SdkActor* a);
bool SdkActorIsSleeping(const SdkActor* a);  // false for static actors
void SdkActorWakeUp(SdkActor* a);

// Shape.
SdkShapeType SdkShapeGetType(const SdkShape* s);
SdkActor* SdkShapeActor(const SdkShape* s);
void SdkShapeSetGroup(SdkShape* s, uint16_t group);
uint16_t SdkShapeGroup(const SdkShape* s);
int SdkShapeSetMaterial(SdkShape* s, uint16_t index);  // -1 when the scene has no such material
uint16_t SdkShapeMaterial(const SdkShape* s);
// The world box around the shape (infinite for a plane).
void SdkShapeWorldBounds(const SdkShape* s, SdkVec3* min, SdkVec3* max);
int SdkShapeSetPlane(SdkShape* s, SdkVec3 normal, float distance);  // -1 for other types
SdkConvexMesh* SdkShapeConvexMesh(const SdkShape* s);               // null for other types
SdkTriangleMesh* SdkShapeTriangleMesh(const SdkShape* s);           // null for other types

// Joint.
SdkJointType SdkJointGetType(const SdkJoint* j);
SdkJointState SdkJointGetState(const SdkJoint* j);
void SdkJointActors(const SdkJoint* j, SdkActor** a0, SdkActor** a1);
void SdkJointSetUserData(SdkJoint* j, intptr_t data);
intptr_t SdkJointUserData(const SdkJoint* j);
void SdkJointSetBreakable(SdkJoint* j, float maxForce, float maxTorque);
void SdkJointBreakable(const SdkJoint* j, float* maxForce, float* maxTorque);
