// The query engine against the test gateway and MariaDB, its round run by the test on an
// injected seconds clock.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/base/crc32.h"
#include "online/client/net_channel.h"
#include "online/client/net_client.h"
#include "online/client/net_engine.h"
#include "online/client/net_engine_stats.h"
#include "support/dbservers.h"
#include "support/testroot.h"

namespace {

constexpr time_t kStart = 1800000000;  // the injected clock's first second
constexpr int kUnitLen = 32;
constexpr int kRoundsDeadlineSeconds = 60;
const char kSeed[] = "engine test seed material";
const char kUnit[] = "TESTUNIT0001";

std::atomic<time_t> g_now{kStart};
time_t FakeNow() { return g_now.load(); }

struct Unit {
  char id[kUnitLen];
};

Unit MakeUnit(const char* text) {
  Unit u{};
  snprintf(u.id, sizeof u.id, "%s", text);
  return u;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    servers_ = qtest::DbServers::Get();
    ASSERT_NE(servers_, nullptr);
    g_now = kStart;
    NetSetTimeSource(FakeNow);
    NetLoadSystemTables();
    root_.write("ordwynuser/ssl/ca.pem", qtest::ReadFile(servers_->caFile()));
    ASSERT_EQ(NetEngineSetUp("/ordwynuser/querycache", "/ordwynuser/aud", "127.0.0.1", servers_->port(),
                             "/ordwynuser/ssl/ca.pem", nullptr, "Test", kSeed, sizeof kSeed),
              NET_ENGINE_OK);
  }
  void TearDown() override {
    NetEngineDiscard();
    for (NetRequest* m : replies_) NetMsgFreeQuery(m);
    NetSetTimeSource(nullptr);
  }

  // A query message as the message pump hands it over.
  NetRequest* Make(int type, int lifetime, const void* payload, int len, int keep = 0, int timeout = 30,
                   int priority = 1) {
    NetRequest* m = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
    memset(m, 0, sizeof *m);
    m->id = ++nextId_;
    m->kind = NET_KIND_QUERY;
    m->queued = g_now;
    m->timeout = timeout;
    m->priority = priority;
    m->keep = keep;
    NetRequestData* rd = nullptr;
    EXPECT_EQ(NetRequestDataCreate(&rd, type, lifetime, 0, len, payload, 1), 0);
    m->payload = rd;
    return m;
  }
  NetRequest* Push(NetRequest* m) {
    EXPECT_EQ(QueuePush(NetEngineInputQueue(), m), QUEUE_OK);
    return m;
  }
  // Runs rounds until pred holds (real-time deadline); the replies are collected.
  template <class Pred>
  bool RunUntil(Pred pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRoundsDeadlineSeconds);
    while (std::chrono::steady_clock::now() < end) {
      NetEngineRound(round_++);
      Collect();
      if (pred()) return true;
      usleep(200);
    }
    return false;
  }
  void Rounds(int n) {
    for (int i = 0; i < n; ++i) {
      NetEngineRound(round_++);
      Collect();
    }
  }
  void Collect() {
    void* item = nullptr;
    while (QueuePop(NetEngineReplyQueue(), &item) == QUEUE_OK && item) replies_.push_back(static_cast<NetRequest*>(item));
  }
  // The last reply of the message with this id in state 5, or null.
  const NetRequest* Done(uint32_t id) const {
    for (auto it = replies_.rbegin(); it != replies_.rend(); ++it)
      if ((*it)->id == id && (*it)->state == NET_STATE_DONE) return *it;
    return nullptr;
  }
  static const NetResult* ResultOf(const NetRequest* m) { return static_cast<const NetResult*>(m->result); }
  bool Idle() const { return NetEngineExchange()->state == NET_EX_IDLE; }

  qtest::TempRoot root_;
  qtest::DbServers* servers_ = nullptr;
  std::vector<NetRequest*> replies_;
  uint32_t nextId_ = 100;
  uint64_t round_ = 1;  // the housekeeping of round 0 is tested on its own
};

