// An operator's worst day for the tickets: the built game over the simulated USB I/O board, 25
// fixed tickets a game, killed with SIGKILL again and again at random moments in attract, in play
// and in the payout, and the board unplugged mid-payout and plugged in again. The board lives on
// through it all, paying its count while the game is dead or the cable is out. After each restart
// and settle the files hold what happened: the board paid exactly the tickets won, nothing is
// owed, the coins booked are the coins sent, and every copy of every audit file is whole.
//
// Tickets are won by a game played to its award and, to keep the test short, by tickets owed that
// the test adds to the store between two runs, as a run that died before paying would leave them.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_check.h"
#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "process_fixture.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

enum { kCoin1 = 0, kStart1 = 7, kCoinsAGame = 4, kTicketsAGame = 25 };
enum { kKills = 50, kUnplugs = 10, kGamesPlayed = 1, kUnplugGames = 3 };
enum { kPayMs = 100, kReportMs = 5 };
constexpr int kSettleMs = 120000;    // a loaded machine under the sanitizers
constexpr int kGameMs = 600000;      // a whole game, as the game's own test allows
constexpr uint32_t kSeed = 20270101;  // the plan of kills; their moments still vary with the machine

enum Phase { kAttract, kPlay, kPayout, kUnplug, kGame };

using qtest::ReadFile;

// The audit folder as the loader would judge it: the files that are not whole.
// The online client's statistics and the input-activity audit lie beside the audit stores but
// are none of them.
bool OnlineStats(const std::string& name) {
  return name.rfind("dbquerystats.", 0) == 0 || name.rfind("hwdata.", 0) == 0;
}

std::vector<std::string> BrokenCopies(const std::string& dir) {
  std::vector<std::string> bad;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename();
    if (e.path().extension() != ".aud") continue;  // the spares (".aud.tmp") are the save's own
    if (OnlineStats(name)) continue;
    std::string bytes = ReadFile(e.path());
    AudFileInfo info;
    int r = AudCheckFile(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &info);
    if (r != AUD_CHECK_OK) bad.push_back(name + ": " + AudCheckText(r));
  }
  return bad;
}

// Whether the three copies of one store hold the same bytes.
bool CopiesEqual(const std::string& dir, const std::string& store) {
  std::string first = ReadFile(dir + store + ".000.aud");
  return !first.empty() && ReadFile(dir + store + ".001.aud") == first && ReadFile(dir + store + ".002.aud") == first;
}

// Words of the coin block as its three copies hold them once they agree; false while they differ
// (the game is saving it).
bool CoinWords(const std::string& dir, std::vector<int32_t>* words) {
  if (!CopiesEqual(dir, "coin")) return false;
  std::string image = ReadFile(dir + "coin.000.aud");
  if (image.size() < AUD_HEADER_SIZE + AUD_COIN_WORDS * 4) return false;
  words->assign(AUD_COIN_WORDS, 0);
  memcpy(words->data(), image.data() + AUD_HEADER_SIZE, AUD_COIN_WORDS * 4);
  return true;
}

// What the test did to the cabinet, against which the files are checked.
struct Tally {
  int won = 0, coins = 0, kills = 0, unplugs = 0, games = 0, seeded = 0;
  int killedWhilePaying = 0;  // the board had tickets left to pay
};

