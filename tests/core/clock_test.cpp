#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "core/clock.h"
#include "support/testroot.h"

namespace {

std::atomic<int64_t> g_nowUs{0};
std::atomic<int64_t> g_stepPerRead{0};
std::atomic<bool> g_fail{false};

int FakeSource(int64_t* us) {
  if (g_fail.load()) return -1;
  *us = g_nowUs.fetch_add(g_stepPerRead.load());
  return 0;
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nowUs = 1388534400LL * 1000000;  // 2014-01-01 00:00:00 UTC
    g_stepPerRead = 0;
    g_fail = false;
    SysClockSetSource(FakeSource);
    SysSetFixedStep(0);
    SysSetOneFrame(0);
    SysClockInit();
  }
  void TearDown() override {
    SysSetFixedStep(0);
    SysSetOneFrame(0);
    SysClockSetSource(nullptr);
    SysClockInit();
  }
  static void AdvanceMs(int64_t ms) { g_nowUs += ms * 1000; }
};

TEST_F(ClockTest, CountsOnlyRealProgress) {
  struct Step {
    int64_t moveMs;  // wall-clock move before the reading
    uint64_t expectMs;
  };
  const Step steps[] = {
      {0, 0},         {5, 5},          {-3600 * 1000, 5},  // clock set back an hour: adds 0
      {10, 15},       {61000, 15},     // a stall of 61 s adds nothing
      {60000, 60015},                   // exactly 60 s is counted
      {1, 60016},
  };
  for (const Step& s : steps) {
    AdvanceMs(s.moveMs);
    EXPECT_EQ(SysTimeMs(), s.expectMs) << "after a move of " << s.moveMs;
  }
  // SysTimeMs and SysTimeMsRealtime advance one total.
  AdvanceMs(4);
  EXPECT_EQ(SysTimeMsRealtime(), 60020u);
  AdvanceMs(1);
  EXPECT_EQ(SysTimeMs(), 60021u);
}

TEST_F(ClockTest, MicrosecondClockLimit) {
  g_nowUs += 60000000;
  EXPECT_EQ(SysTimeUs(), 60000000u);
  g_nowUs += 60000001;
  EXPECT_EQ(SysTimeUs(), 60000000u);
  g_nowUs += 250;
  EXPECT_EQ(SysTimeUs(), 60000250u);
  uint64_t stamp = 0;
  SysTimerStart(&stamp);
  g_nowUs += 1234;
  EXPECT_EQ(SysTimerElapsedUs(&stamp), 1234u);
}

TEST_F(ClockTest, FixedStepAdvancesPerFrame) {
  SysSetFixedStep(16);
  uint32_t frames = SysFrameCount();
  uint64_t t0 = SysTimeMs();
  AdvanceMs(100);
  EXPECT_EQ(SysTimeMs(), t0);  // constant within a frame, whatever the wall clock does
  for (int i = 1; i <= 3; i++) {
    EXPECT_EQ(SysFrameTick(), 0);
    EXPECT_EQ(SysTimeMs(), t0 + 16u * i);
  }
  EXPECT_EQ(SysFrameCount(), frames + 3);
  EXPECT_EQ(SysTimeMsRealtime(), 100u);  // the real clock went on meanwhile
  SysSetOneFrame(1);
  EXPECT_EQ(SysFrameTick(), -1);
  SysSetOneFrame(0);
  EXPECT_EQ(SysFrameTick(), 0);
}

TEST_F(ClockTest, UnreadableSourceAddsNothing) {
  AdvanceMs(7);
  EXPECT_EQ(SysTimeMs(), 7u);
  g_fail = true;
  AdvanceMs(7);
  EXPECT_EQ(SysTimeMs(), 7u);
  EXPECT_EQ(SysTimeSecondsSinceStart(), 0);
  struct tm tm;
  EXPECT_EQ(SysTimeNow(&tm, SYS_TIME_UTC), -1);
  g_fail = false;
  EXPECT_EQ(SysTimeMs(), 14u);
}

TEST_F(ClockTest, SecondsSinceStart) {
  EXPECT_EQ(SysTimeSecondsSinceStart(), 0);
  AdvanceMs(2500);
  EXPECT_EQ(SysTimeSecondsSinceStart(), 2);
  AdvanceMs(1000);
  EXPECT_EQ(SysTimeSecondsSinceStart(), 3);
}

