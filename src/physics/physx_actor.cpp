// Actors for objects: static triangle meshes, mesh parts (static, with a body, or driven by a
// skeleton), dynamic convex hulls and spheres; their release and their removal from the scene.
#include <cmath>
#include <cstdio>

#include "core/qmath.h"
#include "core/sys.h"
#include "objects/payload.h"
#include "physics/physx_geom.h"
#include "physics/physx_local.h"
#include "physics/physx_stream.h"

namespace {

enum : int { MESH_NONE = 0, MESH_STATIC = 1, MESH_BODY = 2, MESH_KINEMATIC = 3 };
constexpr uint16_t kStaticGroup = 0;
constexpr uint16_t kHullGroup = 1;

bool IsKind(const Obj* o, int kind) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == kind; }

const char* NameOf(Obj* o) {
  const char* n = ObjGetName(o);
  return n ? n : "";
}

bool AlreadyAdded(Obj* o) {
  if (!PhysXFindActor(o->oid)) return false;
  printf("Physx Error! Attempting to add obj to physx twice! OID: %u\n", o->oid);
  return true;
}

// The messages of a geometry that cannot be used; false for them.
bool GeometryUsable(Obj* o, int r) {
  if (r == PHYSX_GEOM_OK) return true;
  if (r == PHYSX_GEOM_STRIPPED)
    printf("PhysX Error: Cannot add tri-stripped mesh to physx world! OID: %i\n", (int)o->oid);
  else
    printf("PhysX Error: No geometry to add from Obj!\n");
  return false;
}

void CookFailed(Obj* o) {
  SysLog("PhysX Mesh Cooking failed: %s!\n", NameOf(o));
  printf("PhysX Mesh Cooking failed: %s!\n", NameOf(o));
}

SdkTriangleMesh* CookTriangles(Obj* o, const PhysXMeshPoints& m) {
  SdkTriangleMeshDesc d;
  d.points = m.points.data();
  d.pointCount = m.Count();
  d.triangles = m.indices.data();
  d.triangleCount = (uint32_t)(m.indices.size() / 3);
  MemoryWriteBuffer w;
  SdkTriangleMesh* mesh = nullptr;
  if (gPhysX.cooking && SdkCookTriangleMesh(gPhysX.cooking, d, w) == SDK_OK) {
    MemoryReadBuffer r(w.data(), w.size());
    mesh = SdkCreateTriangleMesh(gPhysX.sdk, r);
  }
  if (!mesh) CookFailed(o);
  return mesh;
}

SdkConvexMesh* CookHull(Obj* o, const PhysXMeshPoints& m) {
  SdkConvexMeshDesc d;
  d.points = m.points.data();
  d.pointCount = m.Count();
  MemoryWriteBuffer w;
  SdkConvexMesh* mesh = nullptr;
  if (gPhysX.cooking && SdkCookConvexMesh(gPhysX.cooking, d, w) == SDK_OK) {
    MemoryReadBuffer r(w.data(), w.size());
    mesh = SdkCreateConvexMesh(gPhysX.sdk, r);
  }
  if (!mesh) CookFailed(o);
  return mesh;
}

SdkMat34 PoseOf(const float* translation, const float* angles) {
  SdkMat34 p;
  p.M = PhysXAnglesToMatrix(angles[0], angles[1], angles[2]);
  p.t = {translation[0], translation[1], translation[2]};
  return p;
}

// The engine's 12-float transform {translation, rotation acting on column vectors, stored
// column-major} as a pose.
SdkMat34 PoseOfXform(const float* x) {
  SdkMat34 p;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) p.M.m[r][c] = x[3 + 3 * c + r];
  p.t = {x[0], x[1], x[2]};
  return p;
}

void VelScale(const ObjVel* v, float* s, float fallback) {
  for (int i = 0; i < 3; i++) s[i] = v && (v->velFlags & VELF_SCALE) ? v->scale[i] : fallback;
}

