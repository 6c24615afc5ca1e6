// Reading a scene description of 1,000 actors (SceneReadXml: decipher, parse, fill the records),
// against deciphering and parsing the same file alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/xml.h"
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

void BM_SceneReadXml1000Actors(benchmark::State& state) {
  TheRoot();
  Scene* s = nullptr;
  SceneCreate(&s);
  for (auto _ : state) {
    SceneReadXml(s, "bench", nullptr);
    benchmark::DoNotOptimize(s->actors.count);
    state.PauseTiming();
    SceneFreeContents(s);
    SceneInitRecord(s);
    state.ResumeTiming();
  }
  SceneDestroy(s);
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_SceneReadXml1000Actors);

void BM_DecipherAndParseAlone(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) {
    char* text = nullptr;
    int length = 0;
    FsReadCipherFile(kPath, &text, &length);
    XmlDoc doc;
    XmlParseToList(text, length - 1, &doc, MemAlloc, MemFree);
    benchmark::DoNotOptimize(doc.tree.root);
    XmlFreeList(&doc);
    MemFree(text);
  }
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_DecipherAndParseAlone);

}  // namespace
