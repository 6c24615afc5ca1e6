// Cooking: a convex hull or a triangle mesh turned into the bytes that mesh creation reads.
// Layout (dwords and floats in the machine's order): magic, version, point count, triangle
// count, the points (three floats each), the triangles (three indices each). A convex mesh's
// triangles are its hull's surface, wound outwards.
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstring>

#include "physics/sdk/sdk_local.h"

namespace {

// Checks a caller's points and triangles and writes them to a stream as a header followed by plain
// numbers. The convex path packs the points, has Bullet build the hull, cuts its faces into
// triangles and lets the signed volume settle the winding; the mesh path passes points and indices
// through unchanged. Both work only while the shared object here is initialised, and both finish
// checking their input before they store the first dword.
SdkCooking gCooking;

// Copied out, since a caller's stride need not keep the elements aligned.
template <typename T>
void SdkLoad3(const void* base, uint32_t stride, uint32_t i, T out[3]) {
  memcpy(out, static_cast<const uint8_t*>(base) + size_t(stride) * i, 3 * sizeof(T));
}

bool SdkPointsFinite(const void* base, uint32_t stride, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    float p[3];
    SdkLoad3(base, stride, i, p);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
  }
  return true;
}

// The hull's faces as a fan of triangles each.
void SdkHullTriangles(const btConvexHullComputer& hc, btAlignedObjectArray<uint32_t>* tris) {
  // hc.faces holds one edge index per face, and following getNextEdgeOfFace from it circles that
  // face. The fan starts at the first edge's source, so a face 0 1 2 3 gives 0 1 2 and 0 2 3; the
  // walk ends at the edge that leads back to 0.
  for (int f = 0; f < hc.faces.size(); f++) {
    const btConvexHullComputer::Edge* first = &hc.edges[hc.faces[f]];
    int a = first->getSourceVertex();
    const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
    while (e->getTargetVertex() != a) {
      tris->push_back(uint32_t(a));
      tris->push_back(uint32_t(e->getSourceVertex()));
      tris->push_back(uint32_t(e->getTargetVertex()));
      e = e->getNextEdgeOfFace();
    }
  }
}

void SdkStoreHeader(SdkStream& st, uint32_t magic, uint32_t points, uint32_t triangles) {
  st.storeDword(magic).storeDword(SDK_COOKED_VERSION).storeDword(points).storeDword(triangles);
}

}  // namespace

SdkCooking* SdkCookingGet(uint32_t version) { return version == SDK_VERSION ? &gCooking : nullptr; }

int SdkCookingInit(SdkCooking* c) {
  if (!c) return SDK_FAIL;
  c->initialised = true;
  return SDK_OK;
}

// The flag is not a count: one close ends cooking for every holder of the shared object.
void SdkCookingClose(SdkCooking* c) {
  if (c) c->initialised = false;
}

int SdkCookConvexMesh(SdkCooking* c, const SdkConvexMeshDesc& d, SdkStream& st) {
  // Fewer than four points cannot enclose a volume, and a stride below 12 would make neighbouring
  // points overlap.
  if (!c || !c->initialised || !d.points || d.pointCount < 4 || d.pointCount > SDK_COOKED_MAX_POINTS ||
      d.pointStride < 12 || !SdkPointsFinite(d.points, d.pointStride, d.pointCount))
    return SDK_FAIL;
  btAlignedObjectArray<float> packed;
  packed.resize(int(d.pointCount * 3));
  for (uint32_t i = 0; i < d.pointCount; i++) SdkLoad3(d.points, d.pointStride, i, &packed[int(i * 3)]);
  btConvexHullComputer hc;
  // The stride is 12 because the points are now tightly packed; the two zeros ask for no shrinking
  // of the hull.
  hc.compute(&packed[0], 12, int(d.pointCount), 0, 0);
  if (hc.vertices.size() < 4 || hc.faces.size() < 4) return SDK_FAIL;
  btAlignedObjectArray<uint32_t> tris;
  SdkHullTriangles(hc, &tris);
  float volume;
  btVector3 centroid, inertia;
  btMatrix3x3 principal;
  SdkConvexHullMassProperties(hc.vertices, tris, &volume, &centroid, &principal, &inertia);
  if (volume < 0) {  // wound inwards: turn every triangle
    // Swapping two indices reverses a triangle and the sign of its share, so the volume is negated
    // without summing again.
    for (int t = 0; t + 2 < tris.size(); t += 3) tris.swap(t + 1, t + 2);
    volume = -volume;
  }
  // Put this way round, the test turns away NaN as well as zero. Nothing has been stored yet, so a
  // rejected hull leaves the stream untouched.
  if (!(volume > 0)) return SDK_FAIL;
  SdkStoreHeader(st, SDK_COOKED_CONVEX, uint32_t(hc.vertices.size()), uint32_t(tris.size() / 3));
  for (int i = 0; i < hc.vertices.size(); i++)
    st.storeFloat(hc.vertices[i].x()).storeFloat(hc.vertices[i].y()).storeFloat(hc.vertices[i].z());
  for (int i = 0; i < tris.size(); i++) st.storeDword(tris[i]);
  return st.failed() ? SDK_FAIL : SDK_OK;
}

int SdkCookTriangleMesh(SdkCooking* c, const SdkTriangleMeshDesc& d, SdkStream& st) {
  if (!c || !c->initialised || !d.points || !d.triangles || d.pointCount < 3 ||
      d.pointCount > SDK_COOKED_MAX_POINTS || d.triangleCount < 1 ||
      d.triangleCount > 2 * SDK_COOKED_MAX_POINTS || d.pointStride < 12 || d.triangleStride < 12 ||
      !SdkPointsFinite(d.points, d.pointStride, d.pointCount))
    return SDK_FAIL;
  // The indices get a pass of their own before the header, so a bad one in the last triangle still
  // leaves the stream untouched.
  for (uint32_t t = 0; t < d.triangleCount; t++) {
    uint32_t idx[3];
    SdkLoad3(d.triangles, d.triangleStride, t, idx);
    if (idx[0] >= d.pointCount || idx[1] >= d.pointCount || idx[2] >= d.pointCount) return SDK_FAIL;
  }
  SdkStoreHeader(st, SDK_COOKED_MESH, d.pointCount, d.triangleCount);
  for (uint32_t i = 0; i < d.pointCount; i++) {
    float p[3];
    SdkLoad3(d.points, d.pointStride, i, p);
    st.storeFloat(p[0]).storeFloat(p[1]).storeFloat(p[2]);
  }
  for (uint32_t t = 0; t < d.triangleCount; t++) {
    uint32_t idx[3];
    SdkLoad3(d.triangles, d.triangleStride, t, idx);
    st.storeDword(idx[0]).storeDword(idx[1]).storeDword(idx[2]);
  }
  return st.failed() ? SDK_FAIL : SDK_OK;
}
