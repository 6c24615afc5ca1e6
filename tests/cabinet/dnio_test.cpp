// The board library: decoding one report at a time (as the poll thread does), the output reports
// it builds, its errors, and the connection against the simulated board (unplug, reconnect on the
// injected clock, resent state).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "board_fixture.h"
#include "cabinet/dnio.h"
#include "support/testroot.h"

namespace {

std::vector<int> g_events;  // object, type, value triples
int Record(int object, int type, int value) {
  g_events.insert(g_events.end(), {object, type, value});
  return 0;
}

std::vector<std::vector<uint8_t>> g_sent;
bool g_failSend;
int Capture(const uint8_t* r, void*) {
  if (g_failSend) return -1;
  g_sent.emplace_back(r, r + DNIO_REPORT);
  return 0;
}

// A kind 2 report with switch 0's counter nibble and analog input 20.
std::vector<uint8_t> Inputs(int nibble0, int analog20 = 0) {
  std::vector<uint8_t> r(DNIO_REPORT, 0);
  r[0] = 2;
  r[3] = uint8_t(nibble0 << 4);
  r[3 + 11] = uint8_t(analog20 >> 8);
  r[3 + 14] = uint8_t(analog20);
  return r;
}
// A kind 1 report with dispenser 1's count and status bit 0.
std::vector<uint8_t> Status(int count1, int empty1 = 0) {
  std::vector<uint8_t> r(DNIO_REPORT, 0);
  r[0] = 1;
  r[3 + 4] = uint8_t((empty1 ? 0x80 : 0) | ((count1 >> 8) & 3) << 2);
  r[3 + 5] = uint8_t(count1);
  return r;
}

class DnioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DNIO_Init();
    g_events.clear();
    g_sent.clear();
    g_failSend = false;
    for (int o = 0; o < DNIO_OBJECTS; o++) DNIO_SetCallback(o, Record);
  }
  static void Feed(const std::vector<uint8_t>& r, int64_t t = 0) {
    DNIO_DecodeReport(r.data(), int(r.size()), t);
    DNIO_SampleInput();
    DNIO_DispatchEvents();
  }
};

TEST_F(DnioTest, SwitchCountersCountTheBoardsTransitions) {
  Feed(Inputs(14));  // the first report of its kind only stores
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(DNIO_GetInputState(0), 2);
  struct { int nibble, count, state; } steps[] = {
      {1, 3, 1},   // 14 -> 1 wraps: 3 transitions, on
      {2, 4, 2},   // one more: off
      {2, 4, 2},   // no change, no event
      {7, 9, 1},
  };
  for (auto& s : steps) {
    Feed(Inputs(s.nibble), 100);
    EXPECT_EQ(DNIO_GetInputCount(0), s.count);
    EXPECT_EQ(DNIO_GetInputState(0), s.state);
  }
  EXPECT_EQ(g_events.size(), 9u);  // three changes
  EXPECT_EQ((std::vector<int>(g_events.begin(), g_events.begin() + 3)), (std::vector<int>{0, 3, 3}));
  EXPECT_EQ(DNIO_GetInputState(19), DNIO_INVALID_OBJECT);
}

TEST_F(DnioTest, ShortReportsAreDroppedAndTheNextGoodOneRestores) {
  Feed(Inputs(0));
  Feed(Inputs(1));
  std::vector<uint8_t> cut = Inputs(5);
  cut.resize(40);
  EXPECT_EQ(DNIO_DecodeReport(cut.data(), int(cut.size()), 0), DNIO_READ_ERROR);
  EXPECT_EQ(DNIO_ShortReports(), 1);
  EXPECT_EQ(DNIO_GetInputCount(0), 1);  // nothing decoded from it
  Feed(Inputs(5));
  EXPECT_EQ(DNIO_GetInputCount(0), 5);
  std::vector<uint8_t> other(DNIO_REPORT, 0);
  other[0] = 9;
  EXPECT_EQ(DNIO_DecodeReport(other.data(), DNIO_REPORT, 0), 0);  // unknown kinds are ignored
}

TEST_F(DnioTest, AFullQueueLosesNoChange) {
  Feed(Inputs(0));
  for (int i = 1; i <= 300; i++) DNIO_DecodeReport(Inputs(i & 0xF).data(), DNIO_REPORT, i);
  EXPECT_GT(DNIO_DroppedEvents(), 0);
  DNIO_SampleInput();
  EXPECT_EQ(DNIO_DispatchEvents(), 255);
  g_events.clear();
  DNIO_DecodeReport(Status(0).data(), DNIO_REPORT, 0);  // first of its kind: no event
  DNIO_FlushCatchUp();
  DNIO_DispatchEvents();
  // One catch-up event carries the count the board reached.
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[2], 300);
}

