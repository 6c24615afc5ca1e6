// The WiFi adapter's search, link read, signal rules and network scan against the simulated
// adapter (its driver answering over the root's "/dev/wifisim/" socket, decoded by iwlib).
#include "online/links/wifi.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <iwlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cabinet/usb_seam.h"
#include "core/proc.h"
#include "online/links/wifi_local.h"
#include "net_test_support.h"
#include "support/testroot.h"
#include "wifisim_adapter.h"

namespace {

// Most tests describe a simulated adapter in lines of text, which Parse turns into a
// configuration; a faulty text fails the test there. Fixture tests plug the adapter in and call
// the search, the link read or scan_networks, while the quality, bars and scan walk tests feed the
// lower functions directly with numbers or encoded streams. The USB walk and the clock are global
// hooks, set before a fixture test and taken back after it. With FakeClock installed a scan's
// waits are recorded instead of slept. The last tests cover the parser's refusals and the adapter
// question that the online client answers for the attract.
WifiSimConfig Parse(const std::string& text) {
  WifiSimConfig c;
  std::string error;
  EXPECT_EQ(WifiSimParse(text, &c, &error), 0) << error;
  return c;
}

class WifiTest : public ::testing::Test {
 protected:
  // The walk has to be in place before a search, since without one no adapter is found even when
  // one is plugged. A null clock means real time, which the two-second scan relies on.
  void SetUp() override {
    WifiSetUsbWalk(UsbWalk);
    WifiSetClock(nullptr);
  }
  void TearDown() override {
    WifiSetClock(nullptr);
    WifiSetUsbWalk(nullptr);
  }
  // The fixture owns the adapter, and the pointer stays good while sims_ grows, until sims_ is
  // cleared. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
  // value.
  WifiSimAdapter* Plug(const std::string& text) {
    sims_.push_back(std::make_unique<WifiSimAdapter>(Parse(text)));
    EXPECT_EQ(sims_.back()->Plug(), 0);
    return sims_.back().get();
  }
  qtest::TempRoot root_;
  // Declared after root_, so the adapters are destroyed first, while the temporary root still
  // exists.
  std::vector<std::unique_ptr<WifiSimAdapter>> sims_;
};

// ---- The adapter search ------------------------------------------------------------------------

TEST_F(WifiTest, EachTableRowIsFoundWithItsModelAndInterface) {
  for (int row = 0; row < WIFI_ADAPTER_ROWS; row++) {
    WifiSimAdapter* a = Plug("adapter row=" + std::to_string(row));
    char model[WIFI_MODEL] = {}, ifname[WIFI_IFNAME] = {};
    ASSERT_EQ(WifiFindUsbAdapter(model, ifname), 1) << row;
    EXPECT_STREQ(model, kWifiAdapters[row].model);
    // Row 0 is named rausb0, rows 1 to 3 ra0 and the later ones wlan0.
    EXPECT_STREQ(ifname, row == 0 ? "rausb0" : row <= 3 ? "ra0" : "wlan0") << row;
    // Unplugged so that the next row is the sole adapter; otherwise the lower row would go on
    // winning.
    a->Unplug();
  }
}

// Row 5 is plugged first, yet row 2 is reported: the order of the table decides, not the order of
// plugging. When nothing matches, the result is 0 and the caller's buffers keep what they held.
TEST_F(WifiTest, TheFirstMatchingRowWinsAndNoneLeavesTheOutputsAlone) {
  Plug("adapter row=5");
  Plug("adapter row=2");
  char model[WIFI_MODEL] = {}, ifname[WIFI_IFNAME] = {};
  ASSERT_EQ(WifiFindUsbAdapter(model, ifname), 1);
  EXPECT_STREQ(model, "D-Link DWA-140 version B1");
  EXPECT_STREQ(ifname, "ra0");

  sims_.clear();
  // A marker that shows whether a failed search writes to the output.
  snprintf(model, sizeof model, "kept");
  EXPECT_EQ(WifiFindUsbAdapter(model, ifname), 0);
  EXPECT_STREQ(model, "kept");
  WifiSetUsbWalk(nullptr);  // no USB at all
  Plug("adapter row=4");
  EXPECT_EQ(WifiFindUsbAdapter(model, ifname), 0);
  EXPECT_STREQ(model, "kept");
}

// ---- The link read -----------------------------------------------------------------------------

TEST_F(WifiTest, AnAssociatedLinkFillsEveryLinkField) {
  // The adapter's address comes back in lower case and the access point's in upper case, whatever
  // the case of the input. The quality is a whole percentage with the rest cut off: 60 of 70 is
  // 85.7 and gives 85.
  Plug("adapter mac=00:0E:2E:AB:cd:01\n"
       "link essid=Arcade ap=00:1a:2b:3c:4d:5e mode=2 freq=2.437e9 rate=54000000 quality=60 "
       "level=-55 noise=-95 flags=0x0f\n"
       "range maxqual=70\n");
  WifiInfo r{};
  // A wrong name is put in first to show that the read sets the field itself.
  snprintf(r.ifname, sizeof r.ifname, "other");
  ASSERT_EQ(WifiGetLinkInfo("wlan0", &r), WIFI_LINK_OK);
  EXPECT_STREQ(r.ifname, "wlan0");
  EXPECT_STREQ(r.adapterMac, "00:0e:2e:ab:cd:01");
  EXPECT_STREQ(r.essid, "Arcade");
  EXPECT_STREQ(r.mode, "Managed");
  EXPECT_STREQ(r.frequency, "2.437 GHz (Channel 6)");
  EXPECT_STREQ(r.channel, "6");
  EXPECT_STREQ(r.accessPoint, "00:1A:2B:3C:4D:5E");
  EXPECT_STREQ(r.bitRate, "54 Mb/s");
  EXPECT_STREQ(r.quality, "85 percent");  // 60 of 70
  EXPECT_STREQ(r.signal, "-55 dBm");
  EXPECT_EQ(r.signalLevel, -55);
  EXPECT_EQ(r.association, WIFI_ASSOC_ASSOCIATED);
  // The short call gives the same level as the full link read.
  EXPECT_EQ(WifiSignalLevel("wlan0"), -55);
}

// The state follows from two fields. No network name gives idle, a name without an access point
// gives no access point, and both give associated. An address of all FF is shown as Invalid but
// still counts as associated. A frequency given as a bare channel, such as 11, is turned into
// 2.462 GHz.
TEST_F(WifiTest, LinkStatesAndTheirTexts) {
  struct Case {
    const char* link;
    const char* essid;
    const char* ap;
    const char* frequency;
    int state;
  } cases[] = {
      {"link", "NONE", "Not-Associated", "2.437 GHz (Channel 6)", WIFI_ASSOC_IDLE},
      {"link essid=Lobby", "Lobby", "Not-Associated", "2.437 GHz (Channel 6)", WIFI_ASSOC_NO_AP},
      // Ad-Hoc never names an access point, whatever the driver says.
      {"link essid=Peer mode=1 ap=00:11:22:33:44:55", "Peer", "Not-Associated",
       "2.437 GHz (Channel 6)", WIFI_ASSOC_NO_AP},
      {"link essid=Multi index=3 ap=00:11:22:33:44:55 freq=11", "Multi [3]", "00:11:22:33:44:55",
       "2.462 GHz (Channel 11)", WIFI_ASSOC_ASSOCIATED},
      {"link essid=Bad ap=FF:FF:FF:FF:FF:FF", "Bad", "Invalid", "2.437 GHz (Channel 6)",
       WIFI_ASSOC_ASSOCIATED},
  };
  for (const Case& c : cases) {
    auto* a = Plug(c.link);
    WifiInfo r{};
    ASSERT_EQ(WifiGetLinkInfo("wlan0", &r), WIFI_LINK_OK) << c.link;
    EXPECT_STREQ(r.essid, c.essid) << c.link;
    EXPECT_STREQ(r.accessPoint, c.ap) << c.link;
    EXPECT_STREQ(r.frequency, c.frequency) << c.link;
    EXPECT_EQ(r.association, c.state) << c.link;
    a->Unplug();
  }
}

// The range holds what is needed to turn a channel into a frequency and a quality into a
// percentage. Without it the bare 6 is printed as 6Hz, the channel stays empty, and the signal is
// left out although the driver gave a level.
TEST_F(WifiTest, WithoutRangeTheQualityIsUnknownAndAChannelStaysAChannel) {
  Plug("link essid=X freq=6 quality=60 level=-55 flags=0x0f\nrange none\n");
  WifiInfo r{};
  ASSERT_EQ(WifiGetLinkInfo("wlan0", &r), WIFI_LINK_OK);
  EXPECT_STREQ(r.quality, "UNKNOWN");
  EXPECT_STREQ(r.signal, "");
  EXPECT_STREQ(r.frequency, "6Hz");
  EXPECT_STREQ(r.channel, "");
}

// An interface that is missing and one that exists without wireless support give different
// results. The adapter's address reads UNKNOWN even when the device is missing, and a level that
// cannot be read is 0.
TEST_F(WifiTest, MissingAndNonWirelessInterfaces) {
  WifiInfo r{};
  EXPECT_EQ(WifiGetLinkInfo("wlan0", &r), WIFI_LINK_NO_DEVICE) << "no simulated adapter";
  EXPECT_STREQ(r.adapterMac, "UNKNOWN");
  Plug("adapter nowireless");
  r = {};
  EXPECT_EQ(WifiGetLinkInfo("wlan0", &r), WIFI_LINK_NOT_WIRELESS);
  EXPECT_EQ(WifiSignalLevel("wlan0"), 0);
  // The plugged adapter answers as wlan0, so another name is still a missing device.
  EXPECT_EQ(WifiGetLinkInfo("ra0", &r), WIFI_LINK_NO_DEVICE);
}

// ---- Quality, signal and bars -----------------------------------------------------------------

TEST(WifiQuality, TheDriversLevelKinds) {
  // Relative levels are spread over -120 to -40 dBm: 50 of 100 is 50 percent and gives -80. The
  // percentage is a whole number, so 1 of 200 counts as 0 and gives -120. An RCPI level is halved
  // and lowered by 110, so 100 gives -60. A dBm level of 64 or more has 256 taken off, so 201
  // gives -55.
  struct Case {
    // The updated byte chooses the reading: 0x80 marks RCPI and 0x08 dBm, while 0x10 and 0x20
    // declare the quality or the level invalid and leave that text empty. With no kind flag, a
    // level above the maximum is taken as dBm, so 150 against 100 gives -106.
    uint8_t qual, level, updated, maxQual, maxLevel;
    int hasRange;
    const char* quality;
    const char* signal;
  } cases[] = {
      {50, 100, 0, 100, 100, 1, "50 percent", "-40 dBm"},   // relative 100 %
      {50, 1, 0, 100, 200, 1, "50 percent", "-120 dBm"},    // relative 0 %
      {50, 50, 0, 100, 100, 1, "50 percent", "-80 dBm"},    // relative 50 %
      {10, 100, 0x80, 100, 0, 1, "10 percent", "-60 dBm"},  // RCPI 100
      {10, 0, 0x80, 100, 0, 1, "10 percent", "-110 dBm"},   // RCPI, a zero level still counts
      {10, 201, 0x08, 100, 0, 1, "10 percent", "-55 dBm"},  // dBm as a signed byte
      {10, 30, 0x08, 100, 0, 1, "10 percent", "30 dBm"},    // below 64 it stays positive
      {10, 150, 0, 100, 100, 1, "10 percent", "-106 dBm"},  // above the maximum: dBm
      {10, 201, 0x18, 100, 0, 1, "", "-55 dBm"},            // quality flagged invalid
      {10, 201, 0x28, 100, 0, 1, "10 percent", ""},         // level flagged invalid
      {10, 0, 0, 100, 100, 1, "", ""},                      // a zero relative level: nothing
      {10, 201, 0x08, 100, 0, 0, "", ""},                   // no range: nothing
      {10, 201, 0x08, 0, 0, 1, "", "-55 dBm"},              // no maximum quality: no percentage
  };
  for (const Case& c : cases) {
    // The zero in third place is the noise, which these cases do not use.
    struct iw_quality q{c.qual, c.level, 0, c.updated};
    struct iw_range range{};
    range.max_qual.qual = c.maxQual;
    range.max_qual.level = c.maxLevel;
    WifiInfo e{};
    WifiFormQuality(&q, &range, c.hasRange, &e);
    SCOPED_TRACE(testing::Message() << int(c.level) << " flags " << int(c.updated));
    EXPECT_STREQ(e.quality, c.quality);
    EXPECT_STREQ(e.signal, c.signal);
    // The text and the number must agree: atoi stops at the space, so "-40 dBm" compares as -40,
    // and an empty text goes with level 0.
    EXPECT_EQ(e.signalLevel, c.signal[0] ? atoi(c.signal) : 0);
  }
}

// A level of 0 means no reading and shows no bars, just as -120 and below do. The levels stand in
// pairs around the steps, such as -50 and -51. The five-step scale is not the ten-step one halved:
// -58 and -59 both give 8 of ten, but 5 and 4 of five.
TEST(WifiBars, TenAndFiveSteps) {
  struct Case { int dbm, bars10, bars5; } cases[] = {
      {0, 0, 0},     {-30, 10, 5},  {-50, 10, 5},  {-51, 9, 5},  {-56, 8, 5},  {-58, 8, 5},
      {-59, 8, 4},   {-66, 6, 4},   {-67, 6, 4},   {-68, 6, 3},  {-75, 5, 3},  {-76, 4, 2},
      {-81, 3, 2},   {-82, 3, 1},   {-86, 2, 1},   {-90, 2, 1},  {-91, 1, 1},  {-119, 1, 1},
      {-120, 0, 0},  {-200, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WifiSignalBars(c.dbm), c.bars10) << c.dbm;
    EXPECT_EQ(WifiSignalBars5(c.dbm), c.bars5) << c.dbm;
  }
}

// ---- The scan walk -----------------------------------------------------------------------------

struct WalkFixture {
  // The walk needs a range to turn channels and levels into text, so one is filled in before a
  // test uses the fixture.
  struct iw_range range{};
  WalkFixture() { WifiSimRange(100, 0, 22, &range); }
  // The table's size is not passed, so the caller must provide at least WIFI_SCAN_MAX entries.
  int Walk(const std::vector<uint8_t>& s, WifiInfo* table) {
    return WifiScanWalk(s.data(), int(s.size()), 22, &range, 1, table);
  }
};

// The order letters set the sequence of a cell's events: a for the access point, e for the name, m
// for the mode, f for the frequency, q for the quality. A cell is closed by a frequency that comes
// after its name. Early sends its frequency first and stays open, so the events of Last overwrite
// it in the same entry, and the five named or hidden cells leave four entries.
TEST(WifiScanWalk, CellsHiddenNamesChannelsAndLateQualities) {
  WifiSimConfig c = Parse(
      // A quality before any cell belongs to none: it is dropped.
      "cell order=q quality=99 level=-30 flags=0x0b\n"
      "cell ap=00:00:00:00:00:01 essid=First freq=2.462e9 order=aemf\n"
      "cell ap=00:00:00:00:00:02 hidden mode=3 freq=13\n"
      // Quality after the frequency: it belongs to the cell the frequency closed.
      "cell ap=00:00:00:00:00:03 essid=Late freq=5.18e9 quality=40 level=-70 flags=0x0b order=aemfq\n"
      // A frequency before the name does not close a cell; the next one's events go on in it.
      "cell ap=00:00:00:00:00:04 essid=Early freq=20 order=afem\n"
      "cell ap=00:00:00:00:00:05 essid=Last freq=1 mode=1 order=aemf\n");
  WalkFixture w;
  WifiInfo table[WIFI_SCAN_MAX];
  std::vector<uint8_t> stream = WifiSimEncodeCells(c.cells);
  ASSERT_EQ(w.Walk(stream, table), 4);
  EXPECT_STREQ(table[0].essid, "First");
  EXPECT_STREQ(table[0].channel, "11");
  EXPECT_STREQ(table[0].quality, "") << "the quality before the first cell is dropped";
  EXPECT_STREQ(table[0].accessPoint, "00:00:00:00:00:01");
  EXPECT_STREQ(table[1].essid, "******** HIDDEN ********");
  EXPECT_STREQ(table[1].mode, "Master");
  EXPECT_STREQ(table[1].channel, "13");
  EXPECT_STREQ(table[2].essid, "Late");
  EXPECT_STREQ(table[2].channel, "UNKNOWN") << "5 GHz";
  // This quality arrived after the frequency had closed the cell, so the walk had to go back to
  // the entry already counted.
  EXPECT_STREQ(table[2].signal, "-70 dBm");
  EXPECT_EQ(table[2].signalLevel, -70);
  EXPECT_STREQ(table[3].essid, "Last");
  EXPECT_STREQ(table[3].accessPoint, "00:00:00:00:00:05");
  EXPECT_STREQ(table[3].mode, "Ad-Hoc");
  EXPECT_STREQ(table[3].channel, "1");
  EXPECT_STREQ(table[3].quality, "") << "the late quality moved, it did not stay behind";
  // The entry after the last counted one is empty as well.
  EXPECT_STREQ(table[4].essid, "");
}

// The walk cannot stop at the 64th frequency, because that cell's quality is still to come. The
// 65th cell must then be dropped without its own quality landing on the 64th.
TEST(WifiScanWalk, SixtyFiveCellsKeepSixtyFourAndTheLastLateQuality) {
  std::vector<WifiSimCell> cells = WifiSimManyCells(65);
  for (auto& cell : cells) cell.order = "aemfq";
  WalkFixture w;
  WifiInfo table[WIFI_SCAN_MAX + 1];
  // One entry more than the walk may use is filled with a known byte pattern, which the end of the
  // test compares to find any write past the table.
  memset(&table[WIFI_SCAN_MAX], 0x5A, sizeof table[WIFI_SCAN_MAX]);
  ASSERT_EQ(w.Walk(WifiSimEncodeCells(cells), table), WIFI_SCAN_MAX);
  EXPECT_STREQ(table[63].essid, "net63");
  EXPECT_STREQ(table[63].quality, "33 percent") << "the 64th cell's quality came after its frequency";
  EXPECT_STREQ(table[62].essid, "net62");
  WifiInfo canary;
  memset(&canary, 0x5A, sizeof canary);
  EXPECT_EQ(memcmp(&table[WIFI_SCAN_MAX], &canary, sizeof canary), 0) << "nothing past the table";
}

TEST(WifiScanWalk, CutAndGarbledStreamsStayInside) {
  WalkFixture w;
  std::vector<uint8_t> stream = WifiSimEncodeCells(WifiSimManyCells(3));
  WifiInfo table[WIFI_SCAN_MAX];
  // Each cut keeps the cells closed before it: the count only grows with the length.
  int last = 0;
  // The loop runs up to and including the full length, so the last pass sees the whole stream and
  // must count all three cells.
  for (size_t cut = 0; cut <= stream.size(); cut++) {
    std::vector<uint8_t> s(stream.begin(), stream.begin() + long(cut));
    int n = w.Walk(s, table);
    EXPECT_GE(n, last) << cut;
    EXPECT_LE(n, 3) << cut;
    last = n;
  }
  EXPECT_EQ(last, 3);
  // A fixed seed makes the damage the same on each run, so a failure can be repeated. The unsigned
  // arithmetic may wrap.
  uint32_t seed = 12345;
  for (int round = 0; round < 200; round++) {
    // Starting again from the intact stream keeps the damage to at most eight bytes a round
    // instead of letting it pile up.
    std::vector<uint8_t> s = stream;
    for (int k = 0; k < 8; k++) {
      seed = seed * 1103515245u + 12345u;
      s[(seed >> 8) % s.size()] = uint8_t(seed >> 24);
    }
    EXPECT_LE(w.Walk(s, table), WIFI_SCAN_MAX);
    // The whole table is checked, not just the counted entries: a damaged length must not leave a
    // name longer than the limit.
    for (const WifiInfo& e : table) EXPECT_LE(strlen(e.essid), size_t(WIFI_ESSID_MAX));
  }
}

// ---- The scan against the simulated adapter ------------------------------------------------------

struct FakeClock {
  // Time moves only through Sleep, so a scan's time limit runs out at once in real time. Both
  // members are static and outlive a test, which is why Install resets them.
  static inline uint64_t now = 0;
  static inline std::vector<int> sleeps;
  static uint64_t Now() { return now; }
  static void Sleep(Proc*, int ms) {
    sleeps.push_back(ms);
    now += uint64_t(ms);
  }
  static void Install() {
    now = 1000000;
    sleeps.clear();
    // Static, so that the pointer given to WifiSetClock stays good after Install returns.
    static const WifiClock c{Now, Sleep};
    WifiSetClock(&c);
  }
};

// The driver offers one cell more than the table holds: the result is still OK, and the count
// stops at 64.
TEST_F(WifiTest, SixtyFiveCellsThroughTheDriverGrowTheBufferAndCountSixtyFour) {
  Plug("cells count=65\n");
  FakeClock::Install();
  // A starting value that no scan gives shows that the count was really written.
  int count = -1;
  ASSERT_EQ(scan_networks("wlan0", &count), WIFI_SCAN_OK);
  EXPECT_EQ(count, WIFI_SCAN_MAX);
  EXPECT_EQ(WifiScanCount(), WIFI_SCAN_MAX);
  EXPECT_STREQ(WifiScanTable()[0].essid, "net00");
  EXPECT_STREQ(WifiScanTable()[63].essid, "net63");
  EXPECT_STREQ(WifiScanTable()[63].signal, "-43 dBm");
  EXPECT_EQ(FakeClock::sleeps, std::vector<int>{250}) << "ready after the first wait";
}

// The first wait is 250 ms and the later ones 100 ms, all within a limit of 15 seconds. That
// allows 250 plus 147 times 100, or 14950 ms, in 148 waits, since one more would pass the limit.
// The adapter must have been read as often as the scan waited.
TEST_F(WifiTest, NoResultsInFifteenSecondsOnTheInjectedClock) {
  WifiSimAdapter* a = Plug("scan never\ncells count=3\n");
  FakeClock::Install();
  int count = -1;
  EXPECT_EQ(scan_networks("wlan0", &count), WIFI_SCAN_UNREAD);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(WifiScanCount(), 0);
  ASSERT_FALSE(FakeClock::sleeps.empty());
  EXPECT_EQ(FakeClock::sleeps[0], 250);
  int total = 0;
  for (size_t i = 0; i < FakeClock::sleeps.size(); i++) {
    total += FakeClock::sleeps[i];
    if (i) {
      EXPECT_EQ(FakeClock::sleeps[i], 100) << i;
    }
  }
  EXPECT_LE(total, 15000);
  EXPECT_GT(total, 15000 - 100);
  EXPECT_EQ(a->ScanReads(), int(FakeClock::sleeps.size())) << "one read after each wait";
}

// The number of sleeps shows how far a scan got: a refused trigger ends it before any wait, while
// a short answer is met after the first wait and ends it as unread. A missing range does not stop
// the cells from being counted.
TEST_F(WifiTest, RefusedShortAndRightlessScans) {
  struct Case {
    const char* networks;
    int result, count;
    size_t sleeps;
  } cases[] = {
      {"scan refuse\ncells count=2\n", WIFI_SCAN_REFUSED, 0, 0},
      {"scan short\ncells count=2\n", WIFI_SCAN_UNREAD, 0, 1},
      // Without the right to trigger, the last results are read without waiting.
      {"scan eperm\ncells count=2\n", WIFI_SCAN_OK, 2, 0},
      // The stream cut inside its second cell: the first stands.
      {"scan cut=100\ncells count=2\n", WIFI_SCAN_OK, 1, 1},
      {"range none\ncells count=2\n", WIFI_SCAN_OK, 2, 1},
  };
  for (const Case& c : cases) {
    auto* a = Plug(c.networks);
    FakeClock::Install();
    int count = -1;
    EXPECT_EQ(scan_networks("wlan0", &count), c.result) << c.networks;
    EXPECT_EQ(count, c.count) << c.networks;
    EXPECT_EQ(FakeClock::sleeps.size(), c.sleeps) << c.networks;
    // Unplugged so that the next case has its own adapter, and so that the final scan below finds
    // none at all.
    a->Unplug();
  }
  int count = -1;
  EXPECT_EQ(scan_networks("wlan0", &count), WIFI_SCAN_REFUSED) << "no adapter";
}

// The list fills gaps and never overrides here: A had no quality and takes the listed -52, B is
// not listed and stays empty, and C keeps its own -80 although the list says -99.
TEST_F(WifiTest, MissingQualitiesComeFromTheAccessPointList) {
  Plug("cell ap=00:00:00:00:00:01 essid=A order=aemf\n"
       "cell ap=00:00:00:00:00:02 essid=B order=aemf\n"
       "cell ap=00:00:00:00:00:03 essid=C quality=20 level=-80 flags=0x0b\n"
       "aplist ap=00:00:00:00:00:01 quality=70 level=-52 flags=0x0b\n"
       "aplist ap=00:00:00:00:00:03 quality=1 level=-99 flags=0x0b\n");
  FakeClock::Install();
  int count = 0;
  ASSERT_EQ(scan_networks("wlan0", &count), WIFI_SCAN_OK);
  ASSERT_EQ(count, 3);
  // The pointer is used again after the second scan below, so the test counts on the table staying
  // in the same place.
  const WifiInfo* t = WifiScanTable();
  EXPECT_STREQ(t[0].quality, "70 percent");
  EXPECT_EQ(t[0].signalLevel, -52);
  EXPECT_STREQ(t[1].quality, "") << "not listed";
  EXPECT_STREQ(t[2].signal, "-80 dBm") << "the scan's own value stays";

  // The first adapter must go before its replacement is plugged in, or its cells could still
  // answer.
  sims_.clear();
  Plug("cell ap=00:00:00:00:00:01 essid=A order=aemf\n"
       "aplist nostats ap=00:00:00:00:00:01\n");
  ASSERT_EQ(scan_networks("wlan0", &count), WIFI_SCAN_OK);
  // An access point listed without statistics gives the word UNKNOWN, which differs from the empty
  // text of one that is not listed.
  EXPECT_STREQ(t[0].quality, "UNKNOWN");
  EXPECT_STREQ(t[0].signal, "UNKNOWN");
  EXPECT_EQ(t[0].signalLevel, 0);
}

// The scan's waits are real-time sleeps of its process: the frames go on for the two seconds the
// driver takes.
TEST_F(WifiTest, ATwoSecondScanLetsTheFramesGoOn) {
  Plug("scan delay=2000\ncells count=5\n");
  ASSERT_EQ(ProcInit(), 0);
  // The process body is a lambda without captures, so it can reach these results only because they
  // are static. They are set again below, since statics keep their values between runs.
  static int sResult, sCount, sDone;
  sResult = sCount = -9;
  sDone = 0;
  ASSERT_EQ(ProcCreate(nullptr, "WifiScanProc", 8192, 0, 0, [](Proc*) {
              sResult = scan_networks("wlan0", &sCount);
              sDone = 1;
            }), 0);
  int frames = 0;
  auto start = std::chrono::steady_clock::now();
  // The 60 seconds only keep a scan that never ends from hanging the test.
  while (!sDone && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    ProcSchedule();
    frames++;
    // At 16 ms a pass, two seconds make about 125 frames; the 30 asked for below leave room for a
    // slow machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  ASSERT_EQ(sDone, 1);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(sResult, WIFI_SCAN_OK);
  EXPECT_EQ(sCount, 5);
  EXPECT_GE(seconds, 2.0);
  EXPECT_GE(frames, 30) << "frames while the driver scanned";
  ProcInit();
}

}  // namespace

// The simulator's networks file: a faulty line is refused with its number and word.
TEST(WifiSimNetworks, FaultyLinesAreNamed) {
  struct Case { const char* text; const char* error; } cases[] = {
      {"cell ap=00:11:22\n", "line 1: bad cell ap"},
      {"# fine\nlink essid=123456789012345678901234567890123\n", "line 2: bad link essid"},
      {"adapter row=6\n", "line 1: bad adapter row"},
      {"scan sometimes\n", "line 1: bad scan sometimes"},
      {"cell order=aexq\n", "line 1: bad cell order"},
      {"cell level=300\n", "line 1: bad cell level"},
      {"antenna gain=3\n", "line 1: unknown word antenna"},
  };
  for (const Case& c : cases) {
    WifiSimConfig config;
    std::string error;
    EXPECT_EQ(WifiSimParse(c.text, &config, &error), -1) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  WifiSimConfig config;
  // The error output may be null when the caller does not want the message.
  ASSERT_EQ(WifiSimParse("cell ap=00:11:22:33:44:55 hidden level=-70 # a comment\ncells count=2\n",
                         &config, nullptr), 0);
  // The count adds to the cells already given: one written out and two generated make three.
  ASSERT_EQ(config.cells.size(), 3u);
  EXPECT_TRUE(config.cells[0].hidden);
  // The level is held as an unsigned byte, so -70 is stored as 256 - 70 = 186.
  EXPECT_EQ(config.cells[0].level, 186);
}

// ---- The attract's hook -------------------------------------------------------------------------

#include "game/game_attract.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"
#include "online/online.h"

namespace {

// The online client's start installs the adapter search as the attract's question.
TEST_F(WifiTest, OnlinesInitAnswersTheAttractsAdapterQuestion) {
  // Null hooks bring back the default answers, so the first question is asked before the client
  // has installed anything.
  GameAttractSetHooks(nullptr);
  char ifname[WIFI_IFNAME] = "none";
  EXPECT_EQ(GameAttract().wifiFindUsbAdapter(ifname, sizeof ifname), 0) << "the default: no adapter";
  static const char kSeed[] = "wifi hook test seed";
  NetClientConfig c = nettest::UnreachableClientConfig(kSeed);
  ASSERT_EQ(NetClientInit(&c), 0);
  EXPECT_EQ(GameAttract().wifiFindUsbAdapter(ifname, sizeof ifname), 0) << "nothing plugged";
  // A search that finds nothing leaves the caller's name as it was.
  EXPECT_STREQ(ifname, "none");
  Plug("adapter row=1");
  ASSERT_EQ(GameAttract().wifiFindUsbAdapter(ifname, sizeof ifname), 1);
  EXPECT_STREQ(ifname, "ra0");
  // Three bytes hold two characters and the closing zero, so ra0 is cut to ra, and the answer is
  // still 1.
  char small[3] = {};
  EXPECT_EQ(GameAttract().wifiFindUsbAdapter(small, sizeof small), 1);
  EXPECT_STREQ(small, "ra") << "cut at the caller's size";
  // The client's start also set up the queues, the transfer and the engine, so these are discarded
  // before the hooks go back to their defaults.
  NetMsgQueueDiscard();
  NetXferDiscard();
  NetEngineDiscard();
  GameAttractSetHooks(nullptr);
}

}  // namespace
