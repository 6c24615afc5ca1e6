// Skinned collision meshes: cells bound to the joints of a display object's skeleton, moved by
// the joints' skin transforms; a hit also comes back in the joint's model and bind spaces.
#include <algorithm>

#include "core/qmath.h"
#include "core/sys.h"
#include "objects/col_local.h"
#include "objects/obj_local.h"

using namespace col;

namespace {

const float kIdentity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// State of one test. The placement is a copy, fetched once for all cells; jointFaultSeen changes
// during the test, so CellVsProbe takes the job as non-const.
struct SkinJob {
  ObjDisp* disp;
  const ColData* data;
  const ObjSk* sk;
  float placement[12];
  bool nearMiss;
  bool jointFaultSeen;
};

// Two levels up: a part lies in the "parts" group, and that group in the display object that owns
// the skeleton and matrix.
Obj* OwnersOwner(Obj* o) {
  N2* a = ObjGetParent(&o->lnk);
  N2* b = ObjIsObj(a) ? ObjGetParent(a) : nullptr;
  return ObjIsObj(b) ? reinterpret_cast<Obj*>(b) : nullptr;
}

void Placement(ObjDisp* disp, float* out) {
  ObjDisp* src = disp;
  if (disp->dispFlags & DISPF_FROM_OWNER) {
    Obj* o = OwnersOwner(&disp->h.o);
    src = o && o->lnk.sub == OBJ_DISP ? reinterpret_cast<ObjDisp*>(o) : nullptr;
  }
  // Without a source object or a valid matrix, the mesh is tested at the identity placement.
  const float* x = src && src->rd.matrixValid ? src->rd.world : kIdentity;
  std::copy(x, x + 12, out);
}

// cell.joint indexes the skeleton's arrays, so this has to pass before Corner is called for the
// cell.
bool CellJointOk(SkinJob& job, const ColCell& cell) {
  if (cell.joint >= 0 && cell.joint < job.sk->jointCount) return true;
  if (!job.jointFaultSeen) SysLockup(COL_FAULT_CELL_JOINT);  // once a test, not once a probe
  job.jointFaultSeen = true;
  return false;
}

// The joint's skin transform comes first, then the object's placement; swapped, the joint would
// move the mesh in the wrong space. The second call works in place, which Apply allows.
void Corner(const SkinJob& job, int joint, const float* v, float* out) {
  Apply(job.sk->skin[joint], v, out);
  Apply(job.placement, out, out);
}

// The hit point and normal in the joint's model space and in its bind space.
void JointSpaces(const SkinJob& job, ObjCola* p, int joint) {
  float invPlace[12], invModel[12], invSkin[12], local[3], normal[3];
  XformInvert(invPlace, job.placement);
  XformInvert(invModel, job.sk->model[joint]);
  XformInvert(invSkin, job.sk->skin[joint]);
  // Undoing the placement gives the point before it was placed in the world. Both results start
  // from it: the inverse model matrix leads to the joint's space, the inverse skin matrix back to
  // the bind pose.
  Apply(invPlace, p->hitPoint, local);
  Turn(invPlace, p->hitNormal, normal);
  Apply(invModel, local, p->hitPointJoint);
  Turn(invModel, normal, p->hitNormalJoint);
  // Turn carries any scale in the matrices into the normal, so its length is set back to 1.
  Vec3Normalize(p->hitNormalJoint);
  Apply(invSkin, local, p->hitPointBind);
  Turn(invSkin, normal, p->hitNormalBind);
  Vec3Normalize(p->hitNormalBind);
}

// tri is nine floats, three for each corner, all moved by the cell's one joint.
void TriangleVsProbe(const SkinJob& job, ObjCola* p, const ColCell& cell, const float* tri) {
  float a[3], b[3], c[3], h[3];
  Corner(job, cell.joint, tri, a);
  Corner(job, cell.joint, tri + 3, b);
  Corner(job, cell.joint, tri + 6, c);
  RayTri t;
  if (!RayTriangle(p->origin, p->direction, p->length, a, b, c, &t) ||
      !TriangleHit(p, t, a, b, c, job.nearMiss, h))
    return;
  Hit hit = {t.distance, {h[0], h[1], h[2]}, {t.normal[0], t.normal[1], t.normal[2]}, &job.disp->h.o,
             cell.part, cell.id + COL_ID_BASE, COLAF_KIND_SKINNED};
  // The joint fields may follow only a stored hit. Written for a farther triangle that Record
  // refused, they would no longer match hitPoint and hitObj.
  if (!Record(p, hit)) return;
  p->hitJoint = cell.joint;
  JointSpaces(job, p, cell.joint);
}

void CellVsProbe(SkinJob& job, ObjCola* p, const ColCell& cell) {
  if (!CellJointOk(job, cell)) return;
  float centre[3];
  Corner(job, cell.joint, cell.centre, centre);
  if (Vec3Distance(centre, p->origin) > p->length + cell.radius) return;
  for (int t = 0; t < cell.triangleCount && cell.triangles; t++)
    TriangleVsProbe(job, p, cell, cell.triangles + 9 * t);
}

// 0 with the job set up; else the fault code, reported.
int Prepare(SkinJob* job, ObjDisp* disp, const ObjSk* sk, ObjColr* colr) {
  Res* r = colr ? colr->h.res : nullptr;
  if (!r || !r->data) {
    SysLockup(COL_FAULT_NO_RESOURCE);
    return COL_FAULT_NO_RESOURCE;
  }
  job->data = static_cast<const ColData*>(r->data);
  // The kind decides which cell fields hold the geometry: triangles here, polygons in a rigid
  // mesh.
  if (job->data->kind != COL_KIND_SKINNED) {
    SysLockup(COL_FAULT_WRONG_KIND);
    return COL_FAULT_WRONG_KIND;
  }
  job->disp = disp;
  job->sk = sk;
  job->nearMiss = !(colr->colrFlags & COLRF_NO_NEAR_MISS);
  // Cleared for each test, so a bad joint is reported again by the next one.
  job->jointFaultSeen = false;
  Placement(disp, job->placement);
  return 0;
}

}  // namespace

