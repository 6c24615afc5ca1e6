// The ground: a probe against the ground meshes named by the buffers of the buffer list, and
// ground following, which puts an object on the ground below it and tilts it along the slope.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/qmath.h"
#include "core/sys.h"
#include "objects/col_local.h"
#include "objects/obj_local.h"
#include "objects/objects.h"

using namespace col;

namespace {

constexpr float kStartBack = 0.125f;   // the ray starts this share of its length behind the origin
constexpr float kReach = 1.125f;
constexpr float kFollowLift = 40.0f;   // the follow ray starts this far above the object
constexpr float kFollowLength = 100.0f;
constexpr float kDefaultPitchRate = 0.000625f;  // radians per ms
const char kGroundType[] = "type(gnd)";

struct GroundRay {
  float start[3];
  float dir[3];
  float reach;
  bool vertical;
};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool CellSkipped(const GroundRay& ray, const GroundCell& cell) {
  if (!ray.vertical) return Vec3Distance(cell.centre, ray.start) > ray.reach + cell.radius;
  return ray.start[0] < cell.xRange[0] || ray.start[0] > cell.xRange[1] ||
         ray.start[2] < cell.zRange[0] || ray.start[2] > cell.zRange[1];
}

void TriangleVsRay(ObjCola* q, const GroundRay& ray, const GroundTri& tri) {
  float l = Dot(tri.normal, ray.dir);
  if (std::fabs(l) < kParallel) return;
  float j = (tri.distance - Dot(tri.normal, ray.start)) / l;
  if (j < 0 || j > ray.reach) return;
  float h[3];
  for (int i = 0; i < 3; i++) h[i] = ray.start[i] + j * ray.dir[i];
  for (int e = 0; e < tri.edgeCount && tri.edges; e++) {
    const GroundEdge& edge = tri.edges[e];
    float d[3] = {edge.point[0] - h[0], edge.point[1] - h[1], edge.point[2] - h[2]};
    if (Dot(d, edge.normal) > 0) return;
  }
  Hit hit = {j, {h[0], h[1], h[2]}, {tri.normal[0], tri.normal[1], tri.normal[2]}, nullptr, 0, 0,
             COLAF_KIND_GROUND};
  if (Record(q, hit)) q->hitType = kGroundType;
}

void MeshVsRay(ObjCola* q, const GroundRay& ray, const GroundMesh* mesh) {
  if (!mesh || !mesh->cells) return;
  for (int c = 0; c < mesh->cellCount; c++) {
    const GroundCell& cell = mesh->cells[c];
    if (CellSkipped(ray, cell)) continue;
    for (int t = 0; t < cell.triangleCount && cell.triangles; t++)
      if (cell.triangles[t]) TriangleVsRay(q, ray, *cell.triangles[t]);
  }
}

// The ground entries of one buffer record: reserved entries follow each other, each giving its
// own size; a size that cannot be right ends the walk.
void BufferVsRay(ObjCola* q, const GroundRay& ray, const ObjBuf* b) {
  const uint8_t* p = b->data;
  const uint8_t* end = p ? p + std::min<uint32_t>(b->used, b->capacity) : nullptr;
  while (p && end - p >= 4) {
    uint16_t size = uint16_t(p[2] | (p[3] << 8));
    if (size < 4 || size > end - p) return;
    if (p[0] == OBJBUF_GROUND && size >= sizeof(ObjBufGround)) {
      const GroundMesh* mesh = nullptr;
      memcpy(&mesh, p + offsetof(ObjBufGround, mesh), sizeof(mesh));
      MeshVsRay(q, ray, mesh);
    }
    p += size;
  }
}

// Steps the slope pitch towards the ground's; returns the new pitch.
float PitchStep(float current, float yaw, const float* normal, float rate) {
  float target = std::sin(yaw) * normal[0] + std::cos(yaw) * normal[2];
  float diff = target - current;
  float r = rate != 0 ? rate : kDefaultPitchRate;
  float step = 0;
  if (r < 0) {
    step = diff;
  } else if (FrameStepMs > 0) {
    float limit = r * float(FrameStepMs);
    step = std::clamp(diff * 0.5f, -limit, limit);
  }
  return current + step;
}

// Ground following of one object's angles and translation.
void Follow(float* angles, float* translation, float* pitch, float rate, bool keepPitch) {
  angles[0] = angles[2] = 0;
  ObjCola q = {};
  q.origin[0] = translation[0];
  q.origin[1] = translation[1] + kFollowLift;
  q.origin[2] = translation[2];
  q.direction[1] = -1;
  q.length = kFollowLength;
  ObjGroundProbe(&q);
  if (!(q.probeFlags & COLAF_HIT)) return;
  translation[1] = q.hitPoint[1];
  if (keepPitch) return;
  *pitch = PitchStep(*pitch, angles[1], q.hitNormal, rate);
  angles[0] = *pitch;
}

}  // namespace

void ObjGroundProbe(ObjCola* q) {
  if (!q) return;
  GroundRay ray;
  float back = q->length * kStartBack;
  for (int i = 0; i < 3; i++) {
    ray.dir[i] = q->direction[i];
    ray.start[i] = q->origin[i] + q->offset[i] - back * q->direction[i];
  }
  ray.reach = q->length * kReach + q->radius;
  ray.vertical = q->direction[0] == 0 && q->direction[2] == 0;
  ObjEnsureWorld();
  for (N2* n = gObjWorld.buffer.next; n && n != &gObjWorld.buffer; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_BUF) BufferVsRay(q, ray, reinterpret_cast<ObjBuf*>(n));
}

int ObjVelGroundFollow(ObjVel* vel) {
  if (!vel) return 0;
  Follow(vel->angles, vel->translation, &vel->groundPitch, vel->groundPitchRate,
         (vel->velFlags & VELF_GROUND_KEEP_PITCH) != 0);
  return 0;
}

int ObjAniGroundFollow(ObjAniRes* ani) {
  if (!ani) return 0;
  if (!(ani->aniFlags & ANIF_GROUND)) {
    SysLockup(COL_FAULT_GROUND_FLAG);
    return 1;
  }
  Follow(ani->pose.angles, ani->pose.translation, &ani->groundPitch, ani->groundPitchRate,
         (ani->aniFlags & ANIF_GROUND_KEEP_PITCH) != 0);
  return 0;
}
