// GameStart retried over a damaged type header: each reason is logged once while it lasts, the
// audits load at the first try and never again, and a start that succeeds ends the report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "core/core.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/proc.h"
#include "game/game.h"
#include "gunshell/slot_table.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "render/render.h"
#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;

const char* kLog = "ordwynuser/log/syslog_tz5.txt";
const std::string kHeader = "q7/ordwyndata/eheaders/core_statemachines_datatypes.h";
const char* kHeaderPath = "/q7/ordwyndata/eheaders/core_statemachines_datatypes.h";

class GameStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The built data tree's folders as links, and a header folder of the test's own.
    fs::path data = fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata";
    fs::path mine = fs::path(root_.path()) / "q7" / "ordwyndata";
    fs::create_directories(mine / "eheaders");
    for (const auto& entry : fs::directory_iterator(data))
      if (entry.path().filename() != "eheaders")
        fs::create_symlink(entry.path(), mine / entry.path().filename());
    // The other headers as they are built; the engine's own is the one each case damages.
    for (const auto& entry : fs::directory_iterator(data / "eheaders"))
      if (entry.path().filename() != "core_statemachines_datatypes.h")
        fs::create_symlink(entry.path(), mine / "eheaders" / entry.path().filename());
    whole_ = qtest::ReadFile((data / "eheaders" / "core_statemachines_datatypes.h").string());
    root_.write(kHeader, whole_);
    ASSERT_GT(whole_.size(), 64u);
    SysState* st = SysGetState();
    static const char kNothing[] = "";
    st->startCmd = st->startCmdEnd = kNothing;  // no first program
    st->startCmdGiven = 1;
    ProcInit();
    ASSERT_EQ(ResInit(), 0);
    AudResetState();
    SlotOpsInstall();  // the gun shell's slot tables, as the process entry installs them
    ASSERT_EQ(gameInit(), 0);
  }
  void TearDown() override {
    SmClose();
    ObjClose();
    ResTreeClose();
    AudResetState();
    ProcCloseList();
    SysState* st = SysGetState();
    st->startCmd = st->startCmdEnd = nullptr;
    st->startCmdGiven = 0;
  }
  int Count(const std::string& text) const {
    std::string log = root_.read(kLog);
    int n = 0;
    for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) n++;
    return n;
  }

  qtest::TempRoot root_;
  std::string whole_;
};

// What a frame's try leaves in the header folder, and the failure line it must give once.
struct HeaderCase {
  const char* what;
  int (*make)(const std::string& whole, const std::string& text, std::string* file);
  int rc;
  const char* line;
};

int CutFile(const std::string& whole, const std::string&, std::string* file) {
  *file = whole.substr(0, whole.size() / 2);
  return 0;
}
int NoFile(const std::string&, const std::string&, std::string*) { return 1; }
// Enciphered whole, but the text stops after the first class structure or inside one.
int CutTextAt(const std::string& text, size_t cut, std::string* file) {
  if (cut == std::string::npos) return -1;
  if (FsWriteCipherFile(kHeaderPath, text.data(), int(cut)) != 0) return -1;
  return 2;
}
int CutTextAfterAStructure(const std::string&, const std::string& text, std::string* file) {
  size_t end = text.find("} SM_GP_Params;");
  return CutTextAt(text, end == std::string::npos ? end : end + 15, file);
}
int CutTextInsideAStructure(const std::string&, const std::string& text, std::string* file) {
  return CutTextAt(text, text.find("int recoveryPoint;"), file);
}

const HeaderCase kHeaderCases[] = {
    {"enciphered file cut short", CutFile, -9295,
     "SmInit(): /q7/ordwyndata/eheaders/core_statemachines_datatypes.h is damaged or cut short (-9295)"},
    {"no file", NoFile, -9293,
     "SmInit(): /q7/ordwyndata/eheaders/core_statemachines_datatypes.h cannot be opened (-9293)"},
    {"text ends after a structure", CutTextAfterAStructure, -1,
     "SmInit(): class CoreSceneDispatch: /q7/ordwyndata/eheaders/core_statemachines_datatypes.h "
     "does not declare SM_Scene_Params (-1)"},
    {"text ends inside a structure", CutTextInsideAStructure, -997,
     "SmInit(): /q7/ordwyndata/eheaders/core_statemachines_datatypes.h does not parse (-997)"},
};

TEST_F(GameStartTest, EachReasonIsLoggedOnceAndTheAuditsLoadOnce) {
  char* text = nullptr;
  int length = 0;
  ASSERT_EQ(FsReadCipherFile(kHeaderPath, &text, &length), 0);
  const std::string plain(text, size_t(length - 1));
  MemFree(text);

  bool first = true;
  for (const HeaderCase& c : kHeaderCases) {
    SCOPED_TRACE(c.what);
    std::string file;
    fs::remove(root_.path() + "/" + kHeader);
    int made = c.make(whole_, plain, &file);
    ASSERT_GE(made, 0);
    if (made == 0) root_.write(kHeader, file);
    for (int frame = 0; frame < 3; frame++) EXPECT_EQ(GameStart(), c.rc);
    EXPECT_EQ(Count(c.line), 1) << root_.read(kLog);
    EXPECT_EQ(Count("GameStart(): ResStartup() FAILED! (" + std::to_string(c.rc) + ")"), 1);
    // Loaded by the first try although the state machines failed; a count made since is kept
    // by the later tries, which do not read the files again.
    ASSERT_TRUE(AudIsLoaded());
    if (first) AudAuditWords()[AUD_WATCHDOGS] = 41;
    first = false;
    EXPECT_EQ(AudAuditWord(AUD_WATCHDOGS), 41);
  }

  root_.write(kHeader, whole_);
  EXPECT_EQ(GameStart(), 0) << root_.read(kLog);
  EXPECT_EQ(AudAuditWord(AUD_WATCHDOGS), 41);
  // A success ends the report: the same failure afterwards is news again.
  root_.write(kHeader, whole_.substr(0, whole_.size() / 2));
  EXPECT_EQ(GameStart(), -9295);
  EXPECT_EQ(Count(kHeaderCases[0].line), 2);
}

// The frame switches the executor's display objects on at its first call, whatever the start
// gives: the renderer's flag, which the object layer reads.
TEST_F(GameStartTest, TheFirstFrameSwitchesDisplayObjectsOn) {
  ASSERT_EQ(VidInit(), 0);
  EXPECT_EQ(VidGetDisplayFlags(), uint32_t(VID_DISPLAY_INIT));
  EXPECT_FALSE(ObjGetHooks()->renderFlags() & OBJ_RENDER_DISPLAY_OBJECTS);
  GameDisplayFrame();
  EXPECT_TRUE(ObjGetHooks()->renderFlags() & OBJ_RENDER_DISPLAY_OBJECTS);
  EXPECT_EQ(VidGetDisplayFlags(), VID_DISPLAY_INIT | VID_DISPLAY_OBJECTS | GAME_DISPLAY_BITS)
      << "the game's own display bits too";
  VidSetDisplayFlags(0);
}

}  // namespace
