// A person can win tickets with the simulated USB I/O board, on a fresh root as tools/setup.sh
// run gives it. The simulator program (tools/usbboardsim) runs first under the root and stores
// the handle's calibration; its script comes from this test on standard input, as a person's
// keys come from a terminal: twelve coins, a start, then for every block the game announces in
// its log (where it will drop, its way from the top of the stack) the arrow that brings the stack
// under it, held as long as the simulator's rate needs; after each award, start again in the
// play-again offer. The game plays at a fixed frame step with its own rules and adjustments.
// Of three games at least one must reach zone one, its tickets paid by the board; the audits
// count the three games and every ticket won, none owed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "handle_axis.h"
#include "process_fixture.h"
#include "support/child.h"

namespace {

using namespace apptest;

constexpr int kGames = 3;
constexpr int kCoins = 12;  // three games at four coins
// The three games under the sanitizers' slower frames on a loaded machine; only a game that
// stopped moving runs into it.
constexpr int kPlayWaitMs = 720000;
constexpr int kPressGapMs = 120;  // a press per board report or more: none merge
constexpr int kStartRepeatMs = 500;
constexpr int kPollMs = 20;

const std::string kSim = QUENDLE_TEST_BINARY_DIR "/tools/usbboardsim/usbboardsim";

// The simulator with its script on a pipe from this test and its output on a pipe to it.
struct Sim {
  pid_t pid = -1;
  int keys = -1, out = -1;

  bool Start(const std::string& root) {
    int in[2], o[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(o, O_CLOEXEC) != 0) return false;
    pid_t test = getpid();
    pid = fork();
    if (pid == 0) {
      qtest::EndWithParent(test);
      dup2(in[0], STDIN_FILENO);
      dup2(o[1], STDOUT_FILENO);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execl(kSim.c_str(), "usbboardsim", root.c_str(), "--script", "-", (char*)nullptr);
      _exit(127);
    }
    close(in[0]);
    close(o[1]);
    keys = in[1], out = o[0];
    return pid > 0;
  }
  // One script line that plays at once.
  void Key(const std::string& key) {
    std::string line = "0 " + key + "\n";
    if (write(keys, line.data(), line.size()) != ssize_t(line.size())) ADD_FAILURE() << "the simulator left";
  }
  // Quits the simulator; what it printed.
  std::string Quit() {
    Key("q");
    close(keys);
    std::string text = ReadAll(out);
    WaitExit(pid);
    return text;
  }
};

bool Answers(const std::string& root) {
  pid_t test = getpid();
  pid_t p = fork();
  if (p == 0) {
    qtest::EndWithParent(test);
    execl(kSim.c_str(), "usbboardsim", root.c_str(), "--probe", (char*)nullptr);
    _exit(127);
  }
  return WaitExit(p) == 0;
}

// The log's lines as they are written, whole lines only.
class LogTail {
 public:
  explicit LogTail(std::string path) : path_(std::move(path)) {}
  std::vector<std::string> Next() {
    std::vector<std::string> lines;
    FILE* f = fopen(path_.c_str(), "rb");
    if (!f) return lines;
    fseek(f, long(at_), SEEK_SET);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) partial_.append(buf, n), at_ += n;
    fclose(f);
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos; partial_.erase(0, nl + 1))
      lines.push_back(partial_.substr(0, nl));
    return lines;
  }

 private:
  std::string path_, partial_;
  size_t at_ = 0;
};

// The arrow and how long to hold it to move the stack's top by `way` with the handle's range
// [lo, hi] spread over the board's analog range.
std::string Steer(double way, double lo, double hi) {
  double counts = std::fabs(way) / (hi - lo) * HANDLE_AXIS_MAX;
  int ms = int(std::lround(counts * 1000.0 / HANDLE_AXIS_COUNTS_PER_S));
  return std::string(way > 0 ? "right " : "left ") + std::to_string(ms);
}

struct Play {
  std::vector<int> awards;
  int drops = 0;
  bool started = false, finished = false;
};

