// The operator resets. Every reset that clears counters marks its blocks dirty and saves them at
// once, so a power cut right after a collection cannot bring the old counts back.
#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_local.h"

static void StampResetTime(int word) {
  gRtimes[word] = (int32_t)AudUtcNow();
  AudSetDirty(AUD_BLK_RTIMES);
}

void AudClearCoinCounters() {
  gCoin[AUD_COIN_BONUS_COINS] = 0;
  for (int w = 7; w <= 19; w++) gCoin[w] = 0;
  StampResetTime(2);
  AudSaveBlock(AUD_BLK_RTIMES);
  AudTouch(AUD_BLK_COIN);
}

void AudClearCredits() {
  gCoin[AUD_COIN_COINS_IN] = 0;
  gCoin[AUD_COIN_BONUS_PROGRESS] = 0;
  gCoin[3] = 0;
  StampResetTime(1);
  AudSaveBlock(AUD_BLK_RTIMES);
  AudTouch(AUD_BLK_COIN);
}

void AudResetTickets() {
  gAudit[AUD_LIFETIME_TIX_PAID] = 0;
  gAudit[AUD_AVG_TICKETS_PER_GAME] = 0;
  gAudit[AUD_PAYOUT_PERCENT_TOTAL] = 0;
  gCoin[AUD_COIN_CURR_TIX_OWED] = 0;
  gCoin[AUD_COIN_TICKET_ERROR] = 0;
  AudTouch(AUD_BLK_COIN);
  AudClearGameRecords();
  gAudit[AUD_TIX_PAID_OVER_HIST] = 0;
  for (int w = 326; w <= 333; w++) gAudit[w] = 0;
  AudSaveGameRecords();
  AudDispense(0);
  StampResetTime(1);
  AudSetDirty(AUD_BLK_AUDIT);
  AudSaveAll();
}

// The audit block back to its defaults, keeping the power-loss game words, which survive every
// reset.
static void RestoreAudit() {
  int32_t lossGame = gAudit[AUD_POWER_LOSS_GAME];
  int32_t lossFree = gAudit[AUD_FREE_POWERLOSS_GAME];
  AudRestoreDefaults(AUD_BLK_AUDIT);
  if (lossGame || lossFree) {
    gAudit[AUD_POWER_LOSS_GAME] = lossGame;
    gAudit[AUD_FREE_POWERLOSS_GAME] = lossFree;
    AudTouch(AUD_BLK_AUDIT);
  }
}

static void ClearRing() {
  AudClearGameRecords();
  AudSaveGameRecords();
}

static void RestoreScores() {
  AudRestoreDefaults(AUD_BLK_HISCORES);
  AudRestoreDefaults(AUD_BLK_BESTTIMES);
  AudRestoreDefaults(AUD_BLK_TOPSTREAKS);
}

static void ResetEverything() {
  AudClearCoinCounters();
  AudClearCredits();
  AudResetTickets();
  AudRestoreDefaults(AUD_BLK_ADJUST);
  RestoreAudit();
  AudRestoreDefaults(AUD_BLK_AUDITADV);
  RestoreScores();
  StampResetTime(0);
  StampResetTime(4);
  AudSaveBlock(AUD_BLK_RTIMES);
  ClearRing();
}

int AudReset(int kind) {
  switch (kind) {
    case 0: AudClearCoinCounters(); break;
    case 1: AudClearCredits(); break;
    case 2: AudResetTickets(); break;
    case 3: AudRestoreDefaults(AUD_BLK_ADJUST); break;
    case 4:
      RestoreAudit();
      ClearRing();
      break;
    case 5: AudRestoreDefaults(AUD_BLK_AUDITADV); break;
    case 6: RestoreScores(); break;
    case 7:
      AdjResetToDefault(ADJ_MIN_TIX);
      AudGetHooks()->adjRecalcPrizeValues(1, 1, 1);
      AudSaveAll();
      break;
    case 8: ResetEverything(); break;
    default: break;
  }
  return 1;
}
