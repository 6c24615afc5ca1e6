// Skeleton objects: joint poses mixed from the owner's animation channels, chained from parent
// to child into model transforms, multiplied by the inverse bind transforms into skin
// transforms; linear blend skinning of a mesh in memory; and skeleton copies.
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

// A transform is 12 floats: the translation in 0 to 2, then three rotation rows in 3 to 11. Row k
// is where axis k goes, so a rotated vector's component i is the sum over k of R[3 * k + i] *
// v[k].
const float kIdentity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// Rounds up to a multiple of 16: 20 becomes 35 & ~15 = 32, and 32 stays 32.
size_t Align16(size_t n) { return (n + 15) & ~size_t(15); }

// A resource name (16 characters, not always terminated) against a joint name, ignoring case.
bool ResNameIs(const char* resName, const char* joint) {
  size_t n = strnlen(resName, RES_NAME_SIZE);
  // The lengths must agree first, so a joint name longer than the resource field does not match on
  // its leading characters alone.
  return strnlen(joint, SK_NAME_SIZE) == n && strncasecmp(resName, joint, n) == 0;
}

// The first animation in the channel's kid list whose kan resource is named like the joint.
const ObjAniRes* ChannelAni(Obj* channel, const char* joint) {
  // Walks until the list head or null; the caller must have checked ObjHasKids, since ObjKids is
  // followed without a test.
  for (N2* n = ObjKids(channel)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_ANI) continue;
    auto* a = reinterpret_cast<const ObjAniRes*>(n);
    if (a->h.res && ResNameIs(a->h.res->name, joint)) return a;
  }
  return nullptr;
}

// Composes the two rotations as matrices, then moves each Euler angle towards the composed one by
// w. The product is written over its own first factor, so Mat3Mul has to accept that.
void BlendRotate(ObjPose* p, const ObjPose& a, float w) {
  float mp[9], ma[9], c[3];
  Mat3FromEulerVec(mp, p->angles);
  Mat3FromEulerVec(ma, a.angles);
  Mat3Mul(mp, mp, ma);
  Mat3ToEuler(mp, c);
  for (int i = 0; i < 3; i++) p->angles[i] = MathLerpAngle(p->angles[i], c[i], w);
}

// The added translation is first turned by the pose's current rotation. The result equals the old
// value plus w times the turned one: 2 with a turned 4 at w 0.25 gives 0.75 * 2 + 0.25 * 6 = 3.
void BlendTranslate(ObjPose* p, const ObjPose& a, float w) {
  float m[9];
  Mat3FromEulerVec(m, p->angles);
  for (int i = 0; i < 3; i++) {
    float t = p->translation[i];
    for (int k = 0; k < 3; k++) t += a.translation[k] * m[3 * k + i];
    p->translation[i] = (1 - w) * p->translation[i] + w * t;
  }
}

// Moves the pose towards the animation's own values instead of adding to it; this is the one mode
// that changes the scale.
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
      // Translation goes first because it reads the pose's angles; after BlendRotate it would be
      // turned by the already changed rotation.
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
    // Searching below j alone keeps parents ahead of children, so a parent's model transform is
    // ready when the child needs it.
    for (int i = 0; i < j; i++)
      if (strncasecmp(d->joints[i].name, joint.parentName, SK_NAME_SIZE) == 0) {
        joint.parent = i;
        break;
      }
    // Set after a failed search too, so the search and its log line happen once per joint.
    joint.parentKnown = 1;
    if (joint.parent < 0)
      SysLog("ObjSkelPose: joint %.32s has no earlier parent %.32s, taken as a root\n", joint.name,
             joint.parentName);
  }
  return joint.parent >= 0 && joint.parent < j ? joint.parent : -1;
}

// Chains one joint: bind rotation with pose rotation, then the parent's transform. A parent at
// (10, 0, 0) without rotation and a pose translation of (0, 5, 0) give (10, 5, 0). Joints must
// come in rising order, because sk->model[parent] is read as finished.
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

// Collects channels from index 0 up to the first missing one, so a gap hides the later ones. The
// array at out must have room for SK_CHANNELS entries.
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
  // The angles start at zero because ModelTransform multiplies the bind rotation in itself, while
  // the translation starts at the bind value. A replacing channel therefore replaces the bind
  // translation but still turns relative to the bind rotation.
  ObjPose p = {{0, 0, 0}, {joint.bindTranslation[0], joint.bindTranslation[1], joint.bindTranslation[2]},
               {1, 1, 1}};
  // Channel order matters, as each blends over the result so far: from 0, replacing with 2 and
  // then 4 at weight 0.5 gives 1, then 2.5.
  for (int c = 0; c < channelCount; c++) {
    auto* ch = reinterpret_cast<ObjAniChannel*>(channels[c]);
    if (!ObjHasKids(&ch->h.o.lnk)) continue;
    const ObjAniRes* a = ChannelAni(channels[c], joint.name);
    if (a) Blend(&p, a->pose, ch->blendMode, ch->weight);
  }
  sk->local[j] = p;
  ModelTransform(sk, d, j, p);
}

