// Vertex buffers of loaded geometry: the interleaved layout of a d2 or d3 mesh, a staging copy
// filled vertex by vertex and freed at once, the GL buffers made through the renderer, and the
// "vbo" record that describes them, linked right after the geometry.
#include "cmdlang/res_vbo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmdlang/res_index.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "core/mem.h"
#include "core/sys.h"

namespace {

int TexSetsOf(int count) { return std::clamp(count, 0, int(RES_VBO_TEX_SETS_PACKED)); }

// Offsets in floats, in the order of the vertex.
struct LayoutBuilder {
  ResVboLayout* l;
  int Take(int n) {
    int at = l->floats;
    l->floats += n;
    return at;
  }
};

void LayoutClear(ResVboLayout* out) {
  memset(out, 0, sizeof(*out));
  out->normal = out->colour = out->weights = out->indices = -1;
  for (int& t : out->tex) t = -1;
  for (int& a : out->attrib) a = -1;
}

void LayoutTail(LayoutBuilder& b, int extraSets, int attribSets) {
  ResVboLayout* l = b.l;
  l->tex[0] = b.Take(2);
  l->texSets = 1 + extraSets;
  for (int k = 1; k <= extraSets; k++) l->tex[k] = b.Take(2);
  l->attribSets = attribSets;
  for (int k = 0; k < attribSets; k++) l->attrib[k] = b.Take(4);
}

int32_t Bytes(int floatOffset) { return floatOffset < 0 ? -1 : int32_t(floatOffset * sizeof(float)); }

// The record's parent, or null at the top level.
Res* ParentOf(Res* r) {
  N2* n = r->lnk.next;
  while (n && n->type != N2_HEAD) n = n->next;
  if (!n || n == &ResGetState()->root) return nullptr;
  return reinterpret_cast<Res*>(n + 1);
}

N2* FirstChild(Res* group) { return ResHasKids(group) ? ResKids(group)->next : nullptr; }

// The record's name as a C string.
struct NameText {
  char s[sizeof(Res::name) + 1] = {};
  explicit NameText(const Res* r) { memcpy(s, r->name, sizeof(r->name)); }
};

// The walk a geometry's searches start: from its parent's first child (the top level when it has
// no parent), and the index of that walk when the caller has one.
struct Below {
  N2* first;
  const ResNameIndex* index;
};

Below BelowOf(Res* parent, const ResNameIndex* index) {
  return {parent ? FirstChild(parent) : ResGetRoot(), index};
}

// A second record of the geometry's name and type below its parent.
bool Duplicate(Res* geo, const Below& below) {
  NameText name(geo);
  if (below.index && ResIndexServes(name.s)) return ResIndexCount(below.index, geo->lnk.sub, name.s) > 1;
  int nth = 1;
  return below.first && ResFind(below.first, name.s, geo->lnk.sub, &nth) != nullptr;
}

Res* FirstBelow(const Below& below, const char* name, int type) {
  if (below.index && ResIndexServes(name)) return ResIndexFirst(below.index, type, name);
  return below.first ? ResFind(below.first, name, type, nullptr) : nullptr;
}

const RespHooks* H() { return respGetHooks(); }

// The "vbo" record, filled from the layout, inserted after the geometry.
int NewRecord(Res* geo, const ResVboLayout& l, uint32_t buffer, uint32_t elements, uint32_t size, Res** out) {
  char name[sizeof(geo->name) + 1] = {};
  memcpy(name, geo->name, sizeof(geo->name));
  Res* r = nullptr;
  int e = ResAlloc(&r, RES_VBO, sizeof(Res) + sizeof(VboData), RESA_NO_LINK, name);
  if (e < 0) return e;
  auto* v = reinterpret_cast<VboData*>(r + 1);
  r->data = v;
  v->arrayBuffer = buffer;
  v->elementBuffer = elements;
  v->size = size;
  v->stride = int32_t(l.floats * sizeof(float));
  v->positionOffset = 0;
  v->colourOffset = Bytes(l.colour);
  v->normalOffset = Bytes(l.normal);
  for (int k = 0; k < GEO_TEX_SETS; k++) v->texOffsets[k] = Bytes(l.tex[k]);
  for (int k = 0; k < GEO_GENERIC_SETS; k++) v->genericOffsets[k] = Bytes(l.attrib[k]);
  v->jointWeightOffset = Bytes(l.weights);
  v->jointIndexOffset = Bytes(l.indices);
  NodeListInsertAfter(&geo->lnk, &r->lnk);
  H()->countBuffers(1, int(size));
  *out = r;
  return 0;
}

void Put(float* dst, const float* src, int n) {
  if (src) memcpy(dst, src, sizeof(float) * size_t(n));
}

// ---- d2 -------------------------------------------------------------------------------------------

void FillD2(const D2Data* d, const ResVboLayout& l, float* buf) {
  const D2Extra* x = d->extra;
  for (int v = 0; v < d->triVertexCount; v++) {
    float* o = buf + size_t(v) * size_t(l.floats);
    Put(o, d->tri.positions + 3 * v, 3);
    if (l.normal >= 0) Put(o + l.normal, d->tri.normals + 3 * v, 3);
    if (l.colour >= 0) Put(o + l.colour, d->tri.colours + 4 * v, 4);
    if (d->tri.texCoords) Put(o + l.tex[0], d->tri.texCoords + 2 * v, 2);
    for (int k = 1; k < l.texSets; k++)
      if (x->texSets[k]) Put(o + l.tex[k], x->texSets[k] + 2 * v, 2);
    for (int k = 0; k < l.attribSets; k++)
      if (x->generic[k]) Put(o + l.attrib[k], x->generic[k] + 4 * v, 4);
  }
}

// ---- d3 -------------------------------------------------------------------------------------------

// The corner list of a d3: faces of three corners, or strip entries of one.
int CornerCount(const D3Data* d) {
  if (d->flags & GEO_STRIP) return d->strip ? d->faceCount : 0;
  return d->faces ? 3 * d->faceCount : 0;
}

const D3Corner* CornerAt(const D3Data* d, int c, int32_t* kind) {
  if (d->flags & GEO_STRIP) {
    *kind = d->strip[c].kind == D3_FACE_STRIP ? 0 : 1;
    return &d->strip[c].corner;
  }
  const D3Face& f = d->faces[c / 3];
  *kind = f.kind == D3_FACE_TRIANGLE ? 0 : 1;
  return &f.corners[c % 3];
}

// Indices and set 0 from the corners (a vertex keeps the last corner's u, v). False when a
// corner names no vertex.
bool CornerPass(const D3Data* d, const ResVboLayout& l, float* buf, uint32_t* idx) {
  int corners = CornerCount(d);
  bool kindReported = false;
  for (int c = 0; c < corners; c++) {
    int32_t bad;
    const D3Corner* k = CornerAt(d, c, &bad);
    if (bad && !kindReported) SysLockup(RES_FAULT_VBO);  // used anyway
    kindReported |= bad != 0;
    if (k->vertex < 0 || k->vertex >= d->vertexCount) return false;
    idx[c] = uint32_t(k->vertex);
    float* o = buf + size_t(k->vertex) * size_t(l.floats) + l.tex[0];
    o[0] = k->u;
    o[1] = k->v;
  }
  return true;
}

void SkinVertex(const SkwData* skw, int v, float* weights, float* indices) {
  if (!skw || v >= skw->vertexCount || !skw->vertices) return;
  const SkwVertex& s = skw->vertices[v];
  int n = std::min(s.count, int(RES_SKW_MAX_INFLUENCES));
  for (int i = 0; i < n; i++) {
    weights[i] = s.weights ? s.weights[i] : 0;
    indices[i] = s.joints ? float(s.joints[i]) : 0;
  }
}

void VertexPass(const D3Data* d, const ResVboLayout& l, const SkwData* skw, float* buf) {
  int setStride = d->texSets.stride ? d->texSets.stride : 2 * d->texSets.count;
  int vecStride = d->vectors.stride ? d->vectors.stride : 4 * d->vectors.count;
  for (int v = 0; v < d->vertexCount; v++) {
    float* o = buf + size_t(v) * size_t(l.floats);
    Put(o, d->positions ? d->positions + 3 * v : nullptr, 3);
    if (l.normal >= 0) Put(o + l.normal, d->normals + 3 * v, 3);
    for (int k = 1; k < l.texSets && d->texSets.data; k++)
      Put(o + l.tex[k], d->texSets.data + size_t(v) * size_t(setStride) + 2 * (k - 1), 2);
    for (int k = 0; k < l.attribSets && d->vectors.data; k++)
      Put(o + l.attrib[k], d->vectors.data + size_t(v) * size_t(vecStride) + 4 * k, 4);
    if (l.weights >= 0) SkinVertex(skw, v, o + l.weights, o + l.indices);
  }
}

const SkwData* SkinOf(Res* geo, const Below& below) {
  if (!below.first) return nullptr;
  NameText name(geo);
  Res* sk = FirstBelow(below, name.s, RES_SKELETON);
  Res* skw = FirstBelow(below, name.s, RES_SKW);
  return sk && sk->data && skw && skw->data ? static_cast<const SkwData*>(skw->data) : nullptr;
}

// Uploads the staging copy (and the indices). 0 with the names, or a negative code with none.
int Upload(const void* vertices, size_t vbytes, const void* indices, size_t ibytes, uint32_t* vb, uint32_t* eb) {
  *vb = *eb = 0;
  int r = H()->bufferUpload(RESP_BUFFER_ARRAY, vertices, vbytes, vb);
  if (r < 0) return r;
  if (!indices) return 0;
  r = H()->bufferUpload(RESP_BUFFER_ELEMENT, indices, ibytes, eb);
  if (r < 0) {
    H()->bufferDelete(*vb);
    *vb = 0;
    return RES_VBO_ERR_UPLOAD;
  }
  return 0;
}

void DeleteBuffers(uint32_t vb, uint32_t eb) {
  if (vb) H()->bufferDelete(vb);
  if (eb) H()->bufferDelete(eb);
}

int Report(int r, const Res* geo) {
  if (r == 0) return 0;
  char name[sizeof(geo->name) + 1] = {};
  memcpy(name, geo->name, sizeof(geo->name));
  SysLog("VBO Build Error: %d (%s)\n", r, name);
  return r;
}

int BuildD3(Res* geo, Res* parent, const ResNameIndex* index, Res** out) {
  const auto* d = static_cast<const D3Data*>(geo->data);
  if (!parent) return RES_VBO_ERR_MEMORY;
  const SkwData* skw = SkinOf(geo, BelowOf(parent, index));
  ResVboLayout l;
  ResVboLayoutD3(d, skw != nullptr, &l);
  int corners = CornerCount(d);
  size_t slots = size_t(std::max(corners, int(d->vertexCount)));
  size_t vbytes = slots * size_t(l.floats) * sizeof(float), ibytes = size_t(corners) * sizeof(uint32_t);
  auto* buf = static_cast<float*>(MemAllocZero(vbytes));
  auto* idx = static_cast<uint32_t*>(MemAllocZero(ibytes ? ibytes : 1));
  int r = 0;
  if (!buf || !idx) {
    SysLockup(RES_FAULT_VBO);
    r = RES_VBO_ERR_MEMORY;
  } else if (!CornerPass(d, l, buf, idx)) {
    SysLockup(RES_FAULT_VBO);
    r = RES_VBO_ERR_CORNER;
  }
  uint32_t vb = 0, eb = 0;
  if (r == 0) VertexPass(d, l, skw, buf);
  if (r == 0) r = Upload(buf, vbytes, idx, ibytes, &vb, &eb);
  if (r == 0) r = NewRecord(geo, l, vb, eb, uint32_t(vbytes + ibytes), out);
  if (r < 0) DeleteBuffers(vb, eb);
  MemFree(buf);
  MemFree(idx);
  return r;
}

}  // namespace

