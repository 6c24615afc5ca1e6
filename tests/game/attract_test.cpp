// The attract loop under an injected game clock with a recording scene player: the scenes of
// each pass, the sound step, a coin resuming the pass, the update check and the ads; the credit
// line, the connection state and the signal bars; and the game's script functions through fc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "game/game_credits.h"
#include "game/game_lamps.h"
#include "game/game_local.h"
#include "game/game_script.h"
#include "objects/objects.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "objects/util.h"
#include "cmdlang/res_load.h"
#include "render/res_fixup.h"
#include "support/testroot.h"

namespace {

struct Rec {
  std::vector<std::string> scenes;  // "pass:name"
  std::vector<std::string> sound;   // "pass:mute" / "pass:vol"
  std::vector<int> lamps, played;
  std::vector<std::string> adChecks;
  uint32_t busyUntil = 0;
  int patches = 0, adShown = -1;
  int restart = -1;  // the last update check's restart flag
  int64_t now = 0;
  int online0 = 0, eth = 0, retryMax = 0;
};
Rec gRec;
uint32_t gClock;

std::string P(const char* what) { return std::to_string(AtPassCounter()) + ":" + what; }

class AttractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRec = Rec{};
    gClock = 1000;
    AudResetState();
    ASSERT_EQ(AudInit(), 0);
    AudLoadAllData();
    ProcInit();
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, intptr_t(&gClock));
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(ResInit(), 0);
    GameSetHooks(nullptr);
    GameHooks g{};
    g.lampSeqStart = [](int s, int) { return gRec.lamps.push_back(s), 0; };
    GameSetHooks(&g);
    GameAttractHooks h{};
    h.scenePlay = [](const char* n) { return gRec.scenes.push_back(P(n)), gRec.busyUntil = gClock + 48, 0; };
    h.sceneBusy = [] { return int(gClock < gRec.busyUntil); };
    h.clearWorld = [](int) {};
    h.sndMute = [] { gRec.sound.push_back(P("mute")); };
    h.sndSetVolume = [](int) { return gRec.sound.push_back(P("vol")), 0; };
    h.sndPlayNum = [](int n) { return gRec.played.push_back(n), 0; };
    h.timeNow = [] { return gRec.now; };
    h.patchStart = [](int restart) { return gRec.restart = restart, ++gRec.patches, 0; };
    h.netOnlineModeIs0 = [] { return gRec.online0; };
    h.netEth0LinkUp = [] { return gRec.eth; };
    h.netRetryAtMax = [] { return gRec.retryMax; };
    h.netIfHasAddress = [](const char*) { return 0; };
    GameAttractSetHooks(nullptr);
    GameAttractSetHooks(&h);
    AtInit();
    GameScriptInstallForTest();
  }
  void TearDown() override {
    GameKillProcGroup2();
    ProcCloseList();
    GameAttractSetHooks(nullptr);
    GameSetHooks(nullptr);
    ObjClose();
    ResTreeClose();
    // ResTreeClose frees only a tree that ResTreeInit set up, which this fixture skips: without
    // this the next test's ResInit drops the loaded records unfreed.
    ResFreeAll();
    AudResetState();
  }
  static void GameScriptInstallForTest() { GameInstallScriptCommands(); }
  // Frames of 16 ms until the pass counter reaches pass (or a limit).
  void RunTo(int pass) {
    for (int i = 0; i < 20000 && AtPassCounter() < pass; i++) Frame();
  }
  void Frame() {
    gClock += 16;
    GameGetTiming()->frameClock = gClock;
    ProcSchedule();
  }
  qtest::TempRoot root_;
};

