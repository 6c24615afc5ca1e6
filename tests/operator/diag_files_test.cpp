// The data-file checks on temporary trees whose tables the generator's scan makes: one record's
// check, the start-up check with its log and console lines, the certificate choice, the
// interactive file test's screen, and the built tree against its own tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "cabinet/inp.h"
#include "cabinet/jamma.h"
#include "core/clock.h"
#include "core/loc.h"
#include "core/sys.h"
#include "diag_fixture.h"
#include "filescan.h"
#include "game/gcon.h"
#include "jamma_sim.h"
#include "operator/operator.h"
#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;
using diagtest::R;

// The sink is a plain function without a context, so the lines go to a global that SetUp and the
// tests clear.
std::vector<std::string> gLog;
void Sink(const char* line) { gLog.push_back(line); }

std::vector<std::string> Console() {
  std::vector<std::string> lines;
  for (int i = 0; i < GConWriteIndex(); i++) lines.push_back(GConLine(i));
  return lines;
}

// A tree under the root's "/copy/ordwyndata", its tables made from it as the generator does.
struct Tree {
  // Held by reference, so the root must outlive the tree; the tests get this by declaring the tree
  // as a local of a fixture that owns the root.
  const qtest::TempRoot& root;
  std::string data;   // as the game opens it
  FtTableSet tables;
  explicit Tree(const qtest::TempRoot& r, const char* dataFolder = "/copy/ordwyndata") : root(r), data(dataFolder) {}
  // The path is relative to the root, so the leading slash is dropped: "ecf/at.cf" is written to
  // "copy/ordwyndata/ecf/at.cf".
  std::string Put(const std::string& groupRel, const std::string& content) {
    return root.write(data.substr(1) + "/" + groupRel, content);
  }
  // Call it once the files are in place: what is changed afterwards no longer agrees with the
  // tables, which is how the tests make failures. The checks then use tables inside this object,
  // so it must live as long as they run.
  void Scan() {
    ASSERT_TRUE(FtScanTree(root.path() + data, &tables.tree));
    FtMakeSet(&tables, data.c_str());
    DiagSetFileTables(&tables.set);
  }
  std::string Real(const std::string& groupRel) const { return root.path() + data + "/" + groupRel; }
};

// Changes one byte in the middle: size kept, CRC and digest broken.
void Damage(const std::string& path) {
  std::string s = qtest::ReadFile(path);
  // The XOR with a non-zero value changes the byte whatever it was: "at\n" keeps its three bytes
  // but 't' becomes '.'. The file must not be empty, or there is no byte to change.
  s[s.size() / 2] ^= 0x5A;
  qtest::WriteFile(path, s);
}

class FileChecks : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    SysSetLogSink(Sink);
    GConInit();
    localizationSelectRegion(0);  // a tree without texts: its complaint is not the checks'
    // Cleared last, since selecting a region without texts may already have logged something.
    gLog.clear();
  }
  void TearDown() override {
    // The tables belonged to a Tree local to the test, which is gone by now, so the pointer to
    // them is dropped.
    DiagSetFileTables(nullptr);
    SysSetLogSink(nullptr);
    localizationSelectRegion(0);
  }
};

