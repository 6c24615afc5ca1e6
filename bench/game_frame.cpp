// A frame's own work (every per-frame step but the picture: DrawFrame), over the built data tree,
// in attract with its scenes playing and in the self-playing game with blocks dropping, against
// its peer: the 1 ms budget itself, a wait of 1 ms on the steady clock. The ratio shows how much
// of the budget the frame uses.
// The same frame with the operator menus open on MAIN_MENU: every text of the page built again,
// the refresh, init hook and cursor fix run for each drawn item, the switch callbacks checked;
// once as the menus run (the menu time added when the audit clock moved a second), once with the
// menu time added and the audit block saved in every frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/nbload.h"
#include "cmdlang/resp.h"
#include "core/core.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/scene_player.h"
#include "gunshell/slot_table.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/smact.h"
#include "operator/operator.h"
#include "physics/physics.h"
#include "render/res_fixup.h"
#include "scene/trig.h"

namespace {

namespace fs = std::filesystem;

uint64_t gNow = 1000;

bool SetUpGame() {
  static bool ready = [] {
    char dir[] = "/tmp/quendle-bench-XXXXXX";
    if (!mkdtemp(dir)) return false;
    fs::create_directories(fs::path(dir) / "q7");
    fs::create_symlink(fs::path(QUENDLE_BENCH_DATA_ROOT) / "q7" / "ordwyndata",
                       fs::path(dir) / "q7" / "ordwyndata");
    fs::create_directories(fs::path(dir) / "ordwynuser" / "aud");  // the audits save on this disk
    setenv("QUENDLE_ROOT", dir, 1);
    SysState* st = SysGetState();
    static const char kNothing[] = "";
    st->startCmd = st->startCmdEnd = kNothing;
    st->startCmdGiven = 1;
    SlotOpsInstall();  // the difficulty slots of gameInit are made through them
    ProcInit();
    SmInstallEngineActions();
    if (ResInit() != 0 || TriggersInit() != 0 || PhysXInit() != 0) return false;
    ResFixupInstall();  // the renderer's readers of what the game loads: fonts and geometry
    if (gameInit() != 0 || GameStart() != 0) return false;
    GameScenePlayerInit();
    GameTimingStep(gNow, true);
    AtStart();
    return true;
  }();
  return ready;
}

// The display callback's steps after the frame time, less DrawFrame.
void FrameWithoutPicture() {
  gNow += 16;
  GameTimingStep(gNow, false);
  GameTiming* t = GameGetTiming();
  ObjSetFrameClock(t->frameDelta > 0 ? t->frameDelta : 0, t->frameClock);
  AudLoop();
  SysFrameTick();
  TrigFrameUpdate();
  ObjExecAll();
  PhysXStep();
  ProcSchedule();
  ObjPreFrame();
  GameLoaderLoop(NBLoadStep, SysTimeMs, t->loaderBudgetMs);
  GameScenePlayerStep(1000, 10);
  GameTicketErrorText();
  ObjSweep();
  ResFlushUnloaded();
}

constexpr int kSettleFrames = 600;  // the scene loaded and playing: ten seconds of game time

void BM_GameFrameWithoutPicture(benchmark::State& state) {
  if (!SetUpGame()) {
    state.SkipWithError("the game did not start over the data tree");
    return;
  }
  for (int i = 0; i < kSettleFrames; i++) FrameWithoutPicture();
  for (auto _ : state) FrameWithoutPicture();
}
BENCHMARK(BM_GameFrameWithoutPicture);

// Every attract pass plays the self-playing game: its tower, drops and effects.
void BM_GameFrameWithoutPictureInPlay(benchmark::State& state) {
  if (!SetUpGame()) {
    state.SkipWithError("the game did not start over the data tree");
    return;
  }
  static bool playing = [] {
    respExecString("fc(fcAtStart atautoplay)");
    for (int i = 0; i < kSettleFrames; i++) FrameWithoutPicture();
    return true;
  }();
  (void)playing;
  for (auto _ : state) FrameWithoutPicture();
}
BENCHMARK(BM_GameFrameWithoutPictureInPlay);

void BM_FrameBudgetOneMs(benchmark::State& state) {
  for (auto _ : state) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < end) {
    }
  }
}
BENCHMARK(BM_FrameBudgetOneMs);

int gMenuTexts;
void CountText(const char*, int, uint32_t, float, float, int) { gMenuTexts++; }

bool OpenMenus() {
  static bool open = [] {
    GameHooks g{};
    g.diagStartMenus = DiagStartMenus;
    GameSetHooks(&g);
    if (DiagStartMenus() != 0) return false;
    for (int i = 0; i < 30; i++) FrameWithoutPicture();  // the fonts loaded and the page drawn
    return DiagGetState()->current == DiagPage(DIAG_PG_MAIN_MENU);
  }();
  return open;
}

void BM_MainMenuFrame(benchmark::State& state) {
  if (!SetUpGame() || !OpenMenus()) {
    state.SkipWithError("the menus did not open over the data tree");
    return;
  }
  DiagSetTextTrace(CountText);
  gMenuTexts = 0;
  for (auto _ : state) FrameWithoutPicture();
  DiagSetTextTrace(nullptr);
  state.counters["texts"] = benchmark::Counter(gMenuTexts, benchmark::Counter::kAvgIterations);
  // What the frame made: the text objects in the menu's string group.
  int made = 0;
  if (ObjGrp* g = DiagMenuTexts())
    for (N2* n = ObjFirstKid(&g->h.o.lnk); n && n->type != N2_HEAD; n = n->next) made += n->sub == OBJ_STR;
  state.counters["made"] = made;
}
BENCHMARK(BM_MainMenuFrame);

void BM_MainMenuFrameSavingEachFrame(benchmark::State& state) {
  if (!SetUpGame() || !OpenMenus()) {
    state.SkipWithError("the menus did not open over the data tree");
    return;
  }
  for (auto _ : state) {
    FrameWithoutPicture();
    AudAddUpTime();
  }
  // Each call saved the block: its three copies were written and synced.
  if (AudGetBlock(AUD_BLK_AUDIT)->dirty) state.SkipWithError("the audit block was not saved");
}
BENCHMARK(BM_MainMenuFrameSavingEachFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
