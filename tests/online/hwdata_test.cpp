// The input-activity audit block: defaults, stamps and checks, the save step and its file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/fs.h"
#include "game/game.h"
#include "online/hwdata.h"
#include "support/testroot.h"

namespace {

// Drives the audit block through its public calls with a settable clock and a temporary root, then
// checks both the table in memory and the bytes in the file. An event or a touch raises a change
// counter, and a save step writes the block and clears that counter once the write succeeds.
// Initialising again stands in for a restart, taking the block from the file or falling back to
// defaults. The clock and the cabinet mode are global, so the fixture sets them before each test.
constexpr int64_t kStart = 1800000000;  // 2027-01-15
int64_t gNow = kStart;
int64_t FakeNow() { return gNow; }

class HwDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = kStart;
    HwDataSetClock(FakeNow);
    GameSetCabMode(0);
    ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
  }
  void TearDown() override { HwDataSetClock(nullptr); }
  std::string File() const { return root_.path() + "/ordwynuser/aud/hwdata.000.aud"; }
  bool Exists() const {
    struct stat st;
    return stat(File().c_str(), &st) == 0;
  }
  // Copies no more than the file holds, so a short file fails the size check without reading past
  // the string, and the rest of the block stays zero.
  HwDataBlock ReadBack() const {
    HwDataBlock b{};
    std::string bytes = qtest::ReadFile(File());
    EXPECT_EQ(bytes.size(), sizeof b);
    memcpy(&b, bytes.data(), bytes.size() < sizeof b ? bytes.size() : sizeof b);
    return b;
  }
  qtest::TempRoot root_;
};

TEST_F(HwDataTest, AFirstStartHasTheDefaultsAndWritesNothingUntilAnInputFires) {
  ASSERT_EQ(HardwareDataInit(), 0);
  const HwDataEntry* t = HwDataGetTable();
  ASSERT_EQ(HwDataGetCount(), 33);
  EXPECT_STREQ(t[25].name, "COIN_1");
  EXPECT_EQ(t[25].flags, HW_FLAG_PAY);
  EXPECT_EQ(t[25].timeLimit, 259200);
  EXPECT_STREQ(t[7].name, "START");
  EXPECT_EQ(t[7].flags, HW_FLAG_START);
  EXPECT_EQ(t[31].flags, HW_FLAG_SWITCH);
  EXPECT_EQ(t[31].timeLimit, 0);
  EXPECT_EQ(t[0].flags, HW_FLAG_UNREPORTED);
  for (int i = 0; i < 33; i++) EXPECT_EQ(t[i].lastEvent, kStart) << i;
  // A minute of frames with no input: nothing is written.
  for (int i = 0; i < 10 * HW_DATA_STEP_FRAMES; i++) HwDataSave();
  EXPECT_FALSE(Exists());
  HwDataMarkEvent(25);
  // Moving the clock between event and save shows that the file keeps the event's time, kStart,
  // and not the time of writing.
  gNow += 5;
  // The frame count left by the earlier loop doesn't matter: one full step's worth of calls, with
  // the one after the loop, must reach a save.
  for (int i = 0; i < HW_DATA_STEP_FRAMES - 1 && !Exists(); i++) HwDataSave();
  HwDataSave();
  ASSERT_TRUE(Exists());
  HwDataBlock b = ReadBack();
  EXPECT_EQ(b.version, 2);
  EXPECT_EQ(b.changes, 0);
  EXPECT_EQ(b.entries[25].lastEvent, kStart);
  EXPECT_EQ(HwDataChanges(), 0);
  // The next start takes the file's block.
  gNow += 1000;
  // Defaults would carry kStart + 1005 here, so a stamp of kStart can only come from the file.
  HardwareDataInit();
  EXPECT_EQ(HwDataGetTable()[25].lastEvent, kStart);
  EXPECT_EQ(HwDataGetTable()[0].lastEvent, kStart);
}

TEST_F(HwDataTest, StampsCountsAndChecks) {
  HardwareDataInit();
  HwDataEntry* t = HwDataGetTable();
  HwDataMarkEvent(99);  // unknown: nothing changes
  EXPECT_EQ(HwDataChanges(), 0);
  HwDataCountMatching(HW_FLAG_PAY);  // COIN_1, COIN_2, BILL
  EXPECT_EQ(HwDataChanges(), 3);
  EXPECT_EQ(t[30].count, 1);
  EXPECT_EQ(t[7].count, 0);
  HwDataCountMatching(HW_FLAG_PAY | HW_FLAG_SWITCH);  // none holds both
  EXPECT_EQ(HwDataChanges(), 3);
  // Entry 26 was counted once above, so it starts the cases one below this limit.
  t[26].countLimit = 2;
  // A value no check is expected to give, so the first case proves that the index is written.
  int index = -2;
  struct Case {
    int id;
    int64_t advance;
    int expected;
  } cases[] = {
      {26, 0, 0},            // below its count limit, time limit not reached
      {25, 259199, 0},       // a second before three days
      {25, 1, 1},            // three days
      {27, 0, 0},            // no limits
      {99, 0, -1},
  };
  // The advances add up: 259199 leaves entry 25 one second short, and 1 more makes 259200, which
  // already counts as reached.
  for (const Case& c : cases) {
    gNow += c.advance;
    EXPECT_EQ(HwDataCheck(c.id, &index), c.expected) << c.id;
    EXPECT_EQ(index, c.id == 99 ? -1 : c.id);
  }
  HwDataCountMatching(HW_FLAG_PAY);
  EXPECT_EQ(HwDataCheck(26, nullptr), 1);  // the count limit reached
  HwDataMarkEvent(26);
  EXPECT_EQ(t[26].count, 0);
  EXPECT_EQ(t[26].lastEvent, gNow);
  EXPECT_EQ(HwDataFindIndex(31), 31);
  EXPECT_EQ(HwDataFindIndex(-1), -1);
  int before = HwDataChanges();
  HwDataTouch();
  EXPECT_EQ(HwDataChanges(), before + 1);
}

