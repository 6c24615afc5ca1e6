// The JAMMA board driver: its parser fed lines directly (switch counters, trackball, gun lines,
// bad lines, tickets), and the whole driver against the simulated board on a pseudo-terminal
// (the probe, a silent port, meters, tickets paid, keys, errors and the reset).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/jamma.h"
#include "cabinet/jamma_local.h"
#include "cabinet/inp.h"
#include "core/clock.h"
#include "jamma_sim.h"
#include "support/testroot.h"

namespace {

struct Report {
  int kind;
  intptr_t a1, a2, a3, a4;
};
std::vector<Report> g_reports;
int Record(int kind, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t, intptr_t) {
  g_reports.push_back({kind, a1, a2, a3, a4});
  return 0;
}
int CountKind(int kind) {
  int n = 0;
  for (const Report& r : g_reports) n += r.kind == kind;
  return n;
}

std::atomic<int64_t> g_nowUs;
int FakeClock(int64_t* us) {
  *us = g_nowUs;
  return 0;
}

// ---- The parser, fed directly ---------------------------------------------------------------

class JammaParse : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  JammaBoard* b = nullptr;
  void SetUp() override {
    g_reports.clear();
    b = JammaBoardTestOpen(Record);
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override { JammaBoardTestClose(); }
  int Feed(const std::string& text) {
    return JammaParseBytes(b, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  std::string Sent() {
    std::string s(reinterpret_cast<char*>(b->tx), size_t(b->txFill));
    b->txFill = 0;
    return s;
  }
  // An 'S' line with the given bytes m2..m8 and the ready bit.
  static std::string SwitchLine(const std::vector<uint8_t>& m) {
    std::vector<uint8_t> all = {0x80};
    all.insert(all.end(), m.begin(), m.end());
    all.resize(8);
    char text[64];
    int n = JammaFormatLine(text, 'S', all.data(), 8, "\r");
    return std::string(text, size_t(n));
  }
};

TEST_F(JammaParse, SwitchNibblesStepTheirCountersAndTheTrackballTakesTheShorterWay) {
  // The first ready line aligns; counts as a change so that the reader takes the counters over.
  EXPECT_EQ(Feed(SwitchLine({0, 0, 0, 0x30})), 1);
  EXPECT_EQ(CountKind(JAMMA_CB_READY), 1);
  uint32_t counts[32] = {};
  int changed = 0;
  EXPECT_EQ(JammaOp(JAMMAOP_COUNTERS | JAMMAOP_FIRST_STATUS, 0, intptr_t(counts)), 0);
  EXPECT_EQ(JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, intptr_t(&changed), intptr_t(counts)),
            JAMMA_ERR_NO_CHANGE);
  Feed(SwitchLine({0, 0, 0, 0x60}));  // coin 1's nibble 3 -> 6
  ASSERT_EQ(JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, intptr_t(&changed), intptr_t(counts)), 0);
  EXPECT_EQ(counts[7], 3u);
  EXPECT_EQ(changed, 0x40);
  Feed(SwitchLine({0, 0, 0, 0x20}));  // 6 -> 2 wraps: 12 more steps
  JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, 0, intptr_t(counts));
  EXPECT_EQ(counts[7], 15u);

  ASSERT_EQ(JammaOp(JAMMAOP_TRACKBALL, 1), 0);
  struct { uint8_t from, to; int steps; } cases[] = {{250, 4, 10}, {4, 250, -10}, {0, 127, 127}};
  for (auto& c : cases) {
    Feed(SwitchLine({c.from, 0, 0, 0x20}));
    JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, 0, intptr_t(counts));
    uint32_t before = counts[15];
    Feed(SwitchLine({c.to, 0, 0, 0x20}));
    JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, intptr_t(&changed), intptr_t(counts));
    EXPECT_EQ(int32_t(counts[15] - before), c.steps) << int(c.from) << " -> " << int(c.to);
  }
  // The first start still counts in trackball mode.
  Feed(SwitchLine({0, 0, 0x10, 0x20}));
  JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, intptr_t(&changed), intptr_t(counts));
  EXPECT_EQ(counts[5], 1u);
  EXPECT_EQ(changed & 0x10, 0x10);
}

