// Render data of d3 meshes: from a vbo companion, or as per-corner arrays in one memory block
// ("RenderData Buf", ObjDisp::extraBuf) that the per-frame update refills from the payload or,
// for skinned meshes, from software skinning.
//
// Every corner's vertex index is checked against the vertex count before it is used: a damaged
// face leaves its corners zero instead of reading past the payload.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/mem.h"
#include "core/sys.h"
#include "objects/anim.h"
#include "objects/disp_local.h"
#include "objects/obj_local.h"
#include "objects/xform.h"

namespace {

enum { GL_TRIANGLES_MODE = 4, GL_TRIANGLE_STRIP_MODE = 5, JOINT_INFLUENCES = 4 };
constexpr char kSkinUniform[] = "uSkelMats";

// Where each array lies in the block, in floats; `corners` corners of each.
struct Layout {
  int corners;
  int texSets;  // set 0 included
  int generic;
  bool joints;
  size_t normals, tex0, generic0, jointIndices, jointWeights, total;
  size_t Tex(int set) const { return tex0 + size_t(2) * corners * set; }
  size_t Generic(int set) const { return generic0 + size_t(4) * corners * set; }
};

Layout MakeLayout(const D3Data* p, bool joints) {
  Layout L = {};
  size_t c = size_t((p->flags & GEO_STRIP) ? 1 : 3) * p->faceCount;
  L.corners = int(c);
  L.texSets = 1 + std::clamp<int>(p->texSets.count, 0, GEO_TEX_SETS - 1);
  L.generic = std::clamp<int>(p->vectors.count, 0, GEO_GENERIC_SETS);
  L.joints = joints;
  L.normals = 3 * c;
  L.tex0 = 6 * c;
  L.generic0 = L.tex0 + 2 * c * L.texSets;
  L.jointIndices = L.generic0 + 4 * c * L.generic;
  L.jointWeights = L.jointIndices + (joints ? 4 * c : 0);
  L.total = L.jointWeights + (joints ? 4 * c : 0);
  return L;
}

// The vertex of corner c and its texture coordinates; -1 for a face or entry of the wrong kind
// or a vertex index outside the mesh.
int CornerVertex(const D3Data* p, int c, float* u, float* v) {
  const D3Corner* k = nullptr;
  if (p->flags & GEO_STRIP) {
    if (!p->strip || p->strip[c].kind != D3_FACE_STRIP) return -1;
    k = &p->strip[c].corner;
  } else {
    if (!p->faces || p->faces[c / 3].kind != D3_FACE_TRIANGLE) return -1;
    k = &p->faces[c / 3].corners[c % 3];
  }
  if (k->vertex < 0 || k->vertex >= p->vertexCount) return -1;
  if (u) *u = k->u;
  if (v) *v = k->v;
  return k->vertex;
}

const SkwData* SkinWeightsOf(const ObjSk* sk) {
  Res* r = sk->skw;
  if (!r || r->lnk.sub != RES_SKW || !r->data) return nullptr;
  auto* w = static_cast<const SkwData*>(r->data);
  return w->vertices ? w : nullptr;
}

const SkData* SkeletonOf(const ObjSk* sk) {
  Res* r = sk->h.res;
  if (!r || r->lnk.sub != RES_SKELETON || !r->data) return nullptr;
  auto* d = static_cast<const SkData*>(r->data);
  return d->joints && d->jointCount > 0 ? d : nullptr;
}

// Joints the skeleton object can pose: a joint index outside them drives nothing.
int PosedJoints(const ObjSk* sk) {
  const SkData* d = SkeletonOf(sk);
  return d ? std::min<int>(d->jointCount, sk->jointCount) : sk->jointCount;
}

bool HasWeights(const ObjSk* sk) {
  const SkData* d = SkeletonOf(sk);
  return SkinWeightsOf(sk) || (d && d->weights);
}

// The four largest influences of a dense row, largest first; an equal weight keeps the lower joint.
void FourLargest(const float* row, int joints, float* idx, float* w) {
  for (int j = 0; j < joints; j++) {
    float x = row[j];
    if (!(x > 0)) continue;
    int at = JOINT_INFLUENCES;
    while (at > 0 && x > w[at - 1]) at--;
    if (at == JOINT_INFLUENCES) continue;
    for (int k = JOINT_INFLUENCES - 1; k > at; k--) idx[k] = idx[k - 1], w[k] = w[k - 1];
    idx[at] = float(j), w[at] = x;
  }
}

// The joint attributes of a vertex: from the skin-weight resource (its first four influences),
// else the four largest of the skeleton's dense row, else joint 0 with weight 1. Joint indices
// are stored as float values. A vertex that the weights do not list keeps zeros, as the
// software skinning gives it no influence.
void JointAttribs(const ObjSk* sk, int vertex, float* idx, float* w) {
  int joints = PosedJoints(sk);
  if (const SkwData* skw = SkinWeightsOf(sk)) {
    if (vertex >= skw->vertexCount) return;
    const SkwVertex& x = skw->vertices[vertex];
    if (!x.joints || !x.weights) return;
    for (int i = 0; i < std::min(x.count, int(JOINT_INFLUENCES)); i++)
      if (x.joints[i] >= 0 && x.joints[i] < joints) idx[i] = float(x.joints[i]), w[i] = x.weights[i];
    return;
  }
  const SkData* d = SkeletonOf(sk);
  if (d && d->weights) {
    if (vertex < d->weightRows)
      FourLargest(d->weights + size_t(vertex) * d->jointCount, std::min<int>(joints, d->jointCount), idx, w);
    return;
  }
  idx[0] = 0;
  w[0] = 1;
}

void Describe(ObjRenderData& rd, float* block, const Layout& L) {
  rd.positions = RdArray(3, 0, block);
  rd.normals = RdArray(3, 0, block + L.normals);
  for (int i = 0; i < L.texSets; i++) rd.texCoords[i] = RdArray(2, 0, block + L.Tex(i));
  for (int g = 0; g < L.generic; g++) rd.attribs[g] = RdArray(4, 0, block + L.Generic(g));
  if (!L.joints) return;
  rd.jointIndices = RdArray(4, 0, block + L.jointIndices);
  rd.jointWeights = RdArray(4, 0, block + L.jointWeights);
}

// Texture coordinates and joint attributes per corner. Returns false when a corner was bad.
bool FillCorners(const D3Data* p, const ObjSk* sk, float* block, const Layout& L) {
  bool ok = true;
  int stride = p->texSets.stride > 0 ? p->texSets.stride : 2 * (L.texSets - 1);
  for (int c = 0; c < L.corners; c++) {
    float u = 0, v = 0;
    int vi = CornerVertex(p, c, &u, &v);
    if (vi < 0) {
      ok = false;
      continue;
    }
    block[L.tex0 + 2 * c] = u;
    block[L.tex0 + 2 * c + 1] = v;
    for (int s = 1; s < L.texSets && p->texSets.data; s++) {
      const float* t = p->texSets.data + size_t(vi) * stride + 2 * (s - 1);
      std::copy(t, t + 2, block + L.Tex(s) + 2 * c);
    }
    if (L.joints) JointAttribs(sk, vi, block + L.jointIndices + 4 * c, block + L.jointWeights + 4 * c);
  }
  return ok;
}

void FromVbo(ObjRenderData& rd, const VboData* vb, const Layout& L) {
  rd.fromBuffer = 1;
  rd.compile = 0;
  rd.arrayBuffer = vb->arrayBuffer;
  rd.positions = RdArray(3, vb->stride, RdOffset(vb->positionOffset));
  rd.normals = RdArray(3, vb->stride, RdOffset(vb->normalOffset));
  for (int i = 0; i < L.texSets; i++) rd.texCoords[i] = RdArray(2, vb->stride, RdOffset(vb->texOffsets[i]));
  for (int g = 0; g < L.generic; g++) rd.attribs[g] = RdArray(4, vb->stride, RdOffset(vb->genericOffsets[g]));
  if (L.joints) {
    rd.jointIndices = RdArray(4, vb->stride, RdOffset(vb->jointIndexOffset));
    rd.jointWeights = RdArray(4, vb->stride, RdOffset(vb->jointWeightOffset));
  }
  rd.elementBuffer = vb->elementBuffer;
  rd.indexed = 1;
  rd.indicesFromBuffer = 1;
  rd.indices = RdOffset(0);
}

void SkinUniform(ObjRenderData& rd, ObjSk* sk) {
  memset(rd.skinUniform, 0, sizeof(rd.skinUniform));
  rd.skinUniformKind = 0;
  rd.skinJointCount = 0;
  rd.skinMatrices = nullptr;
  if (!sk) return;
  memcpy(rd.skinUniform, kSkinUniform, sizeof(kSkinUniform));
  rd.skinUniformKind = RD_SKIN_UNIFORM_KIND;
  rd.skinJointCount = sk->jointCount;
  rd.skinMatrices = sk->jointCount ? sk->skinMatrix[0] : nullptr;
}

// ---- The refill -------------------------------------------------------------------------------

// The per-vertex sources of one refill: positions, normals (or null) and vector sets.
struct Sources {
  const float* positions;
  const float* normals;
  const float* vectors;
  int vectorStride;  // floats from one vertex's sets to the next's
  int vectorSets;
};

// The refill's pointers and counts, in locals of their own: the stores into the block could
// otherwise alias them, and every corner would reload them.
struct Filler {
  const float* __restrict positions;
  const float* __restrict normals;
  const float* __restrict vectors;
  size_t vectorStride;
  int sets;
  float* __restrict outPositions;
  float* __restrict outNormals;
  float* outGeneric[GEO_GENERIC_SETS];

