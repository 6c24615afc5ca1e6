// Skeleton objects: joint poses mixed from the owner's animation channels, chained from parent
// to child into model transforms, multiplied by the inverse bind transforms into skin
// transforms; and linear blend skinning of a mesh in memory.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/qmath.h"
#include "core/sys.h"
#include "objects/anim.h"
#include "objects/obj_local.h"
#include "objects/xform.h"

namespace {

enum { SK_CHANNELS = 256, RES_NAME_SIZE = sizeof(Res::name) };
enum BlendMode { BLEND_ROTATE = 0, BLEND_TRANSLATE = 1, BLEND_BOTH = 2, BLEND_REPLACE = 3 };

const float kIdentity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

size_t Align16(size_t n) { return (n + 15) & ~size_t(15); }

// A resource name (16 characters, not always terminated) against a joint name, ignoring case.
bool ResNameIs(const char* resName, const char* joint) {
  size_t n = strnlen(resName, RES_NAME_SIZE);
  return strnlen(joint, SK_NAME_SIZE) == n && strncasecmp(resName, joint, n) == 0;
}

// The first animation in the channel's kid list whose kan resource is named like the joint.
const ObjAniRes* ChannelAni(Obj* channel, const char* joint) {
  for (N2* n = ObjKids(channel)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_ANI) continue;
    auto* a = reinterpret_cast<const ObjAniRes*>(n);
    if (a->h.res && ResNameIs(a->h.res->name, joint)) return a;
  }
  return nullptr;
}

void BlendRotate(ObjPose* p, const ObjPose& a, float w) {
  float mp[9], ma[9], c[3];
  Mat3FromEulerVec(mp, p->angles);
  Mat3FromEulerVec(ma, a.angles);
  Mat3Mul(mp, mp, ma);
  Mat3ToEuler(mp, c);
  for (int i = 0; i < 3; i++) p->angles[i] = MathLerpAngle(p->angles[i], c[i], w);
}

void BlendTranslate(ObjPose* p, const ObjPose& a, float w) {
  float m[9];
  Mat3FromEulerVec(m, p->angles);
  for (int i = 0; i < 3; i++) {
    float t = p->translation[i];
    for (int k = 0; k < 3; k++) t += a.translation[k] * m[3 * k + i];
    p->translation[i] = (1 - w) * p->translation[i] + w * t;
  }
}

void BlendReplace(ObjPose* p, const ObjPose& a, float w) {
  for (int i = 0; i < 3; i++) {
    p->angles[i] = MathLerpAngle(p->angles[i], a.angles[i], w);
    p->translation[i] = (1 - w) * p->translation[i] + w * a.translation[i];
    p->scale[i] = (1 - w) * p->scale[i] + w * a.scale[i];
  }
}

void Blend(ObjPose* p, const ObjPose& a, int mode, float w) {
  switch (mode) {
    case BLEND_ROTATE: BlendRotate(p, a, w); break;
    case BLEND_TRANSLATE: BlendTranslate(p, a, w); break;
    case BLEND_BOTH:
      BlendTranslate(p, a, w);
      BlendRotate(p, a, w);
      break;
    case BLEND_REPLACE: BlendReplace(p, a, w); break;
    default: break;
  }
}

// The parent's index, found by name among the earlier joints once and kept in the payload.
// A name that no earlier joint has is a data error: the joint becomes a root.
int ParentOf(SkData* d, int j) {
  SkJoint& joint = d->joints[j];
  if (!joint.parentName[0]) return -1;
  if (!joint.parentKnown) {
    joint.parent = -1;
    for (int i = 0; i < j; i++)
      if (strncasecmp(d->joints[i].name, joint.parentName, SK_NAME_SIZE) == 0) {
        joint.parent = i;
        break;
      }
    joint.parentKnown = 1;
    if (joint.parent < 0)
      SysLog("ObjSkelPose: joint %.32s has no earlier parent %.32s, taken as a root\n", joint.name,
             joint.parentName);
  }
  return joint.parent >= 0 && joint.parent < j ? joint.parent : -1;
}

