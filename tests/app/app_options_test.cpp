// The command line, the defaults it leaves to fill, the folders, and the phase-1 chain's rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "media/media.h"
#include "support/testroot.h"

namespace {

// Checks four stages of start-up by calling them directly: option parsing, the filling of
// defaults, folder creation, and the running of init and service tables. Parse feeds arguments
// through AppParseOptions and gathers the results from SysState, the fixed step and the volume
// limit into one value that tests can compare. The tests share the global state behind
// SysGetState, so each clears what it relies on before it starts. The folder and table tests work
// under a temporary root, and the table tests read the log written there.
struct Parsed {
  int mode;
  int fullScreen;
  uint32_t step;
  int cursor;
  int nobp;
  int upper;
  std::string startCmd;
  bool startGiven;
  std::string param;
};

// Resets the state that the parser writes before each run, so no option carries over from one case
// to the next. The fixed step and the volume limits are reset through their own calls because
// clearing SysState does not reach them.
Parsed Parse(std::vector<std::string> args) {
  SysState* st = SysGetState();
  memset(st, 0, sizeof(*st));
  st->screenMode = FB_MODE_DEFAULT;
  SysSetFixedStep(0);
  int lo = 0, hi = 255;
  // The last argument 1 stores the limits; the call with 0 further down reads the upper one back.
  SndVolumeLimits(&lo, &hi, 1);
  std::vector<char*> argv;
  // Static, so the argument text outlives this call: tests go on to use SysState afterwards, and
  // its spans may point into that text. The next Parse replaces the strings, so a span must not be
  // used beyond it.
  static std::vector<std::string> keep;
  keep = args;
  keep.insert(keep.begin(), "quendle");
  for (auto& a : keep) argv.push_back(a.data());
  AppParseOptions(int(argv.size()), argv.data(), st);
  Parsed p;
  p.mode = st->screenMode;
  p.fullScreen = st->fullScreen;
  p.step = SysGetFixedStep();
  p.cursor = st->showCursor;
  p.nobp = st->noBreakpoint;
  SndVolumeLimits(nullptr, &p.upper, 0);
  p.startGiven = st->startCmdGiven;
  // The text runs from start to end pointer and is copied out here. A null start leaves the string
  // empty, which looks the same as an empty -s; startGiven tells the two apart.
  if (st->startCmd) p.startCmd.assign(st->startCmd, st->startCmdEnd);
  if (st->gameParam) p.param.assign(st->gameParam, st->gameParamEnd);
  return p;
}

// Each row gives the arguments and the six expected results. The empty row expects full screen
// although Parse cleared that field, so the parser itself sets it. Later options win: "-fs -ws"
// ends windowed, "-ws -fs" full screen. An unknown or empty mode name keeps the mode already
// chosen, as "-r1024x768 -r" stays at 5. A step without a usable number becomes 16, and "-v300" is
// held to 255.
TEST(AppOptions, Table) {
  struct Case {
    std::vector<std::string> args;
    int mode, fullScreen;
    uint32_t step;
    int cursor, nobp, upper;
  } cases[] = {
      {{}, 4, 1, 0, 0, 0, 255},
      {{"-ws", "-r1024x768"}, 5, 0, 0, 0, 0, 255},
      {{"-rnosuch"}, 4, 1, 0, 0, 0, 255},
      {{"-rDEV"}, 11, 1, 0, 0, 0, 255},
      {{"-r1024x768", "-r"}, 5, 1, 0, 0, 0, 255},
      {{"-f"}, 4, 1, 16, 0, 0, 255},
      {{"-fx"}, 4, 1, 16, 0, 0, 255},
      {{"-w25"}, 4, 1, 25, 0, 0, 255},
      {{"-f25"}, 4, 1, 25, 0, 0, 255},
      {{"-f0x20"}, 4, 1, 32, 0, 0, 255},
      {{"-w"}, 4, 1, 16, 0, 0, 255},
      {{"-fs"}, 4, 1, 0, 0, 0, 255},
      {{"-fs", "-ws"}, 4, 0, 0, 0, 0, 255},
      {{"-ws", "-fs"}, 4, 1, 0, 0, 0, 255},
      {{"-c"}, 4, 1, 0, 1, 0, 255},
      {{"-nOBP"}, 4, 1, 0, 0, 1, 255},
      {{"-nobp"}, 4, 1, 0, 0, 1, 255},
      {{"-NOBP"}, 4, 1, 0, 0, 0, 255},
      {{"-nob"}, 4, 1, 0, 0, 0, 255},
      {{"-v100"}, 4, 1, 0, 0, 0, 100},
      {{"-v300"}, 4, 1, 0, 0, 0, 255},
      {{"-vloud"}, 4, 1, 0, 0, 0, 0},
      {{"ws", "-", "-x", "-ws"}, 4, 0, 0, 0, 0, 255},
  };
  for (const Case& c : cases) {
    // Names the failing row by its arguments, since the expectations are shared by the whole
    // table.
    std::string label;
    for (auto& a : c.args) label += a + " ";
    Parsed p = Parse(c.args);
    EXPECT_EQ(p.mode, c.mode) << label;
    EXPECT_EQ(p.fullScreen, c.fullScreen) << label;
    EXPECT_EQ(p.step, c.step) << label;
    EXPECT_EQ(p.cursor, c.cursor) << label;
    EXPECT_EQ(p.nobp, c.nobp) << label;
    EXPECT_EQ(p.upper, c.upper) << label;
  }
}

TEST(AppOptions, TextSpans) {
  Parsed p = Parse({"-srun(x)", "-pmode=3 fast"});
  EXPECT_TRUE(p.startGiven);
  EXPECT_EQ(p.startCmd, "run(x)");
  EXPECT_EQ(p.param, "mode=3 fast");
  p = Parse({"-s"});
  EXPECT_TRUE(p.startGiven);
  EXPECT_EQ(p.startCmd, "");
}

// The second argument of AppFillDefaults selects the default command: 0 gives run(perm) and 5
// gives run(perm_chn).
TEST(AppDefaults, StartCommandAndFolders) {
  Parse({});
  SysState* st = SysGetState();
  AppFillDefaults(st, 0);
  EXPECT_EQ(std::string(st->startCmd, st->startCmdEnd), "set(str1 atstart) run(perm)");
  EXPECT_EQ(*st->startCmdEnd, 0) << "the span ends at the text's terminator";
  EXPECT_STREQ(st->searchPath, "/q7/ordwyndata/hd_pc;/q7/ordwyndata/ecf;/q7/ordwyndata/snd");
  EXPECT_STREQ(st->cfDir, "/q7/ordwyndata/ecf");
  EXPECT_STREQ(st->sndDir, "/q7/ordwyndata/snd");
  EXPECT_STREQ(st->adjDir, "/ordwynuser/adj");
  EXPECT_STREQ(st->audDir, "/ordwynuser/aud");
  EXPECT_STREQ(st->encDir, "/q7/ordwyndata/ehd_pc/");
  EXPECT_STREQ(st->logDir, "/ordwynuser/log/");

  // Parsing again empties the settings, so the second fill does not meet the values left by the
  // first.
  Parse({});
  strcpy(st->audDir, "/elsewhere/aud");
  AppFillDefaults(st, 5);
  EXPECT_EQ(std::string(st->startCmd, st->startCmdEnd), "set(str1 atstart) run(perm_chn)");
  EXPECT_STREQ(st->audDir, "/elsewhere/aud") << "only empty settings take the default";

  // An empty -s is kept: only a missing one is replaced.
  Parse({"-s"});
  // With a bare -s the start and end pointers are equal, and the fill must leave that empty span
  // alone.
  AppFillDefaults(st, 0);
  EXPECT_EQ(st->startCmd, st->startCmdEnd);
}

TEST(AppDefaults, FoldersAreMadeUnderTheRoot) {
  // Must exist before the folders are made: the settings hold absolute paths such as
  // /ordwynuser/adj, and the root redirects them into the temporary tree.
  qtest::TempRoot root;
  Parse({});
  AppFillDefaults(SysGetState(), 0);
  ASSERT_EQ(AppMakeFolders(SysGetState()), 0);
  for (const char* dir : {"ordwynuser/adj", "ordwynuser/aud", "ordwynuser/log", "q7/ordwyndata/ehd_pc"}) {
    struct stat sb;
    ASSERT_EQ(stat((root.path() + "/" + dir).c_str(), &sb), 0) << dir;
    EXPECT_TRUE(S_ISDIR(sb.st_mode)) << dir;
    // The mask drops the file type bits, leaving the permissions: all for the owner, read and
    // search for the group, nothing for others.
    EXPECT_EQ(sb.st_mode & 0777, 0750u) << dir;
  }
  EXPECT_EQ(AppMakeFolders(SysGetState()), 0) << "existing folders are fine";
}

}  // namespace