TEST_F(DnioTest, OutputReportsCarryLampsOutputsTicketsAndMeters) {
  ASSERT_EQ(DNIO_SetLamp(59, 0xABC), 0);
  ASSERT_EQ(DNIO_SetLamp(58, 0x123), 0);
  ASSERT_EQ(DNIO_SetOutput(37, 1), 0);
  ASSERT_EQ(DNIO_SetTickets(33, 2000), 0);
  ASSERT_EQ(DNIO_AddCoinMeter(29, 20), 0);
  DNIO_SetModes(255, 7);
  ASSERT_EQ(DNIO_BuildOutputs(Capture, nullptr), 0);
  ASSERT_EQ(g_sent.size(), 2u);
  const std::vector<uint8_t>& k2 = g_sent[0];
  EXPECT_EQ(k2[0], 2);
  EXPECT_EQ(k2[3], 0x02);
  EXPECT_EQ((std::vector<int>{k2[15], k2[16], k2[17]}), (std::vector<int>{0xAB, 0xC1, 0x23}));
  const std::vector<uint8_t>& k1 = g_sent[1];
  EXPECT_EQ(k1[0], 1);
  EXPECT_EQ(k1[3], 0xFF);  // once, without changing the stored byte
  EXPECT_EQ(k1[4], 7);
  EXPECT_EQ(k1[3 + 6], 0x80 | 0x0C);  // dispenser 1 "set" 1023: bits 8-9 in bits 2-3
  EXPECT_EQ(k1[3 + 7], 0xFF);
  EXPECT_EQ(k1[3 + 9], 0xF0);  // 15 pulses now, 5 after the hold-off
  for (const auto& r : g_sent) {
    uint8_t sum = 0;
    for (int i = 0; i < 63; i++) sum = uint8_t(sum + r[i]);
    EXPECT_EQ(sum, r[63]);
  }
  g_sent.clear();
  for (int i = 0; i < 6; i++) DNIO_BuildOutputs(Capture, nullptr);
  ASSERT_EQ(g_sent.size(), 6u);
  EXPECT_EQ(g_sent[4][3 + 9], 0);
  EXPECT_EQ(g_sent[5][3 + 9], 0x50);
  EXPECT_EQ(g_sent[5][3], 0x00);  // the stored mode byte
  g_sent.clear();
  EXPECT_EQ(DNIO_BuildOutputs(Capture, nullptr), 0);
  EXPECT_TRUE(g_sent.empty());  // nothing pending
}

TEST_F(DnioTest, AddsWaitForRoomAndSetsGoWhole) {
  Feed(Status(0));
  Feed(Status(1010));  // room 13
  DNIO_AddTickets(33, 40);
  ASSERT_EQ(DNIO_BuildOutputs(Capture, nullptr), 0);
  EXPECT_EQ(g_sent.back()[3 + 6] & 0x8F, 0);
  EXPECT_EQ(g_sent.back()[3 + 7], 0);
  Feed(Status(900));
  for (int i = 0; i < 6; i++) DNIO_BuildOutputs(Capture, nullptr);  // past the hold-off
  EXPECT_EQ(g_sent.back()[3 + 7], 40);
  DNIO_SetTickets(33, 500);
  g_sent.clear();
  DNIO_BuildOutputs(Capture, nullptr);
  EXPECT_EQ(g_sent.back()[3 + 6] & 0x8C, 0x80 | (500 >> 8) << 2);
  EXPECT_EQ(g_sent.back()[3 + 7], 500 & 0xFF);
  // An empty dispenser asked for 0 more starts again on what it still owes.
  Feed(Status(77, 1));
  DNIO_AddTickets(33, 0);
  g_sent.clear();
  DNIO_BuildOutputs(Capture, nullptr);
  EXPECT_EQ(g_sent.back()[3 + 7], 77);
}

TEST_F(DnioTest, AFailedWriteKeepsItsStatePending) {
  DNIO_SetLamp(44, 100);
  DNIO_AddCoinMeter(30, 3);
  DNIO_SetTickets(34, 12);
  g_failSend = true;
  EXPECT_EQ(DNIO_BuildOutputs(Capture, nullptr), -1);
  g_failSend = false;
  ASSERT_EQ(DNIO_BuildOutputs(Capture, nullptr), 0);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[1][3 + 9], 0x03);
  EXPECT_EQ(g_sent[1][3 + 8], 12);
  EXPECT_EQ(g_sent[0][3 + 12 + 3 * 7 + 2], 100);
}

