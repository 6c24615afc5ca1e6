// Reading long lists from the data files: post-effect presets (PostFxReadText) and scene
// descriptions with many actors or actor groups (SceneReadXmlText), at several sizes. The time per
// item stays flat when the readers are linear in the count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/postfx.h"
#include "scene/scene.h"

namespace {

// The readers log what they find missing or damaged: under a private root, never the machine's.
struct Root {
  std::string dir;
  Root() {
    char t[] = "/tmp/quendle-bench-XXXXXX";
    dir = mkdtemp(t);
    setenv("QUENDLE_ROOT", dir.c_str(), 1);
  }
  ~Root() {
    std::string cmd = "rm -rf " + dir;
    if (system(cmd.c_str()) != 0) {
    }
  }
};
Root gRoot;

std::string Presets(int n) {
  std::string x = "<body><postfx_list>";
  char p[512];
  for (int i = 0; i < n; i++) {
    snprintf(p, sizeof p,
             "<postfx><name>preset%d</name><brightness>1.0</brightness><contrast>1.0</contrast>"
             "<rgb>0.1 0.2 0.3</rgb><bloomThreshold>0.5</bloomThreshold><bloomScale>1.5</bloomScale>"
             "<bloomKernelSize>4</bloomKernelSize><bloomSTD>4</bloomSTD><bloomAlpha>0.3</bloomAlpha>"
             "<levelsInBlack>0</levelsInBlack><levelsInWhite>1</levelsInWhite>"
             "<GlobalLightMult>1</GlobalLightMult></postfx>\n",
             i);
    x += p;
  }
  return x + "</postfx_list></body>";
}

void BM_PostFxPresets(benchmark::State& state) {
  int n = int(state.range(0));
  std::string text = Presets(n);
  for (auto _ : state) {
    PostFxReset();
    benchmark::DoNotOptimize(PostFxReadText(text.c_str()));
  }
  PostFxClose();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PostFxPresets)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

std::string Actors(int n) {
  std::string x = "<body><actors_list>";
  char a[256];
  for (int i = 0; i < n; i++) {
    snprintf(a, sizeof a,
             "<actor><name>actor%d</name><trigger>t%d</trigger><obj_name>geo%d</obj_name>"
             "<obj_type>DISP3</obj_type><light_group>%d</light_group></actor>\n",
             i, i % 10, i, i % 8);
    x += a;
  }
  return x + "</actors_list></body>";
}

// Names of actor-group files that are not there: each is looked for and skipped.
std::string Groups(int n) {
  std::string x = "<body><actor_groups>";
  char g[64];
  for (int i = 0; i < n; i++) {
    snprintf(g, sizeof g, "<name>group%d</name>\n", i);
    x += g;
  }
  return x + "</actor_groups></body>";
}

void ReadScene(benchmark::State& state, const std::string& text, int n) {
  Scene* s = nullptr;
  SceneCreate(&s);
  for (auto _ : state) {
    SceneReadXmlText(s, "bench", text.c_str(), int(text.size()));
    benchmark::DoNotOptimize(s->actors.count);
    state.PauseTiming();
    SceneFreeContents(s);
    SceneInitRecord(s);
    state.ResumeTiming();
  }
  SceneDestroy(s);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SceneActors(benchmark::State& state) {
  int n = int(state.range(0));
  ReadScene(state, Actors(n), n);
}
BENCHMARK(BM_SceneActors)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_SceneActorGroups(benchmark::State& state) {
  int n = int(state.range(0));
  ReadScene(state, Groups(n), n);
}
BENCHMARK(BM_SceneActorGroups)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