TEST_F(AttractTest, EachPassPlaysItsSceneAndTheCoinPageEveryFifthPass) {
  struct Case {
    int tickUse;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {1, {"0:coinpage", "1:ateasytoplay", "2:ordwynqn", "3:ateasytoplay", "4:atautoplay", "5:coinpage",
           "5:ateasytoplay", "6:ordwynattract", "7:instructionspage"}},
      {0, {"0:coinpage", "2:ordwynqn", "4:atautoplay", "5:coinpage", "6:ordwynattract", "7:instructionspage"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tickUse);
    GameKillProcGroup2();
    AtInit();
    gRec.scenes.clear();
    AdjSet(ADJ_TICK_USE, c.tickUse, 0);
    ASSERT_EQ(AtStart(), 0);
    EXPECT_EQ(GameGetCabMode(), CAB_MODE_ATTRACT);
    RunTo(9);
    std::vector<std::string> got(gRec.scenes.begin(), gRec.scenes.end());
    while (!got.empty() && got.back()[0] == '9') got.pop_back();
    EXPECT_EQ(got, c.want);
  }
  // Every scene pass starts a variant of a set and the flash in front of it.
  ASSERT_GE(gRec.lamps.size(), 2u);
  EXPECT_EQ(gRec.lamps[1], GAME_LAMPS_FLASH);
  EXPECT_GE(gRec.lamps[0], GAME_LAMPS_A0);
}

TEST_F(AttractTest, PassZeroShowsTheCoinPageThenTheRunningAdAndSkipsARefusedName) {
  struct Case {
    const char* name;
    bool checked;
  };
  const Case cases[] = {{"promo.jpg", true}, {"../../etc/passwd", false}, {"a/b.jpg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const char* sName;
    sName = c.name;
    GameAttractHooks h = GameAttract();
    h.adScheduleState = [](int i) { return int(i == 3 || i == 7); };
    h.adDisplayEnd = [](int) { return uint64_t(0); };
    h.adSetDisplayTime = [](int i) { gRec.adShown = i; };
    h.adFileName = [](int) { return sName; };
    h.adFileExists = [](const char* n) { return gRec.adChecks.push_back(n), 0; };
    GameAttractSetHooks(&h);
    GameKillProcGroup2();
    AtInit();
    gRec.scenes.clear(), gRec.adChecks.clear();
    ASSERT_EQ(AtStart(), 0);
    RunTo(1);
    ASSERT_FALSE(gRec.scenes.empty());
    EXPECT_EQ(gRec.scenes[0], "0:coinpage");
    EXPECT_EQ(gRec.adShown, 3) << "the first running record for counter 0";
    EXPECT_EQ(AtGetState()->adCounter, 1u);
    EXPECT_EQ(gRec.adChecks.size(), c.checked ? 1u : 0u);
  }
}

TEST_F(AttractTest, TheAttractSoundFollowsTheSetting) {
  struct Case {
    int sounds;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {0, {"0:mute", "5:mute"}},
      {1, {"0:vol", "5:mute", "13:vol", "19:mute"}},
      {2, {"0:vol"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sounds);
    GameKillProcGroup2();
    AtInit();
    gRec.sound.clear();
    AdjSet(ADJ_ATTRACT_SOUNDS, c.sounds, 0);
    ASSERT_EQ(AtStart(), 0);
    RunTo(20);
    std::vector<std::string> got;
    for (const std::string& s : gRec.sound)
      if (std::stoi(s) < 20) got.push_back(s);
    EXPECT_EQ(got, c.want);
  }
  EXPECT_FALSE(gRec.played.empty());
  EXPECT_EQ(gRec.played[0], AT_TUNE_PLAYLIST);
}

TEST_F(AttractTest, ACoinResumesThePassOnTheCoinPageWithoutASoundStep) {
  AdjSet(ADJ_TICK_USE, 1, 0);
  ASSERT_EQ(AtStart(), 0);
  RunTo(3);
  Frame();  // inside pass 3's scene
  int soundPasses = AtGetState()->soundPasses;
  gRec.scenes.clear();
  AudSetCoinsIn(4);
  GameCreditSetHooks(nullptr);  // the credits' own restart: the attract loop's
  GameCredit().atRestartCoinPage();
  for (int i = 0; i < 3; i++) Frame();
  ASSERT_FALSE(gRec.scenes.empty());
  EXPECT_EQ(gRec.scenes[0], "3:coinpage");
  EXPECT_EQ(AtGetState()->soundPasses, soundPasses);
  EXPECT_EQ(GameGetCabMode(), CAB_MODE_COIN_PAGE);
  // While the attract lock holds (an update runs), a coin does not restart the loop.
  AtGetState()->attractLock = 1;
  Proc* before = ProcFindById(GAME_ID_AT_PROC);
  GameCredit().atRestartCoinPage();
  EXPECT_EQ(ProcFindById(GAME_ID_AT_PROC), before);
}

int64_t LocalAt(int hour, int minute) {
  struct tm t = {};
  t.tm_year = 126, t.tm_mon = 5, t.tm_mday = 10, t.tm_hour = hour, t.tm_min = minute, t.tm_isdst = -1;
  return int64_t(mktime(&t));
}

TEST_F(AttractTest, TheUpdateCheckRunsOnceADayFromTheUnitsMinute) {
  std::filesystem::create_directories(std::string(getenv("QUENDLE_ROOT")) + "/ordwynsys");
  root_.write("ordwynsys/unitnumber", "47\n");
  ASSERT_EQ(GameMakeUnitName(nullptr), 47);
  AdjSet(ADJ_GAME_UPDATE_HR, 4, 0);
  ASSERT_EQ(AdjGet(ADJ_GAME_UPDATE_HR), 4);
  struct Case {
    int64_t now;
    int runs;
  };
  const Case cases[] = {
      {LocalAt(4, 16), 0},                  // before minute 47 % 30 = 17
      {LocalAt(4, 17), 1},                  // due
      {LocalAt(4, 40), 0},                  // the same hour again: not 23 hours later
      {LocalAt(5, 17), 0},                  // another hour
      {LocalAt(4, 17) + 86400 - 3600, 0},   // next day 03:17
      {LocalAt(4, 17) + 86400, 1},          // next day 04:17
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    gRec.now = c.now;
    gRec.patches = 0;
    EXPECT_EQ(AtPatchCheck(nullptr), c.runs);
    EXPECT_EQ(gRec.patches, c.runs);
    if (c.runs) EXPECT_EQ(gRec.restart, 1) << "the daily check may restart";
    EXPECT_EQ(AtStartLocked(), 0);
    EXPECT_EQ(GameAttractLocked(), 0);
  }
  // The start-up pass checks at any hour but never with the restart flag: a cabinet offline for
  // a day would otherwise restart at every start.
  gRec.now = LocalAt(9, 0);
  gRec.patches = 0;
  AtGetState()->startupPass = 1;
  EXPECT_EQ(AtPatchCheck(nullptr), 1);
  AtGetState()->startupPass = 0;
  EXPECT_EQ(gRec.patches, 1);
  EXPECT_EQ(gRec.restart, 0);
}

TEST_F(AttractTest, TheNetworkScreensWaitForTheAdaptersAddressBeforeThePasses) {
  std::filesystem::create_directories(std::string(getenv("QUENDLE_ROOT")) + "/ordwynsys/dipsw");
  root_.write("ordwynsys/dipsw/wifi_config", "SSID=x\n");
  static int sAsks, sInfoStarts;
  static std::vector<int> sSkipSwitches;
  sAsks = sInfoStarts = 0;
  sSkipSwitches.clear();
  GameHooks g = *GameGetHooks();
  g.setSwitchCallback = [](int sw, GameSwitchFn) { return sSkipSwitches.push_back(sw), 0; };
  GameSetHooks(&g);
  GameAttractHooks h = GameAttract();
  h.wifiFindUsbAdapter = [](char* n, int size) { return snprintf(n, size_t(size), "wlan0"), 1; };
  h.netIfHasAddress = [](const char* n) { return int(std::string(n) == "wlan0" && ++sAsks > 2); };
  h.serverInfoStart = [] { return ++sInfoStarts, 0; };
  GameAttractSetHooks(&h);
  ASSERT_EQ(AtStart(), 0);
  for (int i = 0; i < 40; i++) Frame();
  EXPECT_EQ(GameAttractLocked(), 1) << "the screens hold the attract loop";
  EXPECT_TRUE(gRec.scenes.empty());
  EXPECT_NE(std::find(sSkipSwitches.begin(), sSkipSwitches.end(), 7), sSkipSwitches.end());
  RunTo(1);
  EXPECT_EQ(sInfoStarts, 1);
  EXPECT_EQ(AtGetState()->resolveState, 1);
  EXPECT_EQ(GameAttractLocked(), 0);
  ASSERT_FALSE(gRec.scenes.empty());
  EXPECT_EQ(gRec.scenes[0], "0:coinpage");
  EXPECT_EQ(ObjFindByName("", OBJ_DISP), nullptr) << "the screens' clean-up left no backdrop";
}

// The start buttons skip the wait for an address: a release does nothing, a press ends the
// screens' process, and its clean-up lets the attract loop go on.
TEST_F(AttractTest, AStartButtonPressSkipsTheNetworkScreens) {
  std::filesystem::create_directories(std::string(getenv("QUENDLE_ROOT")) + "/ordwynsys/dipsw");
  root_.write("ordwynsys/dipsw/wifi_config", "SSID=x\n");
  static GameSwitchFn sSkip;
  sSkip = nullptr;
  GameHooks g = *GameGetHooks();
  g.setSwitchCallback = [](int sw, GameSwitchFn fn) { return sw == 7 ? (sSkip = fn, 0) : 0; };
  GameSetHooks(&g);
  GameAttractHooks h = GameAttract();
  h.wifiFindUsbAdapter = [](char* n, int size) { return snprintf(n, size_t(size), "wlan0"), 1; };
  h.netIfHasAddress = [](const char*) { return 0; };  // never gets one
  GameAttractSetHooks(&h);
  ASSERT_EQ(AtStart(), 0);
  for (int i = 0; i < 40; i++) Frame();
  ASSERT_EQ(sSkip, AtResolveIpSkip);
  auto running = [] { return ProcControl(nullptr, PROC_OP_ID_EXISTS, AT_ID_RESOLVE_IP) > 0; };
  ASSERT_TRUE(running());
  sSkip(7, 0);
  for (int i = 0; i < 5; i++) Frame();
  EXPECT_TRUE(running());
  EXPECT_EQ(GameAttractLocked(), 1);
  sSkip(7, 1);
  for (int i = 0; i < 5; i++) Frame();
  EXPECT_FALSE(running());
  EXPECT_EQ(AtGetState()->resolveState, 1);
  EXPECT_EQ(GameAttractLocked(), 0);
}

// The wait screen's backdrop is the black screen quad under an empty name: made without a fault
// while the screen stands, gone with the screen.
TEST_F(AttractTest, TheAddressWaitScreenMakesItsNamelessBackdropWithoutAFault) {
  std::filesystem::create_directories(root_.path() + "/q7");
  std::filesystem::create_symlink(std::filesystem::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata",
                                  root_.path() + "/q7/ordwyndata");
  ResFixupInstall();
  ASSERT_EQ(ResTreeInit(0), 0);  // the fixture's close frees what the screen loads
  ASSERT_EQ(ObjWorldSetup(), 0);
  std::filesystem::create_directories(std::string(getenv("QUENDLE_ROOT")) + "/ordwynsys/dipsw");
  root_.write("ordwynsys/dipsw/wifi_config", "SSID=x\n");
  static std::vector<std::string> sLog;
  sLog.clear();
  SysSetLogSink([](const char* line) { sLog.push_back(line); });
  GameAttractHooks h = GameAttract();
  h.wifiFindUsbAdapter = [](char* n, int size) { return snprintf(n, size_t(size), "wlan0"), 1; };
  GameAttractSetHooks(&h);
  ASSERT_EQ(AtStart(), 0);
  for (int i = 0; i < 40; i++) Frame();
  ASSERT_EQ(GameAttractLocked(), 1);
  Obj* backdrop = ObjFindByName("", OBJ_DISP);
  ASSERT_NE(backdrop, nullptr) << "the backdrop stands behind the screen's text";
  AtResolveIpSkip(7, 1);
  for (int i = 0; i < 5; i++) Frame();
  SysSetLogSink(nullptr);
  EXPECT_EQ(AtGetState()->resolveState, 1);
  EXPECT_EQ(ObjFindByName("", OBJ_DISP), nullptr) << "the clean-up kills it";
  // (This fixture has no game font loaded: the text's own font faults are not the backdrop's.)
  for (const std::string& l : sLog) {
    EXPECT_EQ(l.find("LOCKUP: 2\n"), std::string::npos) << l;
    EXPECT_EQ(l.find("respCreate"), std::string::npos) << l;
  }
}

// The coin page's command file draws the bars: five while eth0 has an address (the modem is not
// asked), otherwise as many as the modem's reading gives, asked for again at each draw. The poll
// here answers at once; the modem's own answer comes a few frames later.
TEST_F(AttractTest, TheCoinPagesCommandFileDrawsTheSignalBars) {
  std::filesystem::create_directories(root_.path() + "/q7");
  std::filesystem::create_symlink(std::filesystem::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata",
                                  root_.path() + "/q7/ordwyndata");
  ResFixupInstall();
  ASSERT_EQ(ResTreeInit(0), 0);
  ASSERT_EQ(ObjWorldSetup(), 0);
  ASSERT_EQ(respExecString("load(ordwyn)"), 0);
  ASSERT_EQ(ResLoad("compiled"), 0);  // the game's script functions, which fc finds by name
  static bool sEth0;
  static int sReading, sPolls;
  GameAttractHooks h = GameAttract();
  h.netIfHasAddress = [](const char* ifname) { return int(sEth0 && strcmp(ifname, "eth0") == 0); };
  h.cellSigStrengthStart = [](void (*answer)(int)) { return sPolls++, answer(sReading), 1; };
  GameAttractSetHooks(&h);
  struct Case {
    const char* name;
    bool eth0;
    int reading;  // the first number of the modem's "+CSQ:" answer
    int bars, polls;
  } cases[] = {
      {"eth0 has an address", true, 17, 5, 0},
      {"+CSQ: 17,99 without eth0", false, 17, 3, 1},
      {"no reading (99)", false, 99, 0, 1},
      {"the strongest reading", false, 31, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sEth0 = c.eth0, sReading = c.reading, sPolls = 0;
    ASSERT_EQ(resRunCF("sigbars"), 0);
    std::vector<float> xs;
    for (Obj* bar = ObjFindDispByName("cuGreen"); bar && xs.size() <= size_t(c.bars);
         bar = ObjFindDispByName("cuGreen")) {
      auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(bar));
      ASSERT_NE(v, nullptr);
      EXPECT_FLOAT_EQ(v->translation[1], 1.1f);
      xs.push_back(v->translation[0]);
      ObjKill(bar);
    }
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(int(xs.size()), c.bars);
    for (int i = 0; i < c.bars; i++) EXPECT_NEAR(xs[size_t(i)], 3.0f + 1.906f * float(i), 1e-4f) << i;
    EXPECT_EQ(sPolls, c.polls);
  }
}

TEST_F(AttractTest, SignalValuesGiveBars) {
  const int cases[][2] = {{99, 0}, {31, 5}, {1, 1}, {0, 0}, {7, 2}, {25, 5}};
  for (const auto& c : cases) {
    AtSigBarsCallback(c[0]);
    EXPECT_EQ(AtGetState()->signalBars, c[1]) << c[0];
  }
}

// ---- Script functions through fc -------------------------------------------------------------------

class ScriptTest : public AttractTest {
 protected:
  RespCell params[2 + 4];
  void SetUp() override {
    AttractTest::SetUp();
    RespBlockInit(params, 2 + 4);
    ASSERT_EQ(ResLoad("compiled"), 0);
  }
  int Run(const char* text) { return respExecStringEx(nullptr, nullptr, params, text, nullptr); }
  void Set(int a, int b, int c, int d) { params[2] = a, params[3] = b, params[4] = c, params[5] = d; }
  int32_t Get(int i) { return int32_t(params[2 + i]); }
};

// After a failed data-file check the start shows the warning; a second start (a start command
// that runs the loop again) keeps that one warning instead of a refused second process.
TEST_F(ScriptTest, ASecondStartDuringTheDataFileWarningKeepsTheOneWarning) {
  static std::vector<std::string> sLog;
  sLog.clear();
  SysSetLogSink([](const char* line) { sLog.push_back(line); });
  *GameStatusByte() |= GAME_STATUS_FILE_ERROR;
  EXPECT_EQ(Run("fc(fcAtStart)"), 0);
  EXPECT_EQ(Run("fc(fcAtStart ordwynattract)"), 0);
  *GameStatusByte() &= uint8_t(~GAME_STATUS_FILE_ERROR);
  SysSetLogSink(nullptr);
  EXPECT_NE(ProcFindById(GAME_ID_FILE_WARNING), nullptr);
  for (const std::string& l : sLog) EXPECT_EQ(l.find("LOCKUP"), std::string::npos) << l;
}

TEST_F(ScriptTest, IMathStoresItsResultInTheDestination) {
  struct Case {
    const char* text;
    int32_t want;
  };
  const Case cases[] = {
      {"fc(fciMath 4 $0 7 0)", 0},  // divide by 0
      {"fc(fciMath 0 $0 3 3)", 0},     // equal
      {"fc(fciMath 0 $0 2 3)", -1},
      {"fc(fciMath 0 $0 $1 2)", 1},    // $1 = 5
      {"fc(fciMath 1 0 $1 $2)", 14},   // plain destination index, 5 + 9
      {"fc(fciMath 2 $0 $1 $9)", -4},  // $9 names no variable: the number 9
      {"fc(fciMath 3 $0 -3 $2)", -27},
      {"fc(fciMath 4 $0 -7 2)", -3},   // toward zero
      {"fc(fciMath 5 $0 7 0)", 0},
      {"fc(fciMath 5 $0 -7 3)", -1},
      {"fc(fciMath 9 $0 1 1)", 0},
  };
  for (const Case& c : cases) {
    Set(77, 5, 9, 0);
    EXPECT_GE(Run(c.text), 0) << c.text;
    EXPECT_EQ(Get(0), c.want) << c.text;
    EXPECT_EQ(Get(1), 5) << c.text;
  }
  Set(1, 2, 3, 4);
  Run("fc(fciMath 1 $7 1 1)");  // a destination outside the array stores nothing
  Run("fc(fciMath 1 $0 1)");    // a missing argument: nothing
  EXPECT_EQ(Get(0), 1);
}

TEST_F(ScriptTest, CountersArrayAndRandomNumbers) {
  struct Case {
    const char* text;
    int32_t want[4];
  };
  const Case cases[] = {
      {"fc(fcCounterSet $2 42)", {3, 1, 42, 9}},
      {"fc(fcCounterDecr $0 5)", {-2, 1, 7, 9}},
      {"fc(fcCounterSet $4 42)", {3, 1, 7, 9}},  // no such variable
      {"fc(fcCounterSet 2 42)", {3, 1, 7, 9}},   // no "$"
      {"fc(fcArray $0 1 $1)", {7, 1, 7, 9}},     // v[0] := v[v[1] + 1]
      {"fc(fcArray $3 0 2)", {3, 1, 7, 9}},      // v[3] := v[v[2] + 0]: 7 is outside, nothing
      {"fc(fcArray $3 -1 $1)", {3, 1, 7, 3}},    // v[3] := v[0]
      {"fc(fcRandNum $1 0)", {3, 0, 7, 9}},
      {"fc(fcRandNum $1 1)", {3, 0, 7, 9}},
  };
  for (const Case& c : cases) {
    Set(3, 1, 7, 9);
    Run(c.text);
    for (int i = 0; i < 4; i++) EXPECT_EQ(Get(i), c.want[i]) << c.text << " $" << i;
  }
}

TEST_F(ScriptTest, RandomSoundsPlayOnlyRealNumbers) {
  struct Case {
    const char* text;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"fc(fcRandSnd 0 5 6)", {}},
      {"fc(fcRandSnd 1 0)", {}},
      {"fc(fcRandSnd 1 44)", {44}},
      {"fc(fcRandSnd -2 44)", {}},
  };
  for (const Case& c : cases) {
    gRec.played.clear();
    Run(c.text);
    EXPECT_EQ(gRec.played, c.want) << c.text;
  }
}

TEST_F(ScriptTest, LightKindsAndTheScaleAxisOfTheCallingObject) {
  struct Light {
    const char* kind;
    int type;
  };
  const Light lights[] = {{"amb", 1}, {"dir", 2}, {"pos", 3}, {"spot", 4}, {"ambient", 0}};
  for (const Light& l : lights) {
    std::string name = std::string("lt") + l.kind;
    Run(("fc(fcCreateLightRes " + name + " " + l.kind + " 1 0.5 0.25)").c_str());
    Res* r = ResFind(nullptr, name.c_str(), RES_LIGHT, nullptr);
    ASSERT_NE(r, nullptr) << l.kind;
    auto* d = static_cast<const LightData*>(r->data);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, l.type) << l.kind;
    EXPECT_FLOAT_EQ(d->colour[1], 0.5f);
  }
  // The calling object: fc hands the owner of a command program's run.
  Obj* made = nullptr;
  ASSERT_GE(ObjExecString("create(node .f=d2 .v)", nullptr, &made), 0);
  ASSERT_NE(made, nullptr);
  ObjVel* v = reinterpret_cast<ObjVel*>(ObjFindVel(made));
  ASSERT_NE(v, nullptr);
  const ResFtEntry* e = ResFindFunction(nullptr, "fcScaleAxis", nullptr);
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* args;
    float x, y, z;
  };
  const Case cases[] = {
      {"3 0 2)", 3, 1, 1},    // axis 2 is x
      {"2 2 1)", 3, 2, 1},    // multiplies y
      {"1 1 -1)", 3, 3, 1},   // a negative axis counts by its magnitude: y
      {"5 7 0)", 3, 3, 1},    // no such mode
      {"5 0)", 3, 3, 1},      // no axis: nothing
  };
  v->scale[0] = v->scale[1] = v->scale[2] = 1;
  for (const Case& c : cases) {
    RespCtx ctx{};
    ctx.pos = c.args;
    EXPECT_EQ(e->fn(made, &ctx), 0);
    EXPECT_FLOAT_EQ(v->scale[0], c.x) << c.args;
    EXPECT_FLOAT_EQ(v->scale[1], c.y) << c.args;
    EXPECT_FLOAT_EQ(v->scale[2], c.z) << c.args;
  }
}

