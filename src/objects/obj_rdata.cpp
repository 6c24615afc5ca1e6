// Render data: the common start and bound steps of every build, the d2 mesh build and update,
// and the dispatch by display kind and geometry type.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/sys.h"
#include "objects/anim.h"
#include "objects/col.h"
#include "objects/disp_local.h"
#include "objects/obj_local.h"
#include "objects/xform.h"

namespace {

// Fills the render data of a display object and keeps it current. A build first runs RdStart,
// which resets the arrays and looks for a vbo companion, then points the arrays at a buffer or at
// memory, marks the data built and ends with RdBoundStep. The later updates do nothing for d2 and
// d3 data not yet marked built; they refresh matrices and bounds. Groups recurse into their
// members and derive a radius from them. For skinned groups ObjDispSkinStep poses the skeleton
// before any part is updated, since the parts read the pose.
enum { RES_WALK_LEVELS = 4, RES_NAME_SIZE = sizeof(Res::name) };
enum { GL_TRIANGLES_MODE = 4, GL_TRIANGLE_STRIP_MODE = 5, GL_QUADS_MODE = 7 };

bool ResIs(const N2* n) { return n && n->type == N2_RES; }

// Compares without regard to case and stops at the field size, so a name that fills the field
// without a terminator is not read past its end.
bool ResNamed(const Res* r, const char* name) {
  return strncasecmp(r->name, name, RES_NAME_SIZE) == 0;
}

// x holds the translation in its first three floats, then the three columns of the 3x3 part, so
// out[0] is x[0] + x[3] p[0] + x[6] p[1] + x[9] p[2]. The result is gathered in o first because
// RootPosition passes the same array as input and output.
void Apply(const float* x, const float* p, float* out) {
  const float* R = x + 3;
  float o[3];
  for (int r = 0; r < 3; r++) o[r] = x[r] + R[r] * p[0] + R[3 + r] * p[1] + R[6 + r] * p[2];
  std::copy(o, o + 3, out);
}

void ClearArrays(ObjRenderData& rd) {
  rd.positions = rd.colours = rd.normals = rd.jointIndices = rd.jointWeights = ObjArray{};
  for (ObjArray& a : rd.texCoords) a = ObjArray{};
  for (ObjArray& a : rd.attribs) a = ObjArray{};
  rd.indexed = rd.fromBuffer = rd.indicesFromBuffer = 0;
  rd.arrayBuffer = rd.elementBuffer = 0;
  rd.indices = nullptr;
}

// The search runs while d->vbo is null; a hit is kept there for later builds. The companion
// carries the geometry's own name and differs by resource type.
const VboData* FindVbo(ObjDisp* d) {
  Res* geo = d->h.res;
  if (!d->vbo && geo) d->vbo = RdFindBeside(geo, geo->name, RES_VBO);
  return d->vbo && d->vbo->lnk.sub == RES_VBO ? static_cast<const VboData*>(d->vbo->data) : nullptr;
}

// ---- d2 ---------------------------------------------------------------------------------------

int TexSetCount(const D2Extra* x) { return x ? std::clamp<int>(x->texSetCount, 0, GEO_TEX_SETS - 1) : 0; }
// Both counts are clamped to the array sizes, and a null extra gives 0, so the loops below never
// dereference it. TexSetCount leaves out set 0, hence its limit of GEO_TEX_SETS - 1.
int GenericCount(const D2Extra* x) { return x ? std::clamp<int>(x->genericCount, 0, GEO_GENERIC_SETS) : 0; }

void D2FromArrays(ObjRenderData& rd, const D2Arrays& a, const D2Extra* x) {
  rd.positions = RdArray(3, 0, a.positions);
  rd.colours = RdArray(4, 0, a.colours);
  rd.normals = RdArray(3, 0, a.normals);
  rd.texCoords[0] = RdArray(2, 0, a.texCoords);
  for (int i = 1; i <= TexSetCount(x); i++) rd.texCoords[i] = RdArray(2, 0, x->texSets[i]);
  // The stride is 16 bytes whatever the component count: a set of two components still steps four
  // floats per vertex.
  for (int i = 0; i < GenericCount(x); i++)
    rd.attribs[i] = RdArray(x->genericComponents[i], 16, x->generic[i]);
}

void D2FromVbo(ObjRenderData& rd, const VboData* v, const D2Extra* x) {
  rd.fromBuffer = 1;
  // Overrides the 1 that the d2 build sets beforehand.
  rd.compile = 0;
  rd.arrayBuffer = v->arrayBuffer;
  rd.positions = RdArray(3, v->stride, RdOffset(v->positionOffset));
  rd.colours = RdArray(4, v->stride, RdOffset(v->colourOffset));
  // A negative offset is raised to 0 before it is turned into a buffer offset.
  rd.normals = RdArray(3, v->stride, RdOffset(std::max(0, v->normalOffset)));
  for (int i = 0; i <= TexSetCount(x); i++)
    rd.texCoords[i] = RdArray(2, v->stride, RdOffset(v->texOffsets[i]));
  for (int i = 0; i < GenericCount(x); i++)
    rd.attribs[i] = RdArray(4, v->stride, RdOffset(v->genericOffsets[i]));
}

void VideoPlanes(ObjRenderData& rd, const D2Data* p) {
  if ((p->flags & GEO_EXTRA_MASK) != GEO_EXTRA_VIDEO) return;
  uint32_t ids[OBJ_TEXTURE_UNITS - 1] = {};
  int n = gObjHooks.videoPlaneTextures(p->videoIndex, ids, OBJ_TEXTURE_UNITS - 1);
  // The hook's result is bounded before it indexes ids; with -1 it becomes 0 and every plane unit
  // is cleared. Unit 0 is left as it was.
  n = std::clamp(n, 0, OBJ_TEXTURE_UNITS - 1);
  for (int i = 0; i < OBJ_TEXTURE_UNITS - 1; i++) rd.textures[1 + i] = i < n ? ids[i] : 0;
}

void UpdateSelf(ObjDisp* d) {
  if (d->dispKind == DISP_KIND_GROUP) ObjUpdateWorldMatrix(d);
  else ObjRenderDataStep(d);
}

}  // namespace