TEST_F(JammaParse, ANotReadySwitchLineOrARestartAsksAgain) {
  Feed(SwitchLine({}));
  Sent();
  Feed("\nS0000000000000000\r");
  EXPECT_EQ(b->flags & JF_READY, 0u);
  std::string out = Sent();
  EXPECT_NE(out.find("\nC"), std::string::npos);
  EXPECT_NE(out.find("\nS\r"), std::string::npos);
  EXPECT_EQ(JammaOp(JAMMAOP_COUNTERS | JAMMAOP_NEED_READY, 0, 0), JAMMA_ERR_NOT_READY);
  Feed(SwitchLine({}));
  Feed("\n*R board restarted\r");
  EXPECT_EQ(b->flags & JF_READY, 0u);
  EXPECT_NE(Sent().find("\nS\r"), std::string::npos);
  JammaOp(JAMMAOP_WATCHDOG_VALUE, 3);
  Feed("\n*W\r");
  EXPECT_NE(Sent().find("\nW03\r"), std::string::npos);
  EXPECT_EQ(CountKind(JAMMA_CB_WATCHDOG), 1);
  EXPECT_EQ(CountKind(JAMMA_CB_TEXT), 2);
}

TEST_F(JammaParse, BadLinesAreDroppedAndTheNextGoodLineIsRead) {
  const std::string good = "\nv0163\r";
  const std::string cases[] = {
      "\nv" + std::string(600, '1') + "\r",  // over the 511-byte buffer
      "\nv01zz\r",                           // not hex
      "\nv016\r",                            // odd count of digits
      "\nv01\r",                             // short
      "\nv01",                               // cut by the next line's start
      "garbage outside a line\r",
      std::string("\n\x01v0163\r", 8),       // a control character first
  };
  for (const std::string& bad : cases) {
    b->hw = b->fw = 0;
    Feed(bad + good);
    EXPECT_EQ(b->hw, 0x01) << bad.substr(0, 12);
    EXPECT_EQ(b->fw, 0x63) << bad.substr(0, 12);
  }
  EXPECT_EQ(b->errors, 0u);
  Feed("\nv0105\r");  // old firmware
  EXPECT_EQ(JammaOp(JAMMAOP_FIRMWARE_OK), 0);
  EXPECT_EQ(JammaOp(JAMMAOP_ERROR_FLAGS), int(JAMMA_E_OLD_FIRMWARE));
  EXPECT_EQ(JammaLoop(), JAMMA_LOOP_ERRORS);
}

TEST_F(JammaParse, AGunLineEndedByTheNextLineIsStillParsed) {
  // Trigger pull on gun 1 at (0x123, 0x045), three lit lines in column 0x123, then the next line.
  Feed("\ngf3000045012331233123c000\nv0163\r");
  ASSERT_EQ(CountKind(JAMMA_CB_TRIGGER), 1);
  const Report& r = g_reports[0];
  EXPECT_EQ(r.a1, 0x123);
  EXPECT_EQ(r.a2, 0x46);  // the centre of lines 0x45..0x47
  EXPECT_EQ(r.a3, 3);
  EXPECT_EQ(r.a4, 3);
  EXPECT_EQ(b->fw, 0x63);
  // A position report counts only with continuous reports on; gun 2 adds 0x100.
  Feed("\nGf0000045012331233123c000\r");
  EXPECT_EQ(CountKind(JAMMA_CB_POSITION | 0x100), 0);
  JammaOp(JAMMAOP_GUN_REPORTS, 1, 1);
  Feed("\nGf0000045012331233123c000\r");
  EXPECT_EQ(CountKind(JAMMA_CB_POSITION | 0x100), 1);
}

