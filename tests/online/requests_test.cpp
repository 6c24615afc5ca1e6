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
#include "audits/aud_store.h"
#include "game/game.h"
#include "core/clock.h"
#include "core/crypt.h"
#include "core/fs.h"
#include "gateway_client.h"
#include "net_test_support.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"
#include "online/net_conninfo.h"
#include "online/net_requests.h"
#include "online/net_ads.h"
#include "online/net_results.h"
#include "support/dbservers.h"
#include "support/fileserver.h"
#include "support/testroot.h"

namespace {

// The play-info case below expects this instant as the text 2027-01-15 08:00:00 without passing it
// in, so the number and the expected texts must change together.
constexpr time_t kStart = 1800000000;  // 2027-01-15 08:00:00 UTC
// Twelve characters; the copies below use sizeof, 13 bytes, so the terminator goes into the record
// with them.
const char kUnit[] = "TESTUNIT0001";

// One time in seconds behind both FakeNow and WallClock, so the network code and the system clock
// cannot disagree. SetUp puts it back to kStart for each test.
time_t gNow = kStart;
time_t FakeNow() { return gNow; }
// Microseconds for the system clock. The cast comes before the multiplication because 1800000000 *
// 1000000 does not fit in 32 bits.
int WallClock(int64_t* us) {
  *us = (int64_t)gNow * 1000000;
  return 0;
}

class RequestsTest : public ::testing::Test {
 protected:
  // The order matters: the clock sources, the unit record, the CA file and the aud folder are all
  // in place before Start brings the client up, so the client begins with this test's state and
  // not with what an earlier test left in the process.
  void SetUp() override {
    servers_ = qtest::DbServers::Get();
    // A fatal failure here skips the test body, but gtest still runs TearDown.
    ASSERT_NE(servers_, nullptr);
    gNow = kStart;
    NetSetTimeSource(FakeNow);
    SysClockSetTimeReset();
    SysClockSetSource(WallClock);
    // Cleared first, so that fields other than the unit id are zero whatever ran before.
    memset(AudUnitRecord(), 0, AUD_UNIT_RECORD_SIZE);
    memcpy(AudUnitRecord(), kUnit, sizeof kUnit);
    // Paths given to root_ are relative to the test root; the same tree is seen by the Fs and Net
    // calls under a leading slash, as in the next line.
    root_.write("ordwynuser/ssl/ca.pem", qtest::ReadFile(servers_->caFile()));
    ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
    Start();
  }
  // ASSERT leaves only the function it stands in, so when a test body calls Start after Stop a
  // failure is recorded here and the body still goes on.
  void Start() { ASSERT_EQ(nettest::StartGatewayClient(servers_), 0); }
  void Stop() { nettest::StopGatewayClient(); }
  // The client stops before the fake sources are taken away, so it does not run on the real clock
  // in between.
  void TearDown() override {
    Stop();
    SysClockSetSource(nullptr);
    SysClockSetTimeReset();
    NetSetTimeSource(nullptr);
  }
  // The round counter is handed over by address, which lets later waits in the same test carry on
  // from the round that the last one reached.
  bool RunUntil(const std::function<bool()>& pred) { return nettest::RunClientUntil(&round_, pred); }
  bool Drained() { return nettest::DrainClient(&round_); }
  // Answers are plain text with tabs between fields and a newline after each row, so a count reads
  // "1\n"; a statement without rows gives an empty string.
  std::string Sql(const std::string& query) { return servers_->Sql(query); }

