// The corners of an object's geometry, welded into points and triangle indices for cooking.
#pragma once
#include <cstdint>
#include <vector>

struct ObjDisp;
struct ObjColr;
struct GeoPlacement;

struct PhysXMeshPoints {
  std::vector<float> points;      // kept points, scaled: three floats each
  std::vector<float> raw;         // the same points before scaling
  std::vector<uint32_t> indices;  // three per triangle
  // Welds one corner: the first kept point within the tolerance on every axis, else a new one.
  void Add(const float* corner, const float* scale);
  uint32_t Count() const { return (uint32_t)(points.size() / 3); }
};

enum PhysXGeomResult : int {
  PHYSX_GEOM_OK = 0,
  PHYSX_GEOM_NONE = -1,      // no geometry to take corners from
  PHYSX_GEOM_STRIPPED = -2,  // a triangle strip
  PHYSX_GEOM_BAD = -3,       // a polygon with fewer than three corners
};

constexpr float kPhysXWeldTolerance = 0.00001f;

// The display geometry: every vertex a corner, three in a row a triangle.
int PhysXDispCorners(ObjDisp* disp, const float* scale, PhysXMeshPoints* out);
// A colr object's triangle list (skinned collision cells) or its polygon records (rigid cells).
int PhysXColrTriangles(ObjColr* colr, const float* scale, PhysXMeshPoints* out);
int PhysXColrPolygons(ObjColr* colr, const float* scale, PhysXMeshPoints* out);
bool PhysXColrIsTriangleList(const ObjColr* colr);
// The placement (position, angles, scale) and the centre of a display object's geometry.
const GeoPlacement* PhysXDispPlacement(const ObjDisp* disp);
const float* PhysXDispCentre(const ObjDisp* disp);
// A display object's own scale, a zero component taken as 1.
void PhysXDispScale(const ObjDisp* disp, float* scale);
// The colr transform's first scale component on all three axes when all three are non-zero.
bool PhysXColrScale(const ObjColr* colr, float* scale);