TEST_F(FileChecks, ARecordPassesOnlyWithItsSizeCrcAndDigest) {
  Tree t(root);
  std::string path = t.Put("ecf/at.cf", "set a 1\nset b 2\n");
  t.Scan();
  const DiagFileRecord good = t.tables.tree.groups[DIAG_FG_CF].records.at(0);
  EXPECT_EQ(DiagCheckFile("/copy/ordwyndata/ecf/at.cf", &good), 0);
  DiagFileRecord badDigest = good;
  // The digit is swapped for another valid one, so this record fails by comparison; the next one
  // has a 'z', which is no hex digit, and must fail as well. Each copy breaks a single field, so
  // every check is shown to count by itself.
  badDigest.digest[0] = badDigest.digest[0] == '0' ? '1' : '0';
  DiagFileRecord notHex = good;
  notHex.digest[3] = 'z';
  DiagFileRecord badCrc = good;
  badCrc.crc ^= 1;
  DiagFileRecord longer = good;
  longer.size += 1;
  for (const DiagFileRecord* r : {&badDigest, &notHex, &badCrc, &longer})
    EXPECT_EQ(DiagCheckFile("/copy/ordwyndata/ecf/at.cf", r), DIAG_FILE_FAILED);
  // One byte short: fails on its size, before any CRC or digest is read.
  std::string s = qtest::ReadFile(path);
  qtest::WriteFile(path, s.substr(0, s.size() - 1));
  EXPECT_EQ(DiagCheckFile("/copy/ordwyndata/ecf/at.cf", &good), DIAG_FILE_FAILED);
  EXPECT_EQ(DiagCheckFile("/copy/ordwyndata/ecf/none.cf", &good), DIAG_FILE_FAILED);
  char found[256] = "";
  qtest::WriteFile(path, s);
  // Here the path is not given: it is found from the group and the record's name and returned in
  // the buffer. The full contents were written back just before, so the record passes again.
  EXPECT_EQ(DiagCheckRecord(DIAG_FG_CF, &good, found, sizeof found), 0);
  EXPECT_STREQ(found, "/copy/ordwyndata/ecf/at.cf");
}

TEST_F(FileChecks, TheStartUpCheckLogsEveryFailureOnceAndQuickLeavesTheLongGroupsOut) {
  Tree t(root);
  t.Put("ecf/at.cf", "at\n");
  t.Put("ecf/sel.cf", "sel\n");
  t.Put("exml/telemLUT.xml", "<lut/>\n");
  t.Put("eprograms/include/frag_bloom.gls", "program\n");
  t.Put("hd_pc/arrow_keys.q7", "q7 one\n");
  t.Put("hd_pc/fntsans16.q7", "q7 two\n");
  t.Put("hd_pc/chinese/title.q7", "language\n");
  t.Put("snd/dat/effects/boom.wav", "RIFF....WAVE\n");
  t.Scan();
  ASSERT_EQ(t.tables.set.groups[DIAG_FG_RESOURCES].count, 2) << "the language folder is a group of its own";
  ASSERT_EQ(t.tables.set.groups[DIAG_FG_LANG_RESOURCES].count, 1);
  EXPECT_EQ(DiagCheckAllFiles(0), 0);
  // The message after a gtest check is evaluated only when the check fails, so front() is not
  // called on an empty log.
  EXPECT_TRUE(gLog.empty()) << gLog.front();

  // Four files are broken, each in a different group. The quick check must report the first two,
  // the full check the sound as well, and neither the one in the language folder.
  Damage(t.Real("ecf/sel.cf"));
  fs::remove(t.Real("eprograms/include/frag_bloom.gls"));
  Damage(t.Real("snd/dat/effects/boom.wav"));
  Damage(t.Real("hd_pc/chinese/title.q7"));  // only the interactive test reads this group
  gLog.clear();
  GConInit();
  EXPECT_EQ(DiagCheckAllFiles(1), 2);
  // A file that is missing is reported in the same way as one that is damaged.
  EXPECT_EQ(gLog, (std::vector<std::string>{"DiagCheckAllFiles(): error in .cf file sel.cf.\n",
                                            "DiagCheckAllFiles(): error in program file include/frag_bloom.gls.\n"}));
  std::vector<std::string> quick = Console();
  EXPECT_EQ(quick.front(), "Verifying .cf files.");
  EXPECT_EQ(quick.back(), "Verifying game translation files.");
  EXPECT_EQ(quick.size(), 10u) << "no resource or sound lines in the quick check";

  gLog.clear();
  GConInit();
  EXPECT_EQ(DiagCheckAllFiles(0), 3);
  EXPECT_EQ(gLog.back(), "DiagCheckAllFiles(): error in snd file dat/effects/boom.wav.\n");
  std::vector<std::string> full = Console();
  // The full check adds two lines to the ten of the quick one, one for the resources and one for
  // the sounds.
  ASSERT_EQ(full.size(), 12u);
  EXPECT_EQ(full[10], "Verifying .q7 files: 2 of 2") << "the heading's line carries the progress";
  EXPECT_EQ(full[11], "Verifying sound files: 1 of 1");
  // Nothing is repaired: the damaged file is as it was.
  EXPECT_FALSE(fs::exists(t.Real("eprograms/include/frag_bloom.gls")));
}

