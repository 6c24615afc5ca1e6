// Shapes: the Bullet shape for each kind, its volume and inertia, and the shape operations.
// The skin width is a margin inside the solid: boxes and hulls are shrunk by it and Bullet's
// margin adds it back, so resting shapes touch at their true faces with rounded edges.
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>

#include "physics/sdk/sdk_local.h"

namespace {

constexpr float kPi = 3.14159265f;

bool SdkFinite3(SdkVec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A negative width in the desc means the SDK-wide parameter. It is read when the shape is built,
// so changing the parameter later leaves existing shapes as they are.
float SdkSkin(const SdkScene* scene, const SdkShapeDesc& d) {
  return d.skinWidth >= 0 ? d.skinWidth : scene->sdk->params[SDK_PARAM_SKIN_WIDTH];
}

// A hull shrunk by the skin (at most a quarter of its inner radius), its points in the frame
// given, the skin actually taken as its margin.
btCollisionShape* SdkHullShape(const SdkConvexMesh* m, float skin, const btTransform& frame) {
  btConvexHullComputer hc;
  // The stride steps over the unused fourth component of btVector3. The return value is the
  // distance the faces really moved inwards, which can be less than skin.
  float taken = hc.compute(&m->points[0].x(), sizeof(btVector3), m->points.size(), skin, SDK_SKIN_CLAMP);
  // Fewer than four points enclose no volume, as when the shrunk hull comes out empty.
  if (hc.vertices.size() < 4) return nullptr;
  btTransform inv = frame.inverse();
  btConvexHullShape* s = new btConvexHullShape();
  // Moving the points by the inverse frame cancels the frame the body applies, so the hull stays
  // where the mesh has it. The bounds are left alone per point and computed once below, after the
  // margin they include is set.
  for (int i = 0; i < hc.vertices.size(); i++) s->addPoint(inv * hc.vertices[i], false);
  s->setMargin(taken > 0 ? taken : 0);
  s->recalcLocalAabb();
  return s;
}

// Bullet takes the full half extents and carves the margin out of them, so the outer size stays h.
// The cap keeps a thin box from losing its core: with a clamp of a quarter, a least half extent of
// 0.04 and a skin of 0.025 give a margin of 0.01.
btCollisionShape* SdkBoxShape(SdkVec3 h, float skin) {
  float least = btMin(h.x, btMin(h.y, h.z));
  btBoxShape* s = new btBoxShape(btVector3(h.x, h.y, h.z));
  s->setMargin(btMin(skin, SDK_SKIN_CLAMP * least));
  return s;
}

// The height h is the cylinder's alone, so the capsule is h + 2r long, along y. The two caps
// together weigh as one sphere, and the h terms in across move them out to the cylinder's ends.
// For r = 1 and h = 2 the volume is about 10.47, axial 4.82 and across 12.67.
void SdkCapsuleInertia(float r, float h, float* volume, btVector3* unit) {
  float cyl = kPi * r * r * h, caps = 4.0f / 3.0f * kPi * r * r * r;
  *volume = cyl + caps;
  float axial = cyl * r * r / 2 + caps * 0.4f * r * r;
  float across = cyl * (h * h / 12 + r * r / 4) + caps * (0.4f * r * r + h * h / 4 + 0.375f * h * r);
  *unit = btVector3(across, axial, across);
}

// The Bullet shape of the desc, with its volume and principal inertia at density 1.
btCollisionShape* SdkShapeOf(const SdkScene* scene, const SdkShapeDesc& d, bool massive, btTransform* frame,
                             float* volume, btVector3* unit) {
  float skin = SdkSkin(scene, d);
  frame->setIdentity();
  *volume = 0;
  unit->setZero();
  switch (d.type) {
    case SDK_SHAPE_PLANE: {
      btVector3 n = SdkBt(d.planeNormal);
      // A plane has no mass and cannot serve a massive actor. A normal shorter than 1e-6 is
      // refused because normalizing it would give no usable direction; the distance is not
      // rescaled with the normal.
      if (massive || !SdkFinite3(d.planeNormal) || !std::isfinite(d.planeDistance) || n.length2() < 1e-12f)
        return nullptr;
      return new btStaticPlaneShape(n.normalized(), d.planeDistance);
    }
    case SDK_SHAPE_SPHERE: {
      float r = d.radius;
      // Written as !(r > 0) so that NaN is refused along with zero and negative radii.
      if (!(r > 0) || !std::isfinite(r)) return nullptr;
      *volume = 4.0f / 3.0f * kPi * r * r * r;
      float i = 0.4f * *volume * r * r;
      *unit = btVector3(i, i, i);
      return new btSphereShape(r);
    }
    // At density 1 the mass equals the volume, and each axis gets a third of it times the squares
    // of the other two half extents. Half extents 1, 2, 3 give volume 48 and inertia 208, 160, 80.
    case SDK_SHAPE_BOX: {
      SdkVec3 h = d.halfExtents;
      if (!(h.x > 0 && h.y > 0 && h.z > 0) || !SdkFinite3(h)) return nullptr;
      *volume = 8 * h.x * h.y * h.z;
      *unit = btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) * (*volume / 3);
      return SdkBoxShape(h, skin);
    }
    case SDK_SHAPE_CAPSULE: {
      // Zero height is allowed and leaves just the two caps, a sphere.
      if (!(d.radius > 0) || !(d.height >= 0) || !std::isfinite(d.radius) || !std::isfinite(d.height))
        return nullptr;
      SdkCapsuleInertia(d.radius, d.height, volume, unit);
      return new btCapsuleShape(d.radius, d.height);
    }
    case SDK_SHAPE_CONVEX: {
      const SdkConvexMesh* m = d.convexMesh;
      if (!m || m->sdk != scene->sdk) return nullptr;
      *volume = m->volume;
      // A mesh recognised as a box gets a real box shape, placed by the mesh's own box frame, with
      // the box inertia formula instead of the stored tensor.
      if (m->box) {
        const btVector3& h = m->boxHalf;
        *frame = m->boxFrame;
        *unit = btVector3(h.y() * h.y() + h.z() * h.z(), h.x() * h.x() + h.z() * h.z(),
                          h.x() * h.x() + h.y() * h.y()) *
                (*volume / 3);
        return SdkBoxShape({h.x(), h.y(), h.z()}, skin);
      }
      // Only a massive actor needs its origin at the centroid and its axes along the principal
      // ones, which m->inertia refers to. Otherwise the frame stays identity and the points keep
      // the mesh's coordinates.
      if (massive) *frame = btTransform(m->principal, m->centroid);
      *unit = m->inertia;
      return SdkHullShape(m, skin, *frame);
    }
    case SDK_SHAPE_MESH: {
      const SdkTriangleMesh* m = d.triangleMesh;
      if (massive || !m || m->sdk != scene->sdk) return nullptr;
      if (m->box) {
        *frame = m->boxFrame;
        return SdkBoxShape({m->boxHalf.x(), m->boxHalf.y(), m->boxHalf.z()}, skin);
      }
      // This shape belongs to the mesh and is shared by its users; SdkShapeFree recognises it by
      // pointer and leaves it alone.
      return m->shape;
    }
  }
  return nullptr;
}

void SdkFloatsOf(const btVector3& v, SdkVec3* out) {
  if (out) *out = SdkOf(v);
}

}  // namespace