TEST_F(ScriptTest, ADeadObjectInAVariableIsNeverReached) {
  Set(int32_t(0x7fff1234), 5, 0, 0);  // no live object has that address or id
  EXPECT_EQ(Run("fc(fcAniWait $0 $1)"), 0);
  EXPECT_EQ(Get(1), 0);
  EXPECT_EQ(Run("fc(fcAniRand $0 2 walk run)"), 0);
  EXPECT_EQ(Run("fc(fcPlaceObjRelativeToCamera 1 2 3 $0)"), 0);
}

TEST_F(ScriptTest, TheConnectionStateGoesToTheNamedVariable) {
  struct Case {
    int online0, eth, retryMax;
    const char* token;
    int32_t want;
  };
  const Case cases[] = {
      {1, 1, 0, "$1", 0}, {0, 0, 0, "$1", 1}, {0, 1, 1, "$1", 1},
      {0, 1, 0, "$1", 2}, {0, 1, 0, "$9", -5}, {0, 1, 0, "1", -5},
  };
  for (const Case& c : cases) {
    gRec.online0 = c.online0, gRec.eth = c.eth, gRec.retryMax = c.retryMax;
    Set(-5, -5, -5, -5);
    Run((std::string("fc(fcBrTallex ") + c.token + ")").c_str());
    EXPECT_EQ(Get(1), c.want) << c.token << " " << c.online0 << c.eth << c.retryMax;
  }
}

