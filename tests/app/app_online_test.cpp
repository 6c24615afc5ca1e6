// The built game against the maker's database service: the stand-in gateway and MariaDB, named
// by the root's servers file. Coins from the keys ('1') pass the coin queue and become pay
// records, as the game's start is: each leaves a line in the coin audit folder, then a pay row in
// the database. The process is SIGKILLed in a game right after a send of the coin queue, and
// started again: every line has its row, once, and the credits stand on the attract's coin page.
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "cabinet/coinq.h"
#include "core/cryptstream.h"
#include "boardsim.h"
#include "process_fixture.h"
#include "support/coinlines.h"
#include "support/dbservers.h"
#include <X11/keysym.h>

namespace {

using namespace apptest;

// One coin buys a game and fills the credits: the coin page shows the money in its MAX form, and
// five coins (five games' worth) make the coin queue send at once.
constexpr int kCoinsAFlush = COINQ_FLUSH_UNITS;

bool Seed(const qtest::TempRoot& root) {
  return SeedAudits(root, [] {
    AdjSet(ADJ_START_COST, 1, 1);
    AdjSet(ADJ_MAXIMUM_CREDITS, 1, 1);
    EXPECT_EQ(AdjGet(ADJ_MAXIMUM_CREDITS), 1);
  });
}

std::map<long, int> CoinLines(const qtest::TempRoot& root) {
  return qtest::CoinAuditTrails(root.path() + "/ordwynuser/coinaud");
}

std::map<long, int> PayRows(const qtest::DbServers* servers) {
  std::map<long, int> trails;
  std::istringstream in(servers->Sql("SELECT trail, COUNT(*) FROM pay_info GROUP BY trail"));
  long trail;
  int count;
  while (in >> trail >> count) trails[trail] = count;
  return trails;
}

int Total(const std::map<long, int>& m) {
  int n = 0;
  for (const auto& [k, c] : m) n += c;
  return n;
}

// What the stopped game left of its coins, for a failure to show at once where they stopped: the
// coin audit folder's files, the coin queue's stored slots and batch, the coin words, and the
// log's lines about coins and the queue.
std::string CoinReport(const Game& game) {
  std::ostringstream out;
  std::error_code ec;
  out << "coin audit folder:\n";
  for (const auto& e : std::filesystem::directory_iterator(game.root.path() + "/ordwynuser/coinaud", ec))
    out << "  " << e.path().filename().string() << ":\n" << qtest::ReadFile(e.path().string());
  int32_t slots[COINQ_SLOTS] = {};
  int rc = AudLoadNamedFile(COINQ_STORE_NAME, slots, sizeof(slots), nullptr, nullptr);
  out << "coin queue store (load " << rc << "):";
  for (int i = 0; i < COINQ_SLOTS; i++)
    if (slots[i]) out << " input " << i << "=" << slots[i];
  CoinQueueBatch batch = {};
  rc = AudLoadNamedFile(COINQ_BATCH_NAME, &batch, sizeof(batch), nullptr, nullptr);
  out << "\ncoin queue batch (load " << rc << "): state " << batch.state << ", " << batch.count << " entries";
  for (uint32_t i = 0; i < batch.count && i < COINQ_SLOTS; i++)
    out << "; trail " << batch.entries[i].trail << " input " << batch.entries[i].input << " coins "
        << batch.entries[i].coins;
  out << "\ncoins in " << StoredCoinWord(game.root, AUD_COIN_COINS_IN) << ", coin 1 total "
      << StoredCoinWord(game.root, AUD_COIN_TOTAL_COIN_1) << ", lifetime coins "
      << StoredCoinWord(game.root, AUD_COIN_LIFETIME_COIN_COUNT);
  out << "\nlog lines about coins:\n";
  static const std::regex kAboutCoins("coin|queue|pay|GameStartButton", std::regex::icase);
  for (const std::string& line : game.LogLines())
    if (std::regex_search(line, kAboutCoins)) out << "  " << line << "\n";
  return out.str();
}

TEST(AppOnline, CoinsBecomePayRowsOnceAcrossAKill) {
  qtest::DbServers* servers = qtest::DbServers::Get();
  ASSERT_NE(servers, nullptr);
  Game game(Game::kNoData);
  CopyDataFolder(game.root, "econf");
  std::string names = "US_games_host=127.0.0.1\nUS_games_port=" + std::to_string(servers->port()) + "\n";
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/econf/servers.txt", names.data(), (int)names.size()), 0);
  ASSERT_TRUE(Seed(game.root));
  BoardSim board(50);
  ASSERT_EQ(board.Start(), 0);
  const std::vector<std::string> args = {"-ws", "-r640x480", "-f16"};

  Frames frames;
  ASSERT_TRUE(StartToCoins(game, frames, args));
  bool noMoney = game.WaitUntil([&] { return CoinPageShows(game, false); }, kWaitMs, 100);
  for (int i = 0; i < kCoinsAFlush; i++) game.Tap(XK_1);
  bool maxed = game.WaitUntil([&] { return CoinPageShows(game, true); }, kWaitMs, 100);
  bool firstRow = game.WaitUntil([&] { return Total(PayRows(servers)) == 1; }, kWaitMs, 200);
  if (!firstRow) game.Stop(SIGKILL);
  ASSERT_TRUE(firstRow) << "no pay row for the first coins\n" << CoinReport(game);
  EXPECT_EQ(CoinLines(game.root), PayRows(servers));

  // A game (the start is a pay record of its own), more coins in it, and a kill as soon as the
  // queue's send of them has written their line: whether the queue has saved itself since or not,
  // the restart lands each line once.
  game.Tap(XK_s);
  ASSERT_TRUE(game.WaitForLog(std::regex("GameStartButton\\(\\): player 1 starts a game"))) << game.Log();
  bool startLine = game.WaitUntil([&] { return Total(CoinLines(game.root)) == 2; }, kWaitMs, 20);
  for (int i = 0; i < kCoinsAFlush; i++) game.Tap(XK_1);
  bool coinLine = game.WaitUntil([&] { return Total(CoinLines(game.root)) == 3; },
                                 kWaitMs, 5);
  int killed = game.Stop(SIGKILL);
  ASSERT_TRUE(startLine && coinLine) << "start line " << startLine << ", coin line " << coinLine << "\n"
                                     << CoinReport(game);
  EXPECT_EQ(killed, -SIGKILL);
  int rowsAtKill = Total(PayRows(servers));

  // Started again: the kept record is sent, and the credits the coins bought stand.
  ASSERT_TRUE(game.Start(args));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  ASSERT_TRUE(game.WaitForAttract()) << game.Log();
  bool landed = game.WaitUntil([&] { return Total(PayRows(servers)) == 3; }, kWaitMs, 200);
  bool creditsShown = game.WaitUntil([&] { return CoinPageShows(game, true); }, kWaitMs, 100);
  int status = game.Stop();
  std::string log = game.Log();
  EXPECT_TRUE(noMoney) << "no coin page before the coins";
  EXPECT_TRUE(maxed) << "no coin page with the coins' credits";
  EXPECT_TRUE(landed) << "rows at the kill " << rowsAtKill << "; log:\n" << log;
  EXPECT_TRUE(creditsShown) << "no coin page with the credits after the restart";
  EXPECT_EQ(status, APP_EXIT_OK) << log;
  std::map<long, int> lines = CoinLines(game.root), rows = PayRows(servers);
  EXPECT_EQ(lines, rows);
  for (const auto& [trail, count] : rows) EXPECT_EQ(count, 1) << "trail " << trail;
  EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
  printf("pay rows at the kill %d, after the restart %d; the database's rows:\n%s", rowsAtKill, Total(rows),
         servers->Sql("SELECT trail, unit_id, kind, amount, label, text_b FROM pay_info ORDER BY trail").c_str());
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(game.root.path() + "/ordwynuser/coinaud", ec))
    printf("%s:\n%s", e.path().filename().c_str(), qtest::ReadFile(e.path().string()).c_str());
}

}  // namespace