// Two threads reading at once must neither lose nor double an interval: the total equals the
// distance between the first and the last reading.
TEST_F(ClockTest, ConcurrentReadersShareOneTotal) {
  g_stepPerRead = 1000;  // every reading of the source moves it by 1 ms
  auto reader = [] {
    for (int i = 0; i < 20000; i++) SysTimeMsRealtime();
  };
  std::thread a(reader), b(reader);
  a.join();
  b.join();
  g_stepPerRead = 0;
  int64_t lastReadingMs = g_nowUs.load() / 1000;
  uint64_t total = SysTimeMsRealtime();
  EXPECT_EQ((int64_t)total, lastReadingMs - 1388534400LL * 1000);
}

TEST_F(ClockTest, TimeNowFollowsTheSource) {
  struct tm tm;
  EXPECT_EQ(SysTimeNow(nullptr, 0), -1);
  EXPECT_EQ(SysTimeNow(&tm, SYS_TIME_UTC), 1388534400);
  EXPECT_EQ(tm.tm_year, 114);
  EXPECT_EQ(tm.tm_mon, 0);
  EXPECT_EQ(tm.tm_mday, 1);
  EXPECT_EQ(SysTimeUtc(), 1388534400);
  EXPECT_EQ(SysTimeLocal(), 1388534400);
}

TEST(Calendar, ParseClampsAndCarries) {
  struct Case {
    const char* text;
    int64_t expect;
  };
  const Case cases[] = {
      {"2014-02-30 25:61:00", 1393804740},  // 2 March 2014 23:59:00 UTC
      {"1970-01-01 00:00:00", 0},
      {"1950-01-01 00:00:10", 10},          // years before 1970 become 1970
      {"2014-13-00 00:00:00", 1417392000},  // month 12, day 1
      {"2014-01-01 00:00", 0},              // fewer than six numbers
      {"junk", 0},
      {"2040-06-01 12:00:00", 2222164800},  // past 2038
  };
  for (const Case& c : cases) EXPECT_EQ(SysTimeParse(c.text), c.expect) << c.text;
  EXPECT_EQ(SysTimeParse(nullptr), 0);
}

TEST(Calendar, MakeMatchesTheCLibrary) {
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  tm.tm_year = 69;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  EXPECT_EQ(SysTimeMake(&tm), -1);  // before 1970
  // Sweep dates across leap rules and carries, negative fields included.
  unsigned seed = 12345;
  auto next = [&seed](int span) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 8) % (unsigned)span);
  };
  for (int i = 0; i < 2000; i++) {
    struct tm a;
    memset(&a, 0, sizeof a);
    a.tm_year = 71 + next(300);
    a.tm_mon = next(30) - 5;
    a.tm_mday = next(70) - 10;
    a.tm_hour = next(60) - 10;
    a.tm_min = next(200) - 50;
    a.tm_sec = next(200) - 50;
    struct tm b = a;
    int64_t mine = SysTimeMake(&a);
    int64_t libc = (int64_t)timegm(&b);
    ASSERT_EQ(mine, libc) << "case " << i;
    EXPECT_EQ(a.tm_mday, b.tm_mday);
    EXPECT_EQ(a.tm_mon, b.tm_mon);
    EXPECT_EQ(a.tm_wday, b.tm_wday);
    EXPECT_EQ(a.tm_yday, b.tm_yday);
  }
  memset(&tm, 0, sizeof tm);
  tm.tm_year = 138;
  tm.tm_mday = 19;
  tm.tm_hour = 3;
  tm.tm_min = 14;
  tm.tm_sec = 8;
  EXPECT_EQ(SysTimeMake(&tm), 2147483648LL);  // one second past the 32-bit range
}

