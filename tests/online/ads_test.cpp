// The advertisement table: schedule by date, display times, image names, the downloads it queues
// and the two replies that fill it.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "audits/aud_counters.h"
#include "audits/aud_records.h"
#include "core/clock.h"
#include "game/game.h"
#include "net_test_support.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"
#include "online/net_ads.h"
#include "online/net_requests.h"

namespace {

const char kSeed[] = "ads test seed";

time_t gToday;
time_t TodayClock() { return gToday; }
// Noon of a local date, so that the day is the same in any zone the test runs in.
void SetToday(int year, int month, int day) {
  struct tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  gToday = mktime(&t);
  NetSetTimeSource(TodayClock);
}

struct Row {
  nettest::Rec rec{AD_ROW_SIZE};
  Row(int id, int sm, int sd, int sy, int em, int ed, int ey, int code = 5,
      const std::string& image = "ad.tga") {
    rec.put<int32_t>(AD_ROW_ID, id);
    int dates[10] = {sm, sd, sy, 0, 0, em, ed, ey, 0, 0};
    for (int i = 0; i < 10; i++) rec.put<int32_t>(AD_ROW_DATES + 4 * i, dates[i]);
    rec.put<int32_t>(AD_ROW_DURATION, code);
    rec.text(AD_ROW_IMAGE, image);
  }
};

// A finished query message carrying the rows, as the pump hands it to a reply handler.
NetRequest* Reply(int type, const std::vector<nettest::Rec>& rows, int rowSize, int cls = 0) {
  std::string bytes;
  for (const auto& r : rows) bytes.append(reinterpret_cast<const char*>(r.data()), size_t(r.size()));
  NetRequestData* rd = nullptr;
  EXPECT_EQ(NetRequestDataCreate(&rd, type, 0, 0, 0, nullptr, 0), 0);
  NetResult* res = nullptr;
  EXPECT_EQ(NetResultCreate(&res, rd, 1, 0, cls, rowSize, int(rows.size()),
                            bytes.empty() ? nullptr : bytes.data(), 1),
            0);
  auto* m = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  memset(m, 0, sizeof *m);
  m->kind = NET_KIND_QUERY;
  m->state = NET_STATE_DONE;
  m->payload = rd;
  m->result = res;
  return m;
}

class AdsTest : public nettest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    AdTableClear();
    SetToday(2024, 3, 10);
    GameSetCabMode(CAB_MODE_ATTRACT);
  }
  void TearDown() override {
    GameSetCabMode(CAB_MODE_START);
    AdTableClear();
    ClientTest::TearDown();
  }
  void Fill(const std::vector<Row>& rows) {
    std::vector<nettest::Rec> recs;
    for (const Row& r : rows) recs.push_back(r.rec);
    NetRequest* m = Reply(NET_TYPE_ADVERTISEMENTS, recs, AD_ROW_SIZE);
    NetOnAdsListReply(m);
    EXPECT_TRUE(m->finished);
    NetMsgFreeQuery(m);
  }
};

TEST_F(AdsTest, DateRangeCountsTheStartDayAsBegunAndTheEndDayAsOver) {
  struct Case {
    int y, m, d, range;
  } cases[] = {{2024, 2, 29, AD_RANGE_NOT_STARTED}, {2024, 3, 1, AD_RANGE_RUNNING},
               {2024, 3, 30, AD_RANGE_RUNNING},     {2024, 3, 31, AD_RANGE_OVER},
               {2023, 12, 31, AD_RANGE_NOT_STARTED}, {2025, 1, 1, AD_RANGE_OVER}};
  for (const Case& c : cases) {
    SetToday(c.y, c.m, c.d);
    EXPECT_EQ(AdDateRangeState(3, 1, 2024, 3, 31, 2024), c.range) << c.y << "-" << c.m << "-" << c.d;
  }
  SetToday(2024, 3, 1);
  EXPECT_EQ(AdDateRangeStateEx(3, 1, 2024, 3, 31, 2024, 0, 0), AD_RANGE_NOT_STARTED);
  SetToday(2024, 3, 31);
  EXPECT_EQ(AdDateRangeStateEx(3, 1, 2024, 3, 31, 2024, 1, 1), AD_RANGE_RUNNING);
  int y, m, d;
  EXPECT_EQ(AdParseDate("2024-03-09", &y, &m, &d), 9);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(m, 3);
}