TEST_F(EngineTest, TwoEqualRequestsAreAnsweredByOneExchange) {
  // The certificate page's text: the client certificate as the identity describes it.
  EXPECT_EQ(std::string(NetEngineDescription()).rfind("-----BEGIN CERTIFICATE-----", 0), 0u) << NetEngineDescription();
  int before = servers_->CallCount();
  Unit u = MakeUnit(kUnit);
  NetRequest* a = Push(Make(9, 0, &u, sizeof u));
  NetRequest* b = Push(Make(9, 0, &u, sizeof u));
  uint32_t ia = a->id, ib = b->id;
  ASSERT_TRUE(RunUntil([&] { return Done(ia) && Done(ib); }));
  EXPECT_EQ(servers_->CallCount() - before, 1);
  for (uint32_t id : {ia, ib}) {
    const NetResult* r = ResultOf(Done(id));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->resultClass, NET_CLASS_ROWS);
    ASSERT_EQ(r->rowCount, 1);
    EXPECT_EQ(r->rowSize, 4);
    int32_t mode = 0;
    memcpy(&mode, r->rows, sizeof mode);
    EXPECT_EQ(mode, 2);  // the seeded unit's online state
  }
  EXPECT_NE(servers_->Log().find("call QNDN_GetTournamentStatus('TESTUNIT0001');"), std::string::npos);
}

// The values travel escaped in the call line and reach the database as bound values, whatever
// they hold.
TEST_F(EngineTest, AValueWithQuotesAndSqlReachesTheDatabaseAsItIs) {
  struct Adjustment {
    char unit[kUnitLen];
    int32_t id, value;
    char changed[64];
  } adj{};
  static_assert(sizeof(Adjustment) == 104);
  const char hostile[] = "x'); drop table adjustments; -- \\";
  snprintf(adj.unit, sizeof adj.unit, "QUOTE-UNIT");
  adj.id = 12;
  adj.value = -3;
  snprintf(adj.changed, sizeof adj.changed, "%s", hostile);
  uint32_t set = Push(Make(11, 0, &adj, sizeof adj))->id;
  ASSERT_TRUE(RunUntil([&] { return Done(set) != nullptr; }));
  ASSERT_EQ(ResultOf(Done(set))->resultClass, NET_CLASS_ROWS);
  Unit u = MakeUnit("QUOTE-UNIT");
  uint32_t get = Push(Make(12, 0, &u, sizeof u))->id;
  ASSERT_TRUE(RunUntil([&] { return Done(get) != nullptr; }));
  const NetResult* r = ResultOf(Done(get));
  ASSERT_EQ(r->resultClass, NET_CLASS_ROWS);
  ASSERT_EQ(r->rowCount, 1);
  Adjustment back{};
  memcpy(&back, r->rows, sizeof back);
  EXPECT_STREQ(back.unit, "QUOTE-UNIT");
  EXPECT_EQ(back.id, 12);
  EXPECT_EQ(back.value, -3);
  EXPECT_STREQ(back.changed, hostile);
}

TEST_F(EngineTest, TheMostUrgentKeptMessageGoesFirstThenTheLowestId) {
  Unit u1 = MakeUnit("ORDER-P3"), u2 = MakeUnit("ORDER-P1-A"), u3 = MakeUnit("ORDER-P1-B");
  size_t from = servers_->Log().size();
  NetRequest* late = Make(9, 0, &u1, sizeof u1, 1, 0, 3);
  NetRequest* second = Make(9, 0, &u3, sizeof u3, 1, 0, 1);
  NetRequest* first = Make(9, 0, &u2, sizeof u2, 1, 0, 1);
  std::swap(second->id, first->id);  // the lower id is queued last
  Push(late);
  Push(second);
  Push(first);
  uint32_t ids[] = {late->id, second->id, first->id};
  ASSERT_TRUE(RunUntil([&] { return Done(ids[0]) && Done(ids[1]) && Done(ids[2]); }));
  std::string log = servers_->Log().substr(from);
  size_t p1 = log.find("ORDER-P1-A"), p2 = log.find("ORDER-P1-B"), p3 = log.find("ORDER-P3");
  ASSERT_NE(p3, std::string::npos);
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
}

