// Reading a scene description of 1,000 actors (SceneReadXml: decipher, parse, fill the records),
// and descriptions with many actors or actor groups, and post-effect preset lists
// (PostFxReadText), at several sizes: the time per item stays flat when the reader is linear in
// the count. The peer of each is libxml2's xmlReadMemory of the same text into a document (and,
// for the file, the same deciphering first); the *ToLibxml benchmarks time reader and peer in
// turn and report ratio = reader / peer.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/xml.h"
#include "scene/postfx.h"
#include "scene/scene.h"

namespace {

enum { kActors = 1000 };
constexpr char kPath[] = "/q7/ordwyndata/etool2/scenes/bench/bench.xml";

std::string Description() {
  std::string x = "<body><resource_list><resource add=\"1\">hd_pc/bench.q7</resource></resource_list>"
                  "<actors_list>";
  char actor[512];
  for (int i = 0; i < kActors; i++) {
    snprintf(actor, sizeof actor,
             "<actor><name>actor%d</name><trigger>t%d</trigger><obj_name>geo%d</obj_name>"
             "<obj_type>DISP3</obj_type><group_name>g%d</group_name><light_group>%d</light_group>"
             "<flag_fog>1</flag_fog><flag_shadow_recieve>1</flag_shadow_recieve>"
             "<flag_shadow_cast>1</flag_shadow_cast><playermode>0</playermode>"
             "<violencemode>0</violencemode><gui_hide>0</gui_hide></actor>",
             i, i % 10, i, i % 4, i % 8);
    x += actor;
  }
  return x + "</actors_list></body>";
}

// A private root holding the enciphered description.
struct Root {
  std::string dir;
  Root() {
    char t[] = "/tmp/quendle-bench-XXXXXX";
    dir = mkdtemp(t);
    setenv("QUENDLE_ROOT", dir.c_str(), 1);
    std::string folder = dir + "/q7/ordwyndata/etool2/scenes/bench";
    std::string cmd = "mkdir -p " + folder;
    if (system(cmd.c_str()) != 0) abort();
    std::string text = Description();
    if (FsWriteCipherFile(kPath, text.data(), int(text.size())) != 0) abort();
  }
  ~Root() {
    std::string cmd = "rm -rf " + dir;
    if (system(cmd.c_str()) != 0) {
    }
  }
};

Root& TheRoot() {
  static Root r;
  return r;
}

// Reads into one scene per iteration, emptied between them outside the timing.
template <typename Read>
void ReadLoop(benchmark::State& state, int items, Read read) {
  TheRoot();
  Scene* s = nullptr;
  SceneCreate(&s);
  for (auto _ : state) {
    read(s);
    benchmark::DoNotOptimize(s->actors.count);
    state.PauseTiming();
    SceneFreeContents(s);
    SceneInitRecord(s);
    state.ResumeTiming();
  }
  SceneDestroy(s);
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_SceneReadXml1000Actors(benchmark::State& state) {
  ReadLoop(state, kActors, [](Scene* s) { SceneReadXml(s, "bench", nullptr); });
}
BENCHMARK(BM_SceneReadXml1000Actors);

// n elements made by one printf form of the index, between an opening and a closing text.
std::string Many(int n, const char* open, const char* form, const char* close) {
  std::string x = open;
  char item[512];
  for (int i = 0; i < n; i++) {
    snprintf(item, sizeof item, form, i, i % 10, i, i % 8);
    x += item;
  }
  return x + close;
}

void ReadText(benchmark::State& state, const std::string& text) {
  ReadLoop(state, int(state.range(0)),
           [&](Scene* s) { SceneReadXmlText(s, "bench", text.c_str(), int(text.size())); });
}

std::string ActorsText(int n) {
  return Many(n, "<body><actors_list>",
              "<actor><name>actor%d</name><trigger>t%d</trigger><obj_name>geo%d</obj_name>"
              "<obj_type>DISP3</obj_type><light_group>%d</light_group></actor>\n",
              "</actors_list></body>");
}

void BM_SceneActors(benchmark::State& state) { ReadText(state, ActorsText(int(state.range(0)))); }
BENCHMARK(BM_SceneActors)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// Names of actor-group files that are not there: each is looked for and skipped.
void BM_SceneActorGroups(benchmark::State& state) {
  ReadText(state, Many(int(state.range(0)), "<body><actor_groups>", "<name>group%d</name>\n",
                       "</actor_groups></body>"));
}
BENCHMARK(BM_SceneActorGroups)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_PostFxPresets(benchmark::State& state) {
  TheRoot();  // the reader logs what it finds damaged
  int n = int(state.range(0));
  std::string text = Many(n, "<body><postfx_list>",
                          "<postfx><name>preset%d</name><brightness>1.0</brightness><contrast>1.0</contrast>"
                          "<rgb>0.1 0.2 0.3</rgb><bloomThreshold>0.5</bloomThreshold><bloomScale>1.5</bloomScale>"
                          "<bloomKernelSize>4</bloomKernelSize><bloomSTD>4</bloomSTD><bloomAlpha>0.3</bloomAlpha>"
                          "<levelsInBlack>0</levelsInBlack><levelsInWhite>1</levelsInWhite>"
                          "<GlobalLightMult>1</GlobalLightMult></postfx>\n",
                          "</postfx_list></body>");
  for (auto _ : state) {
    PostFxReset();
    benchmark::DoNotOptimize(PostFxReadText(text.c_str()));
  }
  PostFxClose();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PostFxPresets)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

// The peer: the text into a libxml2 document, freed again.
void LibxmlRead(const char* text, int length) {
  xmlDocPtr doc = xmlReadMemory(text, length, "scene.xml", nullptr, XML_PARSE_NONET);
  if (!doc) abort();
  benchmark::DoNotOptimize(doc);
  xmlFreeDoc(doc);
}

void LibxmlReadFile() {
  char* text = nullptr;
  int length = 0;
  FsReadCipherFile(kPath, &text, &length);
  LibxmlRead(text, length - 1);
  MemFree(text);
}

void BM_LibxmlFile1000Actors(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) LibxmlReadFile();
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_LibxmlFile1000Actors);

void BM_LibxmlActors(benchmark::State& state) {
  std::string text = ActorsText(int(state.range(0)));
  for (auto _ : state) LibxmlRead(text.c_str(), int(text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LibxmlActors)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The reader and its peer in turn; the reader's scene is emptied outside the time.
template <typename Ours, typename Peer>
void ToPeer(benchmark::State& state, Ours ours, Peer peer) {
  using C = std::chrono::steady_clock;
  TheRoot();
  Scene* s = nullptr;
  SceneCreate(&s);
  double a = 0, b = 0;
  for (auto _ : state) {
    auto t0 = C::now();
    ours(s);
    auto t1 = C::now();
    peer();
    auto t2 = C::now();
    a += std::chrono::duration<double>(t1 - t0).count();
    b += std::chrono::duration<double>(t2 - t1).count();
    state.PauseTiming();
    SceneFreeContents(s);
    SceneInitRecord(s);
    state.ResumeTiming();
  }
  SceneDestroy(s);
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

void BM_SceneFileToLibxml(benchmark::State& state) {
  ToPeer(state, [](Scene* s) { SceneReadXml(s, "bench", nullptr); }, LibxmlReadFile);
}
BENCHMARK(BM_SceneFileToLibxml);

void BM_SceneActorsToLibxml(benchmark::State& state) {
  std::string text = ActorsText(int(state.range(0)));
  ToPeer(state, [&](Scene* s) { SceneReadXmlText(s, "bench", text.c_str(), int(text.size())); },
         [&] { LibxmlRead(text.c_str(), int(text.size())); });
}
BENCHMARK(BM_SceneActorsToLibxml)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
