// The game's init and start over the built data tree, with a recording double in the game's
// hook table: the init's messages and result, the start's order of calls and console lines, the
// data-file check and its adjustment, the first program, the standing cameras, the classes and
// the first frame's retries.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audits/adj.h"
#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "core/core.h"
#include "core/cryptstream.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/game_sm_types.h"
#include "game/gcon.h"
#include "objects/dndt.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "render/render.h"
#include "render/render_hooks.h"
#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;

const char* kLog = "ordwynuser/log/syslog_tz5.txt";

std::vector<std::string> gCalls;
int gCheckResult = GAME_FILE_CHECK_NONE;
int gFailInit;  // 1 joystick, 2 card reader, 3 records, 4 telemetry

void Rec(const std::string& s) { gCalls.push_back(s); }
int Joystick() { return gFailInit == 1 ? -1 : 0; }
int Card() { return gFailInit == 2 ? -1 : 0; }
int Prts() { return gFailInit == 3 ? -1 : 0; }
int Telemetry(const char*, int lut, const char*, int fields) {
  Rec("telemetry " + std::to_string(lut > 0) + std::to_string(fields > 0));
  return gFailInit == 4 ? -1 : 0;
}
int Switch(int sw, GameSwitchFn) { return Rec("switch " + std::to_string(sw)), 0; }
void Comms(int on) { Rec("comms " + std::to_string(on)); }
// Start-up sets the minimum only: a maximum given here would be stored as the volume's upper limit.
int Limits(int* lower, int* upper, int set) {
  return Rec("volume " + std::to_string(*lower) + (upper ? " max " : " ") + std::to_string(set)), 0;
}
void TimeZone() { Rec("timezone"); }
int Jamma(int op, int a, int b) {
  Rec("jamma " + std::to_string(op) + " " + std::to_string(a) + " " + std::to_string(b));
  return 0;
}
int CardOpen(int type, char* version, int size) {
  Rec("card " + std::to_string(type));
  snprintf(version, size_t(size), "v9");
  return 0;
}
int Check(int passed) { return Rec("check " + std::to_string(passed)), gCheckResult; }

const GameHooks kRecording = {
    .joystickThreadInit = Joystick, .cardInit = Card, .cardOpen = CardOpen,
    .setSwitchCallback = Switch, .jammaOp = Jamma, .diagCheckAllFiles = Check,
    .sndVolumeLimits = Limits, .prtsInfoInit = Prts, .telemetryInit = Telemetry,
    .netApplyLocationTimeZone = TimeZone, .setCommsActive = Comms,
};

class GameStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path data = fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata";
    fs::path mine = fs::path(root_.path()) / "q7" / "ordwyndata";
    fs::create_directories(mine);
    for (const auto& entry : fs::directory_iterator(data))
      fs::create_symlink(entry.path(), mine / entry.path().filename());
    SetStart("");
    gCalls.clear();
    gCheckResult = GAME_FILE_CHECK_NONE;
    gFailInit = 0;
    GameSetHooks(nullptr);
    GameSetHooks(&kRecording);
    ProcInit();
    SmInstallEngineActions();
    ASSERT_EQ(ResInit(), 0);
    AudResetState();
  }
  void TearDown() override {
    GameShutdown();
    SmClose();
    ObjClose();
    ResTreeClose();
    AudResetState();
    ProcCloseList();
    GameSetHooks(nullptr);
    SysState* st = SysGetState();
    st->startCmd = st->startCmdEnd = nullptr;
    st->gameParam = st->gameParamEnd = nullptr;
    st->startCmdGiven = 0;
  }
  void SetStart(const char* text) {
    start_ = text;
    SysState* st = SysGetState();
    st->startCmd = start_.c_str();
    st->startCmdEnd = start_.c_str() + start_.size();
    st->startCmdGiven = 1;
  }
  std::vector<std::string> Console() const {
    std::vector<std::string> lines;
    for (int i = 0; i < GConWriteIndex(); i++) lines.push_back(GConLine(i));
    return lines;
  }
  int CountLog(const std::string& text) const {
    std::string log = root_.read(kLog);
    int n = 0;
    for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) n++;
    return n;
  }

  qtest::TempRoot root_;
  std::string start_;
};