TEST_F(EngineTest, AFreshCachedAnswerNeedsNoExchangeAnOldOneIsSentThenRenewed) {
  Unit u = MakeUnit(kUnit);
  const int32_t cachedMode = 7;
  NetRequestData* rd = nullptr;
  ASSERT_EQ(NetRequestDataCreate(&rd, 9, 3600, 0, sizeof u, &u, 1), 0);
  NetResult* cached = nullptr;
  ASSERT_EQ(NetResultCreate(&cached, rd, 1, g_now - 600, NET_CLASS_ROWS, 4, 1, &cachedMode, 1), 0);
  ASSERT_EQ(NetCacheStore(cached), 0);
  int before = servers_->CallCount();
  NetRequest* fresh = Push(Make(9, 3600, &u, sizeof u));
  uint32_t idFresh = fresh->id;
  ASSERT_TRUE(RunUntil([&] { return Done(idFresh) != nullptr; }));
  int32_t mode = 0;
  memcpy(&mode, ResultOf(Done(idFresh))->rows, sizeof mode);
  EXPECT_EQ(mode, cachedMode);
  EXPECT_EQ(servers_->CallCount(), before);

  // Two hours later the same answer comes first, then the server's.
  g_now += 7200;
  NetRequest* old = Push(Make(9, 3600, &u, sizeof u));
  uint32_t idOld = old->id;
  ASSERT_TRUE(RunUntil([&] { return Done(idOld) != nullptr; }));
  EXPECT_EQ(servers_->CallCount(), before + 1);
  std::vector<int> modes;
  for (const NetRequest* r : replies_)
    if (r->id == idOld) {
      memcpy(&mode, ResultOf(r)->rows, sizeof mode);
      modes.push_back(mode);
    }
  EXPECT_EQ(modes, (std::vector<int>{cachedMode, 2}));
  NetRequestDataFree(rd, 1);
}

// Sends one request and runs until the exchange has finished with it.
class EngineFailures : public EngineTest {
 protected:
  void SendAndFinish(const void* payload, int len, int type = 18) {
    NetRequest* m = Push(Make(type, 0, payload, len, 0, 100000));
    uint32_t id = m->id;
    ASSERT_TRUE(RunUntil([&] {
      for (const NetRequest* r : replies_)
        if (r->id == id) return true;
      return false;
    }));
  }
  // Past the cool-down, back to idle.
  void EndCooldown() {
    g_now += NetEngineCooldownLeft() + 1;
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
  }
};

TEST_F(EngineFailures, ThreeFailedExchangesMakeTheBackoff40AndOneGoodOneResetsIt) {
  NetEngineSetServer("127.0.0.1", 1);  // nothing listens there
  for (int i = 0; i < 3; ++i) {
    SendAndFinish(nullptr, 0);
    EXPECT_EQ(ResultOf(replies_.back())->resultClass, NET_CLASS_NO_CONNECTION);
    EXPECT_EQ(NetEngineExchange()->state, NET_EX_COOLDOWN);
    EndCooldown();
  }
  EXPECT_EQ(NetEngineBackoff(), 40);
  EXPECT_EQ(NetEngineStats()->noConnection.load(), 3u);
  NetEngineSetServer("127.0.0.1", servers_->port());
  SendAndFinish(nullptr, 0);
  const NetResult* r = ResultOf(replies_.back());
  ASSERT_EQ(r->resultClass, NET_CLASS_ROWS);
  EXPECT_EQ(strlen(static_cast<const char*>(r->rows)), 19u);  // "YYYY-MM-DD HH:MM:SS"
  EXPECT_EQ(NetEngineBackoff(), 5);
}

