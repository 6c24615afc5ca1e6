// The payout controller (the difficulty level of the next game from how far the payout lies from
// its target) and the award of a game's tickets with its count-up.
#include <cstdio>

#include "audits/audits.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "game/game_screens.h"
#include "game/game_text.h"
#include "objects/smact.h"

namespace {

enum { kRecentGames = 10, kLevelCount = 7, kFixedLevel = 2, kRaisedLevel = 5, kRaiseUpTo = 4 };
enum { kAwardDispenser = 0, kDigitMs = 500, kNoAwardMs = 1500, kFull = 255 };

// 100 x (tickets x value) / price summed over records [from, to), rounded; ok false when the
// games cost nothing.
int Percent(const AudGameRecord* r, int from, int to, bool* ok) {
  float s1 = 0, s2 = 0;
  for (int i = from; i < to; i++) {
    s1 += float(r[i].tickets) * r[i].ticketValue;
    s2 += r[i].gamePrice;
  }
  *ok = s2 > 0.0f;
  return *ok ? int(s1 / s2 * 100.0f + 0.5f) : 0;
}

struct Award {
  int shown;
  uint32_t accumulated;
} gAward;

int AwardTickets() { return int(GameAwardTicketsWon()); }

// Above and below the big number: at the places written for them (1.1 and -0.1 of the screen)
// nothing of the line would be seen.
constexpr float kAboveNumber = 0.62f, kBelowNumber = 0.3f;

void ShowWin(int tickets) {
  if (GameGetState() != GAME_STATE_WON) SmGetActionHooks()->kfxPlayName("music_win1");
  GameTextKey({"txtYouWin", 0.5f, kAboveNumber, 1.25f, 1.25f}, "YOU_WIN");
  GameShowBigNumber(1, 0.45f, 1.25f, "txtNumTickets", nullptr);
  gGame.sndPlayVol("tixoutding1", kFull);
  GameTextKey({"txtTickets", 0.5f, kBelowNumber, 1.0f, 1.25f}, tickets <= 1 ? "TICKET_72" : "TICKETS_72");
}

void ShowThanks() {
  GameTextKey({"txtYouWin", 0.5f, kAboveNumber}, "THANKS");
  GameTextKey({"txtNumTickets", 0.5f, 0.5f}, "FOR");
  GameTextKey({"txtTickets", 0.5f, kBelowNumber, 1.25f, 1.25f}, "PLAYING");
}

void Redraw(int n) {
  GameTextKillGroup("txtNumTickets");
  GameShowBigNumber(n, 0.45f, 1.25f, "txtNumTickets", nullptr);
}

void Dispense(int tickets) {
  int m = AdjGet(ADJ_TICKET_MULTIPLIER);
  int n = m ? tickets / m : tickets;
  int rc = gGame.ioIsConnected() ? GameCredit().ioAddTickets(kAwardDispenser, n)
                                 : gGame.jammaOp(JAMMAOP_TICKETS_ADD, kAwardDispenser, n);
  if (rc < 0) AudSetTicketError(1);
  else if (AudCoinWord(AUD_COIN_CURR_TIX_OWED) <= 0) AudSetTicketError(0);
  AudAddTicketsOwed(tickets);
  AudAddTicketsWon(tickets);
  AudAddGameRecord(tickets);
  AudUpdateGameRecordStats();
  AudUpdatePayoutStats();
}

void AwardFirst() {
  uint32_t won = GameAwardTicketsWon();
  if (won < uint32_t(AdjGet(ADJ_MIN_TIX))) won = uint32_t(AdjGet(ADJ_MIN_TIX));
  if (AdjGet(ADJ_FIXED_TIX)) won = uint32_t(AdjGet(ADJ_TIX_PER_GAME));
  GameAwardSetTicketsWon(won);
  if (GameGetState() == GAME_STATE_LOST) AudAddGameTime();
  else if (GameGetState() == GAME_STATE_WON) AudCountGameEnd();
  bool pays = AdjGet(ADJ_TICK_USE) != 0;
  if (pays) Dispense(int(won));
  SysLog("GameAwardTickets(): %d tickets won, %s\n", int(won), pays ? "paid out" : "no payout");
  AudAuditWords()[AUD_POWER_LOSS_GAME] = 0;
  AudSetDirty(AUD_BLK_AUDIT);
  AudSaveAll();
  gGame.lampSeqStart(GAME_LAMPS_AWARD, -1);
  gAward = {1, 0};
  if (pays && won > 0) ShowWin(int(won));
  else ShowThanks();
}

int Digits(int n) {
  int d = 1;
  for (; n >= 10; n /= 10) d++;
  return d;
}

int AwardTicketsAct(SM_Instance* inst, void*, void*, uns32* frame) {
  if (inst->instrCalls == 0) AwardFirst();
  int won = AwardTickets();
  if (!AdjGet(ADJ_TICK_USE) || won == 0) return inst->instrMs >= uns32(kNoAwardMs) ? SM_NEXT : SM_WAIT;
  uint32_t T = uint32_t(Digits(won)) * kDigitMs;
  float x = float(inst->instrMs) / float(T);
  if (x >= 1.0f) {
    gGame.sndPlayVol("tixoutding2", kFull);
    Redraw(won);
    return SM_NEXT;
  }
  if (gAward.accumulated > T / uint32_t(won)) {
    gAward.accumulated = 0;
    gAward.shown = int(x * float(won));
    gGame.sndPlayVol("tixoutding1", kFull);
    Redraw(gAward.shown);
  }
  gAward.accumulated += frame ? *frame : 0;
  return SM_WAIT;
}

}  // namespace