TEST_F(GameStartTest, InitPrintsEachFailedStepAndGoesOn) {
  struct Case {
    int fail;
    const char* line;
    int result;
  };
  const Case cases[] = {
      {0, "", 0},
      {1, "JoystickThreadInit() failed!\n", -1},
      {2, "CardInit() failed!\n", -1},
      {3, "PrtsInfoInit() failed!\n", -1},
      {4, "TelemetryInit failed!\n", 0},  // printed; the result stays as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    gFailInit = c.fail;
    gCalls.clear();
    testing::internal::CaptureStdout();
    int rc = gameInit();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(rc, c.result);
    // Every step ran: the telemetry set-up, last, got both files.
    EXPECT_EQ(gCalls, std::vector<std::string>{"telemetry 11"});
  }
  EXPECT_FLOAT_EQ(GameBridgeTime(), 24.0f);
  EXPECT_EQ(GameConf() != nullptr, true);
}

TEST_F(GameStartTest, StartCallsItsStepsInOrderAndPrintsItsProgress) {
  ASSERT_EQ(gameInit(), 0);
  gCalls.clear();
  ASSERT_EQ(GameStart(), 0) << root_.read(kLog);
  const std::vector<std::string> calls = {
      "switch 7", "switch 8", "switch 25", "switch 26", "switch 30", "switch 31", "comms 1",
      "volume " + std::to_string(AdjGet(ADJ_MINIMUM_VOLUME)) + " 1", "timezone",
      "jamma 13 640 480", "jamma 42 1 0", "jamma 34 1 0", "jamma 40 1 0", "card 1", "check 0"};
  EXPECT_EQ(gCalls, calls);
  std::vector<std::string> console = Console();
  ASSERT_EQ(console.size(), 12u);
  EXPECT_EQ(console[0], "Quendle");
  EXPECT_EQ(console[2], "Version: 01.80.00.US RELEASE");
  EXPECT_EQ(console[4], "KFX Version: ");
  EXPECT_EQ(console[5], "Initializing...");
  EXPECT_EQ(console[6], "Starting communications interface");
  EXPECT_EQ(console[7], "Card Interface Version: v9");
  EXPECT_EQ(console[8], "Initial power-on.");
  EXPECT_EQ(console.back(), "Game starting...");
  EXPECT_TRUE(VidGetDisplayFlags() & GAME_DISPLAY_BITS);
}

// The check that checked nothing never counts; a passed check sets adjustment 20 once, after
// which the start prints the short message; a failed one marks the status and logs.
TEST_F(GameStartTest, TheFileCheckCountsAsPassedOnlyWhenItRanAndFoundNothing) {
  ASSERT_EQ(gameInit(), 0);
  ASSERT_EQ(GameStart(), 0);
  EXPECT_EQ(AdjGet(ADJ_FILE_CHECK_PASSED), 0) << "the least check passed nothing";

  gCheckResult = 3;
  GConInit();
  ASSERT_EQ(GameStart(), 0);
  EXPECT_EQ(AdjGet(ADJ_FILE_CHECK_PASSED), 0);
  EXPECT_TRUE(*GameStatusByte() & GAME_STATUS_FILE_ERROR);
  EXPECT_EQ(CountLog("GameStart(): .cf file check produced errors."), 1);
  std::vector<std::string> console = Console();
  EXPECT_NE(std::find(console.begin(), console.end(), "Please run file check in 'test' mode."), console.end());

  *GameStatusByte() = 0;
  gCheckResult = 0;
  gCalls.clear();
  GConInit();
  ASSERT_EQ(GameStart(), 0);
  EXPECT_EQ(AdjGet(ADJ_FILE_CHECK_PASSED), 1);
  GConInit();
  ASSERT_EQ(GameStart(), 0);
  console = Console();
  EXPECT_NE(std::find(console.begin(), console.end(), "Checking game files, please standby..."), console.end());
  EXPECT_EQ(std::find(console.begin(), console.end(), "Initial power-on."), console.end());
  EXPECT_EQ(gCalls.back(), "check 1");
}