// ---- Shared steps ---------------------------------------------------------------------------------

const D2Data* RdD2Of(const ObjDisp* d) {
  Res* r = d->h.res;
  return r && r->lnk.sub == RES_D2 ? static_cast<const D2Data*>(r->data) : nullptr;
}

// d must not be null. A resource of another type gives null, which is how the dispatch tells the
// mesh kinds apart.
const D3Data* RdD3Of(const ObjDisp* d) {
  Res* r = d->h.res;
  return r && r->lnk.sub == RES_D3 ? static_cast<const D3Data*>(r->data) : nullptr;
}

// Walks the list that holds member depth first: with A holding B and C, followed by D, the order
// is A, B, C, D. The first match wins.
Res* RdFindBeside(Res* member, const char* name, int type) {
  if (!member || !name) return nullptr;
  N2* head = ObjListHeadOf(&member->lnk);
  if (!head) return nullptr;
  N2* resume[RES_WALK_LEVELS];
  int depth = 0;
  N2* n = head->next;
  for (;;) {
    while (n && n->type != N2_HEAD) {
      if (ResIs(n)) {
        auto* r = reinterpret_cast<Res*>(n);
        if (r->lnk.sub == type && ResNamed(r, name)) return r;
        // The head of a resource's kid list is the node directly in front of its own link, hence n
        // - 1. At full depth the kids are passed over, which keeps resume within its bounds.
        if (depth < RES_WALK_LEVELS && (r->lnk.flags & RESF_KIDS) && !NodeListIsEmpty(n - 1)) {
          resume[depth++] = n->next;
          n = (n - 1)->next;
          continue;
        }
      }
      n = n->next;
    }
    if (depth == 0) return nullptr;
    // The kid list is done; go on with the sibling saved before the descent.
    n = resume[--depth];
  }
}