// Null sends SkSkinVertices to the dense table in the skeleton payload.
const SkwData* SkinWeights(const ObjSk* sk) {
  Res* r = sk->skw;
  if (!r || r->lnk.sub != RES_SKW || !r->data) return nullptr;
  auto* w = static_cast<const SkwData*>(r->data);
  return w->vertices ? w : nullptr;
}

struct SkinJob {
  const D3Data* mesh;
  const ObjSk* sk;
  const D3VectorSets* sets;
  // The stride counts floats between vertices in the input; the output is packed at 4 * setCount
  // floats per vertex. A count of 0 turns vector sets off.
  int setCount, setStride;
  bool normals;
  int joints;  // joint indices below this are posed
};

// The weighted sums of one vertex; kept in scalars so that they stay in registers.
struct SkinSum {
  float px, py, pz, nx, ny, nz;
};

// Positions take the translation in S[0] to S[2], normals just the rotation. Nothing divides by
// the total weight, so a vertex's weights should add up to 1: under identity transforms, 8 at
// weights 0.25 and 0.75 sums to 2 + 6 = 8.
inline void AddInfluence(SkinSum& s, const float* S, float w, const float* p, const float* n) {
  const float* R = S + 3;
  s.px += w * (R[0] * p[0] + R[3] * p[1] + R[6] * p[2] + S[0]);
  s.py += w * (R[1] * p[0] + R[4] * p[1] + R[7] * p[2] + S[1]);
  s.pz += w * (R[2] * p[0] + R[5] * p[1] + R[8] * p[2] + S[2]);
  if (!n) return;
  s.nx += w * (R[0] * n[0] + R[3] * n[1] + R[6] * n[2]);
  s.ny += w * (R[1] * n[0] + R[4] * n[1] + R[7] * n[2]);
  s.nz += w * (R[2] * n[0] + R[5] * n[1] + R[8] * n[2]);
}

// A vertex's vector sets start as the copy of its input, the flagged ones with their first three
// components cleared for the sums.
void StartSets(const SkinJob& job, int v, float* vectors) {
  const float* x = job.sets->data + size_t(v) * job.setStride;
  for (int set = 0; set < job.setCount; set++) {
    // With 3 sets, set 1 of vertex 2 starts at float (2 * 3 + 1) * 4 = 28.
    float* out = vectors + (size_t(v) * job.setCount + set) * 4;
    std::copy(x + 4 * set, x + 4 * set + 4, out);
    if (job.sets->flags[set] & D3VEC_TURN) out[0] = out[1] = out[2] = 0;
  }
}

void AddSets(const SkinJob& job, int v, const float* S, float w, float* vectors) {
  const float* x = job.sets->data + size_t(v) * job.setStride;
  const float* R = S + 3;
  for (int set = 0; set < job.setCount; set++) {
    if (!(job.sets->flags[set] & D3VEC_TURN)) continue;
    // Read from the input, since out already holds the running sum.
    const float* e = x + 4 * set;
    float* out = vectors + (size_t(v) * job.setCount + set) * 4;
    for (int r = 0; r < 3; r++) out[r] += w * (R[r] * e[0] + R[3 + r] * e[1] + R[6 + r] * e[2]);
  }
}

// One vertex from its influences: each(add) calls add(joint, weight) for every influence.
template <typename Each>
void SkinVertex(const SkinJob& job, int v, Each each, float* positions, float* normals, float* vectors) {
  const float* p = job.mesh->positions + 3 * v;
  const float* n = job.normals ? job.mesh->normals + 3 * v : nullptr;
  // Must run before the influences are added, or the sums would start from whatever the output
  // held.
  if (job.setCount) StartSets(job, v, vectors);
  // A vertex without influences keeps these zeros as its position and normal.
  SkinSum s = {};
  each([&](int j, float w) {
    const float* S = job.sk->skin[j];
    AddInfluence(s, S, w, p, n);
    if (job.setCount) AddSets(job, v, S, w, vectors);
  });
  float* out = positions + 3 * v;
  out[0] = s.px, out[1] = s.py, out[2] = s.pz;
  if (!n) return;
  out = normals + 3 * v;
  out[0] = s.nx, out[1] = s.ny, out[2] = s.nz;
}

// The influences of each vertex: the skin-weight resource's list (joints the arrays do not hold
// are passed over); a vertex past it has none.
void SkinFromSkw(const SkinJob& job, const SkwData* skw, float* positions, float* normals, float* vectors) {
  for (int v = 0; v < job.mesh->vertexCount; v++) {
    const SkwVertex* x = v < skw->vertexCount ? &skw->vertices[v] : nullptr;
    // An entry lacking either array counts as having no influences.
    bool listed = x && x->joints && x->weights;
    auto each = [&](auto&& add) {
      for (int i = 0; listed && i < x->count; i++)
        if (x->joints[i] >= 0 && x->joints[i] < job.joints) add(x->joints[i], x->weights[i]);
    };
    SkinVertex(job, v, each, positions, normals, vectors);
  }
}