// The start-up's read-ahead: the check takes the thread's results in its own order (the damaged
// files logged as before, the console as before), and they serve that one check: a file damaged
// after it is found by the next check, which reads the files itself.
TEST_F(FileChecks, TheFilesReadAheadOnAThreadGiveTheCheckItsResultsOnce) {
  Tree t(root);
  t.Put("ecf/at.cf", "at\n");
  t.Put("ecf/sel.cf", "sel\n");
  t.Put("exml/telemLUT.xml", "<lut/>\n");
  // Every file has its own size and contents, so a result handed to the wrong record would show as
  // an error: r17 is 4113 bytes of 'r', r18 is 4114 of 's'.
  for (int i = 0; i < 30; i++) t.Put("hd_pc/r" + std::to_string(i) + ".q7", std::string(4096 + i, char('a' + i % 26)));
  t.Put("snd/dat/effects/boom.wav", "RIFF....WAVE\n");
  t.Put("snd/dat/effects/bang.wav", "RIFF....WAVE bang\n");
  t.Scan();
  Damage(t.Real("ecf/sel.cf"));
  Damage(t.Real("hd_pc/r17.q7"));
  Damage(t.Real("snd/dat/effects/bang.wav"));
  // Called after the damage, so the thread reads the files as the check is to find them.
  DiagReadAheadStartupCheck();
  EXPECT_EQ(DiagCheckAllFiles(0), 3);
  EXPECT_EQ(gLog, (std::vector<std::string>{"DiagCheckAllFiles(): error in .cf file sel.cf.\n",
                                            "DiagCheckAllFiles(): error in .q7 file r17.q7.\n",
                                            "DiagCheckAllFiles(): error in snd file dat/effects/bang.wav.\n"}));
  std::vector<std::string> full = Console();
  ASSERT_EQ(full.size(), 12u);
  EXPECT_EQ(full[10], "Verifying .q7 files: 30 of 30");
  EXPECT_EQ(full[11], "Verifying sound files: 2 of 2");

  Damage(t.Real("hd_pc/r3.q7"));
  gLog.clear();
  GConInit();
  // The three files damaged before are still broken and r3 makes the fourth. A result kept from
  // the read-ahead would have let r3 pass.
  EXPECT_EQ(DiagCheckAllFiles(0), 4);
  DiagReadAheadStartupCheck();  // once a process: no second thread, no stale results
  // The quick check leaves out the .q7 and sound groups, so of the four broken files only sel.cf
  // is reported.
  EXPECT_EQ(DiagCheckAllFiles(1), 1);
}