TEST_F(EngineFailures, AServerErrorIsClass4AndADatabaseDownIsClass5WithACooldown) {
  const char raw[] = "select 1;\n";
  SendAndFinish(raw, sizeof raw, 0);
  EXPECT_EQ(ResultOf(replies_.back())->resultClass, NET_CLASS_SERVER);
  EXPECT_EQ(NetEngineBackoff(), 5);
  EXPECT_TRUE(Idle());

  int down = servers_->StartDownGateway();
  ASSERT_GT(down, 0);
  NetEngineSetServer("127.0.0.1", down);
  SendAndFinish(nullptr, 0);
  EXPECT_EQ(ResultOf(replies_.back())->resultClass, NET_CLASS_NO_DATABASE);
  EXPECT_EQ(NetEngineExchange()->state, NET_EX_COOLDOWN);
  EXPECT_EQ(NetEngineBackoff(), 10);
  // The connection stays open through the cool-down; the server closing it closes ours.
  EXPECT_EQ(NetEngineExchange()->connected, 1);
  EndCooldown();
  uint32_t lost = NetEngineStats()->connectionsLost.load();
  servers_->StopDownGateway();
  ASSERT_TRUE(RunUntil([&] { return NetEngineExchange()->connected == 0; }));
  EXPECT_EQ(NetEngineStats()->connectionsLost.load(), lost + 1);
}

// The send buffer starts small and doubles for a larger call; one past its bound is refused
// without an exchange.
TEST_F(EngineFailures, ACallLargerThanTheFirstSendBufferGrowsItAndOnePastTheBoundIsRefused) {
  for (int size : {int(NET_ENGINE_BUFFER_START) - 1, int(NET_ENGINE_BUFFER_START), 5 * NET_ENGINE_BUFFER_START,
                   int(NET_ENGINE_BUFFER), NET_ENGINE_BUFFER + 1}) {
    SCOPED_TRACE(size);
    std::string text = "select 1; -- " + std::string(size_t(size - 14), 'x') + "\n";
    ASSERT_EQ(int(text.size()), size);
    uint32_t sent = NetEngineStats()->bytesSent.load();
    SendAndFinish(text.c_str(), size + 1, 0);
    EXPECT_EQ(ResultOf(replies_.back())->resultClass, NET_CLASS_SERVER);
    EXPECT_EQ(NetEngineStats()->bytesSent.load() - sent, size <= NET_ENGINE_BUFFER ? uint32_t(size) : 0u);
    if (!Idle()) EndCooldown();
  }
}

TEST_F(EngineFailures, ALocalRequestOfType2EndsTheCooldownAtOnce) {
  NetEngineSetServer("127.0.0.1", 1);
  SendAndFinish(nullptr, 0);
  ASSERT_EQ(NetEngineExchange()->state, NET_EX_COOLDOWN);
  ASSERT_GT(NetEngineCooldownLeft(), 0);
  uint32_t id = Push(Make(NET_REQ_END_COOLDOWN, 0, nullptr, 0))->id;
  Rounds(1);
  EXPECT_EQ(NetEngineCooldownLeft(), 0);
  // The waiting request goes out again at once.
  EXPECT_NE(NetEngineExchange()->state, NET_EX_COOLDOWN);
  EXPECT_NE(NetEngineExchange()->state, NET_EX_IDLE);
  Rounds(1);
  EXPECT_NE(Done(id), nullptr);
}

// Without its CA certificates the engine still runs, and every exchange fails to connect.
TEST_F(EngineFailures, WithoutItsCaCertificatesEveryExchangeFailsToConnect) {
  NetEngineDiscard();
  ASSERT_EQ(NetEngineSetUp("/ordwynuser/querycache", "/ordwynuser/aud", "127.0.0.1", servers_->port(),
                           "/ordwynuser/ssl/missing.pem", nullptr, "Test", kSeed, sizeof kSeed),
            NET_ENGINE_OK);
  int before = servers_->CallCount();
  SendAndFinish(nullptr, 0);
  EXPECT_EQ(ResultOf(replies_.back())->resultClass, NET_CLASS_NO_CONNECTION);
  EXPECT_EQ(servers_->CallCount(), before);
}

TEST_F(EngineFailures, AnIdleConnectionIsClosed900SecondsAfterTheLastGoodExchange) {
  SendAndFinish(nullptr, 0);
  ASSERT_EQ(NetEngineExchange()->connected, 1);
  g_now += 900;
  Rounds(20);
  EXPECT_EQ(NetEngineExchange()->connected, 1);
  EXPECT_EQ(NetEngineStats()->connectionsOpen.load(), 1u);
  g_now += 1;
  Rounds(1);
  EXPECT_EQ(NetEngineExchange()->connected, 0);
  EXPECT_EQ(NetEngineStats()->connectionsOpen.load(), 0u);
}

