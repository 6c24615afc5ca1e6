// Insides of the collision probes shared by the rigid, skinned and ground tests.
#pragma once
#include "objects/col.h"

namespace col {

// Below this the ray runs along the plane.
constexpr float kParallel = 0.00001f;

// A candidate hit of one test.
struct Hit {
  float distance;
  float point[3];
  float normal[3];
  Obj* obj;
  int part;
  int id;
  uint16_t kind;  // COLAF_KIND_*
};

// Keeps the hit when the probe has none yet or it is nearer; a hit at distance 0 counts.
bool Record(ObjCola* probe, const Hit& hit);

// The probe of a probe-list link, or null when the link belongs to something else.
ObjCola* ProbeOf(N2* link);

// A ray from o along dir of the given length against triangle a, b, c: the distance and point
// of the plane crossing when it lies on the ray; inside tells whether the point is within the
// triangle (edges included).
struct RayTri {
  float distance;
  float point[3];
  float normal[3];
  bool inside;
};
bool RayTriangle(const float* o, const float* dir, float length, const float* a, const float* b,
                 const float* c, RayTri* out);

// The hit a probe takes from a triangle it crosses: inside, or a near miss within the radius
// (at the crossing or, unless the probe is exact, at the centroid). False when no hit.
bool TriangleHit(const ObjCola* probe, const RayTri& t, const float* a, const float* b,
                 const float* c, bool nearMiss, float* point);

void Apply(const float* xform, const float* p, float* out);  // out = xform o p
void Turn(const float* xform, const float* v, float* out);   // out = xform's matrix x v

}  // namespace col