const VboData* RdStart(ObjDisp* d, const float* centre, float radius) {
  ObjRenderData& rd = d->rd;
  std::copy(centre, centre + 3, rd.boundCentre);
  rd.boundRadius = radius;
  rd.copyFlag10000 = (d->dispFlags & DISPF_COPY_10000) != 0;
  rd.copyFlag20000 = (d->dispFlags & DISPF_COPY_20000) != 0;
  rd.colourPtr = rd.colour;
  // A colour that is entirely zero counts as unset and becomes opaque white; 0, 0, 0, 1 stays
  // black. The fifth value is tested but not changed.
  if (std::all_of(rd.colour, rd.colour + 5, [](float c) { return c == 0; }))
    rd.colour[0] = rd.colour[1] = rd.colour[2] = rd.colour[3] = 1;
  ClearArrays(rd);
  return FindVbo(d);
}

// centre must be in mesh space: passing rd.boundCentre back in would apply the world matrix twice.
// A largest scale of 0 leaves the radius unscaled; otherwise radius 2 at scale 3 gives 6.
void RdPlaceBounds(ObjDisp* d, const float* centre, float radius) {
  ObjRenderData& rd = d->rd;
  Apply(rd.world, centre, rd.boundCentre);
  rd.boundRadius = rd.largestScale != 0 ? radius * rd.largestScale : radius;
}

void RdBoundStep(ObjDisp* d, const float* centre, float radius) {
  ObjRenderData& rd = d->rd;
  // Mode 0 is left to the per-frame update. Until a matrix is valid, the bound stays in mesh space
  // as RdStart stored it.
  if (rd.matrixMode != 0 && rd.matrixMode != -1) ObjUpdateWorldMatrix(d);
  if (rd.matrixValid) RdPlaceBounds(d, centre, radius);
}

void RdTexMatrix(ObjDisp* d) {
  if (!(d->dispFlags & DISPF_TEX_MATRIX)) return;
  float X[12];
  int n = ObjGetWorldTransform(OBJ_CHANNEL_TEXTURE, &d->h.o, X, nullptr, nullptr, nullptr);
  d->rd.texMatrixValid = n;
  XformToRows(X, d->rd.texMatrix);
  // Once the transform call returns 0, the matrix just written stays and later calls return early
  // until the flag is set again.
  if (n == 0) d->dispFlags &= ~DISPF_TEX_MATRIX;
}

ObjSk* ObjDispSkeleton(ObjDisp* d) {
  if (!d) return nullptr;
  Obj* owner = &d->h.o;
  // The skeleton of such a part hangs two levels up, on the display object that owns the group; a
  // broken parent chain leaves owner null.
  if (d->dispFlags & DISPF_FROM_OWNER) {
    N2* a = ObjGetParent(&owner->lnk);
    N2* b = ObjIsObj(a) ? ObjGetParent(a) : nullptr;
    owner = ObjIsObj(b) ? reinterpret_cast<Obj*>(b) : nullptr;
  }
  return reinterpret_cast<ObjSk*>(ObjFindSk(owner));
}

// ---- d2 ---------------------------------------------------------------------------------------

