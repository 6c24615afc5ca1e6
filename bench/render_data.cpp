// Per-frame work of the render data and of motion:
// - the refill of a skinned 5,000-vertex mesh drawn from memory (ObjUpdateD3RenderData: the
//   world matrix, bounds, a temporary block, skinning by four influences a vertex from a skin-
//   weight resource, and the copy into 29,106 corners), against its peer SkSkinVertices alone
//   into buffers that stay (the skinning the refill holds);
// - ObjVelStep over 10,000 velocity objects with velocity and acceleration on all three vectors
//   and two limits, against its peer: the same integration over a flat array of plain records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "core/qmath.h"
#include "objects/anim.h"
#include "objects/control.h"
#include "objects/disp.h"
#include "objects/obj.h"
#include "objects/objects.h"

namespace {

// Two static data sets feed the benchmarks: a skinned grid mesh with its skeleton and weights, and
// a list of velocity objects. Each is built on first use from a fixed random seed, outside the
// timed loops, so runs work on repeatable input. Both builders reset the object world before
// allocating, so a mesh benchmark should not follow a velocity one. Each engine routine is paired
// with a peer that takes its input from the same set.
constexpr int kJoints = 60;
constexpr int kColumns = 50, kRows = 100;  // 5,000 vertices
constexpr int kInfluences = 4;
constexpr int kVels = 10000;

// The name is cut to 15 characters, and the data pointer is stored as given, so the payload must
// outlive the resource.
Res MakeRes(int type, const char* name, void* data) {
  Res r = {};
  r.lnk.type = N2_RES;
  r.lnk.sub = uint8_t(type);
  snprintf(r.name, sizeof(r.name), "%.15s", name);
  r.data = data;
  return r;
}

// Owns the arrays together with the records that point into them: sk, d3 and skw point at vector
// storage, and the Res members point at those records. Once filled, it must not be copied or
// moved, and its vectors must not grow.
struct Mesh {
  std::vector<SkJoint> joints;
  SkData sk = {};
  Res skRes = {};
  std::vector<float> positions, normals;
  std::vector<D3Face> faces;
  D3Data d3 = {};
  Res d3Res = {};
  std::vector<int32_t> skwJoints;
  std::vector<float> skwWeights;
  std::vector<SkwVertex> skwVertices;
  SkwData skw = {};
  Res skwRes = {};
  ObjDisp* disp = nullptr;
  ObjSk* skObj = nullptr;
  std::vector<float> outPos, outNrm;
};

void BuildSkeleton(Mesh& m, std::mt19937& rng) {
  std::uniform_real_distribution<float> a(-0.5f, 0.5f), t(-1, 1);
  m.joints.resize(kJoints);
  for (int j = 0; j < kJoints; j++) {
    SkJoint& joint = m.joints[j];
    snprintf(joint.name, sizeof(joint.name), "joint%d", j);
    // Parents form a binary tree in which each parent precedes its children: joints 1 and 2 hang
    // from 0, and joint 59 from 29. Joint 0 is given no parent name.
    if (j) snprintf(joint.parentName, sizeof(joint.parentName), "joint%d", (j - 1) / 2);
    joint.bindTranslation[0] = t(rng), joint.bindTranslation[1] = 1, joint.bindTranslation[2] = t(rng);
    joint.bindAngles[0] = a(rng), joint.bindAngles[1] = a(rng), joint.bindAngles[2] = a(rng);
    XformCompose(joint.bindXform, joint.bindAngles, joint.bindTranslation, nullptr);
  }
  m.sk.jointCount = kJoints;
  m.sk.joints = m.joints.data();
  m.skRes = MakeRes(RES_SKELETON, "body", &m.sk);
}

// A grid of kColumns x kRows vertices, two triangles a cell.
void BuildGrid(Mesh& m, std::mt19937& rng) {
  // The lower bound of 0.1 keeps the sum of four weights at about 0.4 or more, so the division
  // that normalises them to a total of one never meets zero.
  std::uniform_real_distribution<float> w(0.1f, 1);
  std::uniform_int_distribution<int> joint(0, kJoints - 1);
  for (int r = 0; r < kRows; r++)
    for (int c = 0; c < kColumns; c++) {
      m.positions.insert(m.positions.end(), {float(c), float(r), 0});
      m.normals.insert(m.normals.end(), {0, 0, 1});
    }
  auto at = [](int c, int r) { return r * kColumns + c; };
  // The 49 x 99 cells give 9,702 triangles, hence 29,106 corners; both triangles of a cell share
  // the diagonal from (c, r) to (c + 1, r + 1).
  for (int r = 0; r + 1 < kRows; r++)
    for (int c = 0; c + 1 < kColumns; c++) {
      D3Face f1 = {1, {{at(c, r), 0, 0}, {at(c + 1, r), 1, 0}, {at(c + 1, r + 1), 1, 1}}};
      D3Face f2 = {1, {{at(c, r), 0, 0}, {at(c + 1, r + 1), 1, 1}, {at(c, r + 1), 0, 1}}};
      m.faces.push_back(f1);
      m.faces.push_back(f2);
    }
  int vertices = kColumns * kRows;
  for (int v = 0; v < vertices; v++) {
    float ws[kInfluences], sum = 0;
    for (float& x : ws) sum += (x = w(rng));
    for (int i = 0; i < kInfluences; i++) {
      m.skwJoints.push_back(joint(rng));
      m.skwWeights.push_back(ws[i] / sum);
    }
  }
  // Pointers into the joint and weight arrays are taken in a second pass, after both have stopped
  // growing; taken earlier, a reallocation would leave them dangling. The influences of vertex v
  // start at 4 * v.
  for (int v = 0; v < vertices; v++)
    m.skwVertices.push_back({kInfluences, &m.skwJoints[kInfluences * v], &m.skwWeights[kInfluences * v]});
  m.skw = {vertices, m.skwVertices.data()};
  m.skwRes = MakeRes(RES_SKW, "body", &m.skw);
  // Both counts are narrowed to 16 bits, so a larger grid must keep its vertices and its faces at
  // 65,535 or fewer.
  m.d3.vertexCount = uint16_t(vertices);
  m.d3.faceCount = uint16_t(m.faces.size());
  m.d3.positions = m.positions.data();
  m.d3.normals = m.normals.data();
  m.d3.faces = m.faces.data();
  m.d3.boundRadius = 60;
  m.d3Res = MakeRes(RES_D3, "body", &m.d3);
  m.outPos.resize(3 * vertices);
  m.outNrm.resize(3 * vertices);
}

// The display object with its skeleton object, posed once.
void BuildObjects(Mesh& m) {
  ObjAlloc(reinterpret_cast<Obj**>(&m.disp), OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS);
  m.disp->h.res = &m.d3Res;
  m.disp->dispFlags = DISPF_SKINNED;
  ObjSkAlloc(&m.skObj, kJoints, 0);
  NodeListAppend(ObjKids(&m.disp->h.o), &m.skObj->h.o.lnk);
  m.skObj->h.res = &m.skRes;
  m.skObj->skw = &m.skwRes;
  // The skeleton object has its resource and weights attached before it is posed, and the render
  // data is built last. The pose is not changed afterwards, so each timed refill skins the same
  // one.
  ObjSkelPose(&m.d3, m.skObj);
  ObjBuildRenderData(m.disp);
}

Mesh& BuildMesh() {
  static Mesh m;
  // The display object doubles as the built flag: later calls return the same mesh without
  // resetting the world.
  if (m.disp) return m;
  ObjWorldReset(0);
  std::mt19937 rng(5);
  BuildSkeleton(m, rng);
  BuildGrid(m, rng);
  BuildObjects(m);
  return m;
}

void BM_SkinnedRefill(benchmark::State& state) {
  Mesh& m = BuildMesh();
  for (auto _ : state) {
    ObjUpdateD3RenderData(m.disp);
    // Makes the compiler treat the buffer as used, so the refill's writes cannot be dropped as
    // dead.
    benchmark::DoNotOptimize(m.disp->extraBuf);
    benchmark::ClobberMemory();
  }
  state.counters["corners"] = m.disp->rd.drawCount;
}

void BM_SkinOnlyPeer(benchmark::State& state) {
  Mesh& m = BuildMesh();
  for (auto _ : state) {
    // Writes into arrays sized once in BuildGrid, so the loop needs no output allocation of its
    // own.
    SkSkinVertices(&m.d3, m.skObj, m.outPos.data(), m.outNrm.data(), nullptr, nullptr);
    benchmark::DoNotOptimize(m.outPos.data());
    benchmark::ClobberMemory();
  }
}

// ---- Velocity objects -----------------------------------------------------------------------------

std::vector<ObjVel*>& BuildVels() {
  static std::vector<ObjVel*> vels;
  if (!vels.empty()) return vels;
  ObjWorldReset(0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < kVels; i++) {
    ObjVel* v = nullptr;
    ObjAllocT(&v, OBJ_VEL, OBJA_ROOT);
    for (int k = 0; k < 3; k++) {
      v->velocity[k] = u(rng) * 0.01f, v->acceleration[k] = u(rng) * 1e-6f;
      v->angVelocity[k] = u(rng) * 0.001f, v->angAcceleration[k] = u(rng) * 1e-7f;
      v->scale[k] = 1, v->scaleVelocity[k] = u(rng) * 1e-5f;
      v->limits[VEL_MAX_TRANSLATION][k] = 1e6f;
      v->limits[VEL_MIN_SCALE][k] = 0.1f;
    }
    v->velFlags = VELF_SCALE | 0x40000 | 0x10000;  // max translation, min scale
    vels.push_back(v);
  }
  return vels;
}

void BM_VelStep(benchmark::State& state) {
  std::vector<ObjVel*>& vels = BuildVels();
  // Sets the same frame length of 16 that the peer uses as dt; once is enough, as each iteration
  // steps by one equal frame.
  ObjSetFrameClock(16, 16);
  for (auto _ : state) {
    for (ObjVel* v : vels) ObjVelStep(v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVels);
}

// One record is 33 consecutive floats with no flags or links, so the peer's loop applies both
// limits without testing whether they are enabled.
struct PlainVel {
  float x[3], v[3], a[3], ang[3], w[3], wa[3], s[3], sv[3], sa[3];
  float maxX[3], minS[3];
};

void BM_VelPlainPeer(benchmark::State& state) {
  std::vector<ObjVel*>& vels = BuildVels();
  std::vector<PlainVel> plain(kVels);
  for (int i = 0; i < kVels; i++)
    for (int k = 0; k < 3; k++) {
      PlainVel& p = plain[i];
      p.v[k] = vels[i]->velocity[k], p.a[k] = vels[i]->acceleration[k];
      p.w[k] = vels[i]->angVelocity[k], p.wa[k] = vels[i]->angAcceleration[k];
      p.s[k] = 1, p.sv[k] = vels[i]->scaleVelocity[k];
      p.maxX[k] = 1e6f, p.minS[k] = 0.1f;
    }
  const float dt = 16, half = 0.5f * dt * dt;
  for (auto _ : state) {
    for (PlainVel& p : plain)
      for (int k = 0; k < 3; k++) {
        // Position advances before velocity, so it uses the speed at the start of the frame. With
        // half = 128, v = 0.01 and a = 1e-6, x gains 0.160128 and v becomes 0.010016.
        p.x[k] += p.v[k] * dt + p.a[k] * half, p.v[k] += p.a[k] * dt;
        p.ang[k] += p.w[k] * dt + p.wa[k] * half, p.w[k] += p.wa[k] * dt;
        p.s[k] += p.sv[k] * dt + p.sa[k] * half, p.sv[k] += p.sa[k] * dt;
        p.x[k] = std::min(p.x[k], p.maxX[k]);
        // Scale starts at 1 and changes by at most 0.00016 a step, so this floor of 0.1 is
        // computed each time but cannot bind before about 5,625 iterations.
        p.s[k] = std::max(p.s[k], p.minS[k]);
      }
    benchmark::DoNotOptimize(plain.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVels);
}

// Benchmarks run in registration order by default, which puts the mesh pair ahead of the world
// reset in BuildVels.
BENCHMARK(BM_SkinnedRefill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinOnlyPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VelStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VelPlainPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
