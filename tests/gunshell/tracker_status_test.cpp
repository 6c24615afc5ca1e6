// The gun status word, its diagnostic text and the record values the readers set.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "gunshell/tracker/tracker.h"

namespace {

// Raises and lowers bits of the gun status word under a clock that the tests move by hand, then
// checks the word, the times kept per bit and the text made from them. The clock counts
// microseconds while the kept times are whole seconds. The fixture clears the status before and
// after each test, as it is shared by the whole process. The thread test at the end runs without
// the fixture and does its own clearing.
std::atomic<int64_t> g_nowUs{0};
int64_t FakeClock() { return g_nowUs.load(); }

class IrtStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nowUs = int64_t(1700000000) * 1000000;
    TrkSetClock(FakeClock);
    irt_statusClear();
  }
  void TearDown() override {
    irt_statusClear();
    irt_recordReset();
    TrkSetClock(nullptr);
  }
  static std::vector<std::string> Lines() {
    const char* text = nullptr;
    EXPECT_EQ(irt_statusText(&text), 0);
    std::vector<std::string> lines;
    std::string t = text;
    // Relies on every line ending in a newline, the last one included, as each round moves on from
    // the newline it found.
    for (size_t at = 0; at < t.size();) {
      size_t end = t.find('\n', at);
      lines.push_back(t.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  static std::string CalendarText(int64_t s) {
    time_t t = time_t(s);
    std::string c = ctime(&t);
    // ctime ends its text with a newline, which the status line doesn't have at this point.
    return c.substr(0, c.find('\n'));
  }
};

TEST_F(IrtStatus, AfterAClearTheTextIsFourteenOkLines) {
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 14u);
  for (int i = 0; i < 14; i++) {
    char want[64];
    snprintf(want, sizeof(want), "<c 0xFFFFFF>%02i : <c 0x00FF00>OK", i);
    EXPECT_EQ(lines[size_t(i)], want);
  }
}

TEST_F(IrtStatus, RaiseKeepsTheFirstTimeAndTheTextShowsRaisedAndClearedTimes) {
  int64_t t0 = g_nowUs / 1000000;
  EXPECT_EQ(irt_statusRaise(1u << 2), 0);
  g_nowUs += 5000000;
  EXPECT_EQ(irt_statusRaise(1u << 2), 0);
  // The second raise came five seconds later but must not move the time of a bit that is already
  // set.
  EXPECT_EQ(irt_statusRaisedTime(2), t0);
  auto lines = Lines();
  EXPECT_EQ(lines[2], "<c 0xFFFFFF>02 : " + std::string(irt_statusFaultText(2)) + " <c 0xFFFFFF>(" +
                          CalendarText(t0) + " - ONGOING)");
  EXPECT_EQ(lines[3], "<c 0xFFFFFF>03 : <c 0x00FF00>OK");

  g_nowUs += 5000000;
  EXPECT_EQ(irt_statusLower(1u << 2), 0);
  // The bit is already down, so nothing is left to lower and the call returns -1.
  EXPECT_EQ(irt_statusLower(1u << 2), -1);
  EXPECT_EQ(irt_statusClearedTime(2), t0 + 10);
  uint32_t word = 99;
  irt_statusGet(&word);
  EXPECT_EQ(word, 0u);
  // Raised again: a new raised time, its cleared time back to none.
  irt_statusRaise(1u << 2);
  EXPECT_EQ(irt_statusRaisedTime(2), t0 + 10);
  EXPECT_EQ(irt_statusClearedTime(2), 0);
}

TEST_F(IrtStatus, ZeroMasksAndLowersNeverSetBits) {
  EXPECT_EQ(irt_statusRaise(0), 0);
  uint32_t word = 1;
  irt_statusGet(&word);
  EXPECT_EQ(word, 0u);
  // Lowering two bits of which one is set clears that one and sets nothing.
  irt_statusRaise(1u << 4);
  EXPECT_EQ(irt_statusLower((1u << 4) | (1u << 5)), 0);
  irt_statusGet(&word);
  EXPECT_EQ(word, 0u);
  // Bits without a text count in the word but add no line.
  irt_statusRaise(1u << 20);
  irt_statusGet(&word);
  EXPECT_EQ(word, 1u << 20);
  EXPECT_EQ(Lines().size(), 14u);
}

TEST_F(IrtStatus, SettingsAndRecordValuesKeepOnlyValidPlayers) {
  float x = 0, y = 0;
  irt_getReferencePoint(&x, &y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  irt_setReferencePoint(12.9f, -3.7f);
  irt_getReferencePoint(&x, nullptr);
  irt_getReferencePoint(nullptr, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -3);

  EXPECT_EQ(irt_setGunFirmwareVersion(0x21, 1), 0);
  EXPECT_EQ(irt_setGunFirmwareVersion(0x33, 2), -1);  // a third camera serves no record
  EXPECT_EQ(irt_getGunFirmwareVersion(1), 0x21);
  // An unknown player reads as version 0, not -1 as in the setter.
  EXPECT_EQ(irt_getGunFirmwareVersion(2), 0);
  uint8_t a[32] = {}, b[32] = {};
  b[30] = 7;  // beyond the compared 30 bytes
  irt_setZReportMatch(a, b, 0);
  EXPECT_EQ(irt_getZReportMatch(0), 1);
  // Index 29 is the last byte compared, so this difference counts where the one at index 30 did
  // not.
  b[29] = 1;
  irt_setZReportMatch(a, b, 0);
  EXPECT_EQ(irt_getZReportMatch(0), 0);
  EXPECT_EQ(irt_setZReportMatch(a, b, -1), -1);
  irt_setAimMode(1, 3);
  EXPECT_EQ(irt_getAimMode(1), 3);
  EXPECT_EQ(irt_setAimMode(5, 3), -1);
}

// Raises and lowers of distinct bits from many threads lose none.
TEST(IrtStatusThreads, ConcurrentRaisesAndLowersLoseNoBit) {
  irt_statusClear();
  std::vector<std::thread> threads;
  for (int bit = 0; bit < 16; bit++)
    threads.emplace_back([bit] {
      for (int i = 0; i < 2000; i++) {
        irt_statusRaise(1u << bit);
        // Odd bits end lowered and even bits end raised, which leaves 0x5555. Each thread touches
        // only its own bit, so a different result means that one thread's update overwrote
        // another's.
        if (bit % 2) irt_statusLower(1u << bit);
      }
    });
  for (auto& t : threads) t.join();
  uint32_t word = 0;
  irt_statusGet(&word);
  EXPECT_EQ(word, 0x5555u);
  irt_statusClear();
}

}  // namespace