int ObjBuildD2RenderData(ObjDisp* d) {
  const D2Data* p = d ? RdD2Of(d) : nullptr;
  if (!p) return RD_ERR_NO_GEOMETRY;
  ObjRenderData& rd = d->rd;
  const VboData* vbo = RdStart(d, p->boundCentre, p->boundRadius);
  rd.boundMarker = 1;
  // Set before the source is chosen, because the buffer path and the minimum vertex count below
  // may both clear it.
  rd.compile = 1;
  int result = 0;
  if (p->triVertexCount) {
    rd.drawMode = (p->flags & GEO_STRIP) ? GL_TRIANGLE_STRIP_MODE : GL_TRIANGLES_MODE;
    rd.drawCount = rd.vertexCount = p->triVertexCount;
    if (vbo) D2FromVbo(rd, vbo, p->extra);
    else D2FromArrays(rd, p->tri, p->extra);
  } else if (p->quadVertexCount) {
    rd.drawMode = GL_QUADS_MODE;
    rd.drawCount = rd.vertexCount = p->quadVertexCount;
    // Quads are drawn from the payload arrays even when a vbo exists, and the null extra limits
    // them to texture set 0 without generic attributes.
    D2FromArrays(rd, p->quad, nullptr);
  } else {
    // The object is still marked built, with a draw count of 0, so later updates keep its matrix
    // current.
    SysLockup(RD_FAULT_NO_PRIMITIVES);
    rd.drawCount = rd.vertexCount = 0;
    result = RD_ERR_NO_PRIMITIVES;
  }
  if (rd.drawCount < RD_COMPILE_MIN_VERTICES) rd.compile = 0;
  VideoPlanes(rd, p);
  rd.shininess = p->extra && p->extra->shininess > 0 ? p->extra->shininess : kRdDefaultShininess;
  rd.built = 1;
  RdBoundStep(d, p->boundCentre, p->boundRadius);
  return result;
}

void ObjUpdateD2RenderData(ObjDisp* d) {
  const D2Data* p = d ? RdD2Of(d) : nullptr;
  if (!p || !d->rd.built) return;
  if (d->rd.matrixMode == 0) {
    // The matrix comes first, as the bound is placed with it. The vertex arrays need no refresh:
    // they point at the payload or a buffer.
    ObjUpdateWorldMatrix(d);
    if (d->rd.matrixValid) RdPlaceBounds(d, p->boundCentre, p->boundRadius);
  }
  RdTexMatrix(d);
}

// ---- Dispatch ---------------------------------------------------------------------------------

int ObjBuildRenderData(ObjDisp* d) {
  if (!d || d->h.o.lnk.type != N2_OBJ || d->h.o.lnk.sub != OBJ_DISP) return RD_ERR_NO_OBJECT;
  int r = RD_ERR_NO_GEOMETRY;
  if (d->dispKind == DISP_KIND_GROUP) r = ObjBuildGroupRenderData(d);
  else if (RdD2Of(d)) r = ObjBuildD2RenderData(d);
  else if (RdD3Of(d)) r = ObjBuildD3RenderData(d);
  d->rd.fog = (d->dispFlags & DISPF_NO_FOG) ? 0 : 1;
  return r;
}

void ObjRenderDataStep(ObjDisp* d) {
  if (!d) return;
  if (d->dispKind == DISP_KIND_GROUP) ObjUpdateWorldMatrix(d);
  else if (RdD2Of(d)) ObjUpdateD2RenderData(d);
  else if (RdD3Of(d)) ObjUpdateD3RenderData(d);
}

// ---- Groups and skinned groups --------------------------------------------------------------------

