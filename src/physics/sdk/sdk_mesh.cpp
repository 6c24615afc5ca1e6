// Meshes read back from cooked streams, and the mass properties of a convex hull.
#include <cmath>
#include <utility>

#include "physics/sdk/sdk_local.h"

namespace {

// Rebuilds meshes from cooked streams, refusing bad headers, indices out of range and values that
// are not finite. A convex mesh gets its mass properties computed from its surface; a triangle
// mesh gets a Bullet shape built over its own arrays. Both are tested for being a rectangular box,
// and the result is kept with the mesh. Finished meshes are listed in the SDK object, and a
// release is refused while a mesh's reference count is above zero.
bool SdkReadHeader(SdkStream& st, uint32_t magic, uint32_t* points, uint32_t* triangles) {
  if (st.readDword() != magic || st.readDword() != SDK_COOKED_VERSION) return false;
  *points = st.readDword();
  *triangles = st.readDword();
  return !st.failed() && *points >= 3 && *points <= SDK_COOKED_MAX_POINTS && *triangles >= 1 &&
         *triangles <= 2 * SDK_COOKED_MAX_POINTS;
}

// Reads count triangles of indices below points; false on a short stream or a bad index.
template <typename I>
bool SdkReadTriangles(SdkStream& st, btAlignedObjectArray<I>& out, uint32_t count, uint32_t points) {
  // The header's limit keeps this within int: at most 2097152 triangles, so 6291456 indices.
  out.resize(int(count * 3));
  for (uint32_t i = 0; i < count * 3; i++) {
    uint32_t v = st.readDword();
    if (v >= points) return false;
    out[int(i)] = I(v);
  }
  return !st.failed();
}

// Off-diagonal terms this small beside the trace count as none: a cube's principal frame is its own.
constexpr float kDiagonalEps = 1e-6f;

void SdkPrincipalAxes(const btMatrix3x3& I, btMatrix3x3* rot, btVector3* diag) {
  float trace = I[0][0] + I[1][1] + I[2][2];
  float off = btFabs(I[0][1]) + btFabs(I[0][2]) + btFabs(I[1][2]);
  btMatrix3x3 d = I;
  rot->setIdentity();
  // Jacobi rotations leave the principal moments on d's diagonal and the axes in rot. Below the
  // threshold rot stays the identity, so rounding noise cannot turn the frame of a symmetric body.
  if (off > kDiagonalEps * trace) d.diagonalize(*rot, 1e-9f, 32);
  *diag = btVector3(d[0][0], d[1][1], d[2][2]);
}

}  // namespace

// The volume keeps the sign of the winding: outward triangles give a positive one, inward a
// negative one, which cooking uses to detect a hull to be turned. The inertia is for density 1, so
// a caller scales it by mass / volume.
void SdkConvexHullMassProperties(const btAlignedObjectArray<btVector3>& pts,
                                 const btAlignedObjectArray<uint32_t>& tris, float* volume,
                                 btVector3* centroid, btMatrix3x3* principal, btVector3* inertia) {
  // Tetrahedra from a point of the hull to each surface triangle; sums relative to that point
  // keep the rounding small far from the origin.
  const btVector3 ref = pts[0];
  double vol = 0;
  btVector3 c(0, 0, 0);
  double C[3][3] = {};
  for (int t = 0; t + 2 < tris.size(); t += 3) {
    btVector3 a = pts[tris[t]] - ref, b = pts[tris[t + 1]] - ref, d = pts[tris[t + 2]] - ref;
    double v = a.dot(b.cross(d)) / 6.0;
    vol += v;
    btVector3 s = a + b + d;
    // A tetrahedron's centroid is the mean of its corners; the fourth is ref, zero here, so s / 4
    // is enough.
    c += s * btScalar(v / 4.0);
    // Adds the tetrahedron's integral of x[i] * x[j] about ref. With corners at ref and one unit
    // along each axis, v is 1/6 and C[0][0] gains 1/120 * (1 + 1) = 1/60.
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++)
        C[i][j] += v / 20.0 * (a[i] * a[j] + b[i] * b[j] + d[i] * d[j] + s[i] * s[j]);
  }
  *volume = float(vol);
  // Without a positive volume the division below has no meaning. The caller gets harmless values
  // for the rest and must judge by the volume.
  if (!(vol > 0)) {
    *centroid = ref;
    principal->setIdentity();
    inertia->setZero();
    return;
  }
  c /= btScalar(vol);
  *centroid = ref + c;
  // The covariance about the centroid, then the inertia tensor trace(C) - C.
  btMatrix3x3 I;
  // Moves the integrals from ref to the centroid, with c still relative to ref. For a unit cube
  // each diagonal term becomes 1/12, the trace 1/4, and each moment 1/4 - 1/12 = 1/6.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) C[i][j] -= vol * c[i] * c[j];
  double tr = C[0][0] + C[1][1] + C[2][2];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) I[i][j] = btScalar((i == j ? tr : 0) - C[i][j]);
  SdkPrincipalAxes(I, principal, inertia);
}