void ModelTransform(ObjSk* sk, SkData* d, int j, const ObjPose& p) {
  const SkJoint& joint = d->joints[j];
  float bind[9], pose[9], m[9];
  Mat3FromEuler(bind, joint.bindAngles[0], joint.bindAngles[1], joint.bindAngles[2]);
  Mat3FromEuler(pose, p.angles[0], p.angles[1], p.angles[2]);
  Mat3Mul(m, bind, pose);
  float* out = sk->model[j];
  int parent = ParentOf(d, j);
  const float* par = parent >= 0 ? sk->model[parent] : kIdentity;
  const float* R = par + 3;
  for (int r = 0; r < 3; r++)
    out[r] = par[r] + R[r] * p.translation[0] + R[3 + r] * p.translation[1] + R[6 + r] * p.translation[2];
  Mat3Mul(out + 3, R, m);
}

SkData* PoseData(ObjSk* sk) {
  Res* r = sk ? sk->h.res : nullptr;
  if (!r || r->lnk.sub != RES_SKELETON || !r->data) return nullptr;
  auto* d = static_cast<SkData*>(r->data);
  return d->joints && d->jointCount > 0 ? d : nullptr;
}

int Channels(Obj* owner, Obj** out) {
  int n = 0;
  while (n < SK_CHANNELS) {
    Obj* c = ObjFindAniChannel(owner, n);
    if (!c) break;
    out[n++] = c;
  }
  return n;
}

void PoseJoint(ObjSk* sk, SkData* d, int j, Obj** channels, int channelCount) {
  const SkJoint& joint = d->joints[j];
  ObjPose p = {{0, 0, 0}, {joint.bindTranslation[0], joint.bindTranslation[1], joint.bindTranslation[2]},
               {1, 1, 1}};
  for (int c = 0; c < channelCount; c++) {
    auto* ch = reinterpret_cast<ObjAniChannel*>(channels[c]);
    if (!ObjHasKids(&ch->h.o.lnk)) continue;
    const ObjAniRes* a = ChannelAni(channels[c], joint.name);
    if (a) Blend(&p, a->pose, ch->blendMode, ch->weight);
  }
  sk->local[j] = p;
  ModelTransform(sk, d, j, p);
}

const SkwData* SkinWeights(const ObjSk* sk) {
  Res* r = sk->skw;
  if (!r || r->lnk.sub != RES_SKW || !r->data) return nullptr;
  auto* w = static_cast<const SkwData*>(r->data);
  return w->vertices ? w : nullptr;
}

// Sums of one vertex over its influences.
struct SkinSum {
  float p[3], n[3];
  float v[D3_VECTOR_SETS][3];
};

struct SkinJob {
  const D3Data* mesh;
  const ObjSk* sk;
  const D3VectorSets* sets;
  int setCount, setStride;
  bool normals;
};

void AddInfluence(const SkinJob& job, int v, int j, float w, SkinSum* s) {
  const float* S = job.sk->skin[j];
  const float* R = S + 3;
  const float* p = job.mesh->positions + 3 * v;
  for (int r = 0; r < 3; r++)
    s->p[r] += w * (R[r] * p[0] + R[3 + r] * p[1] + R[6 + r] * p[2] + S[r]);
  if (job.normals) {
    const float* n = job.mesh->normals + 3 * v;
    for (int r = 0; r < 3; r++) s->n[r] += w * (R[r] * n[0] + R[3 + r] * n[1] + R[6 + r] * n[2]);
  }
  for (int set = 0; set < job.setCount; set++) {
    if (!(job.sets->flags[set] & D3VEC_TURN)) continue;
    const float* x = job.sets->data + size_t(v) * job.setStride + 4 * set;
    for (int r = 0; r < 3; r++) s->v[set][r] += w * (R[r] * x[0] + R[3 + r] * x[1] + R[6 + r] * x[2]);
  }
}

void Influences(const SkinJob& job, const SkData* d, const SkwData* skw, int v, SkinSum* s) {
  int joints = std::min<int>(d->jointCount, job.sk->jointCount);
  if (skw) {
    if (v >= skw->vertexCount) return;
    const SkwVertex& x = skw->vertices[v];
    for (int i = 0; i < x.count && x.joints && x.weights; i++)
      if (x.joints[i] >= 0 && x.joints[i] < joints) AddInfluence(job, v, x.joints[i], x.weights[i], s);
    return;
  }
  if (v >= d->weightRows) return;
  const float* row = d->weights + size_t(v) * d->jointCount;
  for (int j = 0; j < joints; j++)
    if (row[j] != 0) AddInfluence(job, v, j, row[j], s);
}