TEST(Calendar, FormatAndBreakDown) {
  struct tm tm;
  ASSERT_EQ(SysTimeBreakDown(1393804740, &tm, SYS_TIME_UTC), 0);
  char buf[64];
  ASSERT_EQ(SysTimeFormat(&tm, buf, sizeof buf, "%B %d %Y %H:%M:%S"), 0);
  EXPECT_STREQ(buf, "March 02 2014 23:59:00");
  char small[4] = "xyz";
  EXPECT_EQ(SysTimeFormat(&tm, small, sizeof small, "%Y-%m"), 0);
  EXPECT_STREQ(small, "");  // did not fit: left empty, still terminated
  EXPECT_EQ(SysTimeFormat(&tm, buf, 0, "%Y"), -1);
  EXPECT_EQ(SysTimeFormat(nullptr, buf, 8, "%Y"), -1);
  EXPECT_EQ(SysTimeBreakDown(0, nullptr, 0), -1);
}

TEST(Rtc, MissingOrBogusDeviceFails) {
  qtest::TempRoot root;
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  EXPECT_EQ(SysRtcRead(&tm), -1);
  EXPECT_EQ(SysRtcWrite(&tm), -1);
  root.write("dev/rtc", "not a clock");
  EXPECT_EQ(SysRtcRead(&tm), -1);
  EXPECT_EQ(SysRtcWrite(&tm), -1);
  EXPECT_EQ(SysRtcWrite(nullptr), -1);
}

class TimeZoneTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void Zone(const char* name) { root.write(std::string("usr/share/zoneinfo/") + name, "TZif"); }
  std::string Link() {
    char buf[1024];
    ssize_t n = readlink((root.path() + "/etc/localtime").c_str(), buf, sizeof buf - 1);
    return n < 0 ? "" : std::string(buf, (size_t)n);
  }
  // The zone link goes with the root: local times go back to the machine's zone.
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(TimeZoneTest, PicksTheRowByOffsetAndDaylightSaving) {
  Zone("US/Arizona");
  Zone("US/Mountain");
  mkdir((root.path() + "/etc").c_str(), 0750);
  EXPECT_EQ(SysSetTimeZone(-7, 0), 5);
  EXPECT_EQ(Link(), root.path() + "/usr/share/zoneinfo/US/Arizona");
  EXPECT_STREQ(SysTimeZoneText(), "GMT-7");
  EXPECT_STREQ(SysTimeZonePath(), "/usr/share/zoneinfo/US/Arizona");
  EXPECT_EQ(SysSetTimeZone(-7, 1), 5);
  EXPECT_EQ(Link(), root.path() + "/usr/share/zoneinfo/US/Mountain");
  EXPECT_NE(access((root.path() + "/etc/localtime.new").c_str(), F_OK), 0);
}

TEST_F(TimeZoneTest, FallsThroughToTheNextMatchingRow) {
  Zone("US/Aleutian");  // Hawaii comes first in the table but is missing
  mkdir((root.path() + "/etc").c_str(), 0750);
  EXPECT_EQ(SysSetTimeZone(-10, 0), 6);
  EXPECT_EQ(Link(), root.path() + "/usr/share/zoneinfo/US/Aleutian");
  Zone("Etc/GMT-4");
  EXPECT_EQ(SysSetTimeZone(4, 1), 5);
  EXPECT_STREQ(SysTimeZoneText(), "GMT+4");
  Zone("GMT");
  EXPECT_EQ(SysSetTimeZone(0, 1), 5);
  EXPECT_STREQ(SysTimeZoneText(), "GMT+0");
}

TEST_F(TimeZoneTest, AFailureKeepsTheOldZone) {
  Zone("US/Pacific");
  mkdir((root.path() + "/etc").c_str(), 0750);
  ASSERT_EQ(SysSetTimeZone(-8, 1), 5);
  EXPECT_LT(SysSetTimeZone(5, 0), 0);   // no such row
  EXPECT_LT(SysSetTimeZone(-5, 1), 0);  // row exists, zone file missing
  EXPECT_EQ(Link(), root.path() + "/usr/share/zoneinfo/US/Pacific");
  // A folder where the link should go cannot be replaced: the rename fails, nothing is lost.
  Zone("US/Eastern");
  unlink((root.path() + "/etc/localtime").c_str());
  mkdir((root.path() + "/etc/localtime").c_str(), 0750);
  root.write("etc/localtime/keep", "x");
  EXPECT_LT(SysSetTimeZone(-5, 1), 0);
  EXPECT_EQ(root.read("etc/localtime/keep"), "x");
  EXPECT_NE(access((root.path() + "/etc/localtime.new").c_str(), F_OK), 0);
}