  qtest::TempRoot root_;
  qtest::DbServers* servers_ = nullptr;
  uint64_t round_ = 1;
};

// Lays out one adjustment record: unit id at 0, id at 32, value at 36, time text at 40. The time
// is copied without its terminator, which the memset supplies. Returning rec lets the call stand
// inside an argument list.
uint8_t* Adjustment(uint8_t* rec, int id, int value, const char* when) {
  memset(rec, 0, NET_ADJ_RECORD);
  memcpy(rec, kUnit, sizeof kUnit);
  memcpy(rec + 32, &id, 4);
  memcpy(rec + 36, &value, 4);
  memcpy(rec + 40, when, strlen(when));
  return rec;
}

// Each case queues one request, drives the client until it is drained, and then looks for the
// expected call in the part of the server's log that was added meanwhile.
TEST_F(RequestsTest, BuildersSendTheirCalls) {
  uint8_t adj[NET_ADJ_RECORD];
  // Item number at 32, time text at 36, float value at 68, unit name at 72. The texts are copied
  // without terminators and rely on the zero fill.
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
  // Counter at 32, a text at 36, the time text at 68; the gaps between them are fixed 32-byte text
  // fields.
  uint8_t mirror[NET_MIRROR_RECORD] = {};
  memcpy(mirror, kUnit, sizeof kUnit);
  int32_t counter = 17;
  memcpy(mirror + 32, &counter, 4);
  memcpy(mirror + 36, "1234", 4);
  memcpy(mirror + 68, "2027-01-15 08:00:00", 19);
  uint32_t h = 0;
  struct Case {
    // A callable, so a request is queued only when its case has its turn. The lambdas refer to the
    // records above, which must therefore outlive the table.
    std::function<int()> build;
    // Searched for as a substring, so a case may give just part of a call. The build data case
    // stops inside the version, and the play-info case starts after the leading arguments. In the
    // latter 59 becomes 00:00:59 and 3725 becomes 01:02:05 (3600 + 2 * 60 + 5), with the fourth
    // argument sent ahead of the third.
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
    // The log keeps growing over all cases and tests, so only what lies behind this position
    // belongs to the current case.
    size_t from = servers_->Log().size();
    // Cleared for each case, so a non-zero value afterwards means that this builder gave out a
    // handle. The timestamp request gives one too, but it names a reply handler and is not
    // released by hand.
    h = 0;
    ASSERT_EQ(c.build(), 0);
    // A reply read by its handle keeps its message until the caller releases it.
    if (h && !strstr(c.call, "GetTimestamp")) {
      // Growth of the log shows that the call has arrived, so the release cannot get ahead of the
      // sending that the last check depends on.
      ASSERT_TRUE(RunUntil([&] { return servers_->Log().size() > from; }));
      EXPECT_EQ(NetMsgReleaseByHandle(h), 0);
    }
    ASSERT_TRUE(Drained());
    EXPECT_NE(servers_->Log().substr(from).find(c.call), std::string::npos) << servers_->Log().substr(from);
  }
}

TEST_F(RequestsTest, PayInfoWritesTheCoinLineAndLandsOnceAcrossARestart) {
  // The table is shared with other tests and may hold rows already, so the test compares with this
  // count instead of expecting a fixed number.
  std::string before = Sql("SELECT COUNT(*) FROM pay_info WHERE unit_id='TESTUNIT0001'");
  ASSERT_EQ(NetSubmitPayInfo("2027-01-15 08:00:00", 1, 0.25f, "Dollar", 3), 0);
  std::string line = qtest::ReadFile(root_.path() + "/ordwynuser/coinaud/2027-01.txt");
  // No client round has run yet: the line is written by the submit call itself, not when the
  // server answers.
  EXPECT_NE(line.find("   1   0.25       0  Dollar  2027-01-15 08:00:00\n"), std::string::npos) << line;
  // A restart before it was sent: the stored message comes back and is sent once.
  Stop();
  Start();
  // Waits for the first new row, then drains the rest, so a second sending would have landed too
  // and shown up as before + 2.
  ASSERT_TRUE(RunUntil([&] { return Sql("SELECT COUNT(*) FROM pay_info WHERE unit_id='TESTUNIT0001'") != before; }));
  ASSERT_TRUE(Drained());
  EXPECT_EQ(std::stoi(Sql("SELECT COUNT(*) FROM pay_info WHERE unit_id='TESTUNIT0001'")), std::stoi(before) + 1);
  // The newest row is this test's. The 3 passed in is stored as sequence 4, just as the 6 in the
  // call table is sent as 7.
  EXPECT_EQ(Sql("SELECT sequence, text_a, text_b, kind, label FROM pay_info WHERE unit_id='TESTUNIT0001' ORDER BY id DESC LIMIT 1"),
            "4\t0\t2027-01-15 08:00:00\t1\tDollar\n");
}

// A resend under its trail adds no second coin line and no second row; a record a kill left
// between its coin line and its queueing (the journal) is queued by the next start, its line kept.
TEST_F(RequestsTest, PayInfoUnderItsTrailLandsOnceAndTheJournalIsReplayed) {
  // Begins with a space and ends at the equals sign, so it can follow SELECT COUNT(*) or DELETE
  // and takes the trail number at its end.
  const std::string where = " FROM pay_info WHERE unit_id='TESTUNIT0001' AND trail=";
  const uint32_t trail = 770001;
  ASSERT_EQ(NetSubmitPayInfoTrail(trail, "2027-01-15 08:00:00", 2, 0.5f, "Dollar", 7), 0);
  // The repeat must also return 0: a resend under a known trail counts as success, and the row and
  // line counts below show that it added nothing.
  ASSERT_EQ(NetSubmitPayInfoTrail(trail, "2027-01-15 08:00:00", 2, 0.5f, "Dollar", 7), 0);
  EXPECT_EQ(NetSubmitPayInfoTrail(0, "2027-01-15 08:00:00", 2, 0.5f, "Dollar", 7), NET_PAY_NO_TRAIL);
  ASSERT_TRUE(Drained());
  EXPECT_EQ(Sql("SELECT COUNT(*)" + where + std::to_string(trail)), "1\n");
  // Counts coin lines by trail number, right-aligned to eight places and followed by two spaces,
  // so 770001 is sought as "  770001  ". Sixteen bytes hold even a ten-digit number with its
  // spaces and terminator.
  auto linesOf = [&](uint32_t t) {
    std::string text = qtest::ReadFile(root_.path() + "/ordwynuser/coinaud/2027-01.txt");
    char head[16];
    snprintf(head, sizeof head, "%8u  ", t);
    int n = 0;
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(linesOf(trail), 1);

  // The journal as a kill after the coin line leaves it: the start queues it, no second line.
  const uint32_t journalled = 770002;
  ASSERT_EQ(NetSubmitPayInfoTrail(journalled, "2027-01-15 08:00:00", 1, 0.25f, "Dollar", 8), 0);
  ASSERT_TRUE(Drained());
  // The submit above left both a line and a row. With the row deleted, only the journal can bring
  // it back, while the line stays to show whether the replay writes another.
  ASSERT_EQ(Sql("DELETE" + where + std::to_string(journalled)), "");
  // The record as the journal holds it: trail at 0, unit id at 4, sequence at 36, time at 72, kind
  // at 104, amount at 108, currency at 112. What is not set stays zero.
  uint8_t rec[NET_PAY_RECORD] = {};
  memcpy(rec, &journalled, sizeof journalled);
  memcpy(rec + 4, AudUnitRecord(), NET_UNIT_ID);
  // Already the stored form of the sequence: the 8 passed above plus one.
  int32_t sequence = 9, kind = 1;
  float amount = 0.25f;
  memcpy(rec + 36, &sequence, sizeof sequence);
  memcpy(rec + 72, "2027-01-15 08:00:00", 19);
  memcpy(rec + 104, &kind, sizeof kind);
  memcpy(rec + 108, &amount, sizeof amount);
  memcpy(rec + 112, "Dollar", 6);
  ASSERT_EQ(AudSaveNamedFile(NET_PAY_JOURNAL_NAME, rec, sizeof rec, nullptr, 0), 0);
  Stop();
  Start();
  ASSERT_TRUE(Drained());
  EXPECT_EQ(Sql("SELECT COUNT(*)" + where + std::to_string(journalled)), "1\n");
  EXPECT_EQ(linesOf(journalled), 1);
  EXPECT_EQ(NetReplayPayInfo(), 0) << "the journal is cleared once its record is queued";
}

TEST_F(RequestsTest, OnlineModeWordFromTypeNine) {
  // A value that no reply here produces, so the 2 read below must come from the server's answer.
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
  // The handler is called directly with a hand-made request, so both outcomes are tested without a
  // server.
  NetOnOnlineModeReply(&error);
  EXPECT_EQ(NetOnlineMode(), 2);
  // The result is otherwise zero, so this is a successful reply with no rows, as opposed to the
  // failed one before it.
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
  // SetUp reset the log, so exactly one setting of the clock came from this reply.
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.lastResult, 0);
  EXPECT_EQ(log.machine, 0);
  // The database's clock, within a day of the machine's.
  EXPECT_NEAR((double)(log.lastUs / 1000000), (double)time(nullptr), 86400.0);
}

// The hooks are plain function pointers and cannot carry state, so the recorders write to globals,
// which the test clears first.
std::vector<int> gSentIds;
int gSyncCalls;
int RecordSet(const uint8_t* record, int) {
  int32_t id;
  memcpy(&id, record + 32, 4);
  gSentIds.push_back(id);
  return 0;
}
// The comma expression counts the call and then returns 0 for success.
int RecordSync(int, const uint8_t*) { return ++gSyncCalls, 0; }

TEST_F(RequestsTest, AdjustmentRowsGoIntoTheReconcile) {
  gSentIds.clear();
  gSyncCalls = 0;
  AudHooks hooks{};
  hooks.netReqSetAdjustment = RecordSet;
  hooks.netReqSyncAdjustments = RecordSync;
  AudSetHooks(&hooks);
  ASSERT_EQ(NetReqGetUnitAdjustments(), 0);
  // Kept in a variable so that the hooks are removed before an assertion can leave the test;
  // otherwise later tests would still call the recorders.
  bool drained = Drained();
  AudSetHooks(nullptr);
  ASSERT_TRUE(drained);
  EXPECT_EQ(gSyncCalls, 1);
  // The two seeded rows are newer than a store that never had any: taken, not sent back.
  EXPECT_FALSE(gSentIds.empty());
  // Ids 3 and 7 are the seeded rows. The check before this one matters: other adjustments were
  // sent, so their absence is not just a reconcile that sent nothing.
  EXPECT_EQ(std::count(gSentIds.begin(), gSentIds.end(), 3), 0);
  EXPECT_EQ(std::count(gSentIds.begin(), gSentIds.end(), 7), 0);
}

// The round trip of a timestamp request, the engine's rounds on a thread beside the pump as in
// the game; a server whose database is down gives -1.
TEST_F(RequestsTest, ServerTimeIsMeasuredIntoTheConnectionRecord) {
  // Restarts the client on the given port, 0 meaning the gateway's usual one, and returns the
  // measured round trip. The record is zeroed so that the flag read at the end comes from this
  // run.
  auto measure = [&](int port) {
    Stop();
    EXPECT_EQ(nettest::StartGatewayClient(servers_, port), 0);
    *NetConnInfoRecord() = {};
    std::atomic<bool> done{false};
    // NetMeasureServerTime waits for its reply while the engine has to keep turning, hence the
    // second thread. It counts its own rounds from 1 and leaves round_ alone.
    std::thread engine([&] {
      for (uint64_t round = 1; !done.load(); round++) {
        NetEngineRound(round);
        usleep(200);
      }
    });
    // EXPECT and not ASSERT: an early return here would destroy a thread that is still joinable,
    // which ends the process.
    EXPECT_EQ(NetMeasureServerTime(), 0);
    done = true;
    engine.join();
    // Set for the unreachable database as well; the flag says that a measurement was made, and -1
    // in the time says that it failed.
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
  // Checks the ordinary lifetimes and also takes the cellular setting away again for the tests
  // that follow.
  NetSetLinkLifetimes(0);
  EXPECT_EQ(NetLifetimeOf(NET_TYPE_ADVERTISEMENTS), NET_LIFETIME_ADS);
  EXPECT_EQ(NetLifetimeOf(NET_TYPE_UNIT_ADJUSTMENTS), NET_LIFETIME_ADJUSTMENTS);
  EXPECT_EQ(NetLifetimeOf(NET_TYPE_TOURNAMENT_STATUS), NET_LIFETIME_DAY);
}

}  // namespace

namespace {

// A 4 x 4 picture of one colour as an uncompressed 24-bit TGA.
std::string Tga(uint8_t r, uint8_t g, uint8_t b) {
  // An 18-byte header: image type 2 (uncompressed true colour), width and height 4 in their low
  // bytes, 24 bits per pixel. With 16 pixels of 3 bytes the file is 66 bytes long.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 4;
  t[14] = 4;
  t[16] = 24;
  // TGA stores a pixel as blue, green, red.
  for (int i = 0; i < 16; i++) t += std::string{char(b), char(g), char(r)};
  return t;
}

}  // namespace

// End to end: a row of the server's ad list becomes an image in the ads folder that the player
// can show.
TEST_F(RequestsTest, AdvertisementRowBecomesAnImageInTheAdsFolder) {
  qtest::FileServer* files = qtest::FileServer::Get();
  ASSERT_NE(files, nullptr);
  root_.write("ordwynuser/ssl/files.pem", qtest::ReadFile(files->caFile()));
  NetXferSetServer("127.0.0.1", files->port());
  // The delete comes first, so a row left by an interrupted run does not clash with the insert.
  Sql("DELETE FROM advertisements WHERE ad_id = 4242; INSERT INTO advertisements (ad_id, title, "
      "kind, name, file_name, s0, s1, s2, s5, s6, s7, checksum, size, url, weight) VALUES (4242, '" +
      std::string(kUnit) + "', 1, 'Winter cup', 'e2e.tga', 1, 1, 2027, 12, 31, 2027, '-', 5, "
      "'e2e4242.tga', 1)");
  std::string image = Tga(200, 40, 40);
  uint8_t d[20];
  // Passed by address as the buffer size. A SHA-1 digest is 20 bytes, which makes 40 hex digits
  // and a terminator, the 41 of hex.
  int len = sizeof d;
  CryptDigestBuffer(CRYPT_DIGEST_SHA1, image.data(), int(image.size()), d, &len);
  char hex[41];
  CryptBytesToHex(d, 20, hex, sizeof hex, 0);
  // One line for the image: file name, folder on the server, local folder, size, a zero, and the
  // SHA-1 of the content.
  std::string manifest = "e2e4242.tga,/ORDWYN/ad_files/4242,/ordwynuser/ads," +
                         std::to_string(image.size()) + ",0," + hex + "\n";
  ASSERT_TRUE(files->Put("ORDWYN/ad_files/4242/e2e4242.tga", image));
  // Taken over the plain manifest text, not over the gzip file. Reusing d and hex does no harm
  // because the image's digest is already part of the manifest string.
  CryptDigestBuffer(CRYPT_DIGEST_SHA1, manifest.data(), int(manifest.size()), d, &len);
  CryptBytesToHex(d, 20, hex, sizeof hex, 0);
  ASSERT_TRUE(files->Put("ORDWYN/ad_files/4242/manifest.sha", std::string(hex) + "\n"));
  root_.write("m/manifest", manifest);
  ASSERT_EQ(NetGzipFile("/m/manifest", "/m/manifest.gz"), NET_GZ_OK);
  ASSERT_TRUE(files->Put("ORDWYN/ad_files/4242/manifest.gz", root_.read("m/manifest.gz")));

  GameSetCabMode(CAB_MODE_ATTRACT);
  // Empties the table, so the one new row lands in slot 0, where the checks look.
  AdTableClear();
  ASSERT_EQ(NetReqGetAdvertisements(60), 0);
  EXPECT_TRUE(RunUntil([] { return AdSlotId(0) == 4242; }));
  // The fixed clock, 15 January 2027, lies between the row's 1/1/2027 and 12/31/2027.
  EXPECT_EQ(AdScheduleState(0), AD_RUNNING);
  EXPECT_FALSE(root_.read("ordwynuser/aud/knownAds/4242.aud").empty());

  memcpy(AudOperatorRecord(), "OP-1", 5);
  AudSaveOperatorRecord();
  EXPECT_EQ(AdQueueDownloads(), 1);
  // The predicate does work as well as testing: each poll runs one transfer round before it looks
  // for the file.
  EXPECT_TRUE(RunUntil([] {
    NetXferRound();
    return AdFileExists("e2e4242.tga", AD_FOLDER) == 1;
  }));
  EXPECT_EQ(root_.read("ordwynuser/ads/e2e4242.tga"), image);
  EXPECT_EQ(AdImageType(AdFileName(0)), AD_IMAGE_TGA);
  EXPECT_TRUE(Drained());
  // The operator record, cabinet mode, ad table and database row outlive the fixture, so the test
  // puts them back itself.
  AudClearOperatorRecord();
  GameSetCabMode(CAB_MODE_START);
  AdTableClear();
  Sql("DELETE FROM advertisements WHERE ad_id = 4242");
}
