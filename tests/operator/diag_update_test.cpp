// The game-update check over a fake game-record reply: the version text's form, no change, a
// refused version, the update's exit with the patch request, an unwritable request, the daily
// restart of an offline cabinet; and the collections' summary and confirmation.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "audits/money.h"
#include "cabinet/inp.h"
#include "core/proc.h"
#include "diag_fixture.h"
#include "game/game_money.h"
#include "operator/diag_online.h"

namespace {

using namespace diagtest;
namespace fs = std::filesystem;

struct FakeRecord {
  int state = 5;        // the message's state (5: reply in)
  int answer = 1;       // what the version read returns
  std::string version;  // the reply's version field
  int released = 0;
  DiagNetStats stats{};
} gRec;

int Request(uint32_t* handle) { return *handle = 7, 0; }
int State(uint32_t) { return gRec.state; }
int Release(uint32_t) { return ++gRec.released, 0; }
int Version(uint32_t, char* out, int size) {
  snprintf(out, size_t(size), "%s", gRec.version.c_str());
  return gRec.answer;
}
int Stats(DiagNetStats* out) { return *out = gRec.stats, 0; }

class DiagUpdate : public DiagTest {
 protected:
  void SetUp() override {
    DiagTest::SetUp();
    gRec = FakeRecord{};
    ProcInit();
    OnlinePagesReset();
    DiagHooks h{};
    h.netReqGameRecord = Request;
    h.netMsgState = State;
    h.netMsgRelease = Release;
    h.netGameRecordVersion = Version;
    h.netGetStats = Stats;
    DiagSetHooks(&h);
    fs::create_directories(root.path() + "/q7");
  }
  void TearDown() override {
    OnlinePagesReset();
    ProcInit();
    DiagTest::TearDown();
  }
  std::string Running() {
    char v[DIAG_VERSION_MAX + 1];
    DiagRunningVersion(v, sizeof v);
    return v;
  }
  // Passes of the scheduler, 16 ms of the clock each, until the check finishes.
  void RunCheck() {
    for (int i = 0; i < 20000 && !DiagPatchDone(); i++) {
      ProcSchedule();
      AdvanceMs(16);
    }
  }
  const Text* Find(const std::string& words) const {
    for (const Text& t : R().texts)
      if (t.text.find(words) != std::string::npos) return &t;
    return nullptr;
  }
  // The check run in a child: its exit status, or -1 when it returned.
  int ChildStatus(int restart) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      DiagSetExitFunction(_exit);
      DiagPatchStart(restart);
      RunCheck();
      _exit(100);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
  }
  std::string Patch() {
    std::ifstream f(root.path() + "/q7/patchme", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return f ? s.str() : "<none>";
  }
};

TEST_F(DiagUpdate, OnlyTheRunningTextsFormReachesThePatchRequest) {
  struct Case {
    const char* text;
    int valid;
  } cases[] = {
      {"01.80.00.US", 1},       {"01.81.02.GB-beta_2", 1}, {"01.80.00.", 1},
      {"1.80.00.US", 0},        {"01.80.00US", 0},         {"01.80.00.US;reboot", 0},
      {"01.80.00.US\n", 0},     {"01.80.00.../x", 0},      {"", 0},
      {"01.80.00.ABCDEFGHIJKLMNOPQRSTUV", 1},  // 31 characters
      {"01.80.00.ABCDEFGHIJKLMNOPQRSTUVW", 0}, // 32
  };
  for (const Case& c : cases) EXPECT_EQ(DiagVersionTextValid(c.text), c.valid) << c.text;
  EXPECT_EQ(DiagVersionTextValid(Running().c_str()), 1) << Running();
}

TEST_F(DiagUpdate, TheSameOrNoVersionIsNoChangeAndThePageReturns) {
  struct Case {
    std::string version;
    int answer;
    int state;
  } cases[] = {
      {"", 1, 5},             // the running text, filled in below
      {"", 1, 5},             // an empty field
      {"01.99.00.US", -1, 5}, // a reply with an error
      {"01.99.00.US", 0, 5},  // no reply rows
      {"01.80.00.US;x", 1, 5},// refused: not a version text
  };
  cases[0].version = Running();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    gRec.version = c.version;
    gRec.answer = c.answer;
    gRec.state = c.state;
    gRec.released = 0;
    Enter(DIAG_PG_GAME_UPDATE_COMPL);
    Draw();
    EXPECT_EQ(DiagPatchDone(), 0);
    EXPECT_EQ(Current(), DiagPage(DIAG_PG_GAME_UPDATE_COMPL));
    Cursor()->handler(DIAG_EV_SELECT, Cursor());  // no way out while it runs
    EXPECT_EQ(Current(), DiagPage(DIAG_PG_GAME_UPDATE_COMPL));
    R().texts.clear();
    ProcSchedule();
    EXPECT_NE(Find("PLEASE\nSTAND BY"), nullptr);
    EXPECT_NE(Find("Connecting..."), nullptr);
    ProcSchedule();
    EXPECT_NE(Find("No New Game Updates\nRequired At This Time."), nullptr);
    RunCheck();
    EXPECT_EQ(DiagPatchDone(), 1);
    EXPECT_EQ(gRec.released, 1);
    Draw();
    EXPECT_EQ(Current(), DiagPage(DIAG_PG_ONLINE_MENU));
    EXPECT_EQ(Patch(), "<none>");
  }
}

