// The system log: line prefix, empty messages, the size limit, the default folder, threads, the
// LOCKUP report, the libraries' bounded log callbacks, a full disk and the once-told damaged data.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "support/testroot.h"

namespace {

const char* kLog = "ordwynuser/log/syslog_tz5.txt";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0, nl;
  while ((nl = text.find('\n', pos)) != std::string::npos) {
    out.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  if (pos < text.size()) out.push_back(text.substr(pos));
  return out;
}

// The asctime form with its newline turned into ": ".
const std::regex kPrefix(R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] \d\d:\d\d:\d\d \d{4}: )");

struct SysLogTest : testing::Test {
  qtest::TempRoot root;
  void SetUp() override {
    memset(SysGetState(), 0, sizeof(SysState));
    SysSetFaultHooks(nullptr);
  }
  std::string Log() { return root.read(kLog); }
};

TEST_F(SysLogTest, LinesCarryTheTimePrefixAndNoNewlineOfTheirOwn) {
  SysLog("first %d\n", 1);
  SysLog("second %s", "part");
  SysLog(" more\n");
  auto lines = Lines(Log());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_search(lines[0], kPrefix)) << lines[0];
  EXPECT_EQ(lines[0].substr(26), "first 1");
  // The second call's prefix sits inside the line: the log adds no newline itself.
  EXPECT_EQ(lines[1].substr(26, 11), "second part");
  EXPECT_TRUE(std::regex_search(lines[1].substr(37), kPrefix));
  EXPECT_EQ(lines[1].substr(37 + 26), " more");
}

TEST_F(SysLogTest, EmptyMessageWritesNothing) {
  SysLog("%s", "");
  struct stat st;
  EXPECT_NE(stat((root.path() + "/" + kLog).c_str(), &st), 0) << "no file, not even a prefix";
  SysLog("x\n");
  SysLog("%s", "");
  EXPECT_EQ(Lines(Log()).size(), 1u);
}

std::vector<std::string> gSunk;
void Sink(const char* line) { gSunk.push_back(line); }

// A sink takes the formatted lines, without a time stamp, and the file is left alone until the
// sink is taken away again.
TEST_F(SysLogTest, ASinkTakesTheLinesInsteadOfTheFile) {
  gSunk.clear();
  SysSetLogSink(Sink);
  SysLog("sunk %d\n", 7);
  SysLockup(-3);
  SysSetLogSink(nullptr);
  ASSERT_GE(gSunk.size(), 2u);
  EXPECT_EQ(gSunk[0], "sunk 7\n");
  EXPECT_EQ(gSunk[1], "LOCKUP: -3\n");
  struct stat st;
  EXPECT_NE(stat((root.path() + "/" + kLog).c_str(), &st), 0);
  SysLog("filed\n");
  EXPECT_EQ(Lines(Log()).size(), 1u);
}

TEST_F(SysLogTest, DefaultFolderIsMadeWhileTheSettingIsEmpty) {
  // Phase 1 runs before the folders exist: a failure there must still reach the log.
  SysLog("early\n");
  EXPECT_NE(Log().find("early"), std::string::npos);
}

TEST_F(SysLogTest, ConfiguredFolderIsUsed) {
  root.make("elsewhere/x");
  strcpy(SysGetState()->logDir, "/elsewhere");
  SysLog("here\n");
  EXPECT_NE(root.read("elsewhere/syslog_tz5.txt").find("here"), std::string::npos);
  char path[512];
  ASSERT_GT(SysLogPath(path, sizeof(path)), 0);
  EXPECT_EQ(std::string(path), root.path() + "/elsewhere/syslog_tz5.txt");
}