namespace {

// Of several matching kids the last in the list wins; without a match the result is null.
Obj* LastKid(Obj* o, int kind) {
  if (!o || !ObjHasKids(&o->lnk)) return nullptr;
  Obj* last = nullptr;
  for (N2* n = ObjKids(o)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == kind) last = reinterpret_cast<Obj*>(n);
  return last;
}

int BuildMember(ObjDisp* m, int depth);

int BuildGroup(ObjDisp* d, int depth) {
  ObjRenderData& rd = d->rd;
  // These defaults stand when there is no group node or it has no kids: centre at the origin,
  // radius 1.
  rd.boundMarker = 1;
  rd.boundCentre[0] = rd.boundCentre[1] = rd.boundCentre[2] = 0;
  rd.boundRadius = 1;
  rd.built = 1;
  Obj* grp = LastKid(&d->h.o, OBJ_GRP);
  if (!grp || !ObjHasKids(&grp->lnk)) return 0;
  float sum = 0;
  int count = 0;
  for (N2* n = ObjKids(grp)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_DISP) continue;
    auto* m = reinterpret_cast<ObjDisp*>(n);
    // The result is dropped, so a member that fails does not stop the others, and its stored
    // radius still enters the mean.
    BuildMember(m, depth + 1);
    // Set here because BuildMember bypasses ObjBuildRenderData, which otherwise sets it.
    m->rd.fog = (m->dispFlags & DISPF_NO_FOG) ? 0 : 1;
    sum += m->rd.boundRadius;
    count++;
  }
  // The mean member radius times the factor: radii 2 and 4 give 3 times it. Member centres play no
  // part, and a group node without display objects gives 0.
  rd.boundRadius = count ? sum / float(count) * kRdGroupRadiusFactor : 0;
  return 0;
}

// A group nested deeper than RD_GROUP_DEPTH is left unbuilt: the tree cannot be that deep in
// any data the game makes, and the bound keeps a damaged tree from recursing without end.
int BuildMember(ObjDisp* m, int depth) {
  // Goes to BuildGroup directly, since ObjBuildGroupRenderData would restart the depth at 0 and
  // defeat the bound.
  if (m->dispKind == DISP_KIND_GROUP)
    return depth < RD_GROUP_DEPTH ? BuildGroup(m, depth) : RD_ERR_NO_GEOMETRY;
  if (RdD2Of(m)) return ObjBuildD2RenderData(m);
  if (RdD3Of(m)) return ObjBuildD3RenderData(m);
  return RD_ERR_NO_GEOMETRY;
}

// Takes the first joint's translation, or the origin without joints. rd.world has to be current,
// so this runs after UpdateSelf.
void RootPosition(ObjDisp* d, const ObjSk* sk) {
  float p[3] = {0, 0, 0};
  if (sk->jointCount > 0) std::copy(sk->model[0], sk->model[0] + 3, p);
  if (d->rd.matrixMode != 0) Apply(d->rd.world, p, p);
  std::copy(p, p + 3, d->rootPosition);
}

void StepMember(ObjDisp* m) {
  if (!(m->h.o.lnk.flags & OBJF_ANIMS_ATTACHED)) {
    // Marked before the hook runs, so the animations are attached once for as long as the flag
    // stays set.
    m->h.o.lnk.flags |= OBJF_ANIMS_ATTACHED;
    gObjHooks.attachAnimations(&m->h.o);
  }
  if (m->dispFlags & DISPF_SKIN_COLLIDE) ObjSkinCollide(m, RdD3Of(m));
  // Has to precede UpdateSelf, which skips d2 and d3 meshes that are not built.
  if (!m->rd.built) BuildMember(m, 0);
  m->drawn = (m->h.o.lnk.flags & OBJF_PERMANENT) ? 0 : 1;
  UpdateSelf(m);
}

}  // namespace

int ObjBuildGroupRenderData(ObjDisp* d) {
  if (!d) return RD_ERR_NO_OBJECT;
  return BuildGroup(d, 0);
}

void ObjDispSkinStep(ObjDisp* d) {
  if (!d) return;
  auto* parts = reinterpret_cast<ObjGrp*>(ObjFindGrp(&d->h.o));
  auto* sk = reinterpret_cast<ObjSk*>(LastKid(&d->h.o, OBJ_SK));
  // Without a skeleton nothing is stepped, not even the object's own matrix.
  if (!sk) return;
  ObjSkelPose(RdD3Of(d), sk);
  UpdateSelf(d);
  RootPosition(d, sk);
  if (!parts || !ObjHasKids(&parts->h.o.lnk)) return;
  for (N2* n = ObjKids(&parts->h.o)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_DISP) StepMember(reinterpret_cast<ObjDisp*>(n));
}
