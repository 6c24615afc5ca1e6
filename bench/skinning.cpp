// One frame of a skinned character: ObjSkelPose of a 60-joint skeleton from one animation
// channel, then SkSkinVertices of a 5,000-vertex mesh with normals, four influences a vertex
// from a skin-weight resource (and, apart, from the skeleton's dense weight table).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "core/qmath.h"
#include "objects/anim.h"
#include "objects/obj.h"

namespace {

// A single static Character holds the skeleton, mesh, weights and display objects. Build fills it
// on the first call and hands the same one to each benchmark after that. Frame chooses the weight
// source on that shared data, then times posing followed by skinning, while BM_SkelPoseOnly times
// the pose step alone. The resource records and the mesh hold raw pointers into the Character's
// own vectors, so those vectors must not grow or move once the pointers are taken.
constexpr int kJoints = 60;
constexpr int kVertices = 5000;
constexpr int kInfluences = 4;

struct Character {
  std::vector<SkJoint> joints;
  SkData sk = {};
  Res skRes = {};
  std::vector<KanData> kans;
  std::vector<Res> kanRes;
  std::vector<float> positions, normals, dense;
  std::vector<int32_t> skwJoints;
  std::vector<float> skwWeights;
  std::vector<SkwVertex> skwVertices;
  SkwData skw = {};
  Res skwRes = {};
  D3Data mesh = {};
  ObjSk* skObj = nullptr;
  std::vector<float> outPos, outNrm;
};

// The record keeps the data pointer as given, so the caller's object has to outlive it. Names are
// cut to 15 characters, which "joint59" fits well within.
Res MakeRes(int type, const char* name, void* data) {
  Res r = {};
  r.lnk.type = N2_RES;
  r.lnk.sub = uint8_t(type);
  snprintf(r.name, sizeof(r.name), "%.15s", name);
  r.data = data;
  return r;
}

void BuildSkeleton(Character& c, std::mt19937& rng) {
  std::uniform_real_distribution<float> a(-0.5f, 0.5f), t(-1, 1);
  c.joints.resize(kJoints);
  for (int j = 0; j < kJoints; j++) {
    SkJoint& joint = c.joints[j];
    snprintf(joint.name, sizeof(joint.name), "joint%d", j);
    // The parents form a binary tree: joint 5 hangs from joint 2 and joint 2 from joint 0. Joint 0
    // is the root and gets no parent name.
    if (j) snprintf(joint.parentName, sizeof(joint.parentName), "joint%d", (j - 1) / 2);
    joint.bindTranslation[0] = t(rng), joint.bindTranslation[1] = 1, joint.bindTranslation[2] = t(rng);
    joint.bindAngles[0] = a(rng), joint.bindAngles[1] = a(rng), joint.bindAngles[2] = a(rng);
    XformCompose(joint.bindXform, joint.bindAngles, joint.bindTranslation, nullptr);
  }
  c.sk.jointCount = kJoints;
  c.sk.joints = c.joints.data();
  c.skRes = MakeRes(RES_SKELETON, "body", &c.sk);
}

void BuildMesh(Character& c, std::mt19937& rng) {
  std::uniform_real_distribution<float> p(-10, 10), w(0.1f, 1);
  std::uniform_int_distribution<int> joint(0, kJoints - 1);
  for (int v = 0; v < kVertices; v++) {
    for (int i = 0; i < 3; i++) c.positions.push_back(p(rng)), c.normals.push_back(i == 1 ? 1.0f : 0.0f);
    float ws[kInfluences], sum = 0;
    // Dividing by the sum makes a vertex's four weights add up to 1: draws of 0.5, 0.5, 0.25 and
    // 0.75 sum to 2 and become 0.25, 0.25, 0.125 and 0.375. The lower bound of 0.1 keeps the sum
    // above zero.
    for (float& x : ws) sum += (x = w(rng));
    for (int i = 0; i < kInfluences; i++) c.skwJoints.push_back(joint(rng)), c.skwWeights.push_back(ws[i] / sum);
  }
  // This needs a loop of its own: the entries point into skwJoints and skwWeights, and a push_back
  // there could reallocate the arrays and leave earlier entries dangling.
  for (int v = 0; v < kVertices; v++)
    c.skwVertices.push_back({kInfluences, &c.skwJoints[kInfluences * v], &c.skwWeights[kInfluences * v]});
  c.dense.assign(size_t(kVertices) * kJoints, 0.0f);
  // The dense table has one row of 60 weights per vertex. The weights are added rather than
  // assigned because the random draw can give a vertex the same joint twice, and both shares must
  // count.
  for (int v = 0; v < kVertices; v++)
    for (int i = 0; i < kInfluences; i++)
      c.dense[size_t(v) * kJoints + c.skwJoints[kInfluences * v + i]] += c.skwWeights[kInfluences * v + i];
  c.skw = {kVertices, c.skwVertices.data()};
  c.skwRes = MakeRes(RES_SKW, "body", &c.skw);
  c.mesh.vertexCount = kVertices;
  c.mesh.positions = c.positions.data();
  c.mesh.normals = c.normals.data();
  c.outPos.resize(3 * kVertices);
  c.outNrm.resize(3 * kVertices);
}

// The display object with its skeleton object and one replacing channel of 60 joint animations.
void BuildObjects(Character& c, std::mt19937& rng) {
  std::uniform_real_distribution<float> a(-0.3f, 0.3f);
  ObjWorldReset(0);
  Obj* disp = nullptr;
  ObjAlloc(&disp, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS);
  ObjSkAlloc(&c.skObj, kJoints, 0);
  NodeListAppend(ObjKids(disp), &c.skObj->h.o.lnk);
  c.skObj->h.res = &c.skRes;
  ObjAniChannel* chan = nullptr;
  ObjAllocT(&chan, OBJ_ANICHANNEL, OBJA_KIDS);
  NodeListAppend(ObjKids(disp), &chan->h.o.lnk);
  chan->blendMode = 3;
  chan->weight = 1;
  // Both vectors get their full size before the loop, since each animation object stores the
  // address of its kanRes element and each record that of its kans element.
  c.kans.resize(kJoints);
  c.kanRes.resize(kJoints);
  for (int j = 0; j < kJoints; j++) {
    c.kanRes[j] = MakeRes(RES_KAN, c.joints[j].name, &c.kans[j]);
    ObjAniRes* ani = nullptr;
    ObjAllocT(&ani, OBJ_ANI, 0);
    NodeListAppend(ObjKids(&chan->h.o), &ani->h.o.lnk);
    ani->aniFlags = ANIF_JOINT;
    ani->h.res = &c.kanRes[j];
    for (int i = 0; i < 3; i++) ani->pose.angles[i] = a(rng), ani->pose.scale[i] = 1;
    // The translation repeats the bind pose and the scale is 1, so a joint departs from its bind
    // pose only in its angles.
    std::copy(c.joints[j].bindTranslation, c.joints[j].bindTranslation + 3, ani->pose.translation);
  }
}

Character& Build() {
  static Character c;
  // BuildObjects sets skObj, so a non-null value means the character is complete.
  if (c.skObj) return c;
  // The fixed seed gives the same skeleton, mesh and pose on each run, which keeps timings
  // comparable.
  std::mt19937 rng(11);
  BuildSkeleton(c, rng);
  BuildMesh(c, rng);
  BuildObjects(c, rng);
  return c;
}

void Frame(benchmark::State& state, bool dense) {
  Character& c = Build();
  // Both weight sources are set on each call, because the Character still carries the choice of
  // the benchmark that ran before.
  c.skObj->skw = dense ? nullptr : &c.skwRes;
  c.sk.weights = dense ? c.dense.data() : nullptr;
  c.sk.weightRows = dense ? kVertices : 0;
  for (auto _ : state) {
    ObjSkelPose(&c.mesh, c.skObj);
    SkSkinVertices(&c.mesh, c.skObj, c.outPos.data(), c.outNrm.data(), nullptr, nullptr);
    benchmark::DoNotOptimize(c.outPos.data());
    benchmark::ClobberMemory();
  }
}

void BM_SkelPoseAndSkin(benchmark::State& state) { Frame(state, false); }
void BM_SkelPoseAndSkinDense(benchmark::State& state) { Frame(state, true); }

void BM_SkelPoseOnly(benchmark::State& state) {
  Character& c = Build();
  for (auto _ : state) {
    ObjSkelPose(&c.mesh, c.skObj);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_SkelPoseAndSkin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkelPoseAndSkinDense)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkelPoseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
