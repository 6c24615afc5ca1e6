// TEST_CONN over given interfaces and a fake client: the address rows and where the ping rows
// stand, the page without any address, the means of three tries with failures among them, and
// the ICMP echo to a real peer on 127.0.0.1 (the kernel answers; a raw socket needs root).
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/base/ping.h"
#include "core/proc.h"
#include "diag_fixture.h"
#include "operator/diag_online.h"

namespace {

using namespace diagtest;

// Addresses are kept as they lie in memory, first octet in the lowest byte on a little-endian
// machine. A name absent from the map has no address, and Address then returns -1 without writing
// to its output.
struct FakeIf {
  std::map<std::string, uint32_t> addresses;
  bool ethUp = true;
} gIf;

// Every name but eth0 reports no link, yet the tests below expect rows for wlan0, ra0, rausb0 and
// ppp0 too, so those rows must come from the address alone.
int LinkUp(const char* name) { return std::string(name) == "eth0" && gIf.ethUp ? 1 : 0; }
int Address(const char* name, uint32_t* a) {
  auto it = gIf.addresses.find(name);
  if (it == gIf.addresses.end()) return -1;
  *a = it->second;
  return 0;
}
int Mac(const char*, char*) { return -1; }

// Each vector is indexed by the number of the try, without a bounds check, so a test that runs the
// page to its end must give one entry for each of the three queries and probes.
struct FakeClient {
  std::vector<int> queryMs, probeMs;  // the time each try's reply takes
  std::vector<int> queryErrors, probeStatus;
  int queries = 0, probes = 0, retries = 0, released = 0, clockReplies = 0;
  std::string host = "127.0.0.1";
} gNet;

// Handles: 1000 + n for the n-th query, 2000 + n for the n-th probe, 3000 for the retry request.
int Retry(uint32_t* h) { return *h = 3000 + uint32_t(gNet.retries++), 0; }
// The whole reply time passes on the fixture's clock inside this call, in microseconds: 10 ms adds
// 10000. State can then give the same answer for every handle, and the time measured is still the
// one in queryMs.
int Timestamp(uint32_t* h, int timeout) {
  EXPECT_EQ(timeout, 10);
  R().us += int64_t(gNet.queryMs[size_t(gNet.queries)]) * 1000;
  *h = 1000 + uint32_t(gNet.queries++);
  return 0;
}
int Probe(uint32_t* h, int timeout) {
  EXPECT_EQ(timeout, 10);
  R().us += int64_t(gNet.probeMs[size_t(gNet.probes)]) * 1000;
  *h = 2000 + uint32_t(gNet.probes++);
  return 0;
}
int State(uint32_t) { return 5; }
// Taking off the base gives back the number of the try, so handle 1001 reads queryErrors[1]. The
// bases 1000, 2000 and 3000 keep the three kinds of request apart.
int Error(uint32_t h) { return gNet.queryErrors[h - 1000]; }
int Status(uint32_t h) { return gNet.probeStatus[h - 2000]; }
// Releases of all kinds go into one count, which is why the test below expects a sum.
int Release(uint32_t) { return ++gNet.released, 0; }
int ClockReply(uint32_t) { return ++gNet.clockReplies, 0; }
int Servers(DiagServers* out) {
  *out = DiagServers{};
  snprintf(out->dbAddress, sizeof out->dbAddress, "%s", gNet.host.c_str());
  return 0;
}

class DiagConnTestPage : public DiagTest {
 protected:
  // The fakes are put back to their defaults before the hooks that read them are installed, so no
  // address, count or reply time carries over from the test before.
  void SetUp() override {
    DiagTest::SetUp();
    gIf = FakeIf{};
    gNet = FakeClient{};
    ProcInit();
    OnlinePagesReset();
    DiagNetIfHooks n = {LinkUp, Address, Mac};
    DiagSetNetIfHooks(&n);
    DiagHooks h{};
    h.netReqRetryNow = Retry;
    h.netReqTimestamp = Timestamp;
    h.netQueueProbe = Probe;
    h.netMsgState = State;
    h.netMsgError = Error;
    h.netMsgDownloadStatus = Status;
    h.netMsgRelease = Release;
    h.netTimestampReply = ClockReply;
    h.netGetServers = Servers;
    DiagSetHooks(&h);
  }
  void TearDown() override {
    OnlinePagesReset();
    DiagSetNetIfHooks(nullptr);
    ProcInit();
    DiagTest::TearDown();
  }
  // The ping waits by the real clock: passes until the test finishes or a generous deadline.
  void RunTest() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!DiagConnTestState()->finished && std::chrono::steady_clock::now() < deadline) {
      ProcSchedule();
      AdvanceMs(16);
    }
  }
};