TEST_F(SysLogTest, SizeLimitTruncatesOnlyAboveTwentyMiB) {
  std::string full = root.write(kLog, "");
  struct Case {
    off_t size;
    bool truncated;
  } cases[] = {{SYS_LOG_LIMIT, false}, {SYS_LOG_LIMIT + 1, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(truncate(full.c_str(), 0), 0);
    ASSERT_EQ(truncate(full.c_str(), c.size), 0);
    SysLog("next\n");
    struct stat st;
    ASSERT_EQ(stat(full.c_str(), &st), 0);
    if (c.truncated)
      EXPECT_EQ(st.st_size, 31) << "only the new line is left";
    else
      EXPECT_EQ(st.st_size, c.size + 31);
  }
}

TEST_F(SysLogTest, ThreadsNeverSplitALine) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; i++) SysLog("thread %d line %d\n", t, i);
    });
  for (auto& th : threads) th.join();
  auto lines = Lines(Log());
  ASSERT_EQ(lines.size(), 200u);
  const std::regex whole(R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] \d\d:\d\d:\d\d \d{4}: thread \d line \d+$)");
  for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l, whole)) << l;
}

TEST_F(SysLogTest, LockupReportsCodeGameStateSequenceAndProcess) {
  SysLockup(1017);
  auto lines = Lines(Log());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(26), "LOCKUP: 1017");
  EXPECT_EQ(lines[1].substr(26), "GameState 0 GameRec type 0 size 0 numpl 0");
  // The appended part keeps the blank after "<-cat>".
  EXPECT_EQ(lines[2], " curSeq <no> curProc <no>");

  SysFaultHooks hooks = {};
  hooks.gameState = [](int* s, int* t, int* z, int* n) { *s = 3, *t = 2, *z = 64, *n = 1; };
  hooks.currentSeq = [] { return "attract"; };
  SysSetFaultHooks(&hooks);
  hooks = {};
  hooks.currentProc = [] { return "GameCabProc"; };
  SysSetFaultHooks(&hooks);  // a second layer adds its own hook, keeping the others
  SysLockup(-11995);
  lines = Lines(Log());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3].substr(26), "LOCKUP: -11995");
  EXPECT_EQ(lines[4].substr(26), "GameState 3 GameRec type 2 size 64 numpl 1");
  EXPECT_EQ(lines[5], " curSeq attract curProc GameCabProc");
}

TEST_F(SysLogTest, LibraryCallbacksAreBoundedAndTagged) {
  std::string huge(5000, 'j');
  SysJammaLog("%s|%d\n", huge.c_str(), 7);
  SysKfxLog("mixer %d\n", 44100);
  SysErrLog("bad thing");
  auto lines = Lines(Log());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(26, 7), "JAMMA: ");
  EXPECT_EQ(lines[0].size(), 26u + 1022u) << "cut to the log's 1024 bytes, the line end kept";
  EXPECT_EQ(lines[1].substr(26), "KFX: mixer 44100");
  EXPECT_EQ(lines[2].substr(26), "ERRLOG: bad thing");
}

// Each file and cause is told once; another cause of the same file is still told; past the
// remembered count one line says no more are told; a reset forgets.
TEST_F(SysLogTest, DamagedDataIsToldOncePerFileAndCause) {
  for (int pass = 0; pass < 3; pass++) {
    EXPECT_EQ(SysLogDamaged("a.q7", 1, "cut short at %d of %d bytes", 10, 20), pass == 0);
    EXPECT_EQ(SysLogDamaged("a.q7", 2, "no chunk mark"), pass == 0);
    EXPECT_EQ(SysLogOnce("scene", 1, "could not load scene %s\n", "scene"), pass == 0);
  }
  EXPECT_EQ(SysLogDamaged(nullptr, 1, "x"), 0);
  EXPECT_EQ(SysLogOnce("k", 1, nullptr), 0);
  auto lines = Lines(Log());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(26), "a.q7: cut short at 10 of 20 bytes");
  EXPECT_EQ(lines[1].substr(26), "a.q7: no chunk mark");
  EXPECT_EQ(lines[2].substr(26), "could not load scene scene");

  SysDamagedReset();
  root.write(kLog, "");
  int told = 0;
  for (int i = 0; i < SYS_DAMAGE_SLOTS + 50; i++)
    told += SysLogDamaged(("f" + std::to_string(i)).c_str(), 1, "damaged");
  EXPECT_EQ(told, SYS_DAMAGE_SLOTS);
  EXPECT_EQ(SysLogDamaged("f0", 1, "damaged"), 0);  // still remembered
  lines = Lines(Log());
  ASSERT_EQ(lines.size(), size_t(SYS_DAMAGE_SLOTS) + 1);
  EXPECT_EQ(lines.back().substr(26), "Damaged data: more than 1024 files and causes, no more are told");
  SysDamagedReset();
  EXPECT_EQ(SysLogDamaged("a.q7", 1, "cut short"), 1);
}