namespace {

constexpr float kBoxTolerance = 1e-4f;  // relative to the box's size

// The distinct face normals of a hull, up to count of them.
int SdkFaceNormals(const btAlignedObjectArray<btVector3>& pts, const btAlignedObjectArray<uint32_t>& tris,
                   btVector3* out, int count) {
  int n = 0;
  for (int t = 0; t + 2 < tris.size(); t += 3) {
    btVector3 nrm = (pts[tris[t + 1]] - pts[tris[t]]).cross(pts[tris[t + 2]] - pts[tris[t]]);
    // A triangle without area has no direction to normalise.
    if (nrm.length2() <= 0) continue;
    nrm.normalize();
    // Normals that agree within the tolerance count once, so a cube's twelve triangles give six.
    // Opposite faces stay separate because the dot product keeps its sign.
    int k = 0;
    while (k < n && out[k].dot(nrm) < 1 - kBoxTolerance) k++;
    if (k < n) continue;
    // One more than count tells the caller there are too many, without going through the remaining
    // triangles.
    if (n == count) return count + 1;
    out[n++] = nrm;
  }
  return n;
}

}  // namespace

// Looks for three perpendicular face directions, measures the points along them and requires each
// point to sit at an end of every range. The outputs may be written before a later check fails, so
// use them only when this returns true.
bool SdkHullBox(const btAlignedObjectArray<btVector3>& pts, const btAlignedObjectArray<uint32_t>& tris,
                btTransform* frame, btVector3* half) {
  btVector3 nrm[6];
  if (pts.size() != 8 || SdkFaceNormals(pts, tris, nrm, 6) != 6) return false;
  btVector3 axis[3];
  int axes = 0;
  for (int i = 0; i < 6; i++) {
    bool paired = false;
    // The absolute value folds a face and its opposite into one axis, so a box's six normals leave
    // three.
    for (int k = 0; k < axes; k++) paired = paired || btFabs(axis[k].dot(nrm[i])) > 1 - kBoxTolerance;
    if (paired) continue;
    if (axes == 3) return false;
    axis[axes++] = nrm[i];
  }
  if (axes != 3 || btFabs(axis[0].dot(axis[1])) > kBoxTolerance ||
      btFabs(axis[0].dot(axis[2])) > kBoxTolerance || btFabs(axis[1].dot(axis[2])) > kBoxTolerance)
    return false;
  // The third normal found may point either way; the cross product makes the basis a rotation and
  // not a mirror image.
  axis[2] = axis[0].cross(axis[1]);  // right-handed
  btVector3 lo, hi, centre(0, 0, 0);
  for (int a = 0; a < 3; a++) {
    // Projects the points on each axis: a range from 1 to 3 puts the centre at 2 along it, with a
    // half extent of 1.
    lo[a] = hi[a] = pts[0].dot(axis[a]);
    for (int i = 1; i < 8; i++) {
      lo[a] = btMin(lo[a], pts[i].dot(axis[a]));
      hi[a] = btMax(hi[a], pts[i].dot(axis[a]));
    }
    centre += axis[a] * ((lo[a] + hi[a]) / 2);
  }
  *half = (hi - lo) / 2;
  float tol = kBoxTolerance * half->length();
  for (int i = 0; i < 8; i++)  // every point a corner
    for (int a = 0; a < 3; a++) {
      float d = pts[i].dot(axis[a]);
      if (btFabs(d - lo[a]) > tol && btFabs(d - hi[a]) > tol) return false;
    }
  // The axes go in as columns, so the frame takes box coordinates to the mesh's.
  frame->setBasis(btMatrix3x3(axis[0].x(), axis[1].x(), axis[2].x(), axis[0].y(), axis[1].y(), axis[2].y(),
                              axis[0].z(), axis[1].z(), axis[2].z()));
  frame->setOrigin(centre);
  return half->x() > 0 && half->y() > 0 && half->z() > 0;
}

SdkConvexMesh* SdkCreateConvexMesh(SdkPhysics* sdk, SdkStream& st) {
  uint32_t np, nt;
  // The shared header check lets through 3 points and 1 triangle, enough for a surface but not for
  // a solid.
  if (!sdk || !SdkReadHeader(st, SDK_COOKED_CONVEX, &np, &nt) || np < 4 || nt < 4) return nullptr;
  // The parentheses zero the plain fields, so refs starts at 0.
  SdkConvexMesh* m = new (std::nothrow) SdkConvexMesh();
  if (!m) return nullptr;
  m->points.resize(int(np));
  bool ok = true;
  for (uint32_t i = 0; i < np; i++) {
    float x = st.readFloat(), y = st.readFloat(), z = st.readFloat();
    ok = ok && std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    m->points[int(i)] = btVector3(x, y, z);
  }
  // The indices must be read and checked before the mass properties use them to look up points.
  ok = ok && SdkReadTriangles(st, m->triangles, nt, np);
  if (ok)
    SdkConvexHullMassProperties(m->points, m->triangles, &m->volume, &m->centroid, &m->principal,
                                &m->inertia);
  if (ok) m->box = SdkHullBox(m->points, m->triangles, &m->boxFrame, &m->boxHalf);
  // An inward-wound hull has a negative volume and is refused here too.
  if (!ok || !(m->volume > 0)) {
    delete m;
    return nullptr;
  }
  m->sdk = sdk;
  sdk->convexMeshes.push_back(m);
  return m;
}

