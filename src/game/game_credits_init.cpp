// The credits', screens' and award's share of the game's init.
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "game/game_screens.h"

int GameCreditsRegisterActions() {
  if (GameScreensRegister() < 0 || GameMoneyActionsRegister() < 0 || GameAwardRegister() < 0) return -1;
  return 0;
}

int GameCreditsInit() {
  GameVolumeReset();
  return GameCreditsRegisterActions();
}
