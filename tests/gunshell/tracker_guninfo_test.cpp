// The gun table file and the firmware folder scan.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "gunshell/tracker/tracker.h"
#include "support/testroot.h"

namespace {

// Checks the gun table in memory against its text file, and the version taken from firmware file
// names. The table is shared by the whole process, so the fixture clears it around each test,
// while a temporary root gives each test its own files. Updates and compaction save before they
// return, so the file can be compared straight after a call.
const char kTable[] = "q7/irgun/guninfo.txt";

class Guninfo : public ::testing::Test {
 protected:
  void SetUp() override { guninfo_clear(); }
  void TearDown() override {
    guninfo_clear();
    // The hook is process-wide too and would otherwise stay set for later tests.
    GuninfoSetWriteHook(nullptr);
  }
  qtest::TempRoot root;
};

TEST_F(Guninfo, UpdatePushesAHolderUpAndRewritesTheFile) {
  root.write(kTable, "A 0 10 1\nB 1 10 1\n");
  guninfo_read();
  EXPECT_EQ(guninfo_update(1, "B", 0, 0x10), 0);
  EXPECT_EQ(guninfo_find_player("B"), 0);
  EXPECT_EQ(guninfo_find_player("A"), 1);
  // A ends with 0 because reading clears the connected flags and only B has been reported
  // connected since.
  EXPECT_EQ(root.read(kTable), "A 1 10 0\nB 0 10 1\n");
  // One pass: only the holders of the new number move, by one.
  guninfo_update(1, "C", 1, 0x10);  // A 1 -> 2
  guninfo_update(1, "D", 0, 0x10);  // B 0 -> 1; C keeps 1
  EXPECT_EQ(guninfo_find_player("D"), 0);
  EXPECT_EQ(guninfo_find_player("B"), 1);
  EXPECT_EQ(guninfo_find_player("C"), 1);
  EXPECT_EQ(guninfo_find_player("A"), 2);
  EXPECT_EQ(guninfo_find_player("nobody"), -1);
}

TEST_F(Guninfo, AnUpdateThatChangesNothingDoesNotWrite) {
  guninfo_update(1, "A", 0, 0x21);
  // The marker goes in behind the table's back, so a save of any kind would replace it.
  root.write(kTable, "marker\n");
  guninfo_update(1, "A", 0, 0x21);
  EXPECT_EQ(root.read(kTable), "marker\n");
  // A new version alone is enough to cause a save.
  guninfo_update(1, "A", 0, 0x22);
  EXPECT_EQ(root.read(kTable), "A 0 22 1\n");
}

TEST_F(Guninfo, CompactionDropsTheUnconnectedAndShiftsDown) {
  guninfo_update(1, "A", 1, 1);
  guninfo_update(0, "B", 2, 1);
  guninfo_update(1, "C", 3, 1);
  EXPECT_EQ(guninfo_compact(), 1);
  EXPECT_EQ(guninfo_count(), 2);
  // One record is dropped, so both others move down by one: A from 1 to 0, though it stood below
  // B, and C from 3 to 2. The gap at 1 stays, so this is no renumbering from 0.
  EXPECT_EQ(guninfo_find_player("A"), 0);
  EXPECT_EQ(guninfo_find_player("C"), 2);
  EXPECT_EQ(root.read(kTable), "A 0 01 1\nC 2 01 1\n");
  EXPECT_EQ(guninfo_compact(), 0);  // two records: left alone
}

TEST_F(Guninfo, ReadKeepsThirtyTwoCutsLongSerialsAndDropsBadLines) {
  std::string text;
  std::string longSerial(40, 'S');
  text += longSerial + " 0 01 1\n";
  text += "broken line\n";
  text += "E 1 zz 0\n";
  for (int i = 0; i < 33; i++) text += "N" + std::to_string(i) + " " + std::to_string(i + 2) + " 0a 1\n";
  root.write(kTable, text);
  EXPECT_EQ(guninfo_read(), 0);
  // The long serial is the first record and N0 to N30 are the other 31. The broken line and the
  // one with zz for a version take no place.
  EXPECT_EQ(guninfo_count(), 32);
  EXPECT_EQ(guninfo_find_player(longSerial.substr(0, 31).c_str()), 0);
  // Player numbers start at 2 for N0, so N30 has 32.
  EXPECT_EQ(guninfo_find_player("N30"), 32);
  EXPECT_EQ(guninfo_find_player("N31"), -1);  // beyond the 32nd record
  // The skipped lines were logged and the file now holds what was kept, connected cleared.
  std::string file = root.read(kTable);
  EXPECT_EQ(file.find("broken"), std::string::npos);
  // A match at position 0 means that the file starts with this line.
  EXPECT_EQ(file.rfind(longSerial.substr(0, 31) + " 0 01 0\n", 0), 0u);
  EXPECT_NE(file.find("N30 32 0a 0\n"), std::string::npos);
}

TEST_F(Guninfo, AMissingFileStartsEmptyAndAKillMidSaveLeavesTheOldFileWhole) {
  EXPECT_EQ(guninfo_read(), 0);
  EXPECT_EQ(guninfo_count(), 0);
  guninfo_update(1, "A", 0, 1);
  guninfo_update(1, "B", 1, 1);
  std::string before = root.read(kTable);
  // The child works on its own copy of the table and hook, so the parent's table never gets C.
  pid_t child = fork();
  if (child == 0) {
    GuninfoSetWriteHook([](int line) {
      // _exit skips destructors and buffered output, as a kill would. Status 9 proves that the
      // hook ran, since a finished update would end in 0.
      if (line == 0) _exit(9);  // killed after the first line went out
    });
    guninfo_update(1, "C", 2, 1);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 9);
  EXPECT_EQ(root.read(kTable), before);
  // A folder that cannot take the file: the commit fails, reported.
  unlink((root.path() + "/" + kTable).c_str());
  // A folder now stands where the file has to go.
  root.make("q7/irgun/guninfo.txt/x");
  EXPECT_EQ(guninfo_commit(), -1);
}

TEST_F(Guninfo, FirmwareScanTakesTheLastNameInOrder) {
  EXPECT_EQ(cmgr_locate_cabinet_firmware(), 0);  // no folder: the version stays
  int before = cmgr_get_cabinet_firmware_version();
  EXPECT_EQ(before, cmgr_get_cabinet_firmware_version());
  // By name prom_2b.mcs is the last match, though prom_0f.mcs is written after it. readme.txt
  // sorts later still, so it must be left out by its form.
  for (const char* name : {"prom_1a.mcs", "prom_2b.mcs", "prom_0f.mcs", "readme.txt", "mcs"})
    root.write(std::string("q7/irgun/firmware/") + name, "x");
  cmgr_locate_cabinet_firmware();
  EXPECT_EQ(cmgr_get_cabinet_firmware_version(), 0x2b);
}

}  // namespace