namespace {

// The stubs append their letter here before returning, so the list shows both which ran and in
// what order.
std::vector<std::string> g_called;
int InitA() { return g_called.push_back("A"), 0; }
int InitB() { return g_called.push_back("B"), -1; }
int InitC() { return g_called.push_back("C"), -5; }
int InitD() { return g_called.push_back("D"), 3; }

TEST(AppPhase1, EveryInitRunsAndEachFailureIsLogged) {
  qtest::TempRoot root;
  memset(SysGetState(), 0, sizeof(SysState));
  const AppInit table[] = {{"A", InitA}, {"B", InitB}, {"C", InitC}, {"D", InitD}};
  g_called.clear();
  // The result is the number of failures, not a sum or the last code: the stubs return 0, -1, -5
  // and 3, and the two negative ones count.
  EXPECT_EQ(AppRunInits(table, 4), 2);
  EXPECT_EQ(g_called, (std::vector<std::string>{"A", "B", "C", "D"}));
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find(": B() FAILED!\n"), std::string::npos);
  EXPECT_NE(log.find(": C() FAILED!\n"), std::string::npos);
  EXPECT_EQ(log.find("A()"), std::string::npos);
  EXPECT_EQ(log.find("D()"), std::string::npos) << "a positive count is success";
}

TEST(AppPhase1, TheTwentyFiveInitsInTheirOrder) {
  const char* expected[] = {"localizationInit", "SysInit", "IntInit", "MemInit", "ProcInit",
                            "FbInit", "WndInit", "InpInit", "GunInit", "CabInit", "VidInit",
                            "DrawInit", "FsInit", "NetInit", "SndInit", "ResInit", "ObjInit",
                            "TriggersInit", "NBLoadInit", "FontInit", "PhysXInit", "DispatchInit",
                            "HardwareDataInit", "PostFxInit", "gameInit"};
  int count = 0;
  const AppInit* table = AppPhase1Table(&count);
  // Stops the test on a different count, because the loop below indexes expected with it.
  ASSERT_EQ(count, 25);
  for (int i = 0; i < count; i++) EXPECT_STREQ(table[i].name, expected[i]) << i;
}

}  // namespace