TEST_F(GameStartTest, TheFirstProgramFollowsTheOptionsAndTheToolClaim) {
  struct Case {
    const char* what;
    const char* start;
    const char* str1;  // before the start
    const char* program;  // -p
    const char* str2;  // after the start
  };
  const Case cases[] = {
      {"a start-up command runs", "set(str2 ran)", "", nullptr, "ran"},
      {"-p skips the command", "set(str2 ran)", "", "tracedemo", ""},
      {"a tool's claim keeps the default from running", "set(str1 atstart) run(perm)", "tool2", nullptr, ""},
      {"a tool's claim lets another command run", "set(str2 ran)", "tool2", nullptr, "ran"},
  };
  ASSERT_EQ(gameInit(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetStart(c.start);
    SysState* st = SysGetState();
    st->gameParam = c.program;
    st->gameParamEnd = c.program ? c.program + strlen(c.program) : nullptr;
    ASSERT_EQ(GameStart(), 0);
    snprintf(respStrVar(1), RESP_STR_SIZE, "%s", c.str1);
    respStrVar(2)[0] = 0;
    // GameStart resets the tree; the program runs at its end, so run it again with the state set.
    ASSERT_EQ(GameStart(), 0);
    EXPECT_STREQ(respStrVar(2), c.str2);
    if (std::string(c.str1) == "tool2") EXPECT_STREQ(respStrVar(1), "tool2");
  }
}

// The markers and cameras the start makes, in their order in the object root.
TEST_F(GameStartTest, StandingCamerasAndMarkersFollowEachOtherInTheRoot) {
  ASSERT_EQ(gameInit(), 0);
  ASSERT_EQ(GameStart(), 0);
  const std::vector<std::string> wanted = {"cam3", "camf3", "cam2dF", "camf2", "hud", "camScr",
                                           "cam2dT", "lastMrk", "concam"};
  std::vector<std::string> seen;
  N2* head = &ObjGetWorldRecord()->root;
  for (N2* n = head->next; n != head; n = n->next) {
    if (n->type != N2_OBJ || (n->sub != OBJ_MRK && n->sub != OBJ_CAM)) continue;
    std::string name = reinterpret_cast<ObjHead*>(n)->name;
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) seen.push_back(name);
  }
  EXPECT_EQ(seen, wanted);
}

