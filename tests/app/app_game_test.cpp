// A whole game from the keys, in the built process at a fixed frame step: in the attract loop '1'
// four times (four coin units at US prices) and 'S' pay for a game and start it; mouse clicks
// pull player 1's trigger, whose empty gun shows nothing (no reload prompt pieces loaded, no shot
// fired); nobody moves the handle, so the blocks drop as the game's flow drops them until the
// game ends; the outcome, the award, the play-again countdown and the return to attract follow.
// The store is seeded with a minimum award, so a lost game pays too, a centred joystick
// calibration, and the credits' maximum at one game's price. The window is read back: the coin
// page with no money in, the coin page with the coins' money in its MAX form, attract's scenes
// after the game. The files the process leaves show the award paid by the cabinet's dispenser,
// nothing owed, the credits spent, coin 1's four coins and one more game record.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_games.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "cabinet/coinq.h"
#include "boardsim.h"
#include "process_fixture.h"
#include <X11/keysym.h>

namespace {

using namespace apptest;

constexpr int kMinTickets = 6;
constexpr unsigned kMouseLeft = 1;
constexpr int kGameWaitMs = 800000;  // the whole game under the sanitizers' slower frames

struct Store {
  int tixPaid, owed, credits, completed, starts, coin1;
};

// The share of the window that is not black.
double LitShare(const Game& game) {
  Shot s = game.Read();
  if (s.Empty()) return 0;
  int lit = s.Count([](const Rgb& p) { return p != Rgb{0, 0, 0}; }, 0, 0, s.width, s.height, 2);
  return double(lit) * 4.0 / double(s.width * s.height);
}

// The store's words as the files hold them now.
Store ReadStore() {
  AudResetState();
  Store s{-1, -1, -1, -1, -1, -1};
  if (AudInit() != 0) return s;
  AudLoadAllData();
  s = {AudAuditWord(AUD_LIFETIME_TIX_PAID), AudCoinWord(AUD_COIN_CURR_TIX_OWED),
       AudCoinWord(AUD_COIN_COINS_IN), AudAuditWord(AUD_GAMES_COMPLETED), AudAuditWord(AUD_PLAYER_STARTS),
       AudCoinWord(AUD_COIN_TOTAL_COIN_1)};
  AudResetState();
  return s;
}

// A minimum award, and the joystick calibrated with its centre in the middle of the range.
bool Seed(const qtest::TempRoot& root) {
  return SeedAudits(root, [] {
    AdjSet(ADJ_MIN_TIX, kMinTickets, 1);
    // The credits' maximum at one game's price: the coins turn the coin page's money line into
    // its MAX form, a line of its own that the window shows apart from the plain amount.
    AdjSet(ADJ_MAXIMUM_CREDITS, AdjGet(ADJ_START_COST), 1);
    EXPECT_EQ(AdjGet(ADJ_MAXIMUM_CREDITS), AdjGet(ADJ_START_COST));
    StoreCentredCalibration();
  });
}

TEST(AppGame, AWholeGameFromTheKeysPaysItsTicketsAndReturnsToAttract) {
  Game game;
  ASSERT_TRUE(Seed(game.root));
  // The cabinet's dispenser: the simulated USB I/O board, paying a ticket every 50 ms.
  BoardSim board(50);
  ASSERT_EQ(board.Start(), 0);
  Store before = ReadStore();
  ASSERT_EQ(before.completed, 0);

  Frames frames;
  ASSERT_TRUE(StartToCoins(game, frames, {"-ws", "-r640x480", "-f16"}));
  // The first pass is the coin page, with no money in.
  bool coinPageEmpty = game.WaitUntil([&] { return CoinPageShows(game, false); }, kWaitMs, 100);
  for (int i = 0; i < 4; i++) game.Tap(XK_1);
  // The coins bring the coin page (again) with the money they put in; the start follows once
  // they are seen, since the switches of one frame are read start first.
  bool coinPage = game.WaitUntil([&] { return CoinPageShows(game, true); }, kWaitMs, 100);
  game.Tap(XK_s);
  bool started = game.WaitForLog(std::regex("GameStartButton\\(\\): player 1 starts a game, 0 credits left"));
  // The start armed player 1's single gun with an empty clip: clicks of the mouse, player 1's
  // pointer, pull its trigger into the reload prompt (its second pull makes the prompt's piece),
  // whose pieces the block game does not load: the clicks show nothing, and fire no shot. A press
  // and a release a poll apart, so in frames of their own.
  const std::regex prompt("respCREATE got -?[0-9]+ from ObjCreateDispRes! \\('p1_reload1'\\)");
  bool down = false;
  bool clickShowsNothing = started && game.WaitUntil([&] {
    down = !down;
    game.Mouse(game.width / 2, game.height / 2, kMouseLeft, down);
    return std::regex_search(game.Log(), prompt);
  }, kWaitMs, 100);
  if (down) game.Mouse(game.width / 2, game.height / 2, kMouseLeft, false);
  // The coins wait in the queue until enough money or time has collected.
  int32_t queued[COINQ_SLOTS] = {};
  int queueRead = -1;
  AudResetState();
  if (AudInit() == 0) queueRead = AudLoadNamedFile(COINQ_STORE_NAME, queued, sizeof queued, nullptr, nullptr);
  AudResetState();
  bool awarded = started && game.WaitForLog(std::regex("GameAwardTickets\\(\\): [0-9]+ tickets won, paid out"),
                                            kGameWaitMs);
  bool over = awarded && game.WaitForLog(std::regex("GameToAttract\\(\\): the game is over"), kGameWaitMs);
  // Attract again: its scenes fill the window, where the play-again page was black but for
  // its lines.
  bool attract = over && game.WaitUntil([&] { return LitShare(game) > 0.05; }, kWaitMs, 100);
  int status = game.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(started) << log;
  EXPECT_TRUE(clickShowsNothing) << log;
  EXPECT_EQ(log.find("('p1b3d')"), std::string::npos) << "a click fired a shot";
  EXPECT_TRUE(awarded) << log;
  EXPECT_TRUE(over) << log;
  EXPECT_TRUE(coinPageEmpty) << "no coin page before the coins";
  EXPECT_TRUE(coinPage) << "no coin page with the coins' money";
  EXPECT_TRUE(attract) << "no attract picture after the game";
  EXPECT_EQ(status, APP_EXIT_OK) << log;
  // The play-again countdown and the big texts draw in the 72-pixel face, which perm.cf loads.
  EXPECT_EQ(log.find("LOCKUP"), std::string::npos) << log;
  EXPECT_EQ(queueRead & 0xFFFF, 0);
  EXPECT_EQ(queued[1], 4) << "coin 1's slot";

  // The award as logged: a lost game pays the minimum, a game that reached a zone its prize.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex("GameAwardTickets\\(\\): ([0-9]+) tickets won")));
  int won = std::stoi(m[1]);
  EXPECT_GE(won, kMinTickets);
  Store after = ReadStore();
  EXPECT_EQ(after.tixPaid - before.tixPaid, won);
  EXPECT_EQ(after.owed, 0) << "the dispenser paid every ticket";
  EXPECT_EQ(after.credits, 0);
  EXPECT_EQ(after.completed, before.completed + 1);
  EXPECT_EQ(after.starts, before.starts + 1);
  EXPECT_EQ(after.coin1 - before.coin1, 4);
}

}  // namespace
