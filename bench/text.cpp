// Text layout per call: a 200-character marked-up text laid out into a new object and into a
// reused one, and a localized message formatted and laid out as wide text, each against the
// allocation-free peer of the same work: measuring the same text (the layout's own reading of
// the markup without records or objects). ratio_vs_measure is the layout's time per call divided
// by the measuring's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "cmdlang/cmdlang.h"
#include "cmdlang/res.h"
#include "core/cryptstream.h"
#include "core/loc.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "render/font.h"

namespace {

// A font over an image record carrying a texture name, so that selecting it resolves.
void AddFont(const char* name, uint32_t imageId) {
  Res* img = nullptr;
  if (ResAlloc(&img, RES_IMAGE, sizeof(Res) + sizeof(ImageData), RESA_NO_REGISTER, name) != 0) abort();
  auto* d = reinterpret_cast<ImageData*>(img + 1);
  d->imageId = imageId;
  d->texture = imageId;
  img->data = d;
  ResRegister(img, 0);
  constexpr int n = 96;
  Res* r = nullptr;
  if (ResAlloc(&r, RES_FONT, sizeof(Res) + sizeof(FontData) + sizeof(FontGlyph) * n, 0, name) != 0) abort();
  auto* f = reinterpret_cast<FontData*>(r + 1);
  auto* g = reinterpret_cast<FontGlyph*>(f + 1);
  g[0] = FontGlyph{0, 0, 0, 0, 1, 1, 0.8f, 2.4f, 0, 1.9f};
  for (int i = 1; i < n; i++) g[i] = FontGlyph{uint16_t(32 + i), 0, 0, 0, 1, 1, 1.2f, 2.4f, 0, 1.9f};
  f->glyphCount = n;
  f->imageId = imageId;
  f->glyphs = g;
  r->data = f;
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char dir[] = "/tmp/quendle-bench-text-XXXXXX";
  if (mkdtemp(dir)) setenv("QUENDLE_ROOT", dir, 1);
  ProcInit();
  ObjWorldReset(0);
  ResInit();
  ResTreeInit(0);
  FontInit();
  AddFont("ordwyn24", 1);
  AddFont("ordwyn48", 2);
  // The English table with the ticket-error message, as UTF-16 with its byte-order mark.
  std::string root = dir;
  for (const char* sub : {"/q7", "/q7/ordwyndata", "/q7/ordwyndata/etranslation"})
    mkdir((root + sub).c_str(), 0755);
  const std::string row = "TIX_ERR_OWE,\"TICKET ERROR - %d TICKETS OWED\\nCALL ATTENDANT\",\"\"\n";
  std::string bytes = "\xFF\xFE";
  for (char c : row) bytes += std::string{c, '\0'};
  FsWriteCipherFile("/q7/ordwyndata/etranslation/english.csv", bytes.data(), int(bytes.size()));
  localizationSelectRegion(0);
}

// 200 characters: font, colour, fit and width tags, blanks and two line breaks.
const std::string& MarkedUp() {
  static std::string t = [] {
    std::string s = "<f ordwyn24><c 0xFFFDB813><b 72.192>";
    const char* words[] = {"PRESS ", "START ", "TO ", "PLAY ", "<c 0xFFFFFF>", "TICKETS ", "\\n", "<w 1.1>"};
    for (int i = 0; s.size() < 200; i++) s += words[i % 8];
    s.resize(200);
    return s;
  }();
  return t;
}

void Free(ObjStr* s) {
  N2 head;
  NodeListInit(&head);
  NodeListAppend(&head, &s->h.o.lnk);
  ObjFreeList(&head);
}

double gMeasureNs = 0;

double NsPerCall(const benchmark::State& state, std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::nano>(d).count() / double(state.iterations());
}

void BM_Measure(benchmark::State& state) {
  Setup();
  const std::string& t = MarkedUp();
  float w, h;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FontSelect("ordwyn24", nullptr);
    benchmark::DoNotOptimize(FontMeasureText(t.c_str(), nullptr, 0, 1, 1, &w, &h, -1));
  }
  gMeasureNs = NsPerCall(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_Measure);

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  double ns = NsPerCall(state, std::chrono::steady_clock::now() - start);
  if (gMeasureNs > 0) state.counters["ratio_vs_measure"] = ns / gMeasureNs;
}

void BM_LayoutNew(benchmark::State& state) {
  Setup();
  const std::string& t = MarkedUp();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FontSelect("ordwyn24", nullptr);
    ObjStr* s = nullptr;
    FontCreateText(t.c_str(), nullptr, FONT_CREATE | FONT_H_CENTRE, 1, 1, &s);
    Free(s);
  }
  Report(state, start);
}
BENCHMARK(BM_LayoutNew);

void BM_LayoutReused(benchmark::State& state) {
  Setup();
  const std::string& t = MarkedUp();
  FontSelect("ordwyn24", nullptr);
  ObjStr* s = nullptr;
  FontCreateText(t.c_str(), nullptr, FONT_CREATE, 1, 1, &s);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FontSelect("ordwyn24", nullptr);
    benchmark::DoNotOptimize(FontCreateText(t.c_str(), nullptr, FONT_H_CENTRE, 1, 1, &s));
  }
  Report(state, start);
  Free(s);
}
BENCHMARK(BM_LayoutReused);

// The ticket-error message: the lookup, the format check, the formatting and the wide layout.
void BM_LocalizedMessage(benchmark::State& state) {
  Setup();
  FontSelectByName("ordwyn24");
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ObjStr* s = nullptr;
    FontPrintLocalized(0xFFFF0000, "TIX_ERR_OWE", FONT_H_CENTRE, 1, 1, 0, 0, &s, 12);
    Free(s);
  }
  Report(state, start);
}
BENCHMARK(BM_LocalizedMessage);

}  // namespace