// On failure out is untouched and no reference is taken, but massFrame, volume and unitInertia may
// already be written. On success the mesh references are held until SdkShapeFree drops them. The
// actor pointer is not set here.
bool SdkShapeBuild(SdkScene* scene, const SdkShapeDesc& d, bool massive, SdkShape* out,
                   btTransform* massFrame, float* volume, btVector3* unitInertia) {
  // Only positive infinity is caught here; a NaN width fails both comparisons and falls back to
  // the SDK parameter in SdkSkin.
  if (d.skinWidth > 0 && !std::isfinite(d.skinWidth)) return false;
  btCollisionShape* bt = SdkShapeOf(scene, d, massive, massFrame, volume, unitInertia);
  if (!bt) return false;
  out->type = d.type;
  out->flags = d.flags;
  out->group = d.group;
  out->material = d.material;
  out->bt = bt;
  out->convex = d.type == SDK_SHAPE_CONVEX ? d.convexMesh : nullptr;
  out->mesh = d.type == SDK_SHAPE_MESH ? d.triangleMesh : nullptr;
  if (out->convex) out->convex->refs++;
  if (out->mesh) out->mesh->refs++;
  return true;
}

void SdkShapeFree(SdkShape* s) {
  if (!s) return;
  if (s->convex) s->convex->refs--;
  bool shared = s->mesh && s->bt == s->mesh->shape;  // a box stand-in is the shape's own
  if (s->mesh) s->mesh->refs--;
  if (!shared) delete s->bt;
  delete s;
}

