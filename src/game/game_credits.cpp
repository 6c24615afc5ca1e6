// The coin, service and start switches and the volume buttons.
#include "game/game_credits.h"

#include "audits/audits.h"
#include "core/hooks.h"
#include "core/sys.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "game/game_local.h"
#include "game/game_slots.h"

namespace {

enum { kSoundFull = 255, kDefaultVolume = 128, kCoinMeter = 0 };
enum { kKindCoin1 = 1, kKindCoin2 = 2, kKindBill = 3 };

void DefSpend(int n) {
  int64_t left = int64_t(uint32_t(AudCoinWord(AUD_COIN_COINS_IN))) - n;
  AudSetCoinsIn(left > 0 ? uint32_t(left) : 0);
}
void DefStation(int, int) {}
void DefQueue(int, int) {}
int DefRefuse(int, int) { return -1; }
const char* DefStamp() { return ""; }
int DefPay(const char*, int, float, const CurrencyRecord*, int) { return 0; }
int DefAllowed() { return 1; }
int DefLamp(int, int) { return 0; }
int DefVolume() { return kDefaultVolume; }
// The attract loop again, on its coin page, unless its lock holds it.
void DefRestart() {
  if (!GameAttractLocked()) AtRestart();
}

const GameCreditHooks kDefaults = {
    .spendCredits = DefSpend, .setStationPlaying = DefStation, .coinQueueAdd = DefQueue,
    .ioAddTickets = DefRefuse, .ioAddCoinMeter = DefRefuse, .stampNowUtc = DefStamp,
    .submitPayInfo = DefPay, .payRecordsAllowed = DefAllowed, .setLamp = DefLamp,
    .sndGetVolume = DefVolume, .atRestartCoinPage = DefRestart, .flowStart = GameFlowStart,
};
GameCreditHooks gHooks = kDefaults;
uint64_t gVolumeStepAt;
bool gVolumeHeld;

uint32_t Credits() { return uint32_t(AudCoinWord(AUD_COIN_COINS_IN)); }
int32_t* Coin() { return AudCoinWords(); }
int32_t* Audit() { return AudAuditWords(); }

void SendPay(int kind, int coins) {
  if (!gHooks.payRecordsAllowed()) return;
  int row = AdjGet(ADJ_CURRENCY_TYPE);
  if (row < 0 || row >= CURRENCY_COUNT) row = 0;
  gHooks.submitPayInfo(gHooks.stampNowUtc(), kind, CoinsToMoney(coins), AdjCurrencyTable() + row, 0);
}

void AttractSound() {
  gGame.sndSetVolume(AdjGet(ADJ_ATTRACT_SOUNDS) ? AdjGet(ADJ_ATTRACT_VOLUME) : 0);
}

// What money does to the running mode: the attract loop shows its coin page again; a game's
// play-again offer starts its countdown over.
void MoneyReaction() {
  switch (GameGetCabMode()) {
    case CAB_MODE_ATTRACT:
      if (!GamePatchRunning()) {
        gHooks.atRestartCoinPage();
        AttractSound();
      }
      break;
    case CAB_MODE_COIN_PAGE:
      if (!GamePatchRunning()) AttractSound();
      break;
    case CAB_MODE_GAME: GameSetPlayAgainCount(15); break;
    default: break;
  }
}

void Bonus(int coins) {
  int32_t* c = Coin();
  c[AUD_COIN_BONUS_PROGRESS] += coins;
  uint32_t units = uint32_t(AdjGet(ADJ_UNITS_FOR_BONUS));
  if (units == 0 || uint32_t(c[AUD_COIN_BONUS_PROGRESS]) < units) return;
  int award = AdjGet(ADJ_BONUS_AWARD);
  c[AUD_COIN_BONUS_COINS] += award;
  c[AUD_COIN_BONUS_PROGRESS] = 0;
  AudSetCoinsIn(Credits() + uint32_t(award));
  SendPay(GAME_PAY_BONUS, award);
}

bool Paid() {
  return Credits() >= uint32_t(AdjGet(ADJ_START_COST)) || AdjGet(ADJ_FREEPLAY_DIAG) ||
         AudAuditWord(AUD_POWER_LOSS_GAME);
}

void SaveAudit() {
  AudSetDirty(AUD_BLK_AUDIT);
  AudSaveBlock(AUD_BLK_AUDIT);
}

// Spends the start cost unless the game is free; the coins spent.
int Spend() {
  if (AdjGet(ADJ_FREEPLAY_DIAG) || AudAuditWord(AUD_POWER_LOSS_GAME)) return 0;
  int cost = AdjGet(ADJ_START_COST);
  uint32_t before = Credits();
  gHooks.spendCredits(cost);
  return int(before - Credits());
}

void StartShow(int player) {
  gGame.lampSeqStart(GAME_LAMPS_COIN_START, GAME_LAMPS_COIN_REPEAT);
  gGame.sndPlayVol("StartButton", kSoundFull);
  gHooks.setStationPlaying(player, 1);
}

void StartFromAttract(int player) {
  int spent = Spend();
  if (AudAuditWord(AUD_POWER_LOSS_GAME)) Audit()[AUD_FREE_POWERLOSS_GAME]++;
  SaveAudit();
  StartShow(player);
  GamePlayerJoin(player);
  GameSetGameStartBusy(1);
  if (gHooks.flowStart() < 0) {
    // No game will run: the player gets the credits back and no start is reported.
    if (spent) AudSetCoinsIn(Credits() + uint32_t(spent));
    GamePlayerLeave(player);
    gHooks.setStationPlaying(player, 0);
    GameSetGameStartBusy(0);
    gHooks.atRestartCoinPage();
    SysLog("GameStartButton(): the game flow did not start; credits given back\n");
    return;
  }
  // Counted once the game really runs, as a play-again start is: every game that starts counts
  // in GAMES_STARTED, and the game time and payout figures divide by it.
  AudCountGamePlayed();
  SysLog("GameStartButton(): player %d starts a game, %d credits left\n", player + 1, int(Credits()));
  SendPay(GAME_PAY_START, AdjGet(ADJ_START_COST));
}

void StartPlayAgain(int player) {
  Spend();
  StartShow(player);
  SendPay(GAME_PAY_PLAY_AGAIN, AdjGet(ADJ_START_COST));
  AudCountGamePlayed();
  AudCountContinue(player);
  if (AudAuditWord(AUD_POWER_LOSS_GAME)) Audit()[AUD_FREE_POWERLOSS_GAME]++;
  SaveAudit();
  SysLog("GameStartButton(): player %d plays again, %d credits left\n", player + 1, int(Credits()));
  GameSetState(GAME_STATE_RUNNING);
}

}  // namespace