TEST_F(JammaParse, StatusAndConfigurationEchoes) {
  Feed("\ns0102a50000\r");
  EXPECT_EQ(b->status, 0x1005Au);
  EXPECT_EQ(b->inputs, ((0x01u | 0x02u << 8 | 0xA5u << 16) ^ 0xFFFF3Fu) | 1u << 28);
  JammaOp(JAMMAOP_CONFIG_OPTION, 1);
  Sent();
  Feed("\nc01c0\r");  // first echo: capabilities and a reset reported
  EXPECT_EQ(JammaOp(JAMMAOP_STATUS), 0x1005A + 0x20000 + 0x40000 + 0x80000);
  EXPECT_EQ(Sent(), "");  // the echo matches the wanted configuration
  Feed("\nc0080\r");       // an echo that lost the option: 'C' again, with the reset seen
  EXPECT_EQ(Sent(), "\nC01c1\r\n\r");
}

TEST_F(JammaParse, TicketLinesRespectTheBoardsTenBitCount) {
  ASSERT_EQ(JammaOp(JAMMAOP_TICKETS_SET, 0, 1000), 0);
  JammaLoop();
  EXPECT_EQ(Sent(), "\nT83e8\r\n\r");
  Feed("\nt43e8\r");  // the board took it
  JammaOp(JAMMAOP_TICKETS_ADD, 0, 100);
  JammaLoop();
  EXPECT_EQ(Sent(), "\nT0017\r\n\r");
  EXPECT_EQ(b->disp[0].toSend, 77);
  Feed("\nt43ff\r");
  Feed("\nt03fd\r");  // two paid
  ASSERT_EQ(CountKind(JAMMA_CB_TICKETS), 1);
  EXPECT_EQ(g_reports.back().a1, JAMMA_TIX_PAYING);
  EXPECT_EQ(g_reports.back().a2, 2);
  JammaLoop();
  EXPECT_EQ(Sent(), "\nT0002\r\n\r");
  Feed("\nt8003\r");  // dispenser 1 fails
  EXPECT_EQ(JammaOp(JAMMAOP_DISP_ERRORS), 1);
  EXPECT_EQ(g_reports.back().a1, JAMMA_TIX_ERROR);
  EXPECT_EQ(JammaOp(JAMMAOP_TICKETS_ADD, 2, 1), JAMMA_ERR_BAD_DISPENSER);
  EXPECT_EQ(JammaOp(JAMMAOP_TICKETS_STOP, 0), 0);
  EXPECT_EQ(Sent().substr(0, 7), "\nT8000\r");
}

TEST_F(JammaParse, AFullReceiveRingIsAnErrorNeverAWritePastIt) {
  b->rxFill = JAMMA_RX_RING;
  EXPECT_EQ(JammaSerialRead(b), 0);
  EXPECT_EQ(b->rxFill, int(JAMMA_RX_RING));
  EXPECT_EQ(b->errors & JAMMA_E_OVERFLOW, JAMMA_E_OVERFLOW);
  EXPECT_EQ(JammaOp(JAMMAOP_RESET), 0);
  EXPECT_EQ(b->errors, 0u);
  EXPECT_EQ(b->rxFill, 0);
}

TEST_F(JammaParse, OperationsOutsideTheTable) {
  for (int op : {0, 37, 53, 0x100 | 37}) EXPECT_EQ(JammaOp(op), JAMMA_ERR_BAD_OP) << op;
  char text[32];
  b->hw = 1, b->fw = 0x63;
  ASSERT_EQ(JammaOp(JAMMAOP_VERSION_TEXT, intptr_t(text), sizeof text), 0);
  EXPECT_STREQ(text, "28q.H01.F63 R");
  JammaOp(JAMMAOP_SLOT, 3, 0x123);
  EXPECT_EQ(Sent(), "\nP3123\r\n\r");
  JammaOp(JAMMAOP_LAMP, 1, 1);
  EXPECT_EQ(JammaOp(JAMMAOP_LAMP_STATES), 2);
  EXPECT_EQ(Sent(), "\nH80\r\n\r");
}

