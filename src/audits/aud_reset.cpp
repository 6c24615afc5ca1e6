// The operator resets. Every reset that clears counters marks its blocks dirty and saves them at
// once, so a power cut right after a collection cannot bring the old counts back.
#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_local.h"

// Sets words first..last of a block's words to 0.
static void ClearWords(int32_t* words, int first, int last) {
  for (int w = first; w <= last; w++) words[w] = 0;
}

// Only marks the block dirty, so the caller has to save it afterwards. If the clock hook fails,
// the word becomes -1.
static void StampResetTime(int word) {
  gAud.rtimes[word] = (int32_t)AudUtcNow();
  AudSetDirty(AUD_BLK_RTIMES);
}

void AudClearCoinCounters() {
  gAud.coin[AUD_COIN_BONUS_COINS] = 0;
  ClearWords(gAud.coin, AUD_COIN_TOTAL_COIN_1, AUD_COIN_FEE_AMOUNT_LAST);
  StampResetTime(AUD_RTIME_COIN_COUNTERS);
  AudSaveBlock(AUD_BLK_RTIMES);
  AudTouch(AUD_BLK_COIN);
}

void AudClearCredits() {
  gAud.coin[AUD_COIN_COINS_IN] = 0;
  gAud.coin[AUD_COIN_BONUS_PROGRESS] = 0;
  gAud.coin[AUD_COIN_RESERVED_3] = 0;
  StampResetTime(AUD_RTIME_CREDITS);
  AudSaveBlock(AUD_BLK_RTIMES);
  AudTouch(AUD_BLK_COIN);
}

// Clears ticket counts in both the coin and audit blocks together with the game records.
// AUD_RTIME_CREDITS is shared with AudClearCredits, so it holds the time of whichever ran last.
void AudResetTickets() {
  gAud.audit[AUD_LIFETIME_TIX_PAID] = 0;
  gAud.audit[AUD_AVG_TICKETS_PER_GAME] = 0;
  gAud.audit[AUD_PAYOUT_PERCENT_TOTAL] = 0;
  gAud.coin[AUD_COIN_CURR_TIX_OWED] = 0;
  gAud.coin[AUD_COIN_TICKET_ERROR] = 0;
  AudTouch(AUD_BLK_COIN);
  AudClearGameRecords();
  gAud.audit[AUD_TIX_PAID_OVER_HIST] = 0;
  ClearWords(gAud.audit, AUD_RESERVED_326, AUD_AVE_BLOCKS_GIVEN);
  AudSaveGameRecords();
  AudDispense(0);
  StampResetTime(AUD_RTIME_CREDITS);
  AudSetDirty(AUD_BLK_AUDIT);
  // The reset time and the audit block have only been marked dirty up to here; this call saves
  // them.
  AudSaveAll();
}

// The audit block back to its defaults, keeping the power-loss game words, which survive every
// reset.
static void RestoreAudit() {
  // Read before the defaults overwrite the whole block. When both words are 0, the block stays
  // exactly as the defaults left it.
  int32_t lossGame = gAud.audit[AUD_POWER_LOSS_GAME];
  int32_t lossFree = gAud.audit[AUD_FREE_POWERLOSS_GAME];
  AudRestoreDefaults(AUD_BLK_AUDIT);
  if (lossGame || lossFree) {
    gAud.audit[AUD_POWER_LOSS_GAME] = lossGame;
    gAud.audit[AUD_FREE_POWERLOSS_GAME] = lossFree;
    // The words changed after the defaults were restored, so the block has to be marked again.
    AudTouch(AUD_BLK_AUDIT);
  }
}

static void ClearRing() {
  AudClearGameRecords();
  // Without this save, the next load would bring the old ring back from "gamerec".
  AudSaveGameRecords();
}

static void RestoreScores() {
  AudRestoreDefaults(AUD_BLK_HISCORES);
  AudRestoreDefaults(AUD_BLK_BESTTIMES);
  AudRestoreDefaults(AUD_BLK_TOPSTREAKS);
}

// The tickets are reset before RestoreAudit, so the audit block ends at its defaults plus any kept
// power-loss words. The first calls stamp their own reset times as well.
static void ResetEverything() {
  AudClearCoinCounters();
  AudClearCredits();
  AudResetTickets();
  AudRestoreDefaults(AUD_BLK_ADJUST);
  RestoreAudit();
  AudRestoreDefaults(AUD_BLK_AUDITADV);
  RestoreScores();
  StampResetTime(AUD_RTIME_FULL_RESET);
  StampResetTime(AUD_RTIME_OTHER);
  // One save covers both stamps above.
  AudSaveBlock(AUD_BLK_RTIMES);
  ClearRing();
}

// Returns 1 for every kind, including an unknown one, which changes nothing; the result therefore
// does not tell whether a save succeeded.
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
      // Runs after the adjustment is back at its default, so the recalculation does not start from
      // the old value.
      AudGetHooks()->adjRecalcPrizeValues(1, 1, 1);
      AudSaveAll();
      break;
    case 8: ResetEverything(); break;
    default: break;
  }
  return 1;
}
