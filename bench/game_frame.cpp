// A frame's own work (every per-frame step but the picture: DrawFrame), over the built data tree,
// in attract with its scenes playing and in the self-playing game with blocks dropping, against
// its peer: the 1 ms budget itself, a wait of 1 ms on the steady clock. The ratio shows how much
// of the budget the frame uses.
// The same frame with the operator menus open on MAIN_MENU: every text of the page built again,
// the refresh, init hook and cursor fix run for each drawn item, the switch callbacks checked;
// once as the menus run (the menu time added when the audit clock moved a second), once with the
// menu time added and the audit block saved in every frame.
// The online pages' frames: CONN_DETAILS (the connection record, the addresses and the five times
// built every frame), and WIFI_SETUP's network list of 64 scanned networks with the service switch
// pressed in every frame (the nine rows, the details and the signal icon made again).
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
#include "operator/diag_wifi.h"
#include "operator/operator.h"
#include "cabinet/inp.h"
#include "core/root.h"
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

void BM_ConnDetailsFrame(benchmark::State& state) {
  if (!SetUpGame() || !OpenMenus()) {
    state.SkipWithError("the menus did not open over the data tree");
    return;
  }
  DiagEnterPage(DiagPage(DIAG_PG_CONN_DETAILS));
  DiagSetTextTrace(CountText);
  gMenuTexts = 0;
  for (auto _ : state) FrameWithoutPicture();
  DiagSetTextTrace(nullptr);
  DiagEnterPage(DiagPage(DIAG_PG_MAIN_MENU));
  state.counters["texts"] = benchmark::Counter(gMenuTexts, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ConnDetailsFrame);

int BenchAdapter(char* model, int modelSize, char* name, int nameSize) {
  snprintf(model, size_t(modelSize), "%s", "Ralink RT2870");
  snprintf(name, size_t(nameSize), "%s", "rausb0");
  return 1;
}
int BenchScan(const char*, DiagWifiNetwork* out, int max) {
  int n = max < DIAG_WIFI_SCAN_MAX ? max : DIAG_WIFI_SCAN_MAX;
  for (int i = 0; i < n; i++) {
    out[i] = DiagWifiNetwork{};
    snprintf(out[i].ssid, sizeof out[i].ssid, "network-with-a-long-name-%07d", i);
    snprintf(out[i].accessPointMac, sizeof out[i].accessPointMac, "00:0E:2E:5A:11:%02X", i);
    snprintf(out[i].channel, sizeof out[i].channel, "%d", i % 11 + 1);
    snprintf(out[i].quality, sizeof out[i].quality, "%d/100", 40 + i % 60);
    snprintf(out[i].signal, sizeof out[i].signal, "%d dBm", -40 - i);
    out[i].signalDbm = -40 - i;
  }
  return n;
}
int BenchBars(int dbm) { return dbm > -50 ? 10 : dbm < -100 ? 0 : (dbm + 100) / 5; }

constexpr int kDialogFrames = 3000;
std::string gSeen;
void SeeText(const char* text, int, uint32_t, float, float, int) { gSeen += text; }
bool Saw(const char* words) { return gSeen.find(words) != std::string::npos; }

void Tap(const char* key) {
  InpPostEvent(INP_EV_KEY_DOWN, key);
  InpPostEvent(INP_EV_KEY_UP, key);
  InpLoop();
}

bool OpenNetworkList() {
  static bool open = [] {
    // WiFi support as "/proc/net/wireless" tells it, under the benchmark's root.
    fs::path proc = fs::path(getenv("QUENDLE_ROOT")) / "proc";
    fs::create_directories(proc / "net");
    FILE* f = fopen((proc / "net" / "wireless").c_str(), "w");
    if (!f) return false;
    fclose(f);
    static std::string procRoot = proc.string();
    SysSetProcRoot(procRoot.c_str());
    DiagHooks h{};
    h.wifiFindUsbAdapter = BenchAdapter;
    h.wifiScanNetworks = BenchScan;
    h.wifiSignalBars = BenchBars;
    DiagSetHooks(&h);
    DiagSetTextTrace(SeeText);
    DiagEnterPage(DiagPage(DIAG_PG_WIFI_SETUP));
    for (int i = 0; i < kDialogFrames && !Saw("WOULD YOU LIKE TO SCAN"); i++) FrameWithoutPicture();
    Tap("v");  // "Scan Networks": the scan's waits, then the list
    for (int i = 0; i < kDialogFrames && !Saw("SELECT AN AVAILABLE"); i++) FrameWithoutPicture();
    DiagSetTextTrace(nullptr);
    return Saw("SELECT AN AVAILABLE");
  }();
  return open;
}

void BM_NetworkListFrame(benchmark::State& state) {
  if (!SetUpGame() || !OpenMenus() || !OpenNetworkList()) {
    state.SkipWithError("the network list did not open over the data tree");
    return;
  }
  DiagSetTextTrace(CountText);
  gMenuTexts = 0;
  for (auto _ : state) {
    Tap("6");  // the service switch scrolls the list: every row drawn again
    FrameWithoutPicture();
  }
  DiagSetTextTrace(nullptr);
  state.counters["texts"] = benchmark::Counter(gMenuTexts, benchmark::Counter::kAvgIterations);
  state.counters["selection"] = DiagWifiSetupSelection();
}
BENCHMARK(BM_NetworkListFrame);

}  // namespace