void Record(Obj* owner, SdkActor* a) {
  SdkActorSetUserData(a, owner->oid);
  PhysXMapSet(owner->oid, a);
}

void SetMode(Obj* o, int mode) {
  if (ObjDisp* d = PhysXDispOf(o)) d->physMode = mode;
}

Obj* LastColrKid(Obj* o) {
  if (!o || !ObjHasKids(&o->lnk)) return nullptr;
  Obj* last = nullptr;
  N2* head = ObjKids(o);
  for (N2* n = head->next; n && n != head; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_COLR) last = reinterpret_cast<Obj*>(n);
  return last;
}

// ---- PhysXAddStatic ----

int StaticCorners(Obj* o, PhysXMeshPoints* m) {
  if (IsKind(o, OBJ_COLR)) {
    float s[3] = {1, 1, 1};
    PhysXColrScale(reinterpret_cast<ObjColr*>(o), s);
    return PhysXColrPolygons(reinterpret_cast<ObjColr*>(o), s, m);
  }
  if (!IsKind(o, OBJ_DISP)) return PHYSX_GEOM_NONE;
  auto* d = reinterpret_cast<ObjDisp*>(o);
  ObjVel* v = PhysXVelOf(o);
  float s[3];
  if (v)
    VelScale(v, s, 1.0f);
  else
    PhysXDispScale(d, s);
  return PhysXDispCorners(d, s, m);
}

SdkMat34 StaticPose(Obj* o) {
  if (ObjVel* v = PhysXVelOf(o)) return PoseOf(v->translation, v->angles);
  if (IsKind(o, OBJ_COLR)) {
    const Res* r = reinterpret_cast<ObjHead*>(o)->res;
    const ColData* c = r && r->lnk.sub == RES_COL ? static_cast<const ColData*>(r->data) : nullptr;
    if (c && (c->flags & COL_OWN_PLACEMENT)) {
      float x[12];
      XformCompose(x, c->angles, c->translation, nullptr);  // the scale is in the points
      return PoseOfXform(x);
    }
  }
  if (IsKind(o, OBJ_DISP))
    if (const GeoPlacement* g = PhysXDispPlacement(reinterpret_cast<ObjDisp*>(o)))
      return PoseOf(g->translation, g->angles);
  return SDK_POSE_IDENTITY;
}

SdkActor* CreateMeshActor(SdkTriangleMesh* mesh, const SdkMat34& pose, const SdkBodyDesc* body,
                          float density, unsigned actorFlags) {
  SdkShapeDesc s;
  s.type = SDK_SHAPE_MESH;
  s.triangleMesh = mesh;
  s.group = kStaticGroup;
  SdkActorDesc d;
  d.shape = &s;
  d.body = body;
  d.density = body ? density : 0;
  d.globalPose = pose;
  d.flags = actorFlags;
  SdkActor* a = SdkSceneCreateActor(gPhysX.scene, d);
  if (!a) SdkReleaseTriangleMesh(gPhysX.sdk, mesh);
  return a;
}

// ---- PhysXAddStaticMesh ----

// The geometry of a mesh part and the object its actor belongs to.
int PartCorners(Obj* o, Obj** owner, PhysXMeshPoints* m) {
  *owner = o;
  Obj* colr = IsKind(o, OBJ_COLR) ? o : (IsKind(o, OBJ_DISP) ? ObjFindColr(o) : nullptr);
  if (colr) {
    *owner = colr;
    auto* c = reinterpret_cast<ObjColr*>(colr);
    return PhysXColrIsTriangleList(c) ? PhysXColrTriangles(c, nullptr, m) : PhysXColrPolygons(c, nullptr, m);
  }
  if (!IsKind(o, OBJ_DISP)) return PHYSX_GEOM_NONE;
  auto* d = reinterpret_cast<ObjDisp*>(o);
  float s[3];
  if (ObjVel* v = PhysXVelOf(o))
    for (int i = 0; i < 3; i++) s[i] = v->scale[i];
  else
    PhysXDispScale(d, s);
  return PhysXDispCorners(d, s, m);
}

