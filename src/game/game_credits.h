// Coins, credits, the start and volume buttons, the payout controller and the award: what the
// game does with the cabinet's money and buttons.
#pragma once
#include "game/game_lamps.h"
#include <cstdint>

struct CurrencyRecord;

// What the credits need of the cabinet and the online client beyond the game hook table. The
// cabinet installs them; until then each does the least: credits spent straight from the audits,
// no stations, no coin queue, no board (tickets and meters refused), no pay records, lamps dark,
// a fixed volume, no attract restart, and the game flow's own start.
struct GameCreditHooks {
  void (*spendCredits)(int n);
  void (*setStationPlaying)(int player, int on);
  void (*coinQueueAdd)(int kind, int coins);
  int (*ioAddTickets)(int dispenser, int n);
  int (*ioAddCoinMeter)(int meter, int pulses);
  const char* (*stampNowUtc)();
  int (*submitPayInfo)(const char* timeText, int kind, float money, const CurrencyRecord* currency,
                       int extra);
  int (*payRecordsAllowed)();  // 0 while the operator record is marked invalid
  int (*setLamp)(int lamp, int level);
  int (*sndGetVolume)();
  void (*atRestartCoinPage)();  // the attract loop again, on its coin page
  int (*flowStart)();           // the game-flow start: 0, or negative when no game will run
};
void GameCreditSetHooks(const GameCreditHooks* hooks);  // null restores every default
const GameCreditHooks& GameCredit();

// Pay-record kinds and the volume buttons' step.
enum {
  GAME_PAY_SERVICE = 4, GAME_PAY_BONUS = 5, GAME_PAY_START = -999, GAME_PAY_PLAY_AGAIN = -997,
  GAME_VOLUME_STEP = 8, GAME_VOLUME_REPEAT_MS = 2000,
};
// Lamp sequences the game starts by number (game_lamps.h); the coin-and-start one runs 8 times.
enum { GAME_LAMPS_COIN_REPEAT = 8 };

// The switch handlers. presses: the presses since the handler last ran (the cabinet counts the
// odd switch words it has not yet reported). 1 when the switch or the mode is not served, else 0.
int GameCoinDrop(int sw, int presses);
int GameServiceCredit(int sw, int presses);
int GameStartButton(int sw, int presses);
// Steps the volume while a volume button is held, at once and every 2 s.
void GameVolumeButtons();
void GameVolumeReset();

// Payout controller: games between two top-zone wins (-1 none) and the level for the next game.
int GameTopWinInterval();
int GamePayoutLevel();
// The band of a payout difference in percentage points: 0..6.
int GamePayoutBand(int diff);

// Installs the audits' game hooks, the playfield's screens and every action handler of the
// credits, screens and award (before the state-machine classes are built).
int GameCreditsInit();
int GameCreditsRegisterActions();