namespace {

bool SdkTriangleMeshBox(SdkTriangleMesh* m) {
  int np = m->points.size() / 3;
  if (np != 8 || m->triangles.size() != 36) return false;  // a box's surface: 8 corners, 12 triangles
  btAlignedObjectArray<btVector3> pts;
  btAlignedObjectArray<uint32_t> tris;
  for (int i = 0; i < np; i++) pts.push_back(btVector3(m->points[3 * i], m->points[3 * i + 1], m->points[3 * i + 2]));
  btVector3 centre(0, 0, 0);
  for (int i = 0; i < np; i++) centre += pts[i] / btScalar(np);
  // Meshes need not wind their triangles alike: each is turned to face away from the centre.
  for (int t = 0; t + 2 < m->triangles.size(); t += 3) {
    uint32_t a = uint32_t(m->triangles[t]), b = uint32_t(m->triangles[t + 1]), c = uint32_t(m->triangles[t + 2]);
    btVector3 n = (pts[b] - pts[a]).cross(pts[c] - pts[a]);
    // The mean of a box's corners lies inside it, so a normal pointing towards it is turned.
    // Otherwise two triangles of one face could count as two normals. Only the copy in tris
    // changes; the mesh keeps its own winding.
    if (n.dot(pts[a] - centre) < 0) std::swap(b, c);
    tris.push_back(a), tris.push_back(b), tris.push_back(c);
  }
  return SdkHullBox(pts, tris, &m->boxFrame, &m->boxHalf);
}

}  // namespace

SdkTriangleMesh* SdkCreateTriangleMesh(SdkPhysics* sdk, SdkStream& st) {
  uint32_t np, nt;
  if (!sdk || !SdkReadHeader(st, SDK_COOKED_MESH, &np, &nt)) return nullptr;
  SdkTriangleMesh* m = new (std::nothrow) SdkTriangleMesh();
  if (!m) return nullptr;
  m->points.resize(int(np * 3));
  bool ok = true;
  for (uint32_t i = 0; i < np * 3; i++) {
    m->points[int(i)] = st.readFloat();
    ok = ok && std::isfinite(m->points[int(i)]);
  }
  // The array and shape do not exist yet, so deleting the mesh alone is enough.
  if (!ok || !SdkReadTriangles(st, m->triangles, nt, np)) {
    delete m;
    return nullptr;
  }
  // Bullet keeps pointers into these arrays and does not copy them, so they must not be resized or
  // freed while the shape lives.
  m->array = new btTriangleIndexVertexArray(int(nt), &m->triangles[0], 3 * sizeof(int), int(np),
                                            &m->points[0], 3 * sizeof(float));
  m->shape = new btBvhTriangleMeshShape(m->array, true);
  m->box = SdkTriangleMeshBox(m);
  m->sdk = sdk;
  sdk->triangleMeshes.push_back(m);
  return m;
}

namespace {

void SdkTriangleMeshFree(SdkTriangleMesh* m) {
  // The shape refers to the array and the array to the mesh's storage, so they go in that order.
  delete m->shape;
  delete m->array;
  delete m;
}

}  // namespace

int SdkReleaseConvexMesh(SdkPhysics* sdk, SdkConvexMesh* m) {
  if (!sdk || !m || m->sdk != sdk || m->refs > 0) return SDK_FAIL;
  // Taken off the list before it is deleted, so that SdkMeshesFree does not delete it a second
  // time.
  SdkEraseOrdered(sdk->convexMeshes, m);
  delete m;
  return SDK_OK;
}

int SdkReleaseTriangleMesh(SdkPhysics* sdk, SdkTriangleMesh* m) {
  if (!sdk || !m || m->sdk != sdk || m->refs > 0) return SDK_FAIL;
  SdkEraseOrdered(sdk->triangleMeshes, m);
  SdkTriangleMeshFree(m);
  return SDK_OK;
}

// Frees every mesh whatever its reference count, so shapes built on them must no longer be in use.
void SdkMeshesFree(SdkPhysics* sdk) {
  for (int i = 0; i < sdk->convexMeshes.size(); i++) delete sdk->convexMeshes[i];
  for (int i = 0; i < sdk->triangleMeshes.size(); i++) SdkTriangleMeshFree(sdk->triangleMeshes[i]);
  sdk->convexMeshes.clear();
  sdk->triangleMeshes.clear();
}

int SdkConvexMeshRefCount(const SdkConvexMesh* m) { return m ? m->refs : 0; }
int SdkTriangleMeshRefCount(const SdkTriangleMesh* m) { return m ? m->refs : 0; }
uint32_t SdkConvexMeshVertexCount(const SdkConvexMesh* m) { return m ? uint32_t(m->points.size()) : 0; }
