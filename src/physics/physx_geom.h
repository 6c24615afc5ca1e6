// The corners of an object's geometry, welded into points and triangle indices for cooking.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/mem.h"

struct ObjDisp;
struct ObjColr;
struct GeoPlacement;

// The arrays of mesh cooking take their memory from the memory module's physics allocation. A
// vector can only report a failed allocation by throwing, as with the standard allocator.
template <class T>
struct PhysXMemAllocator {
  using value_type = T;
  PhysXMemAllocator() = default;
  template <class U>
  PhysXMemAllocator(const PhysXMemAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* p = MemAllocPhys(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { MemFree(p); }
  template <class U>
  bool operator==(const PhysXMemAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const PhysXMemAllocator<U>&) const { return false; }
};
template <class T>
using PhysXArray = std::vector<T, PhysXMemAllocator<T>>;

struct PhysXMeshPoints {
  PhysXArray<float> points;      // kept points, scaled: three floats each
  PhysXArray<float> raw;         // the same points before scaling
  PhysXArray<uint32_t> indices;  // three per triangle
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
