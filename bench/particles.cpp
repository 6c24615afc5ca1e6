// Updating and building the quads of 10,000 particles of one emitter, against a plain loop of the
// same closed-form motion, fade, size, spin and camera-facing quads over an array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "core/rand.h"
#include "scene/particle.h"

namespace {

// Two benchmarks advance the same number of particles by the same step and write four vertices for
// each into a float buffer. One goes through the emitter's update and build calls, the other
// through a hand-written loop over Plain records. Both seed the generator with 1 and count
// particles as items, so their rates compare directly.
enum { kParticles = 10000, kFloatsPerQuad = 4 * PART_VERTEX_FLOATS };
constexpr float kStep = 16;

PartEmitter* MakeEmitter() {
  // Zeroed memory gives every field not set below a known start. The caller releases the emitter's
  // contents first and then this block.
  auto* e = static_cast<PartEmitter*>(MemAllocZero(sizeof(PartEmitter)));
  const float posVar[3] = {1, 1, 1}, vel[3] = {0, 0.05f, 0}, velVar[3] = {0.02f, 0.02f, 0.02f},
              acc[3] = {0, -0.0005f, 0};
  particle_emitter_setup(e, nullptr, posVar, vel, velVar, acc, nullptr, 0.3f, 0.2f, 0.001f, 0.1f, 1,
                         0.5f, 1e9f, 0, 0.1f, 0.9f, 1e9f, kParticles, nullptr);
  particle_emitter_set_color(e, 1, 0.8f, 0.3f, 1);
  e->looping = 1;
  e->xsize = e->ysize = 1;
  e->cellW = e->cellH = 1;
  // i takes 0, 4 and 8, so entries 3, 7 and 11 become 1.
  for (int i = 0; i < 12; i += 4) e->transform[3 + i] = 1;
  for (int i = 0; i < kParticles; i++) particle_emitter_spawn(e, nullptr, nullptr);
  return e;
}

void BM_EmitterUpdateAndBuild10000(benchmark::State& state) {
  RandSeed(1);
  PartEmitter* e = MakeEmitter();
  // Sized once up front, so the timed loop allocates nothing for its output.
  std::vector<float> quads(size_t(kParticles) * kFloatsPerQuad);
  for (auto _ : state) {
    particle_emitter_update(e, kStep);
    benchmark::DoNotOptimize(particle_build_renderdata(e, quads.data(), kParticles));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
  particle_emitter_free(e);
  MemFree(e);
}
BENCHMARK(BM_EmitterUpdateAndBuild10000);

struct Plain {
  float origin[3], velocity[3], acceleration[3], position[3];
  float life, age, startSize, growth, size, rotation, spin, fade;
  float rgba[4];
};

void BM_PlainArrayLoop10000(benchmark::State& state) {
  RandSeed(1);
  // The elements are value-initialised, so rotation, which the setup loop does not touch, starts
  // at 0.
  std::vector<Plain> ps(kParticles);
  for (Plain& p : ps) {
    for (int k = 0; k < 3; k++) {
      p.origin[k] = RandRange(-1, 1);
      p.velocity[k] = RandRange(-0.02f, 0.02f);
      p.acceleration[k] = k == 1 ? -0.0005f : 0;
    }
    p.life = 1e9f;
    p.age = 0;
    p.startSize = 0.3f;
    p.growth = 0.001f;
    p.spin = 1;
    p.rgba[0] = 1, p.rgba[1] = 0.8f, p.rgba[2] = 0.3f, p.rgba[3] = 1;
  }
  std::vector<float> quads(size_t(kParticles) * kFloatsPerQuad);
  const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
  for (auto _ : state) {
    float* q = quads.data();
    for (Plain& p : ps) {
      p.age += kStep;
      // Motion runs in units of 16: one step of kStep gives t = 1.
      float t = p.age * 0.0625f;
      // Computed from the origin each time, so rounding does not build up. At t = 2 the
      // acceleration adds -0.0005 * 4 * 0.5 = -0.001 to y.
      for (int k = 0; k < 3; k++) p.position[k] = p.origin[k] + p.velocity[k] * t + p.acceleration[k] * t * t * 0.5f;
      float m = 0.1f * p.life, l = 0.9f * p.life;
      // Fade climbs over the first tenth of life, holds at 1, and falls over the last tenth. With
      // a life of 1000, ages 50 and 950 both give 0.5.
      p.fade = p.age < m ? p.age / m : p.age > l ? 1 - (p.age - l) / (p.life - l) : 1;
      p.size = p.startSize + p.age * p.growth * 0.0625f;
      p.rotation += kStep * 0.0625f * p.spin;
      float c = std::cos(p.rotation * 0.017453292f), s = std::sin(p.rotation * 0.017453292f);
      float x[3], y[3];
      // Turns the quad's axes within the camera plane: at 90 degrees x becomes up and y becomes
      // minus right.
      for (int k = 0; k < 3; k++) x[k] = c * right[k] + s * up[k], y[k] = -s * right[k] + c * up[k];
      float h = p.size * 0.5f;
      const float corner[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
      const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (int v = 0; v < 4; v++, q += PART_VERTEX_FLOATS) {
        for (int k = 0; k < 3; k++) q[k] = p.position[k] + corner[v][0] * x[k] + corner[v][1] * y[k];
        q[3] = p.rgba[0], q[4] = p.rgba[1], q[5] = p.rgba[2], q[6] = p.rgba[3] * p.fade;
        q[7] = uv[v][0], q[8] = uv[v][1];
      }
    }
    benchmark::DoNotOptimize(quads.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainArrayLoop10000);

}  // namespace