// The five classes over the header: every parameter structure declared as the game has it, the
// tables in full, a row's id replaced by a later table, and a plugged handler in every table.
TEST_F(GameStartTest, TheClassesHoldTheGameTablesOverTheEngineActions) {
  ASSERT_EQ(gameInit(), 0);
  SM_Handler mine = [](SM_Instance*, void*, void*, uns32*) { return int(SM_END); };
  ASSERT_EQ(GameActionSetHandler(143, mine), 0);
  EXPECT_EQ(GameActionSetHandler(213, mine), -1) << "213 is not used";
  ASSERT_EQ(GameStart(), 0) << root_.read(kLog);
  int n[GAME_TABLE_COUNT];
  for (int t = 0; t < GAME_TABLE_COUNT; t++) GameActionRows(t, &n[t]);
  EXPECT_EQ(n[GAME_TABLE_SCENE], 71);
  EXPECT_EQ(n[GAME_TABLE_BLOCK], 12);
  EXPECT_EQ(n[GAME_TABLE_TILE], 9);
  SM_Machine* scene = SmFindMachine("SceneDispatch");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->paramSize, sizeof(SM_Block_Params));
  for (const char* tile : {"TileMotion", "TileEventMotion", "TileScale", "TileColor"}) {
    SM_Machine* m = SmFindMachine(tile);
    ASSERT_NE(m, nullptr) << tile;
    EXPECT_EQ(sm_find_instruction_by_id(m, 143)->handler, mine) << tile;
    EXPECT_NE(sm_find_instruction(m, "TILE_MOTION"), nullptr);
    EXPECT_NE(sm_find_instruction(m, "SLEEP"), nullptr) << "the engine's actions follow";
  }
  EXPECT_EQ(sm_find_instruction_by_id(scene, 143)->handler, mine);
  EXPECT_NE(sm_find_instruction(scene, "BLOCK_CHECK_LANDED"), nullptr);
  EXPECT_NE(sm_find_instruction(scene, "WAITFOR"), nullptr);
  GameActionSetHandler(143, nullptr);

  struct Type {
    const char* name;
    size_t size;
  };
  const Type types[] = {
      {"SM_Block_Params", sizeof(SM_Block_Params)}, {"SM_TileParams", sizeof(SM_TileParams)},
      {"SM_SetLinkNameParams", sizeof(SM_SetLinkNameParams)}, {"SM_PhysxAddParams", sizeof(SM_PhysxAddParams)},
      {"SM_AddCamParams", sizeof(SM_AddCamParams)}, {"SM_LoadAddQ7Params", sizeof(SM_LoadAddQ7Params)},
      {"SM_PhysxRemoveParams", sizeof(SM_PhysxRemoveParams)}, {"SM_ProgDoEventParams", sizeof(SM_ProgDoEventParams)},
      {"SM_HandleCreateParams", sizeof(SM_HandleCreateParams)}, {"SM_TimedScaleParams", sizeof(SM_TimedScaleParams)},
      {"SM_TimedTransParams", sizeof(SM_TimedTransParams)},
      {"SM_TimedColorChangeParams", sizeof(SM_TimedColorChangeParams)},
  };
  for (const Type& t : types) EXPECT_EQ(dndt_type_size(SmGetRegistry(), t.name), t.size) << t.name;
  // Every parameter type a row names is declared.
  for (int t = 0; t < GAME_TABLE_COUNT; t++) {
    int count = 0;
    const SM_ActionDef* rows = GameActionRows(t, &count);
    for (int i = 0; i < count; i++)
      if (strcmp(rows[i].paramType, "NULL") != 0)
        EXPECT_GT(dndt_type_size(SmGetRegistry(), rows[i].paramType), 0u) << rows[i].paramType;
  }
}

// A start that fails draws nothing and asks for the next frame; each failure is logged once
// while it lasts, and the frame after a repair starts the game.
TEST_F(GameStartTest, AFailedFirstFrameIsLoggedOnceAndRetried) {
  ASSERT_EQ(VidInit(), 0);
  ASSERT_EQ(gameInit(), 0);
  const std::string header = "q7/ordwyndata/eheaders";
  fs::remove(fs::path(root_.path()) / "q7/ordwyndata/eheaders");
  fs::create_directories(fs::path(root_.path()) / header);
  for (int frame = 0; frame < 3; frame++) GameDisplayFrame();
  EXPECT_EQ(CountLog("GameStart(): ResStartup() FAILED! (-9293)"), 1) << root_.read(kLog);
  EXPECT_FALSE(GameGetTiming()->started);
  fs::remove_all(fs::path(root_.path()) / header);
  fs::create_symlink(fs::path(QUENDLE_TEST_DATA_ROOT) / "q7/ordwyndata/eheaders",
                     fs::path(root_.path()) / header);
  GameDisplayFrame();
  EXPECT_TRUE(GameGetTiming()->started) << root_.read(kLog);
  EXPECT_EQ(CountLog("FAILED"), 1) << root_.read(kLog);
  RenderInstallHooks();  // the object layer reads the display flags the start set
  EXPECT_TRUE(ObjGetHooks()->renderFlags() & OBJ_RENDER_DISPLAY_OBJECTS);
  ObjSetHooks(nullptr);
  respSetHooks(nullptr);
  ResSetHooks(nullptr);
  VidSetDisplayFlags(0);
}

// The tap-out commands through "fc": the count of tap-outs left, and player 1's button 1
// pressed since the reset, written into the result element "$n".
uint32_t gButton1;
uint32_t Button1(int sw) { return sw == 17 ? gButton1 : 0; }