TEST_F(DnioTest, ArgumentErrors) {
  DNIO_Init();
  EXPECT_EQ(DNIO_SetLamp(44, 1), DNIO_NOT_USED);  // never passed to DNIO_SetCallback
  EXPECT_EQ(DNIO_GetLastError(), DNIO_NOT_USED);
  DNIO_SetCallback(44, nullptr);
  EXPECT_EQ(DNIO_SetLamp(44, 4096), DNIO_ERROR);
  g_sent.clear();
  DNIO_BuildOutputs(Capture, nullptr);
  EXPECT_TRUE(g_sent.empty());  // the level did not change
  EXPECT_EQ(DNIO_SetLamp(43, 1), DNIO_INVALID_OBJECT);
  EXPECT_EQ(DNIO_SetModes(256, 0), DNIO_ERROR);
  EXPECT_EQ(DNIO_SetLinkMode(2), DNIO_BAD_LINK_MODE);
  EXPECT_EQ(DNIO_SetRgb(62, 0, 1, 2, 3), DNIO_BAD_LINK_MODE);
  EXPECT_EQ(DNIO_SetRgb(61, 0, 1, 2, 3), DNIO_BAD_RGB_GROUP);
  EXPECT_STREQ(DNIO_ErrorName(-7), "DNIO_TIMEOUT");
  EXPECT_STREQ(DNIO_ErrorName(-6), "");
  EXPECT_EQ(DNIO_IsError(-9), -1);
  EXPECT_EQ(DNIO_Disconnect(), DNIO_ERROR);
  EXPECT_EQ(DNIO_IsConnected(), DNIO_DISCONNECTED);
}

std::atomic<int64_t> g_clock;
int64_t Clock() { return g_clock.load(); }

TEST(DnioBoard, UnplugMidPayoutReconnectsAndResends) {
  qtest::TempRoot root;
  EXPECT_EQ(DNIO_Init(), 0);
  EXPECT_EQ(DNIO_Connect(), DNIO_ERROR);  // no board: fails at once
  BoardSim board{0, 2};
  ASSERT_EQ(board.Start(), 0);
  g_clock = 0;
  DNIO_SetClock(Clock);
  g_events.clear();
  ASSERT_EQ(DNIO_Connect(), 0);
  EXPECT_EQ(DNIO_Connect(), DNIO_ERROR);
  for (int o = 0; o < DNIO_OBJECTS; o++) DNIO_SetCallback(o, Record);
  ASSERT_TRUE(qtest::WaitReports(0));
  DNIO_SetTickets(33, 10);
  DNIO_SetLamp(50, 4000);
  DNIO_SendOutputs();
  ASSERT_TRUE(qtest::SampleUntil([&] { return DNIO_GetValue(33) == 10; }, false));
  board.PayStepAndReport();
  board.PayStepAndReport();
  ASSERT_TRUE(qtest::SampleUntil([&] { return DNIO_GetValue(33) == 8; }, false));
  board.Unplug();
  ASSERT_TRUE(qtest::SampleUntil([] { return DNIO_IsConnected() != 0; }, false));
  EXPECT_EQ(DNIO_GetValue(33), 8);  // the last sample stays
  board.Transitions(3, 2);          // while away
  DNIO_SetLamp(51, 10);
  EXPECT_EQ(DNIO_SendOutputs(), -1);
  ASSERT_EQ(board.Replug(), 0);
  usleep(30 * 1000);
  EXPECT_NE(DNIO_IsConnected(), 0);  // 5 s of the library clock have not passed
  g_clock = DNIO_RECONNECT_MS;
  ASSERT_TRUE(qtest::SampleUntil([] { return DNIO_IsConnected() == 0; }, false));
  int polled = DNIO_PollCount();
  ASSERT_TRUE(qtest::WaitReports(polled));
  DNIO_DispatchEvents();
  g_events.clear();
  board.SendReports();
  ASSERT_TRUE(qtest::WaitReports(DNIO_PollCount()));
  DNIO_DispatchEvents();
  for (size_t i = 0; i < g_events.size(); i += 3) EXPECT_NE(g_events[i], 3);  // first report: no events
  DNIO_SendOutputs();
  ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().lamps[6] == 4000 && board.Counts().lamps[7] == 10; }, false));
  EXPECT_EQ(board.Counts().modes[0], 0xFF);
  EXPECT_EQ(DNIO_Disconnect(), 0);
  DNIO_SetClock(nullptr);
  board.Stop();
}

}  // namespace