// The set-time seam under a data-tree root: only the program's wall clock moves, by an offset that
// its clocks apply from then on; the game clocks see the jump as a step and add nothing.
TEST_F(ClockTest, SetTimeUnderATreeRootMovesOnlyTheProgramsClock) {
  qtest::TempRoot root;
  SysClockSetTimeReset();
  const int64_t target = 2145916800LL * 1000000;  // 2038-01-01 00:00:00 UTC
  uint64_t before = SysTimeMs();
  ASSERT_EQ(SysClockSetTime(target), 0);
  SysClockSetLog log = SysClockSetTimeLog();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.lastUs, target);
  EXPECT_EQ(log.lastResult, 0);
  EXPECT_EQ(log.machine, 0);
  struct tm tm;
  EXPECT_EQ(SysTimeNow(&tm, SYS_TIME_UTC), target / 1000000);
  EXPECT_EQ(SysTimeMs(), before);  // the jump adds nothing to game time
  AdvanceMs(1500);                 // the source moves on: the offset goes with it
  EXPECT_EQ(SysTimeNow(&tm, SYS_TIME_UTC), target / 1000000 + 1);
  EXPECT_EQ(SysTimeMs(), before + 1500);
  EXPECT_EQ(SysClockSetTime(-1), -1);  // before 1970: refused, recorded, offset kept
  EXPECT_EQ(SysClockSetTimeLog().calls, 2);
  EXPECT_EQ(SysClockSetTimeLog().lastResult, -1);
  EXPECT_EQ(SysTimeNow(&tm, SYS_TIME_UTC), target / 1000000 + 1);
  SysClockSetTimeReset();
  EXPECT_EQ(SysTimeNow(&tm, SYS_TIME_UTC), g_nowUs.load() / 1000000);
  EXPECT_EQ(SysClockSetTimeLog().calls, 0);
}

// Local times follow the zone linked under the root, not the machine's own.
TEST_F(TimeZoneTest, LocalTimesUseTheLinkedZone) {
  std::string real = "/usr/share/zoneinfo/Europe/Rome";
  FILE* in = fopen(real.c_str(), "rb");
  if (!in) GTEST_SKIP() << "no time-zone database on this machine";
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
  fclose(in);
  root.write("usr/share/zoneinfo/Europe/Rome", bytes);
  mkdir((root.path() + "/etc").c_str(), 0750);
  ASSERT_EQ(SysSetTimeZone(1, 1), 5);
  struct tm tm;
  ASSERT_EQ(SysTimeBreakDown(1404216000, &tm, 0), 0);  // 2014-07-01 12:00 UTC
  EXPECT_EQ(tm.tm_hour, 14);                           // summer time in Rome
  ASSERT_EQ(SysTimeBreakDown(1388577600, &tm, 0), 0);  // 2014-01-01 12:00 UTC
  EXPECT_EQ(tm.tm_hour, 13);
}

TEST(TimeZoneTable, RowsAndFixedOffsets) {
  const SysTimeZoneRow* t = SysTimeZoneTable();
  EXPECT_STREQ(t[0].name, "GMT-8 Pacific (Los Angeles, Seattle)");
  EXPECT_STREQ(t[8].zone, "Etc/GMT+2");  // the database reverses the sign
  EXPECT_STREQ(t[21].zone, "Etc/GMT-11");
  EXPECT_STREQ(t[26].zone, "US/Alaska");
  EXPECT_EQ(t[25].offset, -10);
  EXPECT_EQ(t[25].dst, 0);
}

TEST(InfoText, Kinds) {
  struct Case {
    int kind;
    const char* expect;
  };
  const Case cases[] = {{1, "0.1"}, {2, "0.1"}, {3, "0"}, {4, "keep"}, {9, ""}};
  for (const Case& c : cases) {
    char buf[16] = "keep";
    int value = 5;
    EXPECT_EQ(SysGetInfoText(c.kind, buf, sizeof buf, &value), 0);
    EXPECT_STREQ(buf, c.expect);
    EXPECT_EQ(value, 0);
  }
  EXPECT_EQ(SysGetInfoText(3, nullptr, 0, nullptr), -1);
  EXPECT_EQ(MathMin(-3, 2), -3);
  EXPECT_EQ(MathMax(-3, 2), 2);
}

}  // namespace