TEST_F(GameStartTest, TheTapOutCommandsCountDownAndSeeTheButton) {
  ASSERT_EQ(gameInit(), 0);
  ASSERT_EQ(GameStart(), 0);
  const GameHooks h = {.switchWord = Button1};
  GameSetHooks(&h);
  RespCell block[8];
  auto run = [&](const char* text) {
    RespBlockInit(block, 8);
    for (int i = RESP_BLOCK_HEAD; i < 8; i++) block[i] = 7;
    respExecStringEx(nullptr, block, nullptr, text, text + strlen(text));
    return block[RESP_BLOCK_HEAD + 1];
  };
  gButton1 = 4;
  run("fc(fcTapOutReset 2)");
  EXPECT_EQ(run("fc(fcTapOut $1)"), 0) << "not pressed, tap-outs left";
  gButton1 = 5;  // pressed
  EXPECT_EQ(run("fc(fcTapOut $1)"), 2);
  EXPECT_EQ(run("fc(fcTapOut $1)"), 1) << "none left";
  EXPECT_EQ(run("fc(fcTapOut 1)"), 7) << "no $: nothing written";
  EXPECT_EQ(run("fc(fcTapOut $9)"), 7) << "outside the block: nothing written";
  run("fc(fcTapOutReset 1)");
  EXPECT_EQ(run("fc(fcTapOut $1)"), 0) << "the reset takes the press as old";
}

// A dispenser running dry: ignored during play, in the menus and with the screen switched off;
// during the play-again offer or in attract the cabinet goes to mode 6, and it stays there
// while tickets are owed, even once the dispenser is refilled.
int gDispenserEmpty;
int Dispenser(int) { return gDispenserEmpty; }

TEST_F(GameStartTest, ADryDispenserTakesTheCabinetOutOfTicketsOnlyBetweenPlays) {
  ASSERT_EQ(gameInit(), 0);
  ASSERT_EQ(GameStart(), 0);
  const GameHooks h = {.ioTicketStatus = Dispenser};
  GameSetHooks(&h);
  struct Case {
    int mode, state, screenAdj;
    int after;
  };
  const Case cases[] = {
      {CAB_MODE_GAME, GAME_STATE_RUNNING, 1, CAB_MODE_GAME},
      {CAB_MODE_GAME, GAME_STATE_WON, 1, CAB_MODE_GAME},
      {CAB_MODE_GAME, GAME_STATE_LOST, 1, CAB_MODE_GAME},
      {CAB_MODE_OPERATOR, GAME_STATE_NONE, 1, CAB_MODE_OPERATOR},
      {CAB_MODE_ATTRACT, GAME_STATE_NONE, 0, CAB_MODE_ATTRACT},
      {CAB_MODE_GAME, GAME_STATE_PLAY_AGAIN, 1, CAB_MODE_OUT_OF_TICKETS},
      {CAB_MODE_ATTRACT, GAME_STATE_NONE, 1, CAB_MODE_OUT_OF_TICKETS},
  };
  AdjSet(ADJ_TICK_USE, 1, 0);
  gDispenserEmpty = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.state));
    AdjSet(ADJ_OUTOFTIXSCREEN, c.screenAdj, 0);
    GameSetCabMode(c.mode);
    GameSetState(c.state);
    GameOutOfTickets(0);
    EXPECT_EQ(GameGetCabMode(), c.after);
  }
  EXPECT_TRUE(GameOutOfTicketsShown());
  AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = 3;
  gDispenserEmpty = 0;
  GameOutOfTicketsPoll();
  EXPECT_FALSE(GameOutOfTicketsShown()) << "refilled: the screen goes";
  EXPECT_EQ(GameGetCabMode(), CAB_MODE_OUT_OF_TICKETS) << "still owed";
  AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = 0;
  GameOutOfTicketsPoll();
  EXPECT_FALSE(GameOutOfTicketsShown());
  GameSetCabMode(0);
  GameSetState(0);
}

}  // namespace