// Needs the shape attached to an actor with a body. Bullet keeps one friction value per body here,
// and it is given the static one.
void SdkShapeApplyMaterial(SdkShape* s) {
  const SdkMaterial* m = SdkMaterialOrDefault(s->actor->scene, s->material);
  s->actor->body->setFriction(m->staticFriction);
  s->actor->body->setRestitution(m->restitution);
}

SdkShapeType SdkShapeGetType(const SdkShape* s) { return s ? s->type : SDK_SHAPE_BOX; }
SdkActor* SdkShapeActor(const SdkShape* s) { return s ? s->actor : nullptr; }
uint16_t SdkShapeGroup(const SdkShape* s) { return s ? s->group : 0; }
uint16_t SdkShapeMaterial(const SdkShape* s) { return s ? s->material : 0; }

// The group must change before the refresh, because the dispatcher reads it from the shape when it
// judges a pair.
void SdkShapeSetGroup(SdkShape* s, uint16_t group) {
  if (!s || s->group == group) return;
  s->group = group;
  SdkActorRefreshPairs(s->actor);
}

int SdkShapeSetMaterial(SdkShape* s, uint16_t index) {
  if (!s || !SdkSceneMaterial(s->actor->scene, index)) return SDK_FAIL;
  s->material = index;
  SdkShapeApplyMaterial(s);
  return SDK_OK;
}

// A plane has no finite box and keeps the huge limits. Either output may be null, and a null shape
// leaves both unwritten.
void SdkShapeWorldBounds(const SdkShape* s, SdkVec3* min, SdkVec3* max) {
  if (!s) return;
  btVector3 lo(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT),
      hi(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  if (s->type != SDK_SHAPE_PLANE) s->bt->getAabb(s->actor->body->getWorldTransform(), lo, hi);
  SdkFloatsOf(lo, min);
  SdkFloatsOf(hi, max);
}

int SdkShapeSetPlane(SdkShape* s, SdkVec3 normal, float distance) {
  btVector3 n = SdkBt(normal);
  if (!s || s->type != SDK_SHAPE_PLANE || !SdkFinite3(normal) || !std::isfinite(distance) ||
      n.length2() < 1e-12f)
    return SDK_FAIL;
  SdkActor* a = s->actor;
  btDiscreteDynamicsWorld* world = a->scene->world;
  // The body leaves the world while its shape is swapped, so that Bullet drops the pairs and
  // bounds made for the old plane and builds them afresh on return. The old shape is deleted only
  // once the body points to the new one.
  if (a->inWorld) world->removeRigidBody(a->body);
  btCollisionShape* old = s->bt;
  s->bt = new btStaticPlaneShape(n.normalized(), distance);
  a->body->setCollisionShape(s->bt);
  delete old;
  if (a->inWorld) world->addRigidBody(a->body);
  return SDK_OK;
}

SdkConvexMesh* SdkShapeConvexMesh(const SdkShape* s) { return s ? s->convex : nullptr; }
SdkTriangleMesh* SdkShapeTriangleMesh(const SdkShape* s) { return s ? s->mesh : nullptr; }