TEST_F(SysLogTest, UnwritableFolderDropsTheLineSilently) {
  root.write("ordwynuser", "a file where the folder should be");
  EXPECT_EQ(SysLog("lost\n"), 0);
  EXPECT_EQ(SysLogCheckSize(), 0);
}

// The log folder on a small file system of its own, in a child with a mount namespace of its
// own: most of it taken by other files, then the log's lines fill the rest. Each step leaves a
// copy of the log outside; the exit status 77 means the machine lets no namespace be made.
enum { kSmallDisk = 16384, kBallast = 8192, kFillLines = 400, kNoNamespace = 77, kPrefixLength = 26 };

// Line i of `width` bytes with its prefix and newline.
std::string FillLine(int i, int width) {
  std::string text = "line " + std::to_string(i) + " ";
  text.resize(size_t(width - kPrefixLength - 1), '.');
  return text;
}

int RunOnASmallDisk(const std::string& logDir, const std::string& copies, int width) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return kNoNamespace;
  std::string options = "size=" + std::to_string(kSmallDisk);
  if (mount("tmpfs", logDir.c_str(), "tmpfs", 0, options.c_str()) != 0) return kNoNamespace;
  auto copy = [&](const char* step) {
    std::ifstream in(logDir + "/syslog_tz5.txt", std::ios::binary);
    std::ofstream out(copies + "." + step, std::ios::binary);
    out << in.rdbuf();
  };
  std::string ballast = logDir + "/ballast";
  {
    std::ofstream b(ballast, std::ios::binary);
    b << std::string(kBallast, 'b');
  }
  for (int i = 0; i < kFillLines; i++) SysLog("%s\n", FillLine(i, width).c_str());
  copy("full");
  unlink(ballast.c_str());
  SysLog("room again\n");
  copy("after");
  return 0;
}

// Lines of 64 bytes fill the disk's pages to their last byte, so no room is left over by chance
// for the last line; lines of 70 bytes leave a torn line behind unless it is cut off again.
TEST_F(SysLogTest, AFullDiskEndsTheLogWithLogFullAndWholeLines) {
  for (int width : {64, 70}) {
    SCOPED_TRACE("lines of " + std::to_string(width) + " bytes");
    std::string logDir = root.path() + "/ordwynuser/log";
    root.make("ordwynuser/log/x");
    std::string copies = root.path() + "/copy" + std::to_string(width);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(RunOnASmallDisk(logDir, copies, width));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace on this machine";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto full = Lines(root.read("copy" + std::to_string(width) + ".full"));
    ASSERT_GT(full.size(), 10u) << "lines were written until the disk was full";
    ASSERT_LT(full.size(), size_t(kFillLines)) << "the disk filled up";
    // Whole lines in order, then the one line that says why the others are missing.
    for (size_t i = 0; i + 1 < full.size(); i++) {
      ASSERT_TRUE(std::regex_search(full[i], kPrefix)) << full[i];
      EXPECT_EQ(full[i].substr(kPrefixLength), FillLine(int(i), width));
    }
    EXPECT_TRUE(std::regex_search(full.back(), kPrefix)) << full.back();
    EXPECT_EQ(full.back().substr(kPrefixLength), "log full");
    auto after = Lines(root.read("copy" + std::to_string(width) + ".after"));
    ASSERT_EQ(after.size(), full.size() + 1);
    EXPECT_EQ(after[after.size() - 2].substr(kPrefixLength), "log full");
    EXPECT_EQ(after.back().substr(kPrefixLength), "room again");
  }
}

}  // namespace
