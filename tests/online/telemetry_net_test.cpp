// The byte-traffic history and its reader of /proc/net/dev, against fixture files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fs.h"
#include "core/root.h"
#include "core/sys.h"
#include "online/telemetry.h"
#include "support/testroot.h"
#include "telemetry_test_support.h"

namespace {

using namespace telemtest;


constexpr int64_t kStart = 1800000000;
// Read through FakeNow; the tests move it forward and back to shift the history's hours.
int64_t gNow = kStart;
int64_t FakeNow() { return gNow; }

// The two heading lines of net/dev. The reader checks them before it looks at an interface, so the
// refused cases below vary this text.
const char kHeader[] =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n";

// One interface line with 16 numbers: received bytes come first, sent bytes ninth. Without the
// space the value follows the colon directly, the other form that the reader must accept.
std::string Line(const char* name, unsigned long long rx, unsigned long long tx, bool spaced = true) {
  return std::string(name) + (spaced ? ": " : ":") + std::to_string(rx) + " 10 0 0 0 0 0 0 " + std::to_string(tx) +
         " 20 0 0 0 0 0 0\n";
}

class TelemetryNetTest : public ::testing::Test {
 protected:
  // The proc root, the clock and the counters are set before a test loads the history, because
  // loading takes the current counters as its starting point.
  void SetUp() override {
    gLog.clear();
    gNow = kStart;
    SysSetLogSink(Sink);
    SysSetProcRoot((dir_.path() + "/proc").c_str());
    TelemetrySetClock(FakeNow);
    Counters(0, 0, 0, 0);
  }
  void TearDown() override {
    TelemetrySetClock(nullptr);
    SysSetProcRoot(nullptr);
    SysSetLogSink(nullptr);
    // An empty path means that the history is kept in memory, so nothing writes to this test's
    // file afterwards.
    TelemetryNetLoad("");
  }
  void NetDev(const std::string& text) { Put(dir_.path() + "/proc/net/dev", text); }
  // Receive comes before transmit for both interfaces. The loopback line is there as one to be
  // passed over.
  void Counters(uint32_t ethRx, uint32_t ethTx, uint32_t pppRx, uint32_t pppTx) {
    NetDev(kHeader + Line("    lo", 5, 5) + Line("  eth0", ethRx, ethTx) + Line("  ppp0", pppRx, pppTx));
  }
  // Takes direction before interface, as the block is laid out; TelemetryNetHours and
  // TelemetryNetLastRaw take the interface first.
  uint32_t Slot(int dir, int iface, int slot) const { return TelemetryNetGetBlock()->counters[dir][iface][slot]; }
  qtest::TempDir dir_;
  qtest::TempRoot root_;
};

TEST_F(TelemetryNetTest, BothLineFormsAreReadAndBadHeadersRefused) {
  struct Case {
    std::string text;
    const char* name;
    int found;
    // The expected low 32 bits: the case with 0x100000005 received bytes must read as 5.
    uint32_t rx, tx;
    const char* line;  // logged, or null
  } cases[] = {
      {kHeader + Line("  eth0", 1000, 2000), "eth0", 1, 1000, 2000, nullptr},
      {kHeader + Line("eth0", 1000, 2000, false), "eth0", 1, 1000, 2000, nullptr},
      {kHeader + Line("  eth0", 0x1'0000'0005ull, 7), "eth0", 1, 5, 7, nullptr},
      {kHeader + Line(" veth0", 1, 1), "eth0", 0, 0, 0, nullptr},
      {kHeader + Line("  eth0", 1, 1), "ppp0", 0, 0, 0, nullptr},
      {kHeader + std::string("  eth0: 12 garbage\n"), "eth0", 0, 0, 0, nullptr},
      {"Inter-|\n face |bytes packets\n" + Line("eth0", 1, 1), "eth0", 0, 0, 0,
       "UpdateNetData: Header format not supported for net.dev"},
      {"Inter-|   Receive\n", "eth0", 0, 0, 0, "UpdateNetData: Error in net.dev heard"},
      {"", "eth0", 0, 0, 0, "UpdateNetData: Error in net.dev header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    gLog.clear();
    NetDev(c.text);
    // Starts at 9 so that the zeros expected for a missing interface prove that the call wrote
    // them.
    uint32_t out[2] = {9, 9};
    EXPECT_EQ(UpdateNetData(c.name, out), c.found);
    EXPECT_EQ(out[0], c.rx);
    EXPECT_EQ(out[1], c.tx);
    if (c.line) {
      EXPECT_TRUE(Logged(c.line));
    }
  }
  gLog.clear();
  uint32_t out[2];
  qtest::RemoveTree(dir_.path() + "/proc/net");
  EXPECT_EQ(UpdateNetData("eth0", out), 0);
  EXPECT_TRUE(Logged("UpdateNetData: Unable to open net.dev file"));
  // The link leads to a file with valid content, so the refusal comes from its being a link and
  // not from what it holds.
  Put(dir_.path() + "/proc/real", kHeader + Line("eth0", 1, 1));
  std::filesystem::create_directories(dir_.path() + "/proc/net");
  ASSERT_EQ(symlink((dir_.path() + "/proc/real").c_str(), (dir_.path() + "/proc/net/dev").c_str()), 0);
  EXPECT_EQ(UpdateNetData("eth0", out), 0);
  EXPECT_TRUE(Logged("UpdateNetData: Error in net.dev file"));
}

TEST_F(TelemetryNetTest, RisingCountersAddTheirGrowthAndARestartAddsTheWholeValue) {
  Counters(1000, 500, 10, 20);
  // The load takes 1000 and 500 as its baseline; traffic from before it is not counted.
  TelemetryNetLoad("");
  EXPECT_EQ(TelemetryNetLastRaw(TELEM_IF_ETH0, TELEM_DIR_TX), 500);
  EXPECT_EQ(TelemetryNetLastRaw(TELEM_IF_ETH0, TELEM_DIR_RX), 1000);
  // Growth since the load: 1600 - 1000 = 600 received and 800 - 500 = 300 sent.
  Counters(1600, 800, 10, 20);
  EXPECT_EQ(TelemetryNetRoll(), 0);  // no path: kept in memory
  EXPECT_EQ(Slot(TELEM_DIR_TX, TELEM_IF_ETH0, 0), 300u);
  EXPECT_EQ(Slot(TELEM_DIR_RX, TELEM_IF_ETH0, 0), 600u);
  // 100 is less than the last 1600, so the whole 100 is added and 600 becomes 700. Sending is
  // judged separately and grows by 900 - 800, to 400.
  Counters(100, 900, 10, 20);  // eth0's receive counter restarted
  TelemetryNetRoll();
  EXPECT_EQ(Slot(TELEM_DIR_RX, TELEM_IF_ETH0, 0), 700u);
  EXPECT_EQ(Slot(TELEM_DIR_TX, TELEM_IF_ETH0, 0), 400u);
  EXPECT_EQ(TelemetryNetHours(TELEM_IF_ETH0, TELEM_DIR_TX, 1), 400);
  // The ppp0 counters have not moved since the load, so even the longest span, 1440 hours, sums to
  // 0.
  EXPECT_EQ(TelemetryNetHours(TELEM_IF_PPP0, TELEM_DIR_TX, 1440), 0);
  struct Bad {
    // Each entry breaks one limit: interface 0 to 1, direction 0 to 1, hours 1 to 1440.
    int iface, dir, hours;
  } bad[] = {{2, 0, 1}, {-1, 0, 1}, {0, 2, 1}, {0, 0, 0}, {0, 0, 1441}};
  for (const Bad& b : bad) EXPECT_EQ(TelemetryNetHours(b.iface, b.dir, b.hours), -1);
  EXPECT_EQ(TelemetryNetLastRaw(0, 2), -1);
  EXPECT_EQ(TelemetryNetInterfaceIndex("eth0"), 0);
  EXPECT_EQ(TelemetryNetInterfaceIndex("ppp0"), 1);
  EXPECT_EQ(TelemetryNetInterfaceIndex("wlan0"), -1);
}

TEST_F(TelemetryNetTest, HoursMoveTheWindowAndTheClockSetBackFoldsTheNewest) {
  TelemetryNetLoad("");
  // Gives hour i the value i + 1, so a slot's value tells where it came from. The slot after the
  // last hour collects what leaves the window and starts at 0. The interface counters stay at
  // zero, so a roll adds no traffic of its own.
  auto fill = [] {
    auto* b = const_cast<TelemetryNetBlock*>(TelemetryNetGetBlock());
    for (int i = 0; i < TELEM_NET_HOURS; i++) b->counters[0][0][i] = uint32_t(i + 1);
    b->counters[0][0][TELEM_NET_HOURS] = 0;
  };
  fill();
  // The five odd seconds do not count: the base moves by whole hours only. The value 1 goes from
  // slot 0 to slot 2, and the two oldest, 1439 and 1440, are added into the last slot.
  gNow = kStart + 2 * 3600 + 5;  // two whole hours
  TelemetryNetRoll();
  EXPECT_EQ(Slot(0, 0, 0), 0u);
  EXPECT_EQ(Slot(0, 0, 1), 0u);
  EXPECT_EQ(Slot(0, 0, 2), 1u);
  EXPECT_EQ(Slot(0, 0, 1439), 1438u);
  EXPECT_EQ(Slot(0, 0, 1440), 1439u + 1440u);
  EXPECT_EQ(TelemetryNetGetBlock()->hourBase, kStart + 2 * 3600);

  fill();
  int32_t base = TelemetryNetGetBlock()->hourBase;
  // Even one second before the base takes a whole hour back: slots 0 and 1 become 1 + 2 = 3, the
  // others move down by one, and the oldest hour is left empty.
  gNow = base - 1;  // back by a second: one hour folds
  TelemetryNetRoll();
  EXPECT_EQ(Slot(0, 0, 0), 1u + 2u);
  EXPECT_EQ(Slot(0, 0, 1438), 1440u);
  EXPECT_EQ(Slot(0, 0, 1439), 0u);
  EXPECT_EQ(TelemetryNetGetBlock()->hourBase, base - 3600);

  fill();
  // A plain shift by 1439 would leave the value of slot 0 in slot 1439. Here the window is empty,
  // and the full sum, 1440 * 1441 / 2 = 1037520, is in the last slot.
  gNow = TelemetryNetGetBlock()->hourBase + 1439 * 3600 + 1;  // 1439 hours clear everything
  TelemetryNetRoll();
  EXPECT_EQ(TelemetryNetHours(0, 0, 1440), 0);
  EXPECT_EQ(Slot(0, 0, 1440), 1440u * 1441u / 2u);

  fill();
  // Further back than the window is long, so no hour keeps a place of its own; the sum is kept and
  // nothing is lost.
  gNow = TelemetryNetGetBlock()->hourBase - 2000 * 3600;  // far back: all fold into the current hour
  TelemetryNetRoll();
  EXPECT_EQ(Slot(0, 0, 0), 1440u * 1441u / 2u);
  EXPECT_EQ(TelemetryNetHours(0, 0, 1440), int64_t(1440u * 1441u / 2u));
}

TEST_F(TelemetryNetTest, TheHistoryIsWrittenWholeAndReadBack) {
  ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
  TelemetryNetLoad("/ordwynuser/aud/netdata.aud");
  Counters(0, 0, 0, 0);
  TelemetryNetLoad("/ordwynuser/aud/netdata.aud");
  Counters(50, 70, 0, 0);
  // Returns 1 because a path is set and the block was written; without a path the same call
  // returns 0.
  EXPECT_EQ(TelemetryNetRoll(), 1);
  EXPECT_EQ(qtest::ReadFile(root_.path() + "/ordwynuser/aud/netdata.aud").size(), size_t(TELEM_NET_BLOCK_SIZE));
  // Loaded again so that the values checked come from the file and not from memory.
  TelemetryNetLoad("/ordwynuser/aud/netdata.aud");
  EXPECT_EQ(Slot(TELEM_DIR_TX, TELEM_IF_ETH0, 0), 70u);
  EXPECT_EQ(Slot(TELEM_DIR_RX, TELEM_IF_ETH0, 0), 50u);
  // A short or foreign file gives a fresh block.
  Put(root_.path() + "/ordwynuser/aud/netdata.aud", std::string(100, '\1'));
  // A new time, so the hour base below can only come from a freshly made block.
  gNow = kStart + 77;
  TelemetryNetLoad("/ordwynuser/aud/netdata.aud");
  EXPECT_EQ(TelemetryNetGetBlock()->version, 1);
  EXPECT_EQ(TelemetryNetGetBlock()->hourBase, kStart + 77);
  EXPECT_EQ(Slot(TELEM_DIR_TX, TELEM_IF_ETH0, 0), 0u);
  // The frame call rolls on its 18000th call only.
  Counters(50, 170, 0, 0);
  // One call short of the roll: the 100 bytes sent since the load (170 - 70) must not show yet,
  // and the next call brings them in.
  for (int i = 0; i < TELEM_NET_ROLL_FRAMES - 1; i++) TelemetrySave();
  EXPECT_EQ(Slot(TELEM_DIR_TX, TELEM_IF_ETH0, 0), 0u);
  TelemetrySave();
  EXPECT_EQ(Slot(TELEM_DIR_TX, TELEM_IF_ETH0, 0), 100u);
}

}  // namespace
