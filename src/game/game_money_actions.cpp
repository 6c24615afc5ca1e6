// The money prompts of the coin-in and play-again screens.
#include <cstdio>
#include <initializer_list>

#include "audits/audits.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "game/game_money.h"
#include "game/game_screens.h"
#include "game/game_sm_types.h"
#include "game/game_slots.h"
#include "game/game_text.h"

namespace {

// Runs the money prompts of the coin-in and play-again screens as numbered state machine actions.
// The prompt actions draw texts into named groups; the waiting actions then compare the credits
// with the count kept in their parameter block and redraw just the groups that a change affects.
// Credits, cost, free play and the power-loss marker are read from the audits and adjustments at
// each use. An action answers SM_NEXT to go on, SM_WAIT to be called again, or SM_ERROR when its
// block is absent.
enum { kPlayAgainStack = 4096, kSwipeRow = 14, kDispenserEmpty = 1 };

uint32_t Credits() { return uint32_t(AudCoinWord(AUD_COIN_COINS_IN)); }
uint32_t Cost() { return uint32_t(AdjGet(ADJ_START_COST)); }
bool Free() { return AdjGet(ADJ_FREEPLAY_DIAG) != 0; }
// A non-zero word counts as a start already paid for: the coin-in screen then offers the start
// whatever the credits are.
bool Marker() { return AudAuditWord(AUD_POWER_LOSS_GAME) != 0; }
bool Swipes() { return AdjGet(ADJ_CURRENCY_TYPE) == kSwipeRow; }
float Jx() { return GameAttractJitter(); }

struct Money {
  wchar_t text[MONEY_TEXT_SIZE];
};
Money MoneyOf(int coins) {
  Money m{};
  MoneyTextW(CoinsToDisplayAmount(coins), m.text, MONEY_TEXT_SIZE);
  return m;
}

// The money screens' wait on the credits: the first call remembers them and waits; unchanged they
// wait; fallen (a start) the action ends; risen, *last is what they were and the caller reacts.
enum CreditChange { CREDITS_WAIT, CREDITS_FELL, CREDITS_ROSE };
// instrCalls must be 0 on an action's first call, or the comparison uses a stale count. Storing
// now on every call makes each change report once: 2 then 3 credits gives CREDITS_ROSE with *last
// 2, and the next call with 3 waits. *last stays unset on the first call.
CreditChange WatchCredits(const SM_Instance* inst, SM_Block_Params* b, uint32_t now, uint32_t* last) {
  if (inst->instrCalls == 0) {
    b->lastCredits = int(now);
    return CREDITS_WAIT;
  }
  *last = uint32_t(b->lastCredits);
  b->lastCredits = int(now);
  if (now == *last) return CREDITS_WAIT;
  return now < *last ? CREDITS_FELL : CREDITS_ROSE;
}

void StartLamps(int on) { GameCredit().setLamp(GAME_LAMP_START_P1, on ? GAME_LAMP_FULL : 0); }

void CreditsText() {
  Money m = MoneyOf(int(Credits()));
  if (Credits() >= uint32_t(AdjGet(ADJ_MAXIMUM_CREDITS)))
    GameTextKey({"moneyInAmt", 0.5f + Jx(), 0.497f, 0.85f, 0.85f}, "MAX", m.text);
  else
    GameTextKey({"moneyInAmt", 0.5f + Jx(), 0.447f}, "WIDE_STR", m.text);
}

void StartPrompt(const char* program) {
  GameTextKey({"moneyInPrompt", 0.5f + Jx(), 0.356f, 1, 1, program}, "START_BEGIN");
}

// The caller picks the group, but it has to be one that KillPrompts clears, or the text outlives
// the screen.
void PressStart(const char* group) {
  StartLamps(1);
  GameTextKey({group, 0.5f, 0.64f}, "PRESS_START");
  GameTextKey({group, 0.5f, 0.47f, 1.25f, 1.25f}, "AND_PLAY_AGAIN");
}

// Expects missing to be at least 1; both callers check that first. Swipes are named as a count,
// other currencies as an amount.
void MissingText(int missing) {
  if (Swipes()) {
    GameTextKey({"moneyInAmt2", 0.5f, 0.5f}, missing > 1 ? "TIMES" : "TIME", missing);
  } else {
    Money m = MoneyOf(missing);
    GameTextKey({"moneyInAmt2", 0.5f, 0.5f}, "MONEY_STR", m.text);
  }
}

// The top line's group, moneyInStr, is not among these; ClearStr removes that one.
void KillPrompts() {
  for (const char* g : {"moneyInAmt", "moneyInAmt2", "moneyInPrompt"}) GameTextKillGroup(g);
}

SM_Block_Params* Block(void* params) { return static_cast<SM_Block_Params*>(params); }

#define ACT(name) int name(SM_Instance* inst, void* params, void* arg, uns32* frame)
#define UNUSED (void)inst, (void)params, (void)arg, (void)frame

ACT(LogoCreate) { UNUSED; return SM_NEXT; }

// Free play wins over the power-loss marker, and the marker over the credit amount.
ACT(MoneyIn) {
  UNUSED;
  GameTextAt at{"moneyInStr", 0.5f + Jx(), 0.036f};
  if (Free()) GameTextKey(at, "FREEPLAY");
  else if (Marker()) GameTextKey(at, "START_PLAY");
  else {
    Money m = MoneyOf(int(Credits()));
    GameTextKey(at, Credits() < uint32_t(AdjGet(ADJ_MAXIMUM_CREDITS)) ? "MONEY" : "MONEY_MAX", m.text);
  }
  return SM_NEXT;
}

// Shares its group and place with MoneyIn, so ClearStr takes away either line.
ACT(CostToPlay) {
  UNUSED;
  GameTextAt at{"moneyInStr", 0.5f + Jx(), 0.036f};
  if (Free()) GameTextKey(at, "FREEPLAY");
  else {
    Money m = MoneyOf(int(Cost()));
    GameTextKey(at, "COST", m.text);
  }
  return SM_NEXT;
}

ACT(ClearStr) { UNUSED; GameTextKillGroup("moneyInStr"); return SM_NEXT; }

ACT(CoinInTextPrompt) {
  UNUSED;
  KillPrompts();
  if (Free()) {
    GameTextKey({"moneyInAmt2", 0.5f + Jx(), 0.5f, 1, 1, "fastScaleUp"}, "FREEPLAY_48");
    StartPrompt("scaleAndFlash");
    return SM_NEXT;
  }
  // With a cost of 4, credits of 4 or the marker ask for the start; credits of 3 ask for a swipe
  // or for money, by currency.
  const char* prompt = (Credits() >= Cost() || Marker()) ? "START_BEGIN" : Swipes() ? "SWIPE_BEGIN" : "INSERT_BEGIN";
  GameTextKey({"moneyInPrompt", 0.5f + Jx(), 0.356f, 1, 1, "scaleAndFlash"}, prompt);
  GameTextKey({"moneyInAmt2", 0.5f + Jx(), 0.564f, 1, 1, "fastScaleUp"}, "MONEY_IN");
  CreditsText();
  Money m = MoneyOf(int(Cost()));
  GameTextKey({"moneyInAmt2", 0.5f + Jx(), 0.036f}, "COST", m.text);
  return SM_NEXT;
}

// Waits for the credits to change: they fell (a start) -> next; they rose -> the prompts follow.
ACT(CoinInWaitForCred) {
  UNUSED;
  if (Free()) return SM_NEXT;
  SM_Block_Params* b = Block(params);
  if (!b) return SM_ERROR;
  uint32_t now = Credits(), last = 0;
  CreditChange change = WatchCredits(inst, b, now, &last);
  if (change != CREDITS_ROSE) return change == CREDITS_WAIT ? SM_WAIT : SM_NEXT;
  // The start prompt changes only when the cost is crossed: at cost 4, going from 3 to 4 does it
  // and from 4 to 5 does not. With the marker set, any rise does.
  if ((now >= Cost() && last < Cost()) || Marker()) {
    GameTextKillGroup("moneyInPrompt");
    StartPrompt("moneyPromptFlash");
    StartLamps(1);
  }
  GameTextKillGroup("moneyInAmt");
  CreditsText();
  return SM_NEXT;
}

ACT(PlayAgainTextPrompt) {
  UNUSED;
  // Subtracted as signed numbers, so 5 credits against a cost of 3 give -2 and not a huge unsigned
  // count.
  int missing = int(Cost()) - int(Credits());
  if (missing < 1 || Free()) {
    PressStart("moneyInAmt");
    return SM_NEXT;
  }
  StartLamps(0);
  GameTextKey({"moneyInAmt", 0.5f, 0.6f, 0.75f, 0.75f}, Swipes() ? "SWIPE" : "INSERT");
  MissingText(missing);
  GameTextKey({"moneyInAmt", 0.5f, 0.4f, 0.75f, 0.75f}, "TO_PLAY_AGAIN");
  return SM_NEXT;
}

ACT(PlayAgainWaitForCred) {
  UNUSED;
  // The action does not stop here; the state check on the next line still runs after the call.
  if (AdjGet(ADJ_OUTOFTIXSCREEN) == 1 && gGame.ioTicketStatus(0) == kDispenserEmpty) GameToAttract();
  if (Free() || GameGetState() != GAME_STATE_PLAY_AGAIN) return SM_NEXT;
  SM_Block_Params* b = Block(params);
  if (!b) return SM_ERROR;
  uint32_t now = Credits(), last = 0;
  CreditChange change = WatchCredits(inst, b, now, &last);
  if (change != CREDITS_ROSE) return change == CREDITS_WAIT ? SM_WAIT : SM_NEXT;
  // At cost 4, a rise from 3 to 4 swaps the prompts for the start, from 1 to 2 refreshes the
  // missing amount, and from 4 to 5 changes nothing.
  if (last < Cost() && now >= Cost()) {
    KillPrompts();
    PressStart("moneyInAmt2");
  } else if (now < Cost()) {
    StartLamps(0);
    // The lines around the amount are in moneyInAmt and stay on the screen.
    GameTextKillGroup("moneyInAmt2");
    MissingText(int(Cost() - now));
  }
  return SM_NEXT;
}

ACT(PlayAgainTimer) {
  UNUSED;
  // PlayAgainWaitForCred ends at once in any other state. GameSetState leaves the start lamps
  // alone for this one, so the prompts keep control of them.
  GameSetState(GAME_STATE_PLAY_AGAIN);
  AudAddPlayerTime(0);
  gGame.lampSeqStart(GAME_LAMPS_PLAY_AGAIN, -1);
  Proc* p = nullptr;
  ProcCreate(&p, "GamePlayAgainTimerProc", kPlayAgainStack, 0, 0, GamePlayAgainTimerProc);
  return SM_NEXT;
}

ACT(PlayAgainDone) {
  UNUSED;
  GameProgEvent("atMoneyInProg", "done");
  KillPrompts();
  return SM_NEXT;
}

#undef ACT
#undef UNUSED

// The first column is the number the action is registered under; 213 and 219 have no action here.
const GameActionRow kRows[] = {
    {212, LogoCreate},          {214, CoinInWaitForCred},    {215, CoinInTextPrompt},
    {216, PlayAgainWaitForCred}, {217, PlayAgainTextPrompt}, {218, PlayAgainTimer},
    {220, PlayAgainDone},       {221, ClearStr},             {222, CostToPlay},
    {223, MoneyIn},
};

}  // namespace

int GameMoneyActionsRegister() {
  return GameActionSetRows(kRows, int(sizeof(kRows) / sizeof(kRows[0]))) < 0 ? -1 : 0;
}