void GameCreditSetHooks(const GameCreditHooks* h) {
  using H = GameCreditHooks;
  HookInstall(gHooks, kDefaults, h, &H::spendCredits, &H::setStationPlaying, &H::coinQueueAdd,
              &H::ioAddTickets, &H::ioAddCoinMeter, &H::stampNowUtc, &H::submitPayInfo,
              &H::payRecordsAllowed, &H::setLamp, &H::sndGetVolume, &H::atRestartCoinPage, &H::flowStart);
}
const GameCreditHooks& GameCredit() { return gHooks; }

int GameCoinDrop(int sw, int presses) {
  int adj, kind, total;
  switch (sw) {
    case INP_SW_COIN1: adj = ADJ_COIN_1_VAL, kind = kKindCoin1, total = AUD_COIN_TOTAL_COIN_1; break;
    case INP_SW_COIN2: adj = ADJ_COIN_2_VAL, kind = kKindCoin2, total = AUD_COIN_TOTAL_COIN_2; break;
    case INP_SW_BILL: adj = ADJ_COIN_3_VAL, kind = kKindBill, total = AUD_COIN_TOTAL_COIN_3; break;
    default: return 1;
  }
  if (GameGetCabMode() == CAB_MODE_OPERATOR) return 1;
  if (presses <= 0) return 0;
  int coins = AdjGet(adj) * presses;
  int32_t* c = Coin();
  c[total] += coins;
  c[AUD_COIN_LIFETIME_COIN_COUNT] += coins;
  AudSetCoinsIn(Credits() + uint32_t(coins));
  SysLog("GameCoinDrop(): %d presses of switch %d, %d coins, %d credits\n", presses, sw, coins, int(Credits()));
  gHooks.coinQueueAdd(kind, coins);
  Bonus(coins);
  if (gGame.ioIsConnected()) gHooks.ioAddCoinMeter(kCoinMeter, coins);
  else gGame.jammaOp(JAMMAOP_METER, kCoinMeter, coins);
  MoneyReaction();
  gGame.sndPlayVol("CoinDrop", kSoundFull);
  gGame.lampSeqStart(GAME_LAMPS_COIN_START, GAME_LAMPS_COIN_REPEAT);
  return 0;
}

int GameServiceCredit(int sw, int presses) {
  if (sw != INP_SW_SERVICE || GameGetCabMode() == CAB_MODE_OPERATOR) return 1;
  if (presses <= 0) return 0;
  Coin()[AUD_COIN_SERVICE_CREDITS] += presses;
  AudSetCoinsIn(Credits() + uint32_t(presses));
  SendPay(GAME_PAY_SERVICE, AdjGet(ADJ_BONUS_AWARD));
  MoneyReaction();
  gGame.sndPlayVol("CoinDrop", kSoundFull);
  return 0;
}

int GameStartButton(int sw, int presses) {
  if (sw != INP_SW_START1 && sw != INP_SW_START2) return 0;
  if (GameGameStartBusy() || AtStartLocked() || presses <= 0 || !Paid()) return 0;
  int player = sw == INP_SW_START1 ? 0 : 1;
  int mode = GameGetCabMode();
  if (mode == CAB_MODE_ATTRACT || mode == CAB_MODE_COIN_PAGE) StartFromAttract(player);
  else if (mode == CAB_MODE_GAME && GameGetState() == GAME_STATE_PLAY_AGAIN) StartPlayAgain(player);
  return 0;
}

void GameVolumeReset() {
  gVolumeStepAt = 0;
  gVolumeHeld = false;
}

void GameVolumeButtons() {
  if (GameGetCabMode() == CAB_MODE_OPERATOR) return;
  int step;
  if (GameSwitchWord(INP_SW_VOL_UP) & 1) step = GAME_VOLUME_STEP;
  else if (GameSwitchWord(INP_SW_VOL_DOWN) & 1) step = -GAME_VOLUME_STEP;
  else return GameVolumeReset();
  uint64_t now = GameGetTiming()->lastWallMs2;
  if (gVolumeHeld && now - gVolumeStepAt < uint64_t(GAME_VOLUME_REPEAT_MS)) return;
  gVolumeHeld = true;
  gVolumeStepAt = now;
  int level = gGame.sndSetVolume(gHooks.sndGetVolume() + step);
  int mode = GameGetCabMode();
  int adj = (mode == CAB_MODE_COIN_PAGE || mode == CAB_MODE_ATTRACT) ? ADJ_ATTRACT_VOLUME : ADJ_GAME_VOLUME;
  if (AdjGet(adj) != level) AdjSet(adj, level, 0);
}