TEST_F(DiagConnTestPage, AddressRowsComeFirstAndThePingRowsStandBelowThem) {
  // The lowest byte is the first octet: 0x0201A8C0 lies in memory as C0 A8 01 02, which is
  // 192.168.1.2.
  const uint32_t a = 0x0100000A, b = 0x0201A8C0, c = 0x030010AC;  // 10.0.0.1, 192.168.1.2, 172.16.0.3
  // Rows are 3 units apart on a screen 48 units high, and the ping rows start below the last
  // address: 34 - 3 * rows gives 31 for one row, 28 for two and 25 for three.
  struct Case {
    std::map<std::string, uint32_t> addresses;
    bool ethUp;
    std::vector<std::string> rows;  // the address rows, top down
    float firstPing;
  } cases[] = {
      {{{"ppp0", a}}, true, {"10.0.0.1 (ppp0)"}, 31},
      {{{"eth0", b}, {"wlan0", c}}, true, {"192.168.1.2 (eth0)", "172.16.0.3 (wlan0)"}, 28},
      {{{"eth0", b}, {"ra0", c}, {"ppp0", a}}, true, {"192.168.1.2 (eth0)", "172.16.0.3 (ra0)", "10.0.0.1 (ppp0)"}, 25},
      {{{"eth0", b}, {"rausb0", c}}, false, {"172.16.0.3 (rausb0)"}, 31},  // a down link's address is not taken
  };
  for (const Case& k : cases) {
    OnlinePagesReset();
    gIf.addresses = k.addresses;
    gIf.ethUp = k.ethUp;
    Enter(DIAG_PG_TEST_CONN);
    Draw();
    for (size_t i = 0; i < k.rows.size(); i++) {
      const Text* row = Drawn(k.rows[i]);
      ASSERT_NE(row, nullptr) << k.rows[i];
      EXPECT_FLOAT_EQ(row->y, (34.0f - 3.0f * float(i)) / 48.0f);
    }
    int successes = 0;
    for (const Text& t : R().texts) successes += t.text.find(">SUCCESS") != std::string::npos;
    // The count for ppp0 is 1 or 0, so three rows with ppp0 among them must show two successes.
    // The pings have only just started and add none.
    EXPECT_EQ(successes, int(k.rows.size()) - int(k.addresses.count("ppp0"))) << "ppp0 has no verdict";
    ASSERT_NE(Drawn("SERVER PING: "), nullptr);
    EXPECT_FLOAT_EQ(Drawn("SERVER PING: ")->y, k.firstPing / 48.0f);
    EXPECT_FLOAT_EQ(Drawn("FILE SERVER PING: ")->y, (k.firstPing - 6) / 48.0f);
    EXPECT_NE(Drawn("."), nullptr) << "dots while it runs";
    EXPECT_NE(ProcFindById(DIAG_CONN_PROC_ID), nullptr);
    // Selecting leaves the page. The process is looked up only after a pass of the scheduler and
    // the freeing of dead processes, and must be gone by then.
    Cursor()->handler(DIAG_EV_SELECT, Cursor());
    ProcSchedule();
    ProcFreeDead();
    EXPECT_EQ(ProcFindById(DIAG_CONN_PROC_ID), nullptr);
    EXPECT_EQ(Current(), DiagPage(DIAG_PG_ONLINE_MENU));
  }
}