TEST_F(HwDataTest, NoSaveWhileAGameRunsNorInModeThree) {
  struct Case {
    int mode;
    int written;
  } cases[] = {{1, 0}, {3, 0}, {0, 1}, {2, 1}};
  for (const Case& c : cases) {
    // Starting afresh clears the change left by a refused save, so each mode begins at zero and
    // the touch makes it 1.
    HardwareDataInit();
    GameSetCabMode(c.mode);
    HwDataTouch();
    EXPECT_EQ(HwDataSaveStep(), c.written) << c.mode;
    EXPECT_EQ(HwDataChanges(), c.written ? 0 : 1) << c.mode;
    FsRemove("/ordwynuser/aud/hwdata.000.aud");
  }
  GameSetCabMode(0);
}

TEST_F(HwDataTest, SettingTheClockBackKeepsTheAgeOfLaterStamps) {
  HardwareDataInit();
  HwDataEntry* t = HwDataGetTable();
  t[31].lastEvent = int32_t(kStart - 7200);  // before the new time: kept
  HwDataMarkEvent(25);
  gNow = kStart + 30;
  // This step lets the block see kStart + 30; the next sees a time 3600 lower and moves the later
  // stamp from kStart to kStart - 3600, keeping its age at 30.
  HwDataSaveStep();
  gNow = kStart + 30 - 3600;
  HwDataSaveStep();
  EXPECT_EQ(gNow - t[25].lastEvent, 30);
  EXPECT_EQ(t[31].lastEvent, kStart - 7200);
  EXPECT_EQ(HwDataCheck(25, nullptr), 0);
}

TEST_F(HwDataTest, AMissingShortOrOldFileGivesTheDefaultsAndNamesEndInTheirField) {
  HwDataBlock good{};
  good.version = 2;
  for (int i = 0; i < 33; i++) good.entries[i].id = i;
  good.entries[25].lastEvent = 1234;
  memset(good.entries[25].name, 'X', sizeof good.entries[25].name);  // no terminator
  std::string image(reinterpret_cast<const char*>(&good), sizeof good);
  // Differs from the good block in its version alone, so nothing else can cause its refusal.
  HwDataBlock old = good;
  old.version = 1;
  struct Case {
    const char* what;
    std::string bytes;
    int32_t coinStamp;
  } cases[] = {
      {"short", image.substr(0, 1327), int32_t(kStart)},
      {"old version", std::string(reinterpret_cast<const char*>(&old), sizeof old), int32_t(kStart)},
      {"empty", "", int32_t(kStart)},
      {"whole", image, 1234},
  };
  for (const Case& c : cases) {
    qtest::WriteFile(File(), c.bytes);
    HardwareDataInit();
    EXPECT_EQ(HwDataGetTable()[25].lastEvent, c.coinStamp) << c.what;
  }
  // Relies on the whole image being the last case: its unterminated name is now in the table, cut
  // to leave room for the zero.
  EXPECT_EQ(strlen(HwDataGetTable()[25].name), size_t(HW_DATA_NAME - 1));
}

TEST_F(HwDataTest, AFailedWriteKeepsTheChangesForTheNextStep) {
  HardwareDataInit();
  // Without the directory the write can't succeed, and the pending change must survive the -1.
  qtest::RemoveTree(root_.path() + "/ordwynuser/aud");
  HwDataMarkEvent(7);
  EXPECT_EQ(HwDataSaveStep(), -1);
  EXPECT_EQ(HwDataChanges(), 1);
  ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
  EXPECT_EQ(HwDataSaveStep(), 1);
  EXPECT_EQ(HwDataChanges(), 0);
  EXPECT_EQ(ReadBack().entries[7].lastEvent, kStart);
}

TEST_F(HwDataTest, AChildKilledMidSaveLeavesAWholeBlock) {
  HardwareDataInit();
  HwDataMarkEvent(25);
  // A complete file has to exist before the first kill, which may land before the child has saved
  // anything.
  ASSERT_EQ(HwDataSaveStep(), 1);
  for (int round = 0; round < 5; round++) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child works on its own copy of the table and clock, so each round starts again from
    // kStart. It never leaves the loop, so it can't run the fixture's clean-up on the shared
    // directory.
    if (child == 0) {
      // Saves as fast as it can, each block with a later stamp.
      for (;;) {
        gNow++;
        HwDataMarkEvent(25);
        HwDataSaveStep();
      }
    }
    // Waits of 20, 35, 50, 65 and 80 ms make the kill land at different points of a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped nothing writes the file any more, so the read below sees its final
    // state.
    waitpid(child, &status, 0);
    HwDataBlock b = ReadBack();
    EXPECT_EQ(b.version, 2) << round;
    EXPECT_GE(b.entries[25].lastEvent, kStart) << round;
    EXPECT_STREQ(b.entries[25].name, "COIN_1") << round;
  }
}

}  // namespace