TEST_F(EngineTest, AKeptMessageWithAServerErrorRetriesHourlyAndEndsAfter14Days) {
  const char raw[] = "select 2;\n";
  NetRequest* m = Push(Make(0, 0, raw, sizeof raw, 1, 0, 4));
  uint32_t id = m->id;
  int before = servers_->CallCount();
  ASSERT_TRUE(RunUntil([&] { return !replies_.empty() && Idle(); }));
  EXPECT_EQ(servers_->CallCount(), before + 1);
  const NetRequest* provisional = replies_.back();
  EXPECT_EQ(provisional->state, NET_STATE_PROVISIONAL);
  EXPECT_EQ(provisional->priority, 5);
  EXPECT_EQ(provisional->timeout, static_cast<int>(g_now + 3600));
  EXPECT_EQ(ResultOf(provisional)->resultClass, NET_CLASS_SERVER);
  g_now += 3599;
  Rounds(50);
  EXPECT_EQ(servers_->CallCount(), before + 1);
  g_now += 1;
  ASSERT_TRUE(RunUntil([&] { return servers_->CallCount() == before + 2 && Idle(); }));
  // The retry that lands past 14 days after queueing is the last.
  g_now = kStart + 1209600 - 3599;
  ASSERT_TRUE(RunUntil([&] { return Done(id) != nullptr; }));
  EXPECT_EQ(ResultOf(Done(id))->resultClass, NET_CLASS_SERVER);
  int calls = servers_->CallCount();
  g_now += 7200;
  Rounds(50);
  EXPECT_EQ(servers_->CallCount(), calls);
}

TEST_F(EngineTest, ARepliesQueueHeldBusyOrFullLosesNothing) {
  BoundedQueue* q = NetEngineReplyQueue();
  std::vector<uint32_t> ids;
  ASSERT_EQ(pthread_mutex_lock(&q->mutex), 0);  // every push meets busy (7)
  for (int i = 0; i < 3; ++i) ids.push_back(Push(Make(18, 0, nullptr, 0))->id);
  ASSERT_TRUE(RunUntil([&] { return Idle() && NetEngineStats()->finished.load() >= 1; }));
  Rounds(50);
  EXPECT_TRUE(replies_.empty());
  ASSERT_EQ(pthread_mutex_unlock(&q->mutex), 0);
  ASSERT_TRUE(RunUntil([&] { return Done(ids[0]) && Done(ids[1]) && Done(ids[2]); }));

  // A full queue keeps the message too.
  static int filler;
  for (int i = 0; i < NET_ENGINE_QUEUE_ITEMS; ++i) ASSERT_EQ(QueuePush(q, &filler), QUEUE_OK);
  uint32_t id = Push(Make(18, 0, nullptr, 0))->id;
  uint32_t finished = NetEngineStats()->finished.load();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRoundsDeadlineSeconds);
  while (NetEngineStats()->finished.load() == finished && std::chrono::steady_clock::now() < end) {
    NetEngineRound(round_++);
    usleep(200);
  }
  for (int i = 0; i < 50; ++i) NetEngineRound(round_++);
  std::vector<NetRequest*> got;
  bool arrived = false;
  while (!arrived && std::chrono::steady_clock::now() < end) {
    void* item = nullptr;
    while (QueuePop(q, &item) == QUEUE_OK && item)
      if (item != &filler) got.push_back(static_cast<NetRequest*>(item));
    for (NetRequest* r : got) arrived = arrived || (r->id == id && r->state == NET_STATE_DONE);
    NetEngineRound(round_++);
  }
  EXPECT_TRUE(arrived);
  for (NetRequest* r : got) NetMsgFreeQuery(r);
}

