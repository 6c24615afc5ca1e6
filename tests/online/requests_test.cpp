// The request builders and reply handlers through the whole client (message list, pump, query
// engine rounds) against the test gateway and MariaDB, on injected clocks.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <algorithm>
#include <atomic>
#include <thread>

#include "audits/adj.h"
#include "audits/aud_hooks.h"
#include "audits/aud_records.h"
#include "core/clock.h"
#include "core/fs.h"
#include "gateway_client.h"
#include "net_test_support.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/net_conninfo.h"
#include "online/net_requests.h"
#include "online/net_results.h"
#include "support/dbservers.h"
#include "support/testroot.h"

namespace {

constexpr time_t kStart = 1800000000;  // 2027-01-15 08:00:00 UTC
const char kUnit[] = "TESTUNIT0001";

time_t gNow = kStart;
time_t FakeNow() { return gNow; }
int WallClock(int64_t* us) {
  *us = (int64_t)gNow * 1000000;
  return 0;
}

class RequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    servers_ = qtest::DbServers::Get();
    ASSERT_NE(servers_, nullptr);
    gNow = kStart;
    NetSetTimeSource(FakeNow);
    SysClockSetTimeReset();
    SysClockSetSource(WallClock);
    memset(AudUnitRecord(), 0, AUD_UNIT_RECORD_SIZE);
    memcpy(AudUnitRecord(), kUnit, sizeof kUnit);
    root_.write("ordwynuser/ssl/ca.pem", qtest::ReadFile(servers_->caFile()));
    ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
    Start();
  }
  void Start() { ASSERT_EQ(nettest::StartGatewayClient(servers_), 0); }
  void Stop() { nettest::StopGatewayClient(); }
  void TearDown() override {
    Stop();
    SysClockSetSource(nullptr);
    SysClockSetTimeReset();
    NetSetTimeSource(nullptr);
  }
  bool RunUntil(const std::function<bool()>& pred) { return nettest::RunClientUntil(&round_, pred); }
  bool Drained() { return nettest::DrainClient(&round_); }
  std::string Sql(const std::string& query) { return servers_->Sql(query); }

  qtest::TempRoot root_;
  qtest::DbServers* servers_ = nullptr;
  uint64_t round_ = 1;
};

uint8_t* Adjustment(uint8_t* rec, int id, int value, const char* when) {
  memset(rec, 0, NET_ADJ_RECORD);
  memcpy(rec, kUnit, sizeof kUnit);
  memcpy(rec + 32, &id, 4);
  memcpy(rec + 36, &value, 4);
  memcpy(rec + 40, when, strlen(when));
  return rec;
}