// ---- Against the simulated board ----------------------------------------------------------

class JammaBoardSim : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  JamSim* sim = nullptr;
  void SetUp() override {
    g_reports.clear();
    g_nowUs = 1700000000LL * 1000000;
    SysClockSetSource(FakeClock);
    SysClockInit();
    sim = JamSimCreate(root.path().c_str());
    ASSERT_NE(sim, nullptr);
    JamSimStart(sim);
  }
  void TearDown() override {
    JammaClose();
    JamSimDestroy(sim);
    SysClockSetSource(nullptr);
  }
  // Runs the loop (the clock advancing `stepMs` a pass) until the condition holds; false after
  // about twenty seconds of real time (a loaded machine).
  template <typename F>
  bool LoopUntil(F cond, int stepMs = 0) {
    for (int i = 0; i < 20000; i++) {
      g_nowUs += int64_t(stepMs) * 1000;
      JammaLoop();
      if (cond()) return true;
      usleep(1000);
    }
    return false;
  }
  bool Open() {
    if (JammaInit(0) != 0) return false;
    JammaOp(JAMMAOP_SETCALLBACK, intptr_t(Record));
    return LoopUntil([] { return (JammaOp(JAMMAOP_STATUS) & 0x20000) && JammaBoardGet()->flags & JF_READY; });
  }
};

TEST_F(JammaBoardSim, TheProbeAndTheParserReadOneStatusLayout) {
  JamSimSetDip(sim, 0x5A);
  std::string tty = root.path() + "/dev/ttyS0";
  int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int version = 0, dip = 0;
  ASSERT_EQ(JammaProbe(fd, &version, &dip), 0);
  close(fd);
  EXPECT_EQ(version, 0x0163);
  EXPECT_EQ(dip, 0x5A);
  ASSERT_TRUE(Open());
  JammaOp(JAMMAOP_ASK_STATUS_LINE);
  ASSERT_TRUE(LoopUntil([] { return JammaOp(JAMMAOP_STATUS) & 0x10000; }));
  EXPECT_EQ(JammaOp(JAMMAOP_STATUS) & 0xFF, 0x5A);
  EXPECT_EQ(JammaOp(JAMMAOP_FW_VERSION), 0x63);
}

TEST_F(JammaBoardSim, ASilentPortFailsTheProbeAndLeavesNoBoard) {
  JamSimSetSilent(sim, true);
  EXPECT_EQ(JammaInit(0), JAMMA_ERR_NO_PORT);
  EXPECT_EQ(JammaLoop(), JAMMA_ERR_NO_BOARD);
  EXPECT_EQ(JammaOp(JAMMAOP_STATUS), JAMMA_ERR_NO_BOARD);
  EXPECT_EQ(JammaOp(JAMMAOP_ERROR_FLAGS), 0);
  EXPECT_EQ(JammaOp(37), JAMMA_ERR_BAD_OP);
  // The reset reopens the driver once the board answers.
  JamSimSetSilent(sim, false);
  EXPECT_EQ(JammaOp(JAMMAOP_RESET), 0);
  EXPECT_GE(JammaLoop(), 0);
}