TEST_F(EngineTest, TheStatisticsFileCarriesItsCrcAndADamagedOneRestartsFromZero) {
  Push(Make(18, 0, nullptr, 0));
  ASSERT_TRUE(RunUntil([&] { return !replies_.empty(); }));
  NetEngineRound(0);  // round 0 does every period's work: the file is written
  const char logical[] = "/ordwynuser/aud/dbquerystats.000.aud";
  std::string path = root_.path() + logical;
  std::string file = qtest::ReadFile(path);
  ASSERT_EQ(file.size(), size_t(NET_STATS_FILE_SIZE + 4));
  uint32_t crc = Crc32(file.data(), NET_STATS_FILE_SIZE);
  uint32_t stored = 0;
  memcpy(&stored, file.data() + NET_STATS_FILE_SIZE, 4);
  EXPECT_EQ(crc, stored);
  // Words at their offsets: exchanges finished, back-off, connections made.
  uint32_t word = 0;
  memcpy(&word, file.data() + 40, 4);
  EXPECT_EQ(word, 1u);
  memcpy(&word, file.data() + 2136, 4);
  EXPECT_EQ(word, 5u);
  memcpy(&word, file.data() + 2128, 4);
  EXPECT_EQ(word, 1u);

  NetQueryStats loaded;
  EXPECT_EQ(NetStatsLoad(&loaded, logical, 42), 0);
  EXPECT_EQ(loaded.finished.load(), 1u);
  file[100] ^= 1;
  ASSERT_TRUE(qtest::WriteFile(path, file));
  EXPECT_NE(NetStatsLoad(&loaded, logical, 42), 0);
  EXPECT_EQ(loaded.finished.load(), 0u);
  EXPECT_EQ(loaded.beginTime.load(), 42u);
}

TEST(EngineStats, TheRecordEncodesInItsFileOrder) {
  static NetQueryStats s;
  NetStatsClear(&s);
  s.beginTime = 1;
  s.lastFailTime = 2;
  s.idSuccesses[511] = 3;
  s.idBytesReceived[0] = 4;
  s.folderBytes = 5;
  s.timingTotalUs[0] = 0x0102030405060708ull;
  s.idAverageUs[511] = 6;
  s.idAverageAge[511] = 7;
  std::vector<uint8_t> image(NET_STATS_FILE_SIZE);
  NetStatsEncode(&s, image.data());
  auto word = [&](int off) {
    uint32_t w;
    memcpy(&w, &image[off], 4);
    return w;
  };
  EXPECT_EQ(word(0), 1u);
  EXPECT_EQ(word(72), 2u);
  EXPECT_EQ(word(76 + 511 * 4), 3u);
  EXPECT_EQ(word(4204), 4u);
  EXPECT_EQ(word(6264), 5u);
  EXPECT_EQ(word(6276), 0x05060708u);
  EXPECT_EQ(word(6280), 0x01020304u);
  EXPECT_EQ(word(10452 + 511 * 8), 6u);
  EXPECT_EQ(word(NET_STATS_FILE_SIZE - 4), 7u);
  static NetQueryStats back;
  NetStatsDecode(&back, image.data());
  EXPECT_EQ(back.timingTotalUs[0].load(), 0x0102030405060708ull);
  EXPECT_EQ(back.idAverageAge[511].load(), 7u);
}

// The engine's round on its own thread while the test thread feeds it and takes its answers,
// as the message pump does.
TEST_F(EngineTest, EngineThreadsTheRoundAgainstThePumpsThread) {
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    for (uint64_t r = 1; !stop.load(); ++r) {
      NetEngineRound(r);
      usleep(200);
    }
  });
  std::vector<uint32_t> ids;
  for (int i = 0; i < 4; ++i) {
    NetRequest* m = Make(18, 0, nullptr, 0);
    ids.push_back(m->id);
    while (QueuePush(NetEngineInputQueue(), m) != QUEUE_OK) usleep(100);
  }
  std::vector<NetRequest*> got;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kRoundsDeadlineSeconds);
  size_t done = 0;
  while (done < ids.size() && std::chrono::steady_clock::now() < end) {
    void* item = nullptr;
    if (QueuePop(NetEngineReplyQueue(), &item) == QUEUE_OK && item) {
      auto* m = static_cast<NetRequest*>(item);
      done += m->state == NET_STATE_DONE;
      got.push_back(m);
    }
    (void)NetEngineStats()->finished.load();
    usleep(200);
  }
  stop = true;
  engine.join();
  EXPECT_EQ(done, ids.size());
  for (NetRequest* m : got) NetMsgFreeQuery(m);
}

}  // namespace