int GamePayoutBand(int x) {
  if (x < -10) return 0;
  if (x < -6) return 1;
  if (x < -3) return 2;
  if (x < 0) return 3;
  if (x < 5) return 4;
  if (x < 10) return 5;
  return 6;
}

int GameTopWinInterval() {
  float price = CoinsToMoney(AdjGet(ADJ_START_COST));
  float tv = float(AdjGet(ADJ_TICK_VALUE)) / 1000.0f;
  if (tv == 0.0f) return -1;
  int base = AdjGet(ADJ_MIN_TIX);
  if (AdjGet(ADJ_ZONEONE_PRIZE) > base) base = AdjGet(ADJ_ZONEONE_PRIZE);
  if (AdjGet(ADJ_ZONETWO_PRIZE) > base) base = AdjGet(ADJ_ZONETWO_PRIZE);
  double perGameReal = double(AdjGet(ADJ_TARG_PAYOUT_PCT)) / 100.0 * price / tv;
  if (perGameReal > 2147483647.0 || perGameReal < -2147483648.0) return -1;
  int perGame = int(perGameReal);
  if (perGame == base) return -1;
  double g = double(AdjGet(ADJ_ZONETHREE_PRIZE)) / double(perGame - base);
  if (g < 0 || g > 2147483647.0) return -1;
  return int(g + 0.5);
}

int GamePayoutLevel() {
  int target = AdjGet(ADJ_TARG_PAYOUT_PCT);
  int count = AudAuditWord(AUD_GAMES_COMPLETED);
  if (count < 0) count = 0;
  if (count > AUD_GAME_RECORDS) count = AUD_GAME_RECORDS;
  const AudGameRecord* r = AudGameRecords();
  bool ok = false;
  int level1 = GamePayoutBand(Percent(r, 0, count, &ok) - target);
  int recent = count < kRecentGames ? count : kRecentGames;
  int p = Percent(r, count - recent, count, &ok);
  int level = level1;
  // Free recent games give no figure: the stored records' level stands.
  if (ok) {
    int diff = p - target;
    int level2 = diff < -10 ? level1 : GamePayoutBand(diff);
    if (level2 > level) level = level2;
  }
  if (uint32_t(count) < uint32_t(GameTopWinInterval()) && level <= kRaiseUpTo) level = kRaisedLevel;
  if (AdjGet(ADJ_TICK_USE) == 0 || AdjGet(ADJ_FIXED_TIX)) return kFixedLevel;
  return level;
}

int GameAwardRegister() { return GameActionSetHandler(228, AwardTicketsAct); }