int ColProbesVsSkinnedMesh(ObjDisp* disp, const D3Data*, const ObjSk* sk, ObjColr* colr) {
  SkinJob job;
  int r = Prepare(&job, disp, sk, colr);
  // r is looked at before job.data, which Prepare leaves unset when there is no resource. A mesh
  // without cells is no fault and gives 0.
  if (r < 0 || !disp || !sk || !job.data->cells) return r;
  ObjEnsureWorld();
  // Only the probes of list 0 are tested against skinned meshes.
  N2* head = &gObjWorld.probe[0];
  for (N2* n = head->next; n && n != head; n = n->next) {
    ObjCola* p = ProbeOf(n);
    // Length 0 passes here, unlike in ColProbesVsMesh; such a probe hits only a plane that goes
    // through its origin.
    if (!p || p->length < 0) continue;
    for (int c = 0; c < job.data->cellCount; c++) CellVsProbe(job, p, job.data->cells[c]);
  }
  return 0;
}

// Tests one given probe, whether or not it is in a list, against the cells of one joint. The hit
// goes through Record as well, so a nearer one already held by the probe stays.
int ColProbeVsJoint(ObjCola* probe, ObjDisp* disp, const ObjSk* sk, ObjColr* colr, int joint) {
  SkinJob job;
  int r = Prepare(&job, disp, sk, colr);
  if (r < 0 || !probe || !disp || !sk || !job.data->cells) return r;
  for (int c = 0; c < job.data->cellCount; c++)
    if (job.data->cells[c].joint == joint) CellVsProbe(job, probe, job.data->cells[c]);
  return 0;
}

int ObjSkinCollide(ObjDisp* disp, const D3Data* mesh) {
  if (!disp) return 0;
  if (disp->dispFlags & DISPF_LOD) {
    auto* lod = reinterpret_cast<ObjLod*>(ObjFindKid(&disp->h.o, OBJ_LOD));
    // The level-of-detail child's mesh takes the place of the one passed in, if it has one.
    if (lod && lod->mesh) mesh = lod->mesh;
  }
  // The drawn mesh only decides whether to test at all; the triangles tested come from the
  // collision resource.
  if (!mesh || !mesh->vertexCount || !mesh->faceCount || !mesh->positions || !mesh->faces) return 0;
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(&disp->h.o));
  // The velocity child can turn the test off, but only while it is itself enabled.
  if (vel && !(vel->velFlags & VELF_DISABLED) && (vel->velFlags & VELF_NO_SKIN_COLLIDE)) return 0;
  Obj* skOwner = &disp->h.o;
  // A part has no skeleton of its own to use and takes the one of the display object two levels
  // up; its collision child is still looked up on the part.
  if (disp->dispFlags & DISPF_FROM_OWNER) skOwner = OwnersOwner(skOwner);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(skOwner));
  if (!(disp->dispFlags & DISPF_SKIN_COLLIDE)) return 0;
  auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(&disp->h.o));
  // Returning here keeps an object without a collision child from raising the missing-resource
  // fault in Prepare.
  if (!colr || !sk) return 0;
  return ColProbesVsSkinnedMesh(disp, mesh, sk, colr);
}