TEST_F(FileChecks, OnlyCertificatesThatPassBecomeTheClientPaths) {
  Tree t(root, "/q7/ordwyndata");
  for (const char* n : {"usa/rdmp.crt", "usa/qndnfiles.crt", "uk/ukrdmp.crt", "uk/ukfiles.crt"})
    t.Put(std::string("ssl/") + n, std::string("certificate ") + n + "\n");
  t.Scan();
  // Four of the ten certificates the scan looks for are in this tree, so six are listed as
  // missing.
  ASSERT_EQ(t.tables.tree.groups[DIAG_FG_CERTS].missing.size(), 6u);
  NetFindCertPaths();
  EXPECT_STREQ(NetGamesCertPath(), "/q7/ordwyndata/ssl/usa/rdmp.crt");
  EXPECT_STREQ(NetFilesCertPath(), "/q7/ordwyndata/ssl/usa/qndnfiles.crt");

  Damage(t.Real("ssl/usa/qndnfiles.crt"));
  NetFindCertPaths();
  EXPECT_STREQ(NetGamesCertPath(), "/q7/ordwyndata/ssl/usa/rdmp.crt");
  // The two paths are chosen separately: the damaged one is emptied, not left at its earlier
  // value, and the other stays.
  EXPECT_STREQ(NetFilesCertPath(), "") << "a certificate that fails is never chosen";

  struct { int region; const char* games; const char* files; } cases[] = {
      {3, "/q7/ordwyndata/ssl/uk/ukrdmp.crt", "/q7/ordwyndata/ssl/uk/ukfiles.crt"},
      {1, "", ""},  // its files are not in the tree
      {4, "", ""},  // a region without servers names the folder, never a file
  };
  for (const auto& c : cases) {
    localizationSelectRegion(c.region);  // its texts are not in this tree
    // The selection must hold although the region's texts are absent; otherwise the paths below
    // would be those of another region.
    ASSERT_EQ(localizationGetRegionIndex(), c.region);
    NetFindCertPaths();
    EXPECT_STREQ(NetGamesCertPath(), c.games) << c.region;
    EXPECT_STREQ(NetFilesCertPath(), c.files) << c.region;
  }
  DiagSetFileTables(nullptr);
  NetFindCertPaths();
  EXPECT_STREQ(NetGamesCertPath(), "") << "no tables: no path";
}

// The board's clock moves a watchdog interval at every read once the link is up, so each poll of
// the board sends one watchdog line: the lines count the polls.
std::atomic<int64_t> gBoardUs{1700000000LL * 1000000};
std::atomic<bool> gJump{false};
// While gJump is false the clock stands still and no watchdog interval passes. Once it is set,
// each read moves the time on by 5 seconds.
int BoardClock(int64_t* us) {
  *us = gJump ? gBoardUs += 5000 * 1000 : gBoardUs.load();
  return 0;
}

TEST_F(FileChecks, TheBoardIsPolledBeforeEveryFile) {
  Tree t(root);
  const int kFiles = 9;
  for (int i = 0; i < kFiles; i++) t.Put("eshaders/s" + std::to_string(i) + ".shader", "shader\n");
  t.Scan();
  gJump = false;
  SysClockSetSource(BoardClock);
  SysClockInit();
  JamSim* sim = JamSimCreate(root.path().c_str());
  ASSERT_NE(sim, nullptr);
  JamSimStart(sim);
  bool up = JammaInit(0) == 0;
  // Pumps the board's loop until the status bit appears, with a bound of 20000 passes of at least
  // 1 ms each.
  for (int i = 0; up && i < 20000 && !(JammaOp(JAMMAOP_STATUS) & 0x20000); i++) {
    JammaLoop();
    usleep(1000);
  }
  // Taken before the clock starts to jump, so lines sent while the link came up are not counted
  // for the check.
  int before = JamSimGetCounts(sim).watchdogLines, after = before;
  if (up) {
    gJump = true;
    EXPECT_EQ(DiagCheckAllFiles(1), 0);
    gJump = false;
    // The simulator may count the last lines only after the check has returned, so the test waits
    // for them, again with a bound.
    for (int i = 0; i < 20000 && (after = JamSimGetCounts(sim).watchdogLines) < before + kFiles; i++) usleep(1000);
  }
  JammaClose();
  JamSimDestroy(sim);
  SysClockSetSource(nullptr);
  SysClockInit();
  // Asserted only after the board is closed, the simulator destroyed and the real clock back,
  // since a failed assertion returns at once and would leave them to the tests that follow.
  ASSERT_TRUE(up);
  // At least one poll for each of the nine files; other reads of the clock may add lines, so the
  // count is only bounded from below.
  EXPECT_GE(after - before, kFiles);
}