class TicketDay {
 public:
  TicketDay(const qtest::TempRoot& root, BoardSim& board, const std::string& display)
      : root_(root), board_(board), display_(display), dir_(root.path() + "/ordwynuser/aud/") {}
  ~TicketDay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    WaitExit(pid_);
  }
  // The log of the current run, for a failure's message.
  std::string RunLog() const { return root_.read(kLog).substr(logFrom_); }

  // 25 fixed tickets a game, the joystick calibrated for the simulated range.
  void Seed() {
    ASSERT_TRUE(SeedAudits(root_, [] {
      AdjSet(ADJ_FIXED_TIX, 1, 1);
      AdjSet(ADJ_TIX_PER_GAME, kTicketsAGame, 1);
      EXPECT_EQ(AdjGet(ADJ_TICKET_MULTIPLIER), 1);
      const float range[6] = {0, 4095, 2048, 0, 4095, 2048};
      std::copy(range, range + 6, AudCalibration());
      EXPECT_EQ(AudSaveBlock(AudBlockByName("calibration")), 0);
    }));
  }

  // Between two runs: tickets owed as a run that died before paying them leaves them.
  void AddOwed(int n) {
    AudResetState();
    ASSERT_EQ(AudInit(), 0);
    AudLoadAllData();
    AudAddTicketsOwed(n);
    AudAddTicketsWon(n);
    AudResetState();
    tally_.won += n;
    tally_.seeded += n;
  }

  bool Spawn() {
    logFrom_ = root_.read(kLog).size();
    pid_ = apptest::Spawn(root_.path(), display_, {"-ws", "-r640x480", "-f16"});
    return WaitLog(std::regex("GameStart\\(\\): the game is running"), kWaitMs);
  }

  void Kill() {
    kill(pid_, SIGKILL);
    WaitExit(pid_);
    pid_ = -1;
    tally_.kills++;
    if (board_.Counts().ticketsLeft[0] > 0) tally_.killedWhilePaying++;
    std::vector<std::string> bad = BrokenCopies(dir_);
    EXPECT_TRUE(bad.empty()) << "after kill " << tally_.kills << ": " << (bad.empty() ? "" : bad[0]);
  }

  void Stop() {
    kill(pid_, SIGTERM);
    EXPECT_EQ(WaitExit(pid_), APP_EXIT_OK);
    pid_ = -1;
  }

  // Everything owed is paid and booked: the board holds nothing, it paid what was won, and the
  // files show nothing owed and every coin sent.
  bool Settle(std::string* why) {
    std::vector<int32_t> w;
    bool ok = WaitWhileRunning(pid_, kSettleMs, [&] {
      BoardSimCounts c = board_.Counts();
      return c.ticketsLeft[0] == 0 && c.ticketsPaid[0] == tally_.won && CoinWords(dir_, &w) &&
             w[AUD_COIN_CURR_TIX_OWED] == 0 && w[AUD_COIN_TOTAL_COIN_1] == tally_.coins;
    }, 20);
    if (!ok) {
      BoardSimCounts c = board_.Counts();
      *why = "paid " + std::to_string(c.ticketsPaid[0]) + " of " + std::to_string(tally_.won) + " won, " +
             std::to_string(c.ticketsLeft[0]) + " left on the board, owed " +
             (w.empty() ? std::string("?") : std::to_string(w[AUD_COIN_CURR_TIX_OWED])) + ", coins " +
             (w.empty() ? std::string("?") : std::to_string(w[AUD_COIN_TOTAL_COIN_1])) + " of " +
             std::to_string(tally_.coins);
    }
    return ok;
  }

  // Coins for a game and its start; true once the game has started.
  bool StartAGame() {
    // The start-up's update check holds the start lock until the attract loop's first pass.
    if (!WaitLog(apptest::kAttractPlays, kWaitMs)) return false;
    for (int i = 0; i < kCoinsAGame; i++) {
      board_.Transitions(kCoin1, 2);
      tally_.coins++;
      std::vector<int32_t> w;
      if (!WaitWhileRunning(pid_, kSettleMs, [&] { return CoinWords(dir_, &w) && w[AUD_COIN_TOTAL_COIN_1] == tally_.coins; }, 20))
        return false;
    }
    board_.Transitions(kStart1, 2);
    return WaitLog(std::regex("GameStartButton\\(\\): player 1 starts a game"), kWaitMs);
  }

  // Kills once the board has paid `paid` more tickets, or has nothing left to pay.
  void KillWhenPaid(int paid) {
    int target = board_.Counts().ticketsPaid[0] + paid;
    WaitWhileRunning(pid_, kSettleMs, [&] {
      BoardSimCounts c = board_.Counts();
      return c.ticketsPaid[0] >= target || (c.ticketsLeft[0] == 0 && c.ticketsPaid[0] >= tally_.won);
    }, 5);
    Kill();
  }

  // Unplugged once the board has paid `paid` more tickets, it pays on for a while, then it is
  // plugged in again; the game sees it lost and back. While it is away with tickets owed, the
  // files hold the ticket error that puts the owed-tickets text on the screen.
  bool UnplugWhenPaid(int paid, int awayMs, std::string* why) {
    int target = board_.Counts().ticketsPaid[0] + paid;
    WaitWhileRunning(pid_, kSettleMs, [&] { return board_.Counts().ticketsPaid[0] >= target; }, 5);
    board_.Unplug();
    tally_.unplugs++;
    const std::regex lostLine("IoSample\\(\\): I/O board lost with [0-9]+ tickets still to pay, ([0-9]+) tickets owed");
    bool lost = WaitLog(lostLine, kWaitMs);
    std::smatch m;
    std::string log = RunLog();
    int owedWhenLost = lost && std::regex_search(log, m, lostLine) ? std::stoi(m[1]) : 0;
    std::vector<int32_t> w;
    bool shown = owedWhenLost == 0 ||
                 WaitWhileRunning(pid_, kWaitMs, [&] { return CoinWords(dir_, &w) && w[AUD_COIN_TICKET_ERROR] == 1; }, 20);
    usleep(useconds_t(awayMs) * 1000);
    if (board_.Replug() != 0) return false;
    bool back = WaitLog(std::regex("IoSample\\(\\): I/O board [0-9A-F]+ connected again"), kWaitMs);
    if (!lost || !shown || !back) *why = std::string(!lost ? "no loss logged" : !shown ? "no ticket error while away" : "not back");
    return lost && shown && back;
  }

  bool WaitLog(const std::regex& re, int waitMs) {
    return WaitWhileRunning(pid_, waitMs, [&] {
      std::string log = root_.read(kLog);
      return log.size() > logFrom_ && std::regex_search(log.begin() + long(logFrom_), log.end(), re);
    }, 20);
  }

  Tally& tally() { return tally_; }
  const std::string& dir() const { return dir_; }

 private:
  const qtest::TempRoot& root_;
  BoardSim& board_;
  std::string display_;
  std::string dir_;
  size_t logFrom_ = 0;
  pid_t pid_ = -1;
  Tally tally_;
};

