// The scheduled jobs on an injected clock, cabinet mode and link, with every builder and the
// modem recorded: which jobs each examination runs, what they send, and what the holds keep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "audits/aud_counters.h"
#include "audits/aud_records.h"
#include "audits/aud_store.h"
#include "core/fs.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/game.h"
#include "online/links/modem.h"
#include "online/links/netlink.h"
#include "online/net_app_hooks.h"
#include "online/net_dispatch.h"
#include "online/net_requests.h"
#include "online/online.h"
#include "online/telemetry.h"
#include "support/testroot.h"

namespace {

constexpr int64_t kSecond = 1000000;
constexpr int64_t kStart = 1800000000 + 4 * 3600;  // 2027-01-15 12:00:00 UTC
const char kUnit[] = "TESTUNIT0001";

uint64_t gMicros;
int64_t gEpoch;
int gMode;
int gLink;
int gModemOpen;  // what the modem's state operation gives: 0 open
std::vector<std::string> gCalls;
std::vector<std::vector<uint8_t>> gRecords;
std::vector<TelemetrySample> gSamples;

void Call(const std::string& what) { gCalls.push_back(what); }
int Record(const std::string& what, const uint8_t* rec, int size) {
  Call(what);
  gRecords.emplace_back(rec, rec + size);
  return 0;
}

int ModemRecord(ModemRequest* r) {
  if (r->op == MODEMOP_SETHANDLER) {
    Call(r->data == reinterpret_cast<const void*>(&NetModemImeiCallback) ? "modem handler imei" : "modem handler other");
    return 0;
  }
  if (r->op == MODEMOP_SEND) {
    Call("modem send " + std::string(static_cast<const char*>(r->data), size_t(r->length)));
    return 0;
  }
  Call("modem op " + std::to_string(r->op));
  return gModemOpen;
}

int SampleRecord(const TelemetrySample** out) {
  Call("samples");
  *out = gSamples.data();
  return int(gSamples.size());
}

const DispatchActions kRecording = {
    [] { return Call("adjustments"), 0; },
    [](int timeout) { return Call("ads list " + std::to_string(timeout)), 0; },
    [] { return Call("ad downloads"), 0; },
    [](uint32_t*, int timeout, int (*onReply)(NetRequest*)) {
      return Call("server time " + std::to_string(timeout) + (onReply == NetOnTimestampReply ? " sets the clock" : "")), 0;
    },
    [] { return Call("tournament"), 0; },
    [] { return Call("hardware data"), 0; },
    SampleRecord,
    [](const uint8_t* rec) { return Record("telemetry", rec, NET_TELEMETRY_RECORD); },
    ModemRecord,
    [](const uint8_t* rec) { return Record("imei", rec, NET_IMEI_RECORD); },
    [] { return Call("counters"), 0; },
};

const DispatchSeams kFake = {
    [] { return gMicros; },
    [] { return gEpoch; },
    [] { return gMode; },
    [] { return gLink; },
};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) tz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
    ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
    AudResetState();
    ASSERT_EQ(AudInit(), 0);
    AudLoadAllData();
    memset(AudUnitRecord(), 0, AUD_UNIT_RECORD_SIZE);
    memcpy(AudUnitRecord(), kUnit, sizeof kUnit);
    ProcInit();
    gMicros = 5000 * kSecond;
    gEpoch = kStart;
    gMode = CAB_MODE_ATTRACT;
    gLink = NET_CONN_ETHERNET;
    gModemOpen = 0;
    gCalls.clear();
    gRecords.clear();
    gSamples.clear();
    snprintf(SysGetState()->modemId, sizeof SysGetState()->modemId, "%s", "UNABLE TO READ IMEI");
    DispatchSetSeams(&kFake);
    DispatchSetActions(&kRecording);
    NetAppHooks app{};
    app.gunReportStats = [] { return Call("gun stats"), 0; };
    NetSetAppHooks(&app);
    DispatchInit();
  }
  void TearDown() override {
    DispatchSetSeams(nullptr);
    DispatchSetActions(nullptr);
    NetSetAppHooks(nullptr);
    ProcInit();
    // The audits loaded here are this test's: the next test starts from none.
    AudResetState();
    if (hadTz_) setenv("TZ", tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Frames until the dispatcher has taken its next turn (an examination, or a hold).
  void Examine() {
    for (int i = 0; i <= DISPATCH_START_SPREAD + 1; i++) {
      DispatchLoop();
      if (DispatchCountdown() == DISPATCH_FRAMES) return;
    }
    FAIL() << "the dispatcher took no turn in " << DISPATCH_START_SPREAD + 1 << " frames";
  }
  // The jobs that ran at the last examination: their last run is the epoch time then.
  std::set<int> RanNow() {
    std::set<int> ran;
    for (int i = 0; i < DISPATCH_JOB_COUNT; i++)
      if (DispatchJobs()[i].lastRun == uint32_t(gEpoch)) ran.insert(i);
    return ran;
  }
  void Advance(int64_t seconds) {
    gMicros += uint64_t(seconds * kSecond);
    gEpoch += seconds;
  }
  qtest::TempRoot root_;
  std::string tz_;
  bool hadTz_ = false;
};

const std::set<int> kFirstFast = {0, 1, 2, 4, 6, 7, 8, 10, 11, 12, 13, 15};
const std::set<int> kFirstModem = {0, 1, 3, 4, 6, 7, 9, 10, 11, 12, 14, 16};

TEST_F(DispatchTest, FirstExaminationRunsTheJobsOfTheLinkAndTheDownloadsAMinuteLater) {
  struct Case {
    int type;
    std::set<int> first;
  } cases[] = {
      {NET_CONN_ETHERNET, kFirstFast}, {NET_CONN_WLAN0, kFirstFast}, {NET_CONN_RAUSB0, kFirstFast},
      {NET_CONN_RA0, kFirstFast},      {NET_CONN_CELLULAR, kFirstModem}, {NET_CONN_DIALUP, kFirstModem},
      {NET_CONN_NONE, kFirstFast},     {42, kFirstFast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("connection type " + std::to_string(c.type));
    gLink = c.type;
    gEpoch = kStart;
    DispatchInit();
    Examine();
    EXPECT_EQ(RanNow(), c.first);
    // A job the link never runs stays due; the others wait their interval.
    for (int i = 0; i < DISPATCH_JOB_COUNT; i++) {
      const ScheduledJob& j = DispatchJobs()[i];
      EXPECT_EQ(j.remaining, c.first.count(i) ? j.interval : (i == 5 ? 60 * kSecond : 0)) << "job " << i;
    }
    Advance(59);
    Examine();
    EXPECT_TRUE(RanNow().empty());
    Advance(1);
    Examine();
    EXPECT_EQ(RanNow(), (std::set<int>{0, 5}));
    ProcInit();  // the refresh process of this case
  }
}

TEST_F(DispatchTest, FirstExaminationSendsEachJobsRequest) {
  Examine();
  const std::vector<std::string> expected = {
      "adjustments",
      "ads list 180",
      "server time 86400 sets the clock",
      "tournament",
      "hardware data",
      "gun stats",
      "samples",
      "modem handler imei",
      "modem op 3",
      "modem send at+gsn\r",
      "counters",
  };
  EXPECT_EQ(gCalls, expected);
  Proc* refresh = ProcFindById(DISPATCH_REFRESH_PROC_ID);
  ASSERT_NE(refresh, nullptr);
  // The process record keeps as much of the name as its field holds; the id finds it.
  EXPECT_EQ(std::string(refresh->name), std::string(DISPATCH_REFRESH_PROC_NAME).substr(0, sizeof refresh->name - 1));
  EXPECT_EQ(refresh->stack_size, 8192u);
  // An hour on, the first refresh still runs: no second one starts beside it.
  gCalls.clear();
  Advance(3600);
  Examine();
  EXPECT_EQ(RanNow(), (std::set<int>{0, 1, 2, 4, 5, 8, 10}));
  EXPECT_EQ(ProcFindById(DISPATCH_REFRESH_PROC_ID), refresh);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"adjustments", "ads list 180", "ad downloads", "hardware data",
                                              "gun stats", "samples"}));
}