TEST_F(JammaBoardSim, KeysMetersAndTicketsReachTheBoard) {
  ASSERT_TRUE(Open());
  uint32_t counts[32] = {};
  ASSERT_EQ(JammaOp(JAMMAOP_COUNTERS | JAMMAOP_FIRST_STATUS, 0, intptr_t(counts)), 0);
  uint32_t coins = counts[7];
  JamSimKey(sim, '1');
  ASSERT_TRUE(LoopUntil([&] {
    JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, 0, intptr_t(counts));
    return counts[7] == coins + 2;
  }));
  // Two meter pulses of 96 ms on and 96 ms off.
  JammaOp(JAMMAOP_METER, 0, 2);
  ASSERT_TRUE(LoopUntil([&] { return JamSimGetCounts(sim).meter[0] == 2; }, JAMMA_METER_MS));
  ASSERT_TRUE(LoopUntil([&] { return JamSimGetCounts(sim).outputs == 0; }, JAMMA_METER_MS));
  // Five tickets paid one per step of the board's clock, each reported.
  JammaOp(JAMMAOP_TICKETS_ADD, 0, 5);
  ASSERT_TRUE(LoopUntil([&] { return JamSimGetCounts(sim).pending[0] == 5; }));
  int paid = 0;
  for (int i = 0; i < 5; i++) {
    JamSimPayStep(sim);
    ASSERT_TRUE(LoopUntil([&] {
      paid = 0;
      for (const Report& r : g_reports) if (r.kind == JAMMA_CB_TICKETS) paid += int(r.a2);
      return paid == i + 1;
    }));
  }
  EXPECT_EQ(g_reports.back().a1, JAMMA_TIX_DONE);
  EXPECT_EQ(JamSimGetCounts(sim).paid[0], 5);
}

TEST_F(JammaBoardSim, ErrorsFailTheLoopUntilTheReset) {
  JamSimSetFirmware(sim, 1, 0x05);
  ASSERT_TRUE(Open());
  EXPECT_EQ(JammaLoop(), JAMMA_LOOP_ERRORS);
  ASSERT_EQ(JammaOp(JAMMAOP_RESET), 0);
  EXPECT_EQ(JammaOp(JAMMAOP_ERROR_FLAGS), 0);
  // The watchdog goes out every 5000 ms of the driver's clock with the value set.
  JammaOp(JAMMAOP_WATCHDOG_VALUE, 3);
  ASSERT_TRUE(LoopUntil([&] { return JamSimGetCounts(sim).watchdogLines >= 1; }, 500));
  EXPECT_EQ(JamSimGetCounts(sim).watchdogValue, 3);
}

}  // namespace