TEST_F(DiagConnTestPage, NoAddressFailsAtOnceAndShowsTheCable) {
  // SetUp left the address map empty, so both passes differ only in the link of eth0. No process
  // is started, and the first Draw must already hold all the verdicts.
  for (bool up : {false, true}) {
    OnlinePagesReset();
    gIf.ethUp = up;
    Enter(DIAG_PG_TEST_CONN);
    Draw();
    EXPECT_EQ(ProcFindById(DIAG_CONN_PROC_ID), nullptr);
    ASSERT_NE(Drawn("Not found"), nullptr);
    EXPECT_EQ(Drawn("Not found")->colour, uint32_t(DIAG_RED));
    int failures = 0;
    for (const Text& t : R().texts) failures += t.text.find(">FAILURE") != std::string::npos;
    EXPECT_EQ(failures, 4);
    ASSERT_NE(Drawn("ETH CABLE: "), nullptr);
    EXPECT_FLOAT_EQ(Drawn("ETH CABLE: ")->y, 22.0f / 48.0f);
    const Text* cable = Drawn(up ? "Connected" : "Not connected");
    ASSERT_NE(cable, nullptr);
    // A missing cable is shown in white, not in the red of the failed address; only a link that is
    // up turns the text green.
    EXPECT_EQ(cable->colour, up ? 0x00FF00u : uint32_t(DIAG_WHITE));
    EXPECT_FLOAT_EQ(cable->y, 19.0f / 48.0f);
  }
}

TEST_F(DiagConnTestPage, EachTimeIsTheMeanOfItsGoodTriesAndThePingReachesARealPeer) {
  gIf.addresses = {{"eth0", 0x0100007F}};
  gNet.queryMs = {10, 50, 30};
  gNet.queryErrors = {0, 1, 0};  // the second query fails: (10 + 30) / 2
  gNet.probeMs = {5, 7, 9};
  // Status 3 makes each probe a failed try, so the file server's time is -1 and not the mean of 5,
  // 7 and 9.
  gNet.probeStatus = {3, 3, 3};
  Enter(DIAG_PG_TEST_CONN);
  Draw();
  RunTest();
  const DiagConnTest* t = DiagConnTestState();
  ASSERT_EQ(t->finished, 1);
  EXPECT_FLOAT_EQ(t->dbPing, 20.0f);
  EXPECT_FLOAT_EQ(t->fsPing, -1.0f);
  EXPECT_EQ(gNet.retries, 3);
  // The failed query's reply is handed to the clock handler as well; only its time is left out of
  // the mean.
  EXPECT_EQ(gNet.clockReplies, 3);
  EXPECT_EQ(gNet.released, 3 + 3);  // the retry requests and the probes; the clock handler frees the queries
  PingExchange probe{};
  // Zero would be a real descriptor, so the exchange starts with -1 before it is sent and closed.
  probe.fd = -1;
  // The test makes the same kind of ping itself to learn whether this process may open a raw
  // socket, and expects a time or -1 from the page accordingly.
  bool raw = NetPingSend(&probe, "127.0.0.1") == PING_OK;
  NetPingClose(&probe);
  if (raw) {
    EXPECT_GE(t->serverPing, 0.0f);
    EXPECT_LT(t->serverPing, 2000.0f);
  } else {
    EXPECT_FLOAT_EQ(t->serverPing, -1.0f);
  }
  Draw();
  EXPECT_NE(Drawn("20.00 MS"), nullptr);
  const Text* ms = Drawn("20.00 MS");
  ASSERT_NE(ms, nullptr);
  EXPECT_NE(ms->text.find("<w 1.2>"), std::string::npos);
  int failures = 0;
  for (const Text& x : R().texts) failures += x.text.find(">FAILURE") != std::string::npos;
  // The file server's failure is always there; the server ping adds a second one where no raw
  // socket can be had.
  EXPECT_EQ(failures, raw ? 1 : 2);
}

TEST_F(DiagConnTestPage, AServerThatDoesNotResolveFailsThePing) {
  gIf.addresses = {{"wlan0", 0x0100007F}};
  gNet.host = "";
  gNet.queryMs = {1, 1, 1};
  gNet.queryErrors = {0, 0, 0};
  gNet.probeMs = {2, 4, 6};
  // Status 0 counts as a good try, so the mean is (2 + 4 + 6) / 3 = 4. The failed ping must leave
  // both of the other means untouched.
  gNet.probeStatus = {0, 0, 0};
  Enter(DIAG_PG_TEST_CONN);
  Draw();
  RunTest();
  const DiagConnTest* t = DiagConnTestState();
  EXPECT_FLOAT_EQ(t->serverPing, -1.0f);
  EXPECT_FLOAT_EQ(t->dbPing, 1.0f);
  EXPECT_FLOAT_EQ(t->fsPing, 4.0f);
}

}  // namespace