TEST_F(DispatchTest, OnlyAttractCoinPageAndOperatorModesAllowJobs) {
  const int allowed[] = {0, 0, 1, 0, 1, 1, 0, 0, 0};
  for (int mode = -1; mode <= 7; mode++) {
    gMode = mode;
    EXPECT_EQ(OnlineStateAllowsJobs(), mode >= 0 && allowed[mode]) << "mode " << mode;
  }
}

TEST_F(DispatchTest, HeldModesKeepTheTimeBaseSoTheHeldTimeCounts) {
  Examine();
  for (int held : {CAB_MODE_GAME, CAB_MODE_STARTING}) {
    SCOPED_TRACE("mode " + std::to_string(held));
    gCalls.clear();
    gMode = held;
    Advance(3600);
    Examine();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(RanNow().empty());
    EXPECT_EQ(DispatchCountdown(), DISPATCH_FRAMES);
    // Back in the attract with the clock where it was: the held hour is due at once.
    gMode = CAB_MODE_ATTRACT;
    Examine();
    EXPECT_EQ(RanNow(), (std::set<int>{0, 1, 2, 4, 5, 8, 10})) << "after mode " << held;
  }
}

TEST_F(DispatchTest, AClockThatDidNotAdvanceLeavesTheRemainingTimes) {
  Examine();
  Advance(30);
  Examine();
  std::vector<int64_t> before;
  for (int i = 0; i < DISPATCH_JOB_COUNT; i++) before.push_back(DispatchJobs()[i].remaining);
  gCalls.clear();
  Examine();
  Examine();
  for (int i = 0; i < DISPATCH_JOB_COUNT; i++) {
    // The modem-only jobs stay due at 0 on Ethernet, as before.
    EXPECT_EQ(DispatchJobs()[i].remaining, before[i]) << "job " << i;
  }
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(DispatchTest, AJobDueOnAnotherLinkRunsAtTheFirstExaminationOnItsOwn) {
  gLink = NET_CONN_CELLULAR;
  Examine();
  EXPECT_EQ(DispatchJobs()[2].lastRun, 0u);
  // The link changes with no time passing: the fast-link jobs that were held run now.
  gLink = NET_CONN_WLAN0;
  gEpoch += 1;
  Examine();
  EXPECT_EQ(RanNow(), (std::set<int>{2, 8, 13, 15}));
}

TEST_F(DispatchTest, StartSpreadIsARandomCountUpToThreeHundredFrames) {
  for (unsigned seed : {1u, 2u, 7u, 1234u}) {
    srand(seed);
    int64_t expected = int64_t(rand()) * 300 / 2147483647;
    srand(seed);
    DispatchInit();
    EXPECT_EQ(DispatchCountdown(), expected);
    EXPECT_GE(DispatchCountdown(), 0);
    EXPECT_LE(DispatchCountdown(), DISPATCH_START_SPREAD);
  }
}

TEST_F(DispatchTest, FeePeriodStampTakesNowOnceAWholeDayLiesBetween) {
  struct Case {
    int32_t stored;
    bool stamped;
  } cases[] = {
      {0, true},                          // never stamped
      {int32_t(kStart - 3600), false},    // earlier the same day
      {int32_t(kStart - 11 * 3600), false},
      {int32_t(kStart - 13 * 3600), true},  // the day before, though under 24 hours
      {int32_t(kStart - 3 * 86400), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    AudAuditWords()[AUD_LAST_FEE_TIME] = c.stored;
    ASSERT_EQ(AudSaveBlock(AUD_BLK_AUDIT), 0);
    DispatchInit();
    Examine();
    int32_t want = c.stamped ? int32_t(kStart) : c.stored;
    EXPECT_EQ(AudAuditWord(AUD_LAST_FEE_TIME), want);
    // What was saved is what a restart loads.
    AudResetState();
    ASSERT_EQ(AudInit(), 0);
    AudLoadAllData();
    EXPECT_EQ(AudAuditWord(AUD_LAST_FEE_TIME), want);
    ProcInit();
  }
}

TEST_F(DispatchTest, ImeiWithTheModemClosedIsReportedUnreadableOnce) {
  gModemOpen = -1;
  snprintf(SysGetState()->modemId, sizeof SysGetState()->modemId, "%s", "356938035643809");
  Examine();
  ASSERT_EQ(gRecords.size(), 1u);
  const std::vector<uint8_t>& rec = gRecords[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data())), kUnit);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()) + NET_UNIT_ID), "UNABLE TO READ IMEI");
  EXPECT_STREQ(SysGetState()->modemId, "UNABLE TO READ IMEI");
  for (const std::string& c : gCalls) EXPECT_EQ(c.find("modem send"), std::string::npos) << c;
  // A day on, still closed: the stored text already says so, nothing goes out.
  gRecords.clear();
  Advance(86400);
  Examine();
  EXPECT_TRUE(RanNow().count(12));
  EXPECT_TRUE(gRecords.empty());
}