// ---- The interactive test -----------------------------------------------------------------

class FileTestScreen : public diagtest::DiagTest {
 protected:
  void SetUp() override {
    diagtest::DiagTest::SetUp();
    MakeMenuObjects();
  }
  void TearDown() override {
    DiagKillMenuObjects();
    DiagSetFileTables(nullptr);
    diagtest::DiagTest::TearDown();
  }
  // Reaches the test through the menu as an operator would, which also checks that the item is
  // selectable and that its handler installs the screen's draw function.
  void Start() {
    Enter(DIAG_PG_SYSTEM_TESTS);
    ASSERT_GE(Point("FILE_TEST"), 0);
    ASSERT_TRUE(DiagItemSelectable(Cursor())) << "the item has its handler";
    Key('S');
    ASSERT_EQ(DiagDrawFunction(), DiagFileTestDraw);
  }
  // Texts are cleared first, so a lookup sees only this frame. The update function is fetched
  // after the draw, which may have replaced or removed it.
  void Frame() {
    R().texts.clear();
    DiagDrawFunction()();
    if (DiagUpdateFunction()) DiagUpdateFunction()();
  }
  int CountDrawn(const std::string& key) const {
    int n = 0;
    // Compares whole texts, so a row that merely contains the key is not counted.
    for (const auto& t : R().texts) n += t.text == key;
    return n;
  }
};

TEST_F(FileTestScreen, AFileAFrameToAGreenTestCompletedThenTwoPressesLeave) {
  Tree t(root);
  t.Put("ecf/at.cf", "at\n");
  t.Put("snd/a.wav", "a\n");
  t.Put("etranslation/english.csv", "K,\"V\",\"\"\n");
  t.Scan();
  Start();
  Frame();
  ASSERT_NE(Drawn("FILE"), nullptr);
  EXPECT_NE(Drawn("<t>at.cf</t>"), nullptr) << "the command files come first";
  EXPECT_EQ(Drawn("STATUS_OK")->colour, DIAG_WHITE);
  EXPECT_NE(Drawn("Press_Abort"), nullptr);
  Frame();
  EXPECT_NE(Drawn("<t>a.wav</t>"), nullptr) << "then the sounds, before the translations";
  // The third frame tests the translation, and the fourth has no file left and shows the result.
  Frame();
  Frame();
  const diagtest::Text* done = Drawn("Test_Completed");
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->colour, 0x00FF00u);
  EXPECT_NE(Drawn("START_TO_EXIT_20"), nullptr);
  EXPECT_EQ(DiagFileTestState()->tested, 3);
  EXPECT_EQ(DiagFileTestState()->passed, 3);
  Key('S');
  Frame();
  EXPECT_EQ(DiagDrawFunction(), DiagFileTestDraw) << "the first press arms the exit";
  Key('S');
  Frame();
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_SYSTEM_TESTS));
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
}

TEST_F(FileTestScreen, ElevenFailuresListTheLastTenAndTheResultIsRed) {
  Tree t(root);
  // Numbering from 10 gives every name two digits, so sorting by name keeps the order of the
  // numbers. Files s10 to s20 are damaged below and s21 stays good.
  for (int i = 0; i < 12; i++) t.Put("eshaders/s" + std::to_string(10 + i) + ".shader", "shader " + std::to_string(i) + "\n");
  t.Scan();
  for (int i = 0; i < 11; i++) Damage(t.Real("eshaders/s" + std::to_string(10 + i) + ".shader"));
  Start();
  // Twelve frames test the twelve files. The status is still white after them, as the result comes
  // only with the next frame.
  for (int i = 0; i < 12; i++) Frame();
  EXPECT_EQ(Drawn("STATUS_OK")->colour, DIAG_WHITE);
  Frame();
  const DiagFileTest* s = DiagFileTestState();
  EXPECT_EQ(s->failed, 11);
  EXPECT_EQ(s->passed, 1);
  // The ring holds ten names: s10 to s19 fill slots 0 to 9, then s20 takes slot 0 again and s11 in
  // slot 1 is the oldest left.
  EXPECT_STREQ(s->ring[0], "s20.shader") << "the eleventh failure wrote over the first";
  EXPECT_STREQ(s->ring[1], "s11.shader");
  EXPECT_EQ(Drawn("Test_Completed")->colour, DIAG_RED);
  // Ten rows although eleven files failed: the total is counted apart from the ring.
  EXPECT_EQ(CountDrawn("ERR_FILE"), 10);
  const diagtest::Text* first = Drawn("<t>s20.shader</t>");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->y, 25.0f / 48.0f, 1e-4) << "the list stands lower once the result is shown";
  EXPECT_EQ(first->colour, DIAG_RED);
}