namespace {

// The input module on the board: the simulated cabinet's coin and start keys become the input
// module's switch words, in trackball mode too (as the game sets it).
TEST_F(JammaBoardSim, BoardKeysBecomeTheInputModulesSwitchWords) {
  InpInit();
  ASSERT_EQ(JammaOp(JAMMAOP_TRACKBALL, 1), 0);
  auto loop = [](int n) {
    for (int i = 0; i < n; i++) {
      InpLoop();
      InpEndFrame();
      usleep(2000);
    }
  };
  loop(50);
  for (int i = 0; i < 4; i++) {
    JamSimKey(sim, '1');
    loop(10);
  }
  JamSimKey(sim, 's');
  loop(50);
  EXPECT_EQ(InpGetState()->sw[INP_SW_COIN1], 8);
  EXPECT_EQ(InpGetState()->sw[INP_SW_START1], 2);
  InpClose();
}

// The simulator's gun lines through the whole input path: a trigger pull aims the player's
// button 1 and presses it; a position report counts only with continuous reports on.
TEST_F(JammaBoardSim, SimulatedGunLinesAimAndPullThroughTheInputModule) {
  InpInit();
  const InpState* s = InpGetState();
  auto loopUntil = [](auto cond) {
    for (int i = 0; i < 5000; i++) {
      InpLoop();
      InpEndFrame();
      if (cond()) return true;
      usleep(2000);
    }
    return false;
  };
  ASSERT_TRUE(loopUntil([] { return (JammaBoardGet()->flags & JF_READY) != 0; }));
  ASSERT_EQ(JamSimGun(sim, 0, true, 300, 200), 0);
  ASSERT_TRUE(loopUntil([&] { return (s->sw[INP_SW_P1_BUTTON1] & 1) != 0; }));
  EXPECT_EQ(s->aim[0][0][0], 300.0f);
  EXPECT_EQ(s->aim[0][0][1], 200.0f);  // the middle of the three lit lines
  EXPECT_EQ(s->aim[0][0][2], 3.0f);    // the scan points
  float before = s->aim[1][0][0];
  ASSERT_EQ(JamSimGun(sim, 1, false, 100, 50, 1), 0);
  ASSERT_EQ(JamSimGun(sim, 0, true, 301, 200), 0);  // read after the dropped line
  ASSERT_TRUE(loopUntil([&] { return s->aim[0][0][0] == 301.0f; }));
  EXPECT_EQ(s->aim[1][0][0], before);
  JammaOp(JAMMAOP_GUN_REPORTS, 1, 1);
  ASSERT_EQ(JamSimGun(sim, 1, false, 100, 50, 1), 0);
  ASSERT_TRUE(loopUntil([&] { return s->aim[1][0][0] == 100.0f; }));
  EXPECT_EQ(s->aim[1][0][1], 50.0f);
  EXPECT_EQ(s->sw[INP_SW_P2_BUTTON1] & 1, 0);  // a position report presses nothing
  InpClose();
}

TEST_F(JammaBoardSim, GunLinesOutOfTheBoardsRangeAreRefused) {
  struct Case {
    int gun, column, line, lines;
  } const cases[] = {
      {2, 10, 10, 3}, {-1, 10, 10, 3},               // no such gun
      {0, -1, 10, 3}, {0, 0x800, 10, 3},             // the column's 11 bits
      {0, 10, 0, 3}, {0, 10, 0x3FF, 3},              // the lit lines past either end of 10 bits
      {0, 10, 10, 0}, {0, 10, 10, JAMSIM_GUN_LINES + 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JamSimGun(sim, c.gun, true, c.column, c.line, c.lines), -1) << c.gun << " " << c.column << " " << c.line;
  EXPECT_EQ(JamSimGun(sim, 1, true, 0x7FF, 0x3FE, 3), 0);
  EXPECT_EQ(JamSimGun(sim, 0, false, 0, 0, 1), 0);
}

}  // namespace

#include "usbsim_device.h"

namespace {

// The USB side link as a simulated device: commands in the nibble coding, the watchdog period
// with the 'W' line, and a watchdog report back as callback kind 11.
TEST_F(JammaBoardSim, TheUsbSideLinkCarriesTheWatchdog) {
  std::mutex mu;
  std::vector<std::vector<uint8_t>> outs;
  UsbSimDevice side(0x0C70, 0x0774, [&](int ep, const uint8_t* d, int n) {
    std::lock_guard<std::mutex> g(mu);
    if (ep == 2) outs.emplace_back(d, d + n);
  });
  ASSERT_EQ(side.Plug(), 0);
  ASSERT_EQ(JammaInit(1), 0);
  JammaOp(JAMMAOP_SETCALLBACK, intptr_t(Record));
  EXPECT_EQ(JammaOp(JAMMAOP_USB_OPEN), 1);
  JammaOp(JAMMAOP_WATCHDOG_VALUE, 3);
  JammaOp(JAMMAOP_WATCHDOG);
  auto count = [&] {
    std::lock_guard<std::mutex> g(mu);
    return outs.size();
  };
  for (int i = 0; i < 20000 && count() < 2; i++) usleep(1000);
  {
    std::lock_guard<std::mutex> g(mu);
    ASSERT_GE(outs.size(), 2u);
    EXPECT_EQ(outs[0], (std::vector<uint8_t>{0x1C, 0x20, 0x38, 0x40}));  // select status reports
    EXPECT_EQ(outs.back(), (std::vector<uint8_t>{0x1B, 0x20, 0x31, 0x40}));  // (3 + 1) x 4
  }
  const uint8_t watchdog[4] = {0x1D, 0x20, 0x30, 0x4D};
  side.SendIn(0x81, watchdog, 4);
  EXPECT_TRUE(LoopUntil([] { return CountKind(JAMMA_CB_WATCHDOG) == 1; }, 250));
  side.Unplug();
}

}  // namespace