TEST_F(DispatchTest, HardwareReportSendsEveryReadSampleAsATelemetryRecord) {
  const std::string longName(40, 'n');
  gSamples = {
      {5, 1.5f, "", "", "volts"},
      {6, -1.0f, "", "", "unread"},  // a sensor that could not be read
      {7, 0.0f, "", "", longName.c_str()},
      {8, -1.25f, "", "", "below"},
  };
  gLink = NET_CONN_CELLULAR;  // the slower report of the modem link is the same job
  gModemOpen = -1;
  Examine();
  ASSERT_EQ(gRecords.size(), 3u);
  const int32_t ids[] = {5, 7, 8};
  const float values[] = {1.5f, 0.0f, -1.25f};
  for (int i = 0; i < 3; i++) {
    const uint8_t* r = gRecords[size_t(i)].data();
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r)), kUnit);
    int32_t id;
    float value;
    memcpy(&id, r + 32, 4);
    memcpy(&value, r + 68, 4);
    EXPECT_EQ(id, ids[i]);
    EXPECT_EQ(value, values[i]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r) + 36, 19), "2027-01-15 12:00:00");
    EXPECT_EQ(r[55], 0);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gRecords[0].data()) + 72), "volts");
  // The name field is 32 bytes at the record's end: a longer name is cut there.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gRecords[1].data()) + 72, 32), longName.substr(0, 32));
}

}  // namespace