// Follows the games: steers under each block of a game that runs, starts the next game after
// each award, until kGames awards.
Play FollowTheBlocks(const Game& game, Sim& sim, LogTail& log) {
  const std::regex drop(R"(drops at x=(-?[0-9.]+), (-?[0-9.]+) from the top of the stack; the handle moves in (-?[0-9.]+)\.\.(-?[0-9.]+))");
  const std::regex award(R"(GameAwardTickets\(\): (\d+) tickets won)");
  const std::regex start(R"(GameStartButton\(\): player 1 (starts a game|plays again))");
  Play play;
  bool inGame = false, wantStart = true;
  int64_t pressedAt = 0;
  game.WaitUntil([&] {
    for (const std::string& line : log.Next()) {
      std::smatch m;
      if (std::regex_search(line, m, start)) {
        inGame = true, wantStart = false, play.started = true;
      } else if (inGame && std::regex_search(line, m, drop)) {
        sim.Key(Steer(std::stod(m[2]), std::stod(m[3]), std::stod(m[4])));
        play.drops++;
      } else if (std::regex_search(line, m, award)) {
        play.awards.push_back(std::stoi(m[1]));
        inGame = false, wantStart = int(play.awards.size()) < kGames;
      }
    }
    if (wantStart && NowMs() - pressedAt >= kStartRepeatMs) {
      sim.Key("s");  // presses before the offer runs are ignored
      pressedAt = NowMs();
    }
    return int(play.awards.size()) >= kGames;
  }, kPlayWaitMs, kPollMs);
  play.finished = int(play.awards.size()) == kGames;
  return play;
}

int Sum(const std::vector<int>& v) {
  int s = 0;
  for (int x : v) s += x;
  return s;
}

TEST(AppWin, SteeringUnderTheDroppingBlocksWinsTicketsInOneOfThreeGames) {
  Game game;
  Sim sim;
  ASSERT_TRUE(sim.Start(game.root.path()));
  bool answers = WaitWhileRunning(sim.pid, kWaitMs, [&] { return Answers(game.root.path()); }, 100);
  bool ready = answers && game.Start({"-ws", "-r384x683", "-f16"}) && game.WaitForAttract();
  Play play;
  bool paid = false;
  if (ready) {
    LogTail log(game.root.path() + "/" + kLog);
    log.Next();  // start-up is behind us
    for (int i = 0; i < kCoins; i++) {
      sim.Key("1");
      usleep(kPressGapMs * 1000);
    }
    play = FollowTheBlocks(game, sim, log);
    paid = play.finished && game.WaitUntil([&] {
             return StoredCoinWord(game.root, AUD_COIN_CURR_TIX_OWED) == 0;
           });
  }
  int status = game.Stop();
  std::string simOut = sim.Quit();
  ASSERT_TRUE(answers) << simOut;
  ASSERT_TRUE(ready) << game.Log();
  EXPECT_TRUE(play.started) << game.Log();
  ASSERT_TRUE(play.finished) << play.awards.size() << " games ended, " << play.drops << " drops\n"
                             << game.Log();
  std::string awards;
  for (int a : play.awards) awards += std::to_string(a) + " ";
  RecordProperty("tickets", awards);
  EXPECT_GT(*std::max_element(play.awards.begin(), play.awards.end()), 0)
      << "no game reached zone one: " << awards << "\n" << game.Log();
  EXPECT_TRUE(paid) << "tickets still owed: " << StoredCoinWord(game.root, AUD_COIN_CURR_TIX_OWED);
  EXPECT_EQ(status, APP_EXIT_OK);
  int won = Sum(play.awards);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(simOut, m, std::regex(R"(tickets paid (\d+)/)"))) << simOut;
  EXPECT_EQ(std::stoi(m[1]), won) << simOut;
  EXPECT_NE(simOut.find("calibration seeded"), std::string::npos) << "a fresh root: " << simOut;

  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), kGames);
  EXPECT_EQ(AudAuditWord(AUD_LIFETIME_TIX_PAID), won);
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), kCoins);
  AudResetState();
}

}  // namespace