void ResVboLayoutD2(const D2Data* d, ResVboLayout* out) {
  LayoutClear(out);
  LayoutBuilder b{out};
  b.Take(3);
  if (d->tri.normals) out->normal = b.Take(3);
  if (d->tri.colours) out->colour = b.Take(4);
  const D2Extra* x = d->extra;
  LayoutTail(b, x ? TexSetsOf(x->texSetCount) : 0, x ? std::clamp(x->genericCount, 0, int(GEO_GENERIC_SETS)) : 0);
}

void ResVboLayoutD3(const D3Data* d, bool skinned, ResVboLayout* out) {
  LayoutClear(out);
  LayoutBuilder b{out};
  b.Take(3);
  if (d->normals) out->normal = b.Take(3);
  LayoutTail(b, TexSetsOf(d->texSets.count), std::clamp(d->vectors.count, 0, int(D3_VECTOR_SETS)));
  if (skinned) {
    out->weights = b.Take(4);
    out->indices = b.Take(4);
  }
}

int ResBuildVBO2D(Res* geo, Res** out) {
  if (!geo || !geo->data || geo->lnk.sub != RES_D2) return RES_VBO_ERR_ARG;
  const auto* d = static_cast<const D2Data*>(geo->data);
  if (d->quadVertexCount != 0 || !d->tri.positions) return RES_VBO_ERR_ARG;
  ResVboLayout l;
  ResVboLayoutD2(d, &l);
  size_t bytes = size_t(d->triVertexCount) * size_t(l.floats) * sizeof(float);
  auto* buf = static_cast<float*>(MemAllocZero(bytes ? bytes : 1));
  if (!buf) {
    SysLockup(RES_FAULT_VBO);
    return Report(RES_VBO_ERR_ARG, geo);
  }
  FillD2(d, l, buf);
  uint32_t vb = 0, eb = 0;
  int r = Upload(buf, bytes, nullptr, 0, &vb, &eb);
  if (r == 0) r = NewRecord(geo, l, vb, 0, uint32_t(bytes), out);
  if (r < 0) DeleteBuffers(vb, 0);
  MemFree(buf);
  return Report(r, geo);
}