TEST_F(AdsTest, ImageKindsAndFiles) {
  const struct {
    const char* name;
    int kind;
  } cases[] = {{"a.tga", 0}, {"a.jpg", 1}, {"a.jpeg", 1}, {"a.gif", 2}, {"a.JPG", -1},
               {"a.b.jpg", -1}, {"a", -1}, {"", -1}, {".tga", -1}, {"../a.tga", -1},
               {"x/a.tga", -1}, {"a.png", -1}};
  for (const auto& c : cases) EXPECT_EQ(AdImageType(c.name), c.kind) << c.name;
  EXPECT_EQ(AdImageType(nullptr), -1);
  root_.write("ordwynuser/ads/here.gif", "GIF89a");
  root_.write("ordwynuser/ads/notes.txt", "x");
  EXPECT_EQ(AdFileExists("here.gif", AD_FOLDER), 1);
  EXPECT_EQ(AdFileExists("gone.gif", AD_FOLDER), 0);
  EXPECT_EQ(AdFileExists("notes.txt", AD_FOLDER), 0);
  EXPECT_EQ(AdFileExists("", AD_FOLDER), 0);
  EXPECT_EQ(AdFileExists("../ads/here.gif", AD_FOLDER), 0);
}

TEST_F(AdsTest, DisplayTimeByCode) {
  Fill({Row(1, 1, 1, 2024, 12, 31, 2024, 5), Row(2, 1, 1, 2024, 12, 31, 2024, 4),
        Row(3, 1, 1, 2024, 12, 31, 2024, 9), Row(4, 1, 1, 2024, 12, 31, 2024, 1)});
  uint64_t before = SysTimeMs();
  EXPECT_EQ(AdSetDisplayTime(0), 1);
  EXPECT_GE(AdDisplayEnd(0), before + 240000);
  EXPECT_LE(AdDisplayEnd(0), SysTimeMs() + 240000);
  EXPECT_EQ(AdSetDisplayTime(1), 0);
  EXPECT_EQ(AdDisplayEnd(1), 0u);
  EXPECT_EQ(AdSetDisplayTime(2), -1);
  EXPECT_EQ(AdSlotGet(2)->displayEnd, -1);
  EXPECT_EQ(AdDisplayEnd(2), 0u);
  // The longest duration lies past the 32-bit range of a clock that has run for weeks.
  EXPECT_EQ(AdSetDisplayTime(3), 1);
  EXPECT_GE(AdDisplayEnd(3), before + 23040000);
  EXPECT_EQ(AdSetDisplayTime(-1), -1);
  EXPECT_EQ(AdSetDisplayTime(AD_SLOTS), -1);
}