// ---- Dynamic builders ----

int DynamicCorners(Obj* o, PhysXMeshPoints* m) {
  ObjVel* v = PhysXVelOf(o);
  if (Obj* colr = LastColrKid(o)) {
    auto* c = reinterpret_cast<ObjColr*>(colr);
    float s[3];
    VelScale(v, s, 1.0f);
    if (PhysXColrIsTriangleList(c)) return PhysXColrTriangles(c, s, m);
    float cs[3];
    if (PhysXColrScale(c, cs))
      for (int i = 0; i < 3; i++) s[i] *= cs[i];
    return PhysXColrPolygons(c, s, m);
  }
  if (!IsKind(o, OBJ_DISP)) return PHYSX_GEOM_NONE;
  auto* d = reinterpret_cast<ObjDisp*>(o);
  float s[3];
  if (v && (v->velFlags & VELF_SCALE))
    VelScale(v, s, 1.0f);
  else
    PhysXDispScale(d, s);
  return PhysXDispCorners(d, s, m);
}

SdkActor* CreateBody(SdkShapeDesc& s, float density, const SdkMat34& pose) {
  SdkBodyDesc body;
  SdkActorDesc d;
  d.shape = &s;
  d.body = &body;
  d.density = density;
  d.globalPose = pose;
  return SdkSceneCreateActor(gPhysX.scene, d);
}

// Without a vel child the display geometry places the actor; with one the vel does, after the
// centre-of-mass offset has been taken at the first pose.
void PlaceFromVel(Obj* o, SdkActor* a) {
  ObjVel* v = PhysXVelOf(o);
  if (!v) return;
  SdkVec3 c = SdkActorCMassGlobalPosition(a), p = SdkActorGlobalPosition(a);
  v->physComOffset[0] = c.x - p.x, v->physComOffset[1] = c.y - p.y, v->physComOffset[2] = c.z - p.z;
  SdkActorSetGlobalPosition(a, {v->translation[0], v->translation[1], v->translation[2]});
  SdkActorSetGlobalOrientation(a, PhysXAnglesToMatrix(v->angles[0], v->angles[1], v->angles[2]));
}

SdkMat34 GeometryPoseUnlessVel(Obj* o) {
  if (!PhysXVelOf(o) && IsKind(o, OBJ_DISP))
    if (const GeoPlacement* g = PhysXDispPlacement(reinterpret_cast<ObjDisp*>(o)))
      return PoseOf(g->translation, g->angles);
  return SDK_POSE_IDENTITY;
}