TEST_F(FileTestScreen, AnAbortShowsTestAbortedWithTheTotalsSoFar) {
  Tree t(root);
  for (int i = 0; i < 20; i++) t.Put("eprograms/p" + std::to_string(i) + ".sm", "program " + std::to_string(i) + "\n");
  t.Scan();
  Start();
  for (int i = 0; i < 7; i++) Frame();
  Key('S');
  Frame();  // the press is taken after this frame's file
  Frame();
  // Seven frames before the press and the one that takes it make eight files; the frame after that
  // shows the result and tests nothing.
  EXPECT_EQ(DiagFileTestState()->tested, 8);
  EXPECT_EQ(Drawn("Test_Aborted")->colour, DIAG_RED);
  EXPECT_EQ(Drawn("Test_Completed"), nullptr);
  Frame();
  EXPECT_EQ(DiagFileTestState()->tested, 8) << "no file after the abort";
}

// ---- The built tree --------------------------------------------------------------------------

class BuiltTree : public FileChecks {
 protected:
  void SetUp() override {
    FileChecks::SetUp();
    fs::create_directories(root.path() + "/q7");
    // The link makes the game's own path under the temporary root lead to the built data. Tests on
    // this fixture must only read, since a write would go through the link into the real tree.
    fs::create_symlink(fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata", root.path() + "/q7/ordwyndata");
  }
};

TEST_F(BuiltTree, PassesItsOwnTables) {
  DiagSetFileTables(&kDiagBuiltFileTables);
  int total = 0;
  // Summed over all groups, so that an empty or nearly empty set of tables cannot make the check
  // below pass with nothing to verify.
  for (const DiagFileTable& g : kDiagBuiltFileTables.groups) total += g.count;
  EXPECT_GT(kDiagBuiltFileTables.groups[DIAG_FG_CF].count, 0);
  EXPECT_GT(kDiagBuiltFileTables.groups[DIAG_FG_SOUNDS].count, 0);
  EXPECT_GT(total, 100);
  EXPECT_EQ(DiagCheckAllFiles(0), 0);
  EXPECT_TRUE(gLog.empty()) << gLog.front();
}

// The data build installs its development CA as all ten region certificates: each region with
// servers gets both of its own paths.
TEST_F(BuiltTree, EveryRegionWithServersFindsItsCertificates) {
  DiagSetFileTables(&kDiagBuiltFileTables);
  EXPECT_EQ(kDiagBuiltFileTables.groups[DIAG_FG_CERTS].count, 10);
  // Region 4 is left out because it has no servers and so no certificate files.
  for (int region : {0, 1, 2, 3}) {
    localizationSelectRegion(region);
    NetFindCertPaths();
    EXPECT_STREQ(NetGamesCertPath(), localizationGetGamesCert()) << region;
    EXPECT_STREQ(NetFilesCertPath(), localizationGetFilesCert()) << region;
    // Two empty strings would satisfy the comparisons above, so the path must also be shown not to
    // be empty.
    EXPECT_NE(NetGamesCertPath()[0], 0) << region;
  }
}

}  // namespace