TEST_F(RequestsTest, BuildersSendTheirCalls) {
  uint8_t adj[NET_ADJ_RECORD];
  uint8_t telemetry[NET_TELEMETRY_RECORD] = {};
  memcpy(telemetry, kUnit, sizeof kUnit);
  int32_t item = 4;
  float value = 1.5f;
  memcpy(telemetry + 32, &item, 4);
  memcpy(telemetry + 36, "2027-01-15 08:00:00", 19);
  memcpy(telemetry + 68, &value, 4);
  memcpy(telemetry + 72, "volts", 5);
  uint8_t imei[NET_IMEI_RECORD] = {};
  memcpy(imei, kUnit, sizeof kUnit);
  memcpy(imei + 32, "356938035643809", 15);
  uint8_t mirror[NET_MIRROR_RECORD] = {};
  memcpy(mirror, kUnit, sizeof kUnit);
  int32_t counter = 17;
  memcpy(mirror + 32, &counter, 4);
  memcpy(mirror + 36, "1234", 4);
  memcpy(mirror + 68, "2027-01-15 08:00:00", 19);
  uint32_t h = 0;
  struct Case {
    std::function<int()> build;
    const char* call;
  } cases[] = {
      {[] { return NetReqGetTournamentStatus(); }, "call QNDN_GetTournamentStatus('TESTUNIT0001');"},
      {[&] { return NetReqSetAdjustment(nullptr, Adjustment(adj, 21, 5, "2027-01-15 07:00:00"), NET_ADJ_RECORD); },
       "call GAME_SetAdjustment('TESTUNIT0001', '21', '5', '2027-01-15 07:00:00');"},
      {[] { return NetReqGetUnitAdjustments(); }, "call GAME_GetUnitAdjustmentsNoDesc('TESTUNIT0001');"},
      {[] { return NetSubmitPayInfo("2027-01-15 08:00:00", 2, 1.25f, "Dollar", 6); },
       "call GAME_SubmitPayInfo3('100001', 'TESTUNIT0001', '7', '0', '2027-01-15 08:00:00', '2', '1.250000', 'Dollar');"},
      {[&] { return NetReqGetTimestamp(&h, 10, NetOnReleaseReply); }, "call QNDN_GetTimestamp();"},
      {[&] { return NetReqSubmitTelemetry(telemetry); },
       "call GAME_SubmitTelemetryData('TESTUNIT0001', '4', '2027-01-15 08:00:00', '1.500000', 'volts');"},
      {[&] { return NetReqGetPhysicalGameRecord(&h); }, "call QNDN_GetPhysicalGameRecord3('TESTUNIT0001');"},
      {[] { return NetReqSetIMEI(); }, "call QNDN_SetIMEI('TESTUNIT0001', 'UNABLE TO READ IMEI');"},  // no modem
      {[&] { return NetReqSetIMEIRecord(imei); }, "call QNDN_SetIMEI('TESTUNIT0001', '356938035643809');"},
      {[&] { return NetReqSubmitMirrorAudit(mirror); },
       "call GAME_SubmitMirrorAudit('TESTUNIT0001', '17', '1234', '2027-01-15 08:00:00');"},
      {[] { return NetReqSetBuildData(); }, "call QNDN_SetBuildData('TESTUNIT0001', '01.80.00.US"},
      {[] { return NetReqSubmitGamePlayInfo("a", "b", 3725, 59, 9); },
       "', '2027-01-15 08:00:00', '1', '00:00:59', '01:02:05', 'a', 'b', '9');"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    size_t from = servers_->Log().size();
    h = 0;
    ASSERT_EQ(c.build(), 0);
    // A reply read by its handle keeps its message until the caller releases it.
    if (h && !strstr(c.call, "GetTimestamp")) {
      ASSERT_TRUE(RunUntil([&] { return servers_->Log().size() > from; }));
      EXPECT_EQ(NetMsgReleaseByHandle(h), 0);
    }
    ASSERT_TRUE(Drained());
    EXPECT_NE(servers_->Log().substr(from).find(c.call), std::string::npos) << servers_->Log().substr(from);
  }
}

TEST_F(RequestsTest, PayInfoWritesTheCoinLineAndLandsOnceAcrossARestart) {
  std::string before = Sql("SELECT COUNT(*) FROM pay_info WHERE unit_id='TESTUNIT0001'");
  ASSERT_EQ(NetSubmitPayInfo("2027-01-15 08:00:00", 1, 0.25f, "Dollar", 3), 0);
  std::string line = qtest::ReadFile(root_.path() + "/ordwynuser/coinaud/2027-01.txt");
  EXPECT_NE(line.find("   1   0.25       0  Dollar  2027-01-15 08:00:00\n"), std::string::npos) << line;
  // A restart before it was sent: the stored message comes back and is sent once.
  Stop();
  Start();
  ASSERT_TRUE(RunUntil([&] { return Sql("SELECT COUNT(*) FROM pay_info WHERE unit_id='TESTUNIT0001'") != before; }));
  ASSERT_TRUE(Drained());
  EXPECT_EQ(std::stoi(Sql("SELECT COUNT(*) FROM pay_info WHERE unit_id='TESTUNIT0001'")), std::stoi(before) + 1);
  EXPECT_EQ(Sql("SELECT sequence, text_a, text_b, kind, label FROM pay_info WHERE unit_id='TESTUNIT0001' ORDER BY id DESC LIMIT 1"),
            "4\t0\t2027-01-15 08:00:00\t1\tDollar\n");
}

TEST_F(RequestsTest, OnlineModeWordFromTypeNine) {
  NetSetOnlineMode(-5);
  ASSERT_EQ(NetReqGetTournamentStatus(), 0);
  ASSERT_TRUE(Drained());
  EXPECT_EQ(NetOnlineMode(), 2);  // the seeded status
  // An error keeps the word; a reply without rows makes it 0.
  NetRequest error{};
  NetResult result{};
  result.resultClass = NET_CLASS_IO;
  error.kind = NET_KIND_QUERY;
  error.result = &result;
  NetOnOnlineModeReply(&error);
  EXPECT_EQ(NetOnlineMode(), 2);
  result.resultClass = NET_CLASS_ROWS;
  NetOnOnlineModeReply(&error);
  EXPECT_EQ(NetOnlineMode(), 0);
}

TEST_F(RequestsTest, TimestampSetsTheClockThroughTheSeam) {
  uint32_t h = 0;
  ASSERT_EQ(NetReqGetTimestamp(&h, 10, NetOnTimestampReply), 0);
  ASSERT_TRUE(Drained());
  EXPECT_EQ(NetTimeSynchronised(), 1);
  SysClockSetLog log = SysClockSetTimeLog();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.lastResult, 0);
  EXPECT_EQ(log.machine, 0);
  // The database's clock, within a day of the machine's.
  EXPECT_NEAR((double)(log.lastUs / 1000000), (double)time(nullptr), 86400.0);
}

