// The keyboard plays the cabinet: in the attract loop four presses of '1' (coin 1, four coin
// units at US prices) and one of 'S' (start 1), sent through the X server, pay for a game and
// start the game flow; the audit files the process leaves show the coins, the credits spent and
// the player's start.
//
// The keys are typed once the attract loop takes them, and each coin is seen booked before the
// next key: the switches are read once a frame in their own order, start before coins, so on a
// slow frame a start typed right after its coins would be read before them and find no credits.
#include <signal.h>

#include "app/app.h"
#include "audits/audits.h"
#include "process_fixture.h"
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

using namespace apptest;

TEST(AppProcess, KeysPayForAGameAndStartIt) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly, "-r640x480"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  ASSERT_TRUE(game.WaitForAttract()) << game.Log();
  int booked = 0;
  for (int coin = 1; coin <= 4 && booked == coin - 1; coin++) {
    game.Tap(XK_1);
    if (game.WaitUntil([&] { return StoredCoinWord(game.root, AUD_COIN_TOTAL_COIN_1) == coin; })) booked = coin;
  }
  ASSERT_EQ(booked, 4) << "coins booked; log:\n" << game.Log();
  game.Tap(XK_s);
  bool started = game.WaitForLog(std::regex("GameStartButton\\(\\): player 1 starts a game, 0 credits left"));
  int status = game.Stop();
  EXPECT_TRUE(started) << game.Log();
  EXPECT_EQ(status, APP_EXIT_OK) << game.Log();
  // What the process saved.
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), 4);
  EXPECT_EQ(AudCoinWord(AUD_COIN_LIFETIME_COIN_COUNT), 4);
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 0);
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_STARTS), 1);
  AudResetState();
}

// Taps of one key that come faster than the game reads its window's events, as on a frame slowed
// by a loaded machine: the game is stopped while the coin key goes down, up and down again, so
// that it reads the first release with the key already down once more. Each tap is a coin all
// the same; and a key held past the server's repeat delay stays one press.
TEST(AppKeys, TapsFasterThanTheGameReadsThemEachCountAndAHeldKeyIsOne) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly, "-r640x480"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  ASSERT_TRUE(game.WaitForAttract()) << game.Log();
  Frames frames;
  ASSERT_TRUE(frames.Start(game.dpy, game.window));
  auto coins = [&] { return StoredCoinWord(game.root, AUD_COIN_TOTAL_COIN_1); };
  constexpr int kSettleFrames = 4;

  ASSERT_EQ(kill(game.pid, SIGSTOP), 0);
  game.Key(XK_1, true);
  game.Key(XK_1, false);
  game.Key(XK_1, true);
  ASSERT_EQ(kill(game.pid, SIGCONT), 0);
  bool first = game.WaitUntil([&] { return coins() >= 1; });
  EXPECT_TRUE(frames.Wait(kSettleFrames, game.pid));
  game.Key(XK_1, false);
  bool second = game.WaitUntil([&] { return coins() >= 2; });
  EXPECT_TRUE(first && second) << "coins booked " << coins() << "; log:\n" << game.Log();

  unsigned delayMs = 0, intervalMs = 0;
  ASSERT_TRUE(XkbGetAutoRepeatRate(game.dpy, XkbUseCoreKbd, &delayMs, &intervalMs));
  const int before = coins();
  game.Key(XK_1, true);
  // The hold is the input itself: long enough for the server to repeat the key several times.
  const int64_t releaseAt = NowMs() + int64_t(delayMs) + 4 * int64_t(intervalMs);
  EXPECT_TRUE(game.WaitUntil([&] { return NowMs() >= releaseAt; }, kWaitMs, 20));
  game.Key(XK_1, false);
  EXPECT_TRUE(game.WaitUntil([&] { return coins() > before; })) << game.Log();
  EXPECT_TRUE(frames.Wait(kSettleFrames, game.pid));
  EXPECT_EQ(coins(), before + 1) << "a held key is one coin";
  EXPECT_EQ(game.Stop(), APP_EXIT_OK) << game.Log();
}

}  // namespace