TEST_F(ScriptTest, TheCreditLineAlternatesPriceAndMoneyInAfter1200ms) {
  AdjSet(ADJ_START_COST, 4, 0);
  AudSetCoinsIn(2);
  GameSetCabMode(CAB_MODE_ATTRACT);
  GameGetTiming()->frameClock = 10000;
  struct Step {
    uint32_t at;
    int credits;
    const char* want;  // the start of the line's text after the font tags
  };
  const Step steps[] = {
      {10000, 2, "COST TO PLAY"}, {11000, 2, "COST TO PLAY"}, {11200, 2, "COST TO PLAY"},
      {11201, 2, "MONEY IN"},     {11300, 3, "COST TO PLAY"}, {12600, 3, "MONEY IN"},
  };
  Set(0, 0, 0, 0);
  for (const Step& s : steps) {
    GameGetTiming()->frameClock = s.at;
    AudSetCoinsIn(uint32_t(s.credits));
    Run("fc(fcCredits $0)");
    std::string text = AtGetState()->creditText;
    EXPECT_NE(text.find(s.want), std::string::npos) << s.at << ": " << text;
    EXPECT_EQ(Get(0), s.credits);
  }
  GameSetCabMode(CAB_MODE_COIN_PAGE);
  GameGetTiming()->frameClock = 20000;
  Run("fc(fcCredits $0)");
  EXPECT_NE(std::string(AtGetState()->creditText).find("MONEY IN"), std::string::npos);
  AdjSet(ADJ_FREEPLAY_DIAG, 1, 0);
  Set(0, 0, 0, 0);
  Run("fc(fcCredits $0)");
  EXPECT_NE(std::string(AtGetState()->creditText).find("FREEPLAY"), std::string::npos);
  EXPECT_EQ(Get(0), 1);
}