// The rounds, shuffled, each ending in a kill: in attract, in play, in the payout, in the payout
// after the board was unplugged and plugged in again, and in the payout of a game played to its
// award.
std::vector<Phase> Plan(std::mt19937& rng) {
  std::vector<Phase> plan;
  const struct { Phase phase; int n; } counts[] = {
      {kAttract, 12}, {kPlay, 12}, {kPayout, kKills - 24 - kGamesPlayed - kUnplugs}, {kUnplug, kUnplugs},
      {kGame, kGamesPlayed}};
  for (const auto& c : counts) plan.insert(plan.end(), size_t(c.n), c.phase);
  std::shuffle(plan.begin(), plan.end(), rng);
  return plan;
}

const char* PhaseName(Phase p) {
  static const char* const kNames[] = {"attract", "play", "payout", "unplug", "game"};
  return kNames[p];
}

TEST(AppTickets, KillsAndUnplugsMidPayoutPayEveryTicketWonOnce) {
  qtest::TempRoot root;
  LinkData(root);
  BoardSim board(kPayMs, kReportMs);
  board.SetAnalog(0, 2048);
  board.SetAnalog(1, 2048);
  ASSERT_EQ(board.Start(), 0);
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  TicketDay day(root, board, x.display());
  day.Seed();
  std::mt19937 rng(kSeed);
  auto within = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<Phase> plan = Plan(rng);
  Tally& t = day.tally();
  for (size_t round = 0; round < plan.size(); round++) {
    Phase phase = plan[round];
    SCOPED_TRACE(std::string("round ") + std::to_string(round) + ", " + PhaseName(phase));
    bool paying = phase == kPayout || phase == kUnplug;
    // An unplug round owes three games: the board is still paying when it is back.
    if (paying) day.AddOwed(phase == kUnplug ? kUnplugGames * kTicketsAGame : kTicketsAGame);
    ASSERT_TRUE(day.Spawn()) << day.RunLog();
    std::string why;
    // What the last runs left is paid and booked before anything else happens; a payout round
    // goes on at once with the tickets it added, and its settle follows in a later round.
    if (!paying) ASSERT_TRUE(day.Settle(&why)) << why << "\n" << day.RunLog();
    switch (phase) {
      case kAttract:
        usleep(useconds_t(within(0, 1500)) * 1000);
        day.Kill();
        break;
      case kPlay:
        ASSERT_TRUE(day.StartAGame()) << day.RunLog();
        usleep(useconds_t(within(0, 2000)) * 1000);
        day.Kill();
        break;
      case kPayout:
        day.KillWhenPaid(within(1, kTicketsAGame - 1));
        break;
      case kUnplug:
        ASSERT_TRUE(day.UnplugWhenPaid(within(1, kTicketsAGame / 2), within(200, 1500), &why)) << why << "\n" << day.RunLog();
        day.KillWhenPaid(within(1, kTicketsAGame / 2));
        break;
      case kGame:
        ASSERT_TRUE(day.StartAGame()) << day.RunLog();
        ASSERT_TRUE(day.WaitLog(std::regex("GameAwardTickets\\(\\): 25 tickets won, paid out"), kGameMs))
            << root.read(kLog);
        t.won += kTicketsAGame;
        t.games++;
        day.KillWhenPaid(within(1, kTicketsAGame - 1));
        break;
    }
  }
  // The last restart settles what the last kill left; then an orderly end.
  ASSERT_TRUE(day.Spawn()) << root.read(kLog);
  std::string why;
  EXPECT_TRUE(day.Settle(&why)) << why;
  day.Stop();
  BoardSimCounts c = board.Counts();
  board.Stop();
  printf("kills %d (%d while the board paid), unplugs %d, games %d; tickets won %d (%d owed from before a "
         "run), paid by the board %d, ticket meter %d; coins sent %d\n",
         t.kills, t.killedWhilePaying, t.unplugs, t.games, t.won, t.seeded, c.ticketsPaid[0], c.meters[1], t.coins);
  RecordProperty("kills", t.kills);
  RecordProperty("unplugs", t.unplugs);
  RecordProperty("tickets_won", t.won);
  RecordProperty("tickets_paid", c.ticketsPaid[0]);
  RecordProperty("coins_sent", t.coins);
  EXPECT_EQ(t.kills, kKills);
  EXPECT_EQ(t.unplugs, kUnplugs);
  EXPECT_EQ(c.ticketsPaid[0], t.won);
  EXPECT_TRUE(BrokenCopies(day.dir()).empty());
  for (const auto& e : fs::directory_iterator(day.dir())) {
    std::string name = e.path().filename();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".000.aud") == 0 && !OnlineStats(name))
      EXPECT_TRUE(CopiesEqual(day.dir(), name.substr(0, name.size() - 8))) << name;
  }
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), t.coins);
  EXPECT_EQ(AudAuditWord(AUD_LIFETIME_TIX_PAID), t.won);
  AudResetState();
}

}  // namespace