  // Element by element: a library copy of three floats costs more than the floats.
  void Corner(int vi, int c) const {
    const float* p = positions + 3 * vi;
    float* out = outPositions + 3 * c;
    out[0] = p[0], out[1] = p[1], out[2] = p[2];
    if (normals) {
      const float* n = normals + 3 * vi;
      float* o = outNormals + 3 * c;
      o[0] = n[0], o[1] = n[1], o[2] = n[2];
    }
    for (int g = 0; g < sets; g++) {
      const float* x = vectors + vi * vectorStride + 4 * g;
      float* o = outGeneric[g] + 4 * c;
      o[0] = x[0], o[1] = x[1], o[2] = x[2], o[3] = x[3];
    }
  }
};

void Refill(ObjDisp* d, const D3Data* p, const Sources& s) {
  auto* block = static_cast<float*>(d->extraBuf);
  Layout L = MakeLayout(p, false);
  Filler f = {s.positions, s.normals, s.vectors, size_t(s.vectorStride), std::min(L.generic, s.vectorSets),
              block, block + L.normals, {}};
  for (int g = 0; g < f.sets; g++) f.outGeneric[g] = block + L.Generic(g);
  const int vertices = p->vertexCount;
  if (p->flags & GEO_STRIP) {
    for (int c = 0; c < L.corners; c++) {
      int vi = CornerVertex(p, c, nullptr, nullptr);
      if (vi >= 0) f.Corner(vi, c);
    }
    return;
  }
  const D3Face* faces = p->faces;
  if (!faces) return;
  const int count = p->faceCount;
  for (int i = 0; i < count; i++) {
    const D3Face& face = faces[i];
    if (face.kind != D3_FACE_TRIANGLE) continue;
    for (int k = 0; k < 3; k++) {
      int vi = face.corners[k].vertex;
      if (vi >= 0 && vi < vertices) f.Corner(vi, 3 * i + k);
    }
  }
}

void Apply(const float* x, const float* p, float* out) {
  const float* R = x + 3;
  float o[3];
  for (int r = 0; r < 3; r++) o[r] = x[r] + R[r] * p[0] + R[3 + r] * p[1] + R[6 + r] * p[2];
  std::copy(o, o + 3, out);
}

void Turn(const float* x, const float* p, float* out) {
  const float* R = x + 3;
  float o[3];
  for (int r = 0; r < 3; r++) o[r] = R[r] * p[0] + R[3 + r] * p[1] + R[6 + r] * p[2];
  std::copy(o, o + 3, out);
}

// A skeleton without any weights holds the mesh rigidly on its first joint, as its joint
// attributes (joint 0, weight 1) tell the shaders.
void RigidOnFirstJoint(const D3Data* p, const ObjSk* sk, float* pos, float* nrm, int sets, float* vec) {
  const float* S = sk->skin[0];
  int stride = p->vectors.stride > 0 ? p->vectors.stride : 4 * p->vectors.count;
  for (int v = 0; v < p->vertexCount; v++) {
    Apply(S, p->positions + 3 * v, pos + 3 * v);
    if (p->normals) Turn(S, p->normals + 3 * v, nrm + 3 * v);
    for (int s = 0; s < sets && p->vectors.data; s++) {
      const float* x = p->vectors.data + size_t(v) * stride + 4 * s;
      float* out = vec + (size_t(v) * sets + s) * 4;
      std::copy(x, x + 4, out);
      if (p->vectors.flags[s] & D3VEC_TURN) Turn(S, x, out);
    }
  }
}

void SkinnedRefill(ObjDisp* d, const D3Data* p, const ObjSk* sk) {
  size_t vc = p->vertexCount;
  int sets = p->vectors.data ? std::clamp(p->vectors.count, 0, int(D3_VECTOR_SETS)) : 0;
  size_t bytes = vc * 24 + vc * sets * 16;
  auto* tmp = static_cast<float*>(MemAllocZero(bytes));  // "d3 RD tmp buf"
  if (!tmp) return;  // no refill this frame
  float* pos = tmp;
  float* nrm = tmp + 3 * vc;
  float* vec = tmp + 6 * vc;
  if (sk->jointCount == 0) {
    memcpy(pos, p->positions, sizeof(float) * 3 * vc);
    if (p->normals) memcpy(nrm, p->normals, sizeof(float) * 3 * vc);
  } else if (HasWeights(sk)) {
    SkSkinVertices(p, sk, pos, nrm, sets ? &p->vectors : nullptr, sets ? vec : nullptr);
  } else {
    RigidOnFirstJoint(p, sk, pos, nrm, sets, vec);
  }
  Refill(d, p, Sources{pos, p->normals ? nrm : nullptr, vec, 4 * sets, sets});
  MemFree(tmp);
}

// The block was laid out for this payload (the geometry may have been swapped since).
bool BlockFits(const ObjDisp* d, const D3Data* p) {
  Layout L = MakeLayout(p, false);
  return d->extraBuf && d->rd.drawCount == L.corners && d->rd.vertexCount == p->vertexCount;
}

}  // namespace