TEST(GameScript, TheSoundVolumeFallsWithTheDistanceAndStopsBeyond150) {
  const struct {
    float d;
    int level, want;
  } cases[] = {{150, 200, 200}, {150.5f, 200, 0}, {75, 200, 170}, {0, 200, 140}, {0, 40, 0}, {74.9f, 100, 69}};
  for (const auto& c : cases) EXPECT_EQ(GameScVolumeAt(c.d, c.level), c.want) << c.d << " " << c.level;
}

TEST(GameLamps, TheAttractTablesHaveTheirStepsAndEnd) {
  struct Case {
    int seq, steps, firstMs;
  };
  const Case cases[] = {{GAME_LAMPS_A0, 18, 65}, {GAME_LAMPS_A1, 91, 75}, {GAME_LAMPS_A2, 59, 70},
                        {GAME_LAMPS_B0, 19, 60}, {GAME_LAMPS_B1, 10, 100}, {GAME_LAMPS_B2, 19, 50},
                        {GAME_LAMPS_FLASH, 2, 50}, {GAME_LAMPS_MENU_ENTRY, 1, 50}};
  for (const Case& c : cases) {
    const LampStep* t = GameLampTable(c.seq);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(GameLampSteps(c.seq), c.steps);
    EXPECT_EQ(t[0].durationMs, c.firstMs) << c.seq;
    EXPECT_EQ(t[c.steps].durationMs, 0) << "the ending step";
  }
  EXPECT_EQ(GameLampTable(GAME_LAMPS_A1)[6].durationMs, 50);
  EXPECT_EQ(GameLampTable(GAME_LAMPS_COUNT), nullptr);
  // A1 at step 45 has all nine lit in both banks; A0 step 6 lights bank B's 0 and 1 only.
  const LampStep& full = GameLampTable(GAME_LAMPS_A1)[45];
  for (int i = 0; i < 8; i++) EXPECT_EQ(full.bank0[i] & full.bank1[i], 255);
  EXPECT_EQ(full.output0 & full.output1, 255);
  const LampStep& a06 = GameLampTable(GAME_LAMPS_A0)[6];
  EXPECT_EQ(a06.output0, 255);
  EXPECT_EQ(a06.bank1[0] & a06.bank1[1], 255);
  EXPECT_EQ(a06.bank1[2] | a06.output1, 0);
}

}  // namespace