TEST_F(DiagUpdate, ADifferentVersionIsWrittenWholeAndTheProgramExitsWithZero) {
  gRec.version = "01.81.00.US";
  EXPECT_EQ(ChildStatus(0), 0);
  EXPECT_EQ(Patch(), "01.81.00.US");
  // A request that cannot be written: no exit, the check just ends.
  fs::remove(root.path() + "/q7/patchme");
  fs::create_directories(root.path() + "/q7/patchme");
  EXPECT_EQ(ChildStatus(0), -1);
  EXPECT_EQ(DoPatchNow(""), 0);
}

TEST_F(DiagUpdate, TheDailyCheckRestartsOnlyACabinetADayOffline) {
  gRec.version = Running();
  const int64_t hour = 3600, now = R().utc;
  struct Case {
    int64_t connection, query;  // ages; -1: never
    int restart;
    int status;
  } cases[] = {
      {25 * hour, 25 * hour, 1, 222},
      {25 * hour, 2 * hour, 1, -1},  // a query two hours ago: still online
      {-1, 25 * hour, 1, -1},        // never connected
      {2 * hour, 25 * hour, 1, -1},
      {25 * hour, 25 * hour, 0, -1}, // the operator's check never restarts
  };
  for (const Case& c : cases) {
    gRec.stats.lastDbConnect = c.connection < 0 ? 0 : now - c.connection;
    gRec.stats.lastQuery = now - c.query;
    EXPECT_EQ(ChildStatus(c.restart), c.status) << c.connection << " " << c.query << " " << c.restart;
  }
}

// ---- Collections ---------------------------------------------------------------------------------

struct Pay {
  int kind;
  float money;
};
std::vector<Pay> gPays;
const char* Stamp() { return "2026-01-01 00:00:00"; }
int Submit(const char*, int kind, float money, const CurrencyRecord*, int) {
  gPays.push_back({kind, money});
  return 0;
}

void SetFee(int word, float f) { memcpy(AudCoinWords() + word, &f, sizeof f); }

TEST_F(DiagUpdate, TheCollectionSummaryShowsANegativeNetInRed) {
  AudCoinWords()[AUD_COIN_TOTAL_COIN_1] = 40;  // 40 coins of 0.25: 10.00
  SetFee(AUD_COIN_FEE_AMOUNT_LAST, 12.5f);
  Enter(DIAG_PG_COLLECTIONS);
  Draw();
  char gross[MONEY_TEXT_SIZE], fees[MONEY_TEXT_SIZE], net[MONEY_TEXT_SIZE];
  MoneyText(10.0f, gross, sizeof gross);
  MoneyText(12.5f, fees, sizeof fees);
  MoneyText(-2.5f, net, sizeof net);
  ASSERT_NE(Drawn(gross), nullptr);
  EXPECT_EQ(Drawn(gross)->colour, uint32_t(DIAG_HEADER));
  ASSERT_NE(Drawn(fees), nullptr);
  const Text* n = Drawn(net);
  ASSERT_NE(n, nullptr) << net;
  EXPECT_EQ(n->colour, 0xCC0000u);
  EXPECT_FLOAT_EQ(n->y, 17.0f / 48);
  EXPECT_NE(Drawn("Never"), nullptr);
  SetFee(AUD_COIN_FEE_AMOUNT_LAST, 2.5f);
  Draw();
  MoneyText(7.5f, net, sizeof net);
  ASSERT_NE(Drawn(net), nullptr);
  EXPECT_EQ(Drawn(net)->colour, 0x00CC00u);
}

TEST_F(DiagUpdate, AConfirmedCollectionIsStoredAtOnceWithTheClearedCounters) {
  AudCoinWords()[AUD_COIN_TOTAL_COIN_1] = 40;
  SetFee(AUD_COIN_FEE_AMOUNT_LAST, 1.0f);
  CabHooks h{};
  h.netStampNowUtc = Stamp;
  h.netSubmitPayInfo = Submit;
  CabSetHooks(&h);
  gPays.clear();
  Enter(DIAG_PG_COLL_MESG_PROMPT);
  ASSERT_EQ(Point("YES"), 1);
  Cursor()->handler(DIAG_EV_SELECT, Cursor());
  CabSetHooks(nullptr);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_COLLECTIONS));
  ASSERT_EQ(gPays.size(), 5u);
  EXPECT_FLOAT_EQ(gPays[0].money, 10.0f);
  // What a power cut right now leaves: the store on disk as a fresh start reads it.
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(AudAuditWord(AUD_LAST_COLLECTION), int32_t(R().utc));
  EXPECT_EQ(AudCoinWords()[AUD_COIN_TOTAL_COIN_1], 0);
  float fee = 1.0f;
  memcpy(&fee, AudCoinWords() + AUD_COIN_FEE_AMOUNT_LAST, sizeof fee);
  EXPECT_EQ(fee, 0.0f);
  char text[32];
  CollectionLastTimeText(text, sizeof text);
  EXPECT_STREQ(text, "2026-01-01 00:00:00");
}

}  // namespace