int ObjBuildD3RenderData(ObjDisp* d) {
  const D3Data* p = d ? RdD3Of(d) : nullptr;
  if (!p) return RD_ERR_NO_GEOMETRY;
  ObjRenderData& rd = d->rd;
  const VboData* vbo = RdStart(d, p->boundCentre, p->boundRadius);
  ObjSk* sk = ObjDispSkeleton(d);
  SkinUniform(rd, sk);
  Layout L = MakeLayout(p, sk != nullptr);
  rd.drawMode = (p->flags & GEO_STRIP) ? GL_TRIANGLE_STRIP_MODE : GL_TRIANGLES_MODE;
  rd.drawCount = L.corners;
  rd.vertexCount = p->vertexCount;
  rd.indexed = 0;
  rd.boundMarker = 0;
  rd.shininess = p->shininess > 0 ? p->shininess : kRdDefaultShininess;
  if (vbo) {
    FromVbo(rd, vbo, L);
    rd.built = 1;
    RdBoundStep(d, p->boundCentre, p->boundRadius);
    return 0;
  }
  MemFree(d->extraBuf);
  d->extraBuf = nullptr;
  rd.built = 0;
  float* block = nullptr;
  if (L.total) {
    block = static_cast<float*>(MemAllocZero(L.total * sizeof(float)));  // "RenderData Buf"
    if (!block) {
      SysLockup(RD_FAULT_D3);
      return RD_ERR_NO_MEMORY;
    }
  }
  d->extraBuf = block;
  int result = 0;
  if (block) {
    Describe(rd, block, L);
    if (!FillCorners(p, sk, block, L)) {
      SysLockup(RD_FAULT_D3);
      result = RD_ERR_BAD_FACE;
    }
  }
  rd.compile = sk ? 0 : 1;
  rd.built = 1;
  RdBoundStep(d, p->boundCentre, p->boundRadius);
  return result;
}