// The same from the dense table's rows.
void SkinFromDense(const SkinJob& job, const SkData* d, float* positions, float* normals, float* vectors) {
  for (int v = 0; v < job.mesh->vertexCount; v++) {
    // Rows are d->jointCount wide even when fewer joints are posed: with 20 joints, vertex 3
    // starts at weight 60.
    const float* row = v < d->weightRows ? d->weights + size_t(v) * d->jointCount : nullptr;
    auto each = [&](auto&& add) {
      for (int j = 0; row && j < job.joints; j++)
        if (row[j] != 0) add(j, row[j]);
    };
    SkinVertex(job, v, each, positions, normals, vectors);
  }
}

}  // namespace

// Object and per-joint arrays share one block, so the arrays live exactly as long as the object.
int ObjSkAlloc(ObjSk** out, uint16_t jointCount, uint32_t allocFlags) {
  if (out) *out = nullptr;
  size_t base = Align16(sizeof(ObjSk));
  // Must match the arrays laid out below: one pose, 12 floats each for model and skin, 16 for the
  // matrix.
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

// Inverts in place in the resource's payload, which other skeleton objects may share. The flag
// stops a second call from turning the inverses back into bind transforms.
void SkInvertBindPose(SkData* d) {
  if (!d || (d->flags & SK_BIND_INVERTED) || !d->joints) return;
  d->flags |= SK_BIND_INVERTED;
  for (int j = 0; j < d->jointCount; j++) XformInvert(d->joints[j].bindXform, d->joints[j].bindXform);
}

// Poses the skeleton from the channels of its parent object; without usable joint data or such a
// parent it returns 0 and leaves the transforms as they were.
int ObjSkelPose(const void*, ObjSk* sk) {
  SkData* d = PoseData(sk);
  if (!d) return 0;
  N2* owner = ObjFindParent(&sk->h.o.lnk);
  if (!owner || owner->type != N2_OBJ) return 0;
  SkInvertBindPose(d);
  Obj* channels[SK_CHANNELS];
  int channelCount = Channels(reinterpret_cast<Obj*>(owner), channels);
  // The payload and the object's arrays have separate counts, so the smaller one bounds both
  // loops.
  int joints = std::min<int>(d->jointCount, sk->jointCount);
  for (int j = 0; j < joints; j++) PoseJoint(sk, d, j, channels, channelCount);
  for (int j = 0; j < joints; j++) {
    // Takes a bind-space point into the joint's space and out through its pose. Without rotation,
    // a joint bound at x 10 and posed at 15 gives a shift of 5, so a vertex at 12 lands at 17.
    XformMul(sk->skin[j], sk->model[j], d->joints[j].bindXform);
    XformToRows(sk->skin[j], sk->skinMatrix[j]);
  }
  return 0;
}

// Uses the skin transforms as they stand, so ObjSkelPose has to run first for a new pose to show.
// Without weights of either kind the outputs stay untouched.
void SkSkinVertices(const D3Data* mesh, const ObjSk* sk, float* positions, float* normals,
                    const D3VectorSets* sets, float* vectors) {
  if (!mesh || !sk || !positions || mesh->vertexCount == 0 || !mesh->positions) return;
  Res* r = sk->h.res;
  const SkData* d = r && r->lnk.sub == RES_SKELETON ? static_cast<const SkData*>(r->data) : nullptr;
  if (!d || !d->joints || d->jointCount == 0) return;
  const SkwData* skw = SkinWeights(sk);
  if (!skw && !d->weights) return;
  SkinJob job = {mesh, sk, sets, 0, 0, normals && mesh->normals, std::min<int>(d->jointCount, sk->jointCount)};
  if (sets && sets->data && vectors) {
    job.setCount = std::clamp<int>(sets->count, 0, D3_VECTOR_SETS);
    // A stride too small for the sets is raised to the packed size: 2 sets need at least 8 floats.
    job.setStride = std::max(sets->stride, 4 * job.setCount);
  }
  // The skin-weight resource wins over the dense table when both exist.
  if (skw) SkinFromSkw(job, skw, positions, normals, vectors);
  else SkinFromDense(job, d, positions, normals, vectors);
}

// Only as many joints as both hold are copied: the target's arrays are sized for its own count.
void ObjSkCopy(const ObjSk* from, ObjSk* to) {
  if (!from || !to || from == to) return;
  int n = std::min(from->jointCount, to->jointCount);
  to->h.res = from->h.res;
  // The target's count can shrink but not grow: 30 joints copied from 20 become 20, and a later
  // copy from 30 still fills 20.
  to->jointCount = uint16_t(n);
  std::copy(from->local, from->local + n, to->local);
  memcpy(to->model, from->model, sizeof(*to->model) * n);
  memcpy(to->skin, from->skin, sizeof(*to->skin) * n);
  memcpy(to->skinMatrix, from->skinMatrix, sizeof(*to->skinMatrix) * n);
}