TEST_F(AdsTest, ListReplyDropsOverRowsKeepsPlayCountsAndMarksNewAds) {
  int32_t seenBefore = AudAuditWord(AUD_NEW_ADS_SEEN);
  Fill({Row(10, 1, 1, 2024, 12, 31, 2024), Row(11, 1, 1, 2023, 2, 1, 2024),
        Row(12, 4, 1, 2024, 4, 30, 2024, 5, std::string(32, 'n'))});
  EXPECT_EQ(AdSlotId(0), 10);
  EXPECT_EQ(AdSlotId(1), 12);
  EXPECT_EQ(AdSlotId(2), 0);
  EXPECT_EQ(AdScheduleState(0), AD_RUNNING);
  EXPECT_EQ(AdScheduleState(1), AD_NOT_STARTED);
  EXPECT_EQ(AdScheduleState(2), -1);
  EXPECT_EQ(std::string(AdFileName(1)), std::string(32, 'n')) << "a full field is read within it";
  EXPECT_EQ(AdFileName(2), nullptr);
  EXPECT_EQ(AudAuditWord(AUD_NEW_ADS_SEEN), seenBefore + 3);
  for (int id : {10, 11, 12})
    EXPECT_FALSE(root_.read("ordwynuser/aud/knownAds/" + std::to_string(id) + ".aud").empty());

  AdSetDisplayTime(0);
  AdSetDisplayTime(0);
  Fill({Row(13, 1, 1, 2024, 12, 31, 2024), Row(10, 1, 1, 2024, 12, 31, 2024)});
  EXPECT_EQ(AdSlotId(0), 13);
  EXPECT_EQ(AdSlotGet(0)->playCount, 0);
  EXPECT_EQ(AdSlotId(1), 10);
  EXPECT_EQ(AdSlotGet(1)->playCount, 2);
  EXPECT_EQ(AudAuditWord(AUD_NEW_ADS_SEEN), seenBefore + 4) << "a known ad counted again";

  // A failed reply, or one outside the modes that show ads, leaves the table.
  NetRequest* failed = Reply(NET_TYPE_ADVERTISEMENTS, {}, AD_ROW_SIZE, NET_CLASS_IO);
  NetOnAdsListReply(failed);
  NetMsgFreeQuery(failed);
  EXPECT_EQ(AdSlotId(0), 13);
  GameSetCabMode(CAB_MODE_GAME);
  Fill({});
  EXPECT_EQ(AdSlotId(0), 13);
  GameSetCabMode(CAB_MODE_OPERATOR);
  Fill({});
  EXPECT_EQ(AdSlotId(0), 0);
}

TEST_F(AdsTest, KnownDownloadsReplyWritesTheirFiles) {
  nettest::Rec a(36), b(36);
  a.put<int32_t>(0, 501).text(4, "x.tga");
  b.put<int32_t>(0, 502).text(4, "y.gif");
  NetRequest* m = Reply(NET_TYPE_KNOWN_ADS, {a, b}, 36);
  NetOnKnownAdsReply(m);
  EXPECT_TRUE(m->finished);
  NetMsgFreeQuery(m);
  EXPECT_FALSE(root_.read("ordwynuser/aud/knownAds/501.aud").empty());
  EXPECT_FALSE(root_.read("ordwynuser/aud/knownAds/502.aud").empty());
}

TEST_F(AdsTest, DownloadsQueuedForScheduledSlotsWithAValidOperatorRecord) {
  ASSERT_EQ(NetXferSetUp("127.0.0.1", 1, "/ca.pem", nullptr, "/ordwynuser/aud", "T", kSeed,
                         sizeof kSeed, nullptr),
            0);
  ASSERT_EQ(NetMsgQueueInit("/ordwynuser/messages", nullptr, kSeed, sizeof kSeed), 0);
  Fill({Row(20, 1, 1, 2024, 12, 31, 2024), Row(21, 6, 1, 2024, 6, 30, 2024)});
  AudClearOperatorRecord();
  EXPECT_EQ(AdQueueDownloads(), 0);
  memcpy(AudOperatorRecord(), "OP-7", 5);
  AudSaveOperatorRecord();
  ASSERT_EQ(AudOperatorRecordState(), AUD_OPERATOR_VALID);
  EXPECT_EQ(AdQueueDownloads(), 2);
  NetMsgCounts c;
  NetMsgLoop();
  NetMsgGetCounts(&c);
  EXPECT_EQ(c.download, 2);
  void* item = nullptr;
  std::vector<std::string> folders;
  while (QueuePop(NetXferInputQueue(), &item) == QUEUE_OK && item) {
    auto* job = static_cast<const NetXferJob*>(static_cast<NetRequest*>(item)->payload);
    EXPECT_EQ(job->kind, NET_XFER_MANIFEST);
    folders.push_back(job->folder);
    NetMsgFreeQuery(static_cast<NetRequest*>(item));
  }
  EXPECT_EQ(folders, (std::vector<std::string>{"/ORDWYN/ad_files/20", "/ORDWYN/ad_files/21"}));
  // Once the slots are over, nothing more is queued.
  SetToday(2025, 1, 1);
  EXPECT_EQ(AdQueueDownloads(), 0);
  AudClearOperatorRecord();
  NetMsgQueueDiscard();
  NetXferDiscard();
}

}  // namespace