void ObjUpdateD3RenderData(ObjDisp* d) {
  const D3Data* p = d ? RdD3Of(d) : nullptr;
  if (!p || !d->rd.built) return;
  ObjRenderData& rd = d->rd;
  ObjSk* sk = (d->dispFlags & DISPF_SKINNED) ? ObjDispSkeleton(d) : nullptr;
  if (d->dispFlags & DISPF_FROM_OWNER) {
    rd.matrixValid = 0;
    const float identity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    XformToGL(identity, rd.glModel);
  } else if (rd.matrixMode == 0) {
    ObjUpdateWorldMatrix(d);
  }
  RdTexMatrix(d);
  if (rd.matrixValid && rd.matrixMode == 0) {
    float centre[3] = {p->boundCentre[0], p->boundCentre[1], p->boundCentre[2]};
    if (sk && sk->jointCount) Apply(sk->skin[0], centre, centre);
    RdPlaceBounds(d, centre, p->boundRadius);
  }
  if (rd.fromBuffer || !p->positions || !BlockFits(d, p)) return;
  if (!sk || rd.compile) {
    if (rd.displayList) return;
    int stride = p->vectors.stride > 0 ? p->vectors.stride : 4 * p->vectors.count;
    int sets = p->vectors.data ? std::clamp(p->vectors.count, 0, int(D3_VECTOR_SETS)) : 0;
    Refill(d, p, Sources{p->positions, p->normals, p->vectors.data, stride, sets});
    return;
  }
  SkinnedRefill(d, p, sk);
}