void WriteVertex(const SkinJob& job, int v, const SkinSum& s, float* positions, float* normals,
                 float* vectors) {
  std::copy(s.p, s.p + 3, positions + 3 * v);
  if (job.normals) std::copy(s.n, s.n + 3, normals + 3 * v);
  if (!vectors) return;
  for (int set = 0; set < job.setCount; set++) {
    const float* x = job.sets->data + size_t(v) * job.setStride + 4 * set;
    float* out = vectors + (size_t(v) * job.setCount + set) * 4;
    if (job.sets->flags[set] & D3VEC_TURN) std::copy(s.v[set], s.v[set] + 3, out), out[3] = x[3];
    else std::copy(x, x + 4, out);
  }
}

}  // namespace

int ObjSkAlloc(ObjSk** out, uint16_t jointCount, uint32_t allocFlags) {
  if (out) *out = nullptr;
  size_t base = Align16(sizeof(ObjSk));
  size_t perJoint = sizeof(ObjPose) + sizeof(float) * (12 + 12 + 16);
  Obj* o = nullptr;
  int r = ObjAlloc(&o, OBJ_SK, base + jointCount * perJoint, allocFlags & ~OBJA_ZERO_HEADER);
  if (r < 0) return r;
  auto* sk = reinterpret_cast<ObjSk*>(o);
  char* p = reinterpret_cast<char*>(sk) + base;
  sk->jointCount = jointCount;
  sk->local = reinterpret_cast<ObjPose*>(p);
  p += jointCount * sizeof(ObjPose);
  sk->model = reinterpret_cast<float(*)[12]>(p);
  sk->skin = sk->model + jointCount;
  sk->skinMatrix = reinterpret_cast<float(*)[16]>(sk->skin + jointCount);
  for (int j = 0; j < jointCount; j++) {  // unposed joints read as the identity
    memcpy(sk->model[j], kIdentity, sizeof(kIdentity));
    memcpy(sk->skin[j], kIdentity, sizeof(kIdentity));
    XformToRows(kIdentity, sk->skinMatrix[j]);
  }
  if (out) *out = sk;
  return 0;
}

void SkInvertBindPose(SkData* d) {
  if (!d || (d->flags & SK_BIND_INVERTED) || !d->joints) return;
  d->flags |= SK_BIND_INVERTED;
  for (int j = 0; j < d->jointCount; j++) XformInvert(d->joints[j].bindXform, d->joints[j].bindXform);
}

int ObjSkelPose(const void*, ObjSk* sk) {
  SkData* d = PoseData(sk);
  if (!d) return 0;
  N2* owner = ObjFindParent(&sk->h.o.lnk);
  if (!owner || owner->type != N2_OBJ) return 0;
  SkInvertBindPose(d);
  Obj* channels[SK_CHANNELS];
  int channelCount = Channels(reinterpret_cast<Obj*>(owner), channels);
  int joints = std::min<int>(d->jointCount, sk->jointCount);
  for (int j = 0; j < joints; j++) PoseJoint(sk, d, j, channels, channelCount);
  for (int j = 0; j < joints; j++) {
    XformMul(sk->skin[j], sk->model[j], d->joints[j].bindXform);
    XformToRows(sk->skin[j], sk->skinMatrix[j]);
  }
  return 0;
}

void SkSkinVertices(const D3Data* mesh, const ObjSk* sk, float* positions, float* normals,
                    const D3VectorSets* sets, float* vectors) {
  if (!mesh || !sk || !positions || mesh->vertexCount == 0 || !mesh->positions) return;
  Res* r = sk->h.res;
  const SkData* d = r && r->lnk.sub == RES_SKELETON ? static_cast<const SkData*>(r->data) : nullptr;
  if (!d || !d->joints || d->jointCount == 0) return;
  const SkwData* skw = SkinWeights(sk);
  if (!skw && !d->weights) return;
  SkinJob job = {mesh, sk, sets, 0, 0, normals && mesh->normals};
  if (sets && sets->data && vectors) {
    job.setCount = std::clamp<int>(sets->count, 0, D3_VECTOR_SETS);
    job.setStride = std::max(sets->stride, 4 * job.setCount);
  }
  for (int v = 0; v < mesh->vertexCount; v++) {
    SkinSum s = {};
    Influences(job, d, skw, v, &s);
    WriteVertex(job, v, s, positions, normals, vectors);
  }
}