namespace {

// Same recording scheme for the service stubs, whose results cover zero, two different failures
// and a positive count.
std::vector<std::string> g_services;
int ServiceOk() { return g_services.push_back("client"), 0; }
int ServiceCoinFails() { return g_services.push_back("coin"), -3; }
int ServiceLinkFails() { return g_services.push_back("link"), -7; }
int ServiceCount() { return g_services.push_back("count"), 2; }

TEST(AppPhase2, EveryServiceRunsAndAFailureEndsStartUpWithItsCode) {
  qtest::TempRoot root;
  memset(SysGetState(), 0, sizeof(SysState));
  g_services.clear();
  const AppInit mixed[] = {{"NetClientInit", ServiceOk}, {"CoinQueueInit", ServiceCoinFails},
                           {"NetCabLinkInit", ServiceLinkFails}};
  // All three run although the second fails, and the result is negative. Unlike the phase-1 lines,
  // the log lines here carry each service's own code.
  EXPECT_LT(AppRunServices(mixed, 3), 0);
  EXPECT_EQ(g_services, (std::vector<std::string>{"client", "coin", "link"}));
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find(": CoinQueueInit() FAILED! (-3)\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": NetCabLinkInit() FAILED! (-7)\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("NetClientInit"), std::string::npos);

  // The link failing alone still ends start-up; positive results are success.
  const AppInit linkOnly[] = {{"NetClientInit", ServiceCount}, {"CoinQueueInit", ServiceOk},
                              {"NetCabLinkInit", ServiceLinkFails}};
  EXPECT_LT(AppRunServices(linkOnly, 3), 0);
  const AppInit allOk[] = {{"NetClientInit", ServiceCount}, {"CoinQueueInit", ServiceOk}};
  // A positive result is not passed on: 2 and 0 together still give 0.
  EXPECT_EQ(AppRunServices(allOk, 2), 0);
}

}  // namespace