std::vector<int> gSentIds;
int gSyncCalls;
int RecordSet(const uint8_t* record, int) {
  int32_t id;
  memcpy(&id, record + 32, 4);
  gSentIds.push_back(id);
  return 0;
}
int RecordSync(int, const uint8_t*) { return ++gSyncCalls, 0; }

TEST_F(RequestsTest, AdjustmentRowsGoIntoTheReconcile) {
  gSentIds.clear();
  gSyncCalls = 0;
  AudHooks hooks{};
  hooks.netReqSetAdjustment = RecordSet;
  hooks.netReqSyncAdjustments = RecordSync;
  AudSetHooks(&hooks);
  ASSERT_EQ(NetReqGetUnitAdjustments(), 0);
  bool drained = Drained();
  AudSetHooks(nullptr);
  ASSERT_TRUE(drained);
  EXPECT_EQ(gSyncCalls, 1);
  // The two seeded rows are newer than a store that never had any: taken, not sent back.
  EXPECT_FALSE(gSentIds.empty());
  EXPECT_EQ(std::count(gSentIds.begin(), gSentIds.end(), 3), 0);
  EXPECT_EQ(std::count(gSentIds.begin(), gSentIds.end(), 7), 0);
}

// The round trip of a timestamp request, the engine's rounds on a thread beside the pump as in
// the game; a server whose database is down gives -1.
TEST_F(RequestsTest, ServerTimeIsMeasuredIntoTheConnectionRecord) {
  auto measure = [&](int port) {
    Stop();
    EXPECT_EQ(nettest::StartGatewayClient(servers_, port), 0);
    *NetConnInfoRecord() = {};
    std::atomic<bool> done{false};
    std::thread engine([&] {
      for (uint64_t round = 1; !done.load(); round++) {
        NetEngineRound(round);
        usleep(200);
      }
    });
    EXPECT_EQ(NetMeasureServerTime(), 0);
    done = true;
    engine.join();
    EXPECT_EQ(NetConnInfoRecord()->serverTimeMeasured, 1);
    return NetConnInfoRecord()->serverRoundTripUs;
  };
  int took = measure(0);
  EXPECT_GT(took, 0);
  EXPECT_LT(took, 15 * 1000000);
  int down = servers_->StartDownGateway();
  ASSERT_GT(down, 0);
  EXPECT_EQ(measure(down), -1);
  servers_->StopDownGateway();
}

TEST_F(RequestsTest, LinkLifetimes) {
  NetSetLinkLifetimes(NET_LINK_CELLULAR);
  EXPECT_EQ(NetLifetimeOf(NET_TYPE_ADVERTISEMENTS), NET_LIFETIME_DAY);
  EXPECT_EQ(NetLifetimeOf(NET_TYPE_UNIT_ADJUSTMENTS), NET_LIFETIME_DAY);
  NetSetLinkLifetimes(0);
  EXPECT_EQ(NetLifetimeOf(NET_TYPE_ADVERTISEMENTS), NET_LIFETIME_ADS);
  EXPECT_EQ(NetLifetimeOf(NET_TYPE_UNIT_ADJUSTMENTS), NET_LIFETIME_ADJUSTMENTS);
  EXPECT_EQ(NetLifetimeOf(NET_TYPE_TOURNAMENT_STATUS), NET_LIFETIME_DAY);
}

}  // namespace