int ResBuildVBO3D(Res* geo, Res** out) {
  if (!geo || !geo->data || geo->lnk.sub != RES_D3) return RES_VBO_ERR_ARG;
  return Report(BuildD3(geo, ParentOf(geo), nullptr, out), geo);
}

namespace {

// ResBuildVBO with the geometry's parent known, and the index of the walk below it when the
// caller holds one.
// distinct: the group's meshes are known to have names of their own.
int BuildWithin(Res* geo, Res* parent, const ResNameIndex* index, Res** out, bool distinct = false) {
  if (!geo || !geo->data) return RES_VBO_ERR_ARG;
  int type = geo->lnk.sub;
  if (type != RES_D2 && type != RES_D3) return 0;
  if (!distinct && Duplicate(geo, BelowOf(parent, index))) return RES_VBO_ERR_ARG;
  N2* next = geo->lnk.next;
  if (next && ResIsRes(next) && next->sub == RES_VBO && ResNameMatch(geo->name, nullptr, reinterpret_cast<Res*>(next)->name))
    return 0;  // built before: the resource image was parsed again
  H()->checkGlError("before build vbo");
  Res* made = nullptr;
  int r = type == RES_D2 ? ResBuildVBO2D(geo, &made)
                         : Report(BuildD3(geo, parent, index, &made), geo);
  if (out) *out = made;
  return r;
}

bool IsGeometry(const N2* n) {
  return ResIsRes(n) && (n->sub == RES_D2 || n->sub == RES_D3);
}

// The loader asks for the geometry children of a group one by one, n = 1, 2, ...: the pass keeps
// its place and the index of the walk below the group, so that the whole run costs one walk. It
// is valid while no record was freed or made of an indexed kind since (a vbo record is neither).
struct VboPass {
  Res* group = nullptr;
  uint32_t changes = 0;
  int counted = 0;    // geometry children counted so far
  N2* at = nullptr;   // the last one counted
  ResNameIndex* index = nullptr;
  bool distinct = false;  // no index: the meshes have names of their own
};
VboPass gPass;

// The group the loader noted, while nothing was freed or made since.
struct Distinct {
  Res* group = nullptr;
  uint32_t changes = 0;
};
Distinct gDistinct;

bool IsDistinct(Res* group) {
  return gDistinct.group == group && gDistinct.changes == ResGetState()->changes;
}

constexpr uint32_t kIndexedTypes =
    ResTypeBit(RES_D2) | ResTypeBit(RES_D3) | ResTypeBit(RES_SKELETON) | ResTypeBit(RES_SKW);

void EndPass() {
  ResIndexFree(gPass.index);
  gPass = VboPass{};
}

// A pass over the group at its start; false when out of memory.
bool BeginPass(Res* group) {
  EndPass();
  gPass.group = group;
  gPass.changes = ResGetState()->changes;
  if (IsDistinct(group)) {
    gPass.distinct = true;
    return true;
  }
  gPass.index = ResIndexNew(kIndexedTypes);
  if (!gPass.index) return false;
  ResIndexBuild(gPass.index, FirstChild(group));
  return true;
}

bool PassGoesOn(Res* group, int n) {
  return (gPass.index || gPass.distinct) && gPass.group == group &&
         gPass.changes == ResGetState()->changes && n == gPass.counted + 1;
}

// Every geometry child, from the first: the number handled.
int BuildAll(Res* group) {
  bool begun = BeginPass(group);
  const ResNameIndex* index = begun ? gPass.index : nullptr;
  bool distinct = begun && gPass.distinct;
  int counted = 0;
  for (N2* c = FirstChild(group); c && c->type != N2_HEAD; c = c->next) {
    if (!IsGeometry(c)) continue;
    counted++;
    BuildWithin(reinterpret_cast<Res*>(c), group, index, nullptr, distinct);
    // Step past the vbo record just linked behind it.
    if (c->next && ResIsRes(c->next) && c->next->sub == RES_VBO) c = c->next;
  }
  EndPass();
  return counted;
}

}  // namespace

int ResBuildVBO(Res* geo, Res** out) {
  if (!geo || !geo->data) return RES_VBO_ERR_ARG;
  if (geo->lnk.sub != RES_D2 && geo->lnk.sub != RES_D3) return 0;
  return BuildWithin(geo, ParentOf(geo), nullptr, out);
}

int ResBuildVBOs(Res* group, int n) {
  if (!group || !FirstChild(group)) return 0;
  if (n == 0) return BuildAll(group);
  N2* c;
  if (PassGoesOn(group, n)) {
    c = gPass.at->next;
  } else {
    // Counted from the first child: the n-th geometry child is found by a walk of its own.
    if (!BeginPass(group)) return 0;
    c = FirstChild(group);
  }
  for (; c && c->type != N2_HEAD; c = c->next) {
    if (!IsGeometry(c) || ++gPass.counted != n) continue;
    gPass.at = c;
    BuildWithin(reinterpret_cast<Res*>(c), group, gPass.index, nullptr, gPass.distinct);
    return n;
  }
  EndPass();
  return 0;
}

void ResVboNoteDistinct(Res* group) { gDistinct = {group, ResGetState()->changes}; }
