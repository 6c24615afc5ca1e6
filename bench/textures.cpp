// Under Xvfb and Mesa (run with xvfb-run): imgLoad of a 1024 x 1024 RGBA image against a bare
// glTexImage2D of the same pixels (the ratio is the price of the proxy test, the statistics and
// the queries), and a frame of 1,000 display objects of one program drawn by DrawMeshShader0,
// with and without display lists.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "bench_display.h"
#include "core/core.h"
#include "objects/obj.h"
#include "render/draw.h"
#include "render/img.h"
#include "render/shader.h"

namespace {

constexpr int kSide = 1024;
constexpr int kObjects = 1000;

bool Window() {
  static int state = 0;  // 0 not tried, 1 open, -1 failed
  if (state == 0) {
    state = -1;
    if (!bench::EnsureDisplay()) return false;
    memset(SysGetState(), 0, sizeof(SysState));
    FbInit();
    WndInit();
    state = WndOpen(256, 256, 0) == 0 ? 1 : -1;
  }
  return state == 1;
}

const std::vector<uint8_t>& Pixels() {
  static std::vector<uint8_t> p(size_t(kSide) * kSide * 4, 0x5A);
  return p;
}

void BM_ImgLoad(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no X display");
  for (auto _ : state) {
    ImageData d{};
    d.format = IMG_FORMAT_RGBA;
    d.width = d.height = kSide;
    d.dataSize = uint32_t(Pixels().size());
    d.pixels = Pixels().data();
    imgLoad(&d);
    glFinish();
    glDeleteTextures(1, &d.texture);
  }
}
BENCHMARK(BM_ImgLoad)->Unit(benchmark::kMillisecond);

void BM_BareTexImage2D(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no X display");
  for (auto _ : state) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels().data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    glDeleteTextures(1, &t);
  }
}
BENCHMARK(BM_BareTexImage2D)->Unit(benchmark::kMillisecond);

// A small mesh: 20 triangles of a strip-like fan.
const std::vector<float>& Mesh() {
  static std::vector<float> m;
  if (m.empty())
    for (int i = 0; i < 60; i++) m.insert(m.end(), {float(i % 7) * 0.01f, float(i % 5) * 0.01f, 0});
  return m;
}

void Frame(benchmark::State& state, int compile) {
  if (!Window()) return state.SkipWithError("no X display");
  ObjWorldReset(0);
  std::vector<ObjDisp*> objs;
  static const float white[4] = {1, 1, 1, 1};
  for (int i = 0; i < kObjects; i++) {
    ObjDisp* d = nullptr;
    ObjAllocT(&d, OBJ_DISP, OBJA_ROOT);
    d->rd.built = 1;
    d->rd.drawMode = GL_TRIANGLES;
    d->rd.drawCount = d->rd.vertexCount = 60;
    d->rd.positions = {3, 0, Mesh().data()};
    d->rd.texCoords[0] = {2, 0, Mesh().data()};
    d->rd.colourPtr = white;
    d->rd.compile = compile;
    objs.push_back(d);
  }
  DrawState ds{};
  DrawEnableArrays(DRAW_ARRAY_VERTEX | DRAW_ARRAY_TEXCOORD0, &ds);
  for (auto _ : state) {
    for (ObjDisp* d : objs) DrawMeshShader0(nullptr, &d->h.o, &ds, 0);
    glFinish();
  }
  DrawDisableArrays(0, &ds);
  for (ObjDisp* d : objs)
    if (d->rd.displayList) glDeleteLists(d->rd.displayList, 1);
  ObjClose();
}

void BM_FrameArrays(benchmark::State& state) { Frame(state, 0); }
void BM_FrameDisplayLists(benchmark::State& state) { Frame(state, 1); }
BENCHMARK(BM_FrameArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameDisplayLists)->Unit(benchmark::kMillisecond);

}  // namespace