float MeanRadius(Obj* o, const PhysXMeshPoints& m, bool fromColr) {
  float centre[3] = {0, 0, 0};
  uint32_t n = m.Count();
  const float* c = fromColr || !IsKind(o, OBJ_DISP) ? nullptr : PhysXDispCentre(reinterpret_cast<ObjDisp*>(o));
  if (c) {
    for (int i = 0; i < 3; i++) centre[i] = c[i];
  } else {  // collision geometry names no centre: the mean of its points
    for (uint32_t p = 0; p < n; p++)
      for (int i = 0; i < 3; i++) centre[i] += m.raw[3 * p + i] / n;
  }
  double sum = 0;
  for (uint32_t p = 0; p < n; p++) {
    float dx = m.raw[3 * p] - centre[0], dy = m.raw[3 * p + 1] - centre[1], dz = m.raw[3 * p + 2] - centre[2];
    sum += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return n ? (float)(sum / n) : 0.0f;
}

SdkMat34 SimplePose(Obj* o) {
  if (ObjVel* v = PhysXVelOf(o)) return PoseOf(v->translation, v->angles);
  return GeometryPoseUnlessVel(o);
}

// ---- Release ----

struct NotedMesh {
  SdkConvexMesh* convex = nullptr;
  SdkTriangleMesh* triangles = nullptr;
};

void ReleaseMeshIfFree(NotedMesh* m) {
  if (m->convex && SdkConvexMeshRefCount(m->convex) == 0) {
    SdkReleaseConvexMesh(gPhysX.sdk, m->convex);
    m->convex = nullptr;
  }
  if (m->triangles && SdkTriangleMeshRefCount(m->triangles) == 0) {
    SdkReleaseTriangleMesh(gPhysX.sdk, m->triangles);
    m->triangles = nullptr;
  }
}

void ReleaseShape(SdkActor* a, NotedMesh* m) {
  uint32_t shapes = SdkActorShapeCount(a);
  if (shapes > 1) {
    SysLog("PhsyX actor with more than one shape attached to it! Not releasing shapes! (oid=%d)\n",
           (int)SdkActorUserData(a));
    return;
  }
  SdkShape* s = shapes ? SdkActorShape(a) : nullptr;
  if (!s) return;
  SdkShapeType type = SdkShapeGetType(s);
  if (type == SDK_SHAPE_CONVEX)
    m->convex = SdkShapeConvexMesh(s);
  else if (type == SDK_SHAPE_MESH)
    m->triangles = SdkShapeTriangleMesh(s);
  else if (type != SDK_SHAPE_PLANE)
    SysLog("Unhandled PhysX shape type '%d' not released!\n", (int)type);
  if (SdkShapeActor(s) != a) SysLog("Shape actor != passed actor when deleting physx actor!\n");
  SdkActorReleaseShape(a, s);
  ReleaseMeshIfFree(m);
}

void ReleaseJointsOn(SdkActor* a) {
  intptr_t id = SdkActorUserData(a);
  for (SdkJoint* j : PhysXJointsNow()) {
    SdkActor *a0, *a1;
    SdkJointActors(j, &a0, &a1);
    bool on = (a0 && SdkActorUserData(a0) == id) || (a1 && SdkActorUserData(a1) == id);
    if (!on) continue;
    if (Obj* jo = ObjFindById((uint32_t)SdkJointUserData(j))) ObjKill(jo);
    SdkSceneReleaseJoint(gPhysX.scene, j);
  }
}

void LogHeldMesh(const NotedMesh& m) {
  if (m.convex)
    SysLog("ref count still at '%d' when releasing PhysX shape, shape not released!\n",
           SdkConvexMeshRefCount(m.convex));
  if (m.triangles)
    SysLog("ref count still at '%d' when releasing PhysX shape, shape not released!\n",
           SdkTriangleMeshRefCount(m.triangles));
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------------

ObjVel* PhysXVelOf(Obj* o) { return o ? reinterpret_cast<ObjVel*>(ObjFindVel(o)) : nullptr; }
ObjDisp* PhysXDispOf(Obj* o) { return IsKind(o, OBJ_DISP) ? reinterpret_cast<ObjDisp*>(o) : nullptr; }

Obj* PhysXActorObject(const SdkActor* a) {
  intptr_t id = a ? SdkActorUserData(a) : -1;
  if (id < 0 || id > (intptr_t)UINT32_MAX) return nullptr;
  return ObjFindById((uint32_t)id);
}

// ---- Builders -------------------------------------------------------------------------------------

int PhysXAddStatic(Obj* o) {
  if (!o || !gPhysX.scene) return -1;
  if (AlreadyAdded(o)) return -1;
  PhysXMeshPoints m;
  if (!GeometryUsable(o, StaticCorners(o, &m))) return -1;
  SdkTriangleMesh* mesh = CookTriangles(o, m);
  if (!mesh) return -1;
  SdkActor* a = CreateMeshActor(mesh, StaticPose(o), nullptr, 0, 0);
  if (!a) return -1;
  Record(o, a);
  SetMode(o, DISP_PHYS_STATIC);
  if (IsKind(o, OBJ_COLR)) reinterpret_cast<ObjColr*>(o)->inPhysics = 1;
  return 0;
}

int PhysXAddStaticMesh(Obj* o, int type, float density) {
  if (type == MESH_NONE) return 0;
  if (!o || !gPhysX.scene) return -1;
  PhysXMeshPoints m;
  Obj* owner = nullptr;
  if (!GeometryUsable(o, PartCorners(o, &owner, &m))) return -1;
  SdkTriangleMesh* mesh = CookTriangles(o, m);
  if (!mesh) return -1;
  SdkBodyDesc body;
  if (type == MESH_KINEMATIC) body.flags = SDK_BF_KINEMATIC;
  bool withBody = type == MESH_BODY || type == MESH_KINEMATIC;
  SdkActor* a = CreateMeshActor(mesh, SDK_POSE_IDENTITY, withBody ? &body : nullptr, density,
                                SDK_AF_DISABLE_COLLISION);
  if (!a) return -1;
  Record(owner, a);
  SetMode(o, type);
  return 0;
}

int PhysXAddStaticParts(Obj* o, int type, float density) {
  if (!IsKind(o, OBJ_DISP)) return -1;
  Obj* group = ObjFindGrp(o);
  if (!group) {
    PhysXAddStaticMesh(o, type, density);
    return 0;
  }
  if (!ObjHasKids(&group->lnk)) return -1;
  bool any = false;
  N2* head = ObjKids(group);
  for (N2* n = head->next; n && n != head; n = n->next)
    if (n->type == N2_OBJ && (n->sub == OBJ_COLR || n->sub == OBJ_DISP))
      any |= PhysXAddStaticMesh(reinterpret_cast<Obj*>(n), type, density) == 0;
  return any ? 0 : -1;
}

int PhysXBuildDynamicActor(Obj* o, float density, int, int kinematic) {
  if (!o || !gPhysX.scene) return -1;
  if (AlreadyAdded(o)) return -1;
  PhysXMeshPoints m;
  if (!GeometryUsable(o, DynamicCorners(o, &m))) return -1;
  SdkConvexMesh* mesh = CookHull(o, m);
  if (!mesh) return -1;
  SdkShapeDesc s;
  s.type = SDK_SHAPE_CONVEX;
  s.convexMesh = mesh;
  s.flags = SDK_SF_POINT_CONTACT_FORCE;
  s.group = kHullGroup;
  SdkActor* a = CreateBody(s, density, GeometryPoseUnlessVel(o));
  if (!a) {
    SdkReleaseConvexMesh(gPhysX.sdk, mesh);
    printf("PhysX Error: Failed to add actor with OID %i!\n", (int)o->oid);
    return -1;
  }
  Record(o, a);
  SetMode(o, DISP_PHYS_DYNAMIC);
  PlaceFromVel(o, a);
  if (kinematic) SdkActorRaiseBodyFlag(a, SDK_BF_KINEMATIC);
  return 0;
}

int PhysXBuildSimpleActor(Obj* o, float density, int, int kinematic) {
  if (!o || !gPhysX.scene) return -1;
  if (AlreadyAdded(o)) return -1;
  PhysXMeshPoints m;
  Obj* colr = LastColrKid(o);
  ObjVel* v = PhysXVelOf(o);
  float s[3];
  int r;
  if (colr) {
    VelScale(v, s, 1.0f);
    r = PhysXColrTriangles(reinterpret_cast<ObjColr*>(colr), s, &m);
  } else if (IsKind(o, OBJ_DISP)) {
    if (v && (v->velFlags & VELF_SCALE))
      VelScale(v, s, 1.0f);
    else
      PhysXDispScale(reinterpret_cast<ObjDisp*>(o), s);
    r = PhysXDispCorners(reinterpret_cast<ObjDisp*>(o), s, &m);
  } else {
    r = PHYSX_GEOM_NONE;
  }
  if (!GeometryUsable(o, r)) return -1;
  SdkShapeDesc sphere;
  sphere.type = SDK_SHAPE_SPHERE;
  sphere.radius = MeanRadius(o, m, colr != nullptr);
  sphere.group = kStaticGroup;
  sphere.density = density;
  SdkActor* a = sphere.radius > 0 ? CreateBody(sphere, density, SimplePose(o)) : nullptr;
  if (!a) {
    printf("PhysX Error: Failed to add simple dynamic actor with OID %i!\n", (int)o->oid);
    return -1;
  }
  Record(o, a);
  SetMode(o, DISP_PHYS_DYNAMIC);
  if (kinematic) SdkActorRaiseBodyFlag(a, SDK_BF_KINEMATIC);
  return 0;
}

// ---- Release and removal --------------------------------------------------------------------------

void PhysXReleaseActor(SdkActor* a) {
  if (!a || !gPhysX.scene) return;
  NotedMesh m;
  ReleaseShape(a, &m);
  ReleaseJointsOn(a);
  intptr_t id = SdkActorUserData(a);
  if (id >= 0 && id <= (intptr_t)UINT32_MAX) {
    if (PhysXFindActor((uint32_t)id) == a) PhysXMapRemove((uint32_t)id);
    PhysXDropHeapEntries((uint32_t)id);
  }
  PhysXJointsActorGone(a);
  if (a == gPhysX.ground) gPhysX.ground = nullptr;
  SdkSceneReleaseActor(gPhysX.scene, a);
  ReleaseMeshIfFree(&m);
  LogHeldMesh(m);
}

// The actor's pose and motion into the vel child, as the simulation left them.
void PhysXWriteBackVel(Obj* o, SdkActor* a, bool removing) {
  ObjVel* v = PhysXVelOf(o);
  if (!v) return;
  SdkVec3 p = SdkActorGlobalPosition(a);
  PhysXMatrixToAngles(SdkActorGlobalOrientation(a), v->angles);
  v->translation[0] = p.x, v->translation[1] = p.y, v->translation[2] = p.z;
  SdkVec3 lv = SdkActorLinearVelocity(a), av = SdkActorAngularVelocity(a);
  v->velocity[0] = lv.x / kPhysXMsPerSecond, v->velocity[1] = lv.y / kPhysXMsPerSecond;
  v->velocity[2] = lv.z / kPhysXMsPerSecond;
  v->angVelocity[0] = av.x / kPhysXMsPerSecond, v->angVelocity[1] = av.y / kPhysXMsPerSecond;
  v->angVelocity[2] = av.z / kPhysXMsPerSecond;
  v->updateMs = PhysXGameClock();
  if (removing) {
    v->velFlags = (v->velFlags & ~VELF_FROZEN) | VELF_PIVOT;
  } else {
    v->velFlags |= VELF_FROZEN;
  }
  v->acceleration[0] = v->acceleration[2] = 0;
  if (removing) {
    float x[12], r[3];
    XformCompose(x, v->angles, nullptr, nullptr);
    for (int i = 0; i < 3; i++)
      r[i] = x[3 + i] * v->physComOffset[0] + x[6 + i] * v->physComOffset[1] + x[9 + i] * v->physComOffset[2];
    for (int i = 0; i < 3; i++) v->translation[i] += r[i];
  }
  v->acceleration[1] = SdkActorIsSleeping(a) ? 0 : SdkSceneGetGravity(gPhysX.scene).y / kPhysXAccelScale;
}

int PhysXRemove(Obj* o) {
  if (!o) return -1;
  SdkActor* a = PhysXFindActor(o->oid);
  if (!a) return -1;
  PhysXWriteBackVel(o, a, true);
  PhysXReleaseActor(a);
  return 0;
}
