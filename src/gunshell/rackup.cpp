// The results screen's process: shutters, the count-up of each row, winner, ratings, then the
// initials and the ranking, and the clearing up. The panels and pieces are in rackup_panels.cpp.
#include "gunshell/rackup.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audits/aud_store.h"
#include "cmdlang/res_load.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_slots.h"
#include "gunshell/hud.h"
#include "gunshell/rackup_local.h"
#include "gunshell/screen_wake.h"
#include "gunshell/weapons_local.h"
#include "objects/util.h"

namespace {

// RackUpProc resets this at its start, so no text id, total or skip flag carries over from an
// earlier run. The panels code reads and writes the same object through RackUp().
RackUpState gState;

// These live outside gState because RackUpProc clears that at its start, and hooks set beforehand
// must survive it.
ProcEntryFn gInitials[RACKUP_PLAYERS] = {nullptr, nullptr};

// The last three hold the shutter sets. RackUpMoveDoors links them by these names, so a renamed
// group must change there too; RackUpProc loads all four before the first shutter moves.
constexpr const char* kGroups[] = {"rackup", "rackuppop", "rackupo", "rackupc"};
constexpr int kCreateLevel = 3, kCreateLevelAfter = 2;
constexpr int kLoadBudgetMs = 15, kLoadBudgetAfterMs = 1000;

// Waits of the screen (x 16 ms), in the order they come.
enum {
  W_DOORS_A = 70, W_DOORS_B = 70, W_SHAKE = 40, W_TUNE = 40, W_JOIN = 25, W_ACCENT = 45,
  W_LINES = 70, W_ROW = 30, W_ROW_END = 35, W_WINNER = 50, W_RATING = 50, W_FINAL = 20,
  W_HOLD = 20, W_COLLAPSE = 135,
};
// The 200 only drives the running figure of the streak row, which settles on the record's
// streakBonus. An accuracy of 67 percent adds 67 * 100 = 6700 points; FinalPlayer repeats that
// factor as a plain 100.
constexpr int kStreakPoints = 200, kAccuracyPoints = 100, kSoundEvery = 3, kPercent = 100;
constexpr float kPlayer2From = 0.5f;

// Row labels: shadow and front texts, y of each, by row (1..3).
constexpr const char* kRowNames[3] = {"ENEMIES KILLED", "MAX STREAK", "ACCURACY"};
// The panels code has its own heights and columns for the same texts, so a text moved here must be
// moved there too. Not all are equal: player 1's accuracy stands at 0.4164 during the count and at
// 0.4172 on the final panel.
constexpr float kValueX[RACKUP_PLAYERS][3] = {{0.399f, 0.399f, 0.4164f}, {0.869f, 0.869f, 0.8864f}};
constexpr float kValueY[3] = {0.68f, 0.624f, 0.568f};
constexpr float kTotalX[RACKUP_PLAYERS] = {0.265f, 0.735f}, kTotalY = 0.455f;

constexpr char kTotalLine[RACKUP_PLAYERS][96] = {
    "create(p1_totalline .f=d2 .shader=shader1 .s=mrFadeInSeq .nsr .blend .v .lb)",
    "create(p2_totalline .f=d2 .shader=shader1 .s=mrFadeInSeq .nsr .blend .v .lb)"};
constexpr float kTotalLinePos[3] = {-1.5f, 4.7f, 9.0f};
constexpr char kInitialsNames[RACKUP_PLAYERS][20] = {"InitialsSmP1Proc", "InitialsSmP2Proc"};
constexpr int kInitialsIds[RACKUP_PLAYERS] = {RACKUP_INITIALS_ID_P1, RACKUP_INITIALS_ID_P2};
constexpr char kHsNames[RACKUP_PLAYERS][16] = {"HSGameProc", "HSGameProc2"};
constexpr int kHsIds[RACKUP_PLAYERS] = {HS_PROC_ID_P1, HS_PROC_ID_P2};
constexpr ProcEntryFn kHsProcs[RACKUP_PLAYERS] = {HSGameProc, HSGameProc2};
constexpr char kBadShots[] = "\nBAD SHOT COUNT:  %d / %d \n";
constexpr float kThanksY = 0.5f, kThanksZ = -31.0f;
constexpr char kThanks[] = "thanks";

uint32_t Hold() { return uint32_t(HudGetHold()); }

void Wait(int ticks) { ProcControl(gState.proc, PROC_OP_SLEEP, ticks); }
void Pass() { ProcControl(gState.proc, PROC_OP_SLEEP_PASSES, 1); }

// A wait that an input or coin cuts short; once cut, every later guarded wait reports it at once.
bool Guarded(int ticks) {
  if (gState.skip) return false;
  if (!GunScreenWait(gState.proc, ticks)) gState.skip = true;
  return !gState.skip;
}
// A wait with the wake callback: cut short by an input, which ends the count-up.
void WakeWait(int ticks) { Guarded(ticks); }

ObjStr* Value(const GamePlayerSlotRec* p, int player, int row, float x, bool final) {
  char text[RACKUP_TEXT_SIZE];
  RackUpValueText(p, row, -1, final, text, sizeof text);
  return RackUpMakeText(&gState.ids[player][RACKUP_SLOT_VALUE + row - 1], text, x, kValueY[row - 1],
                        RACKUP_TEXT_VALUE, kSeqValue);
}

void Labels(int player, int row) {
  RackUpLabel(player, row, false);
  GunPlay("metalAccent2");
}

// The players are counted one after the other. A cut during player 1's count does not leave the
// row: player 2, if playing, still gets the labels, the plain wait and one step of the count, and
// the Guarded wait at the end then returns false and ends the count-up.
bool DoRow(int row) {
  static const int kAfter[3] = {W_ROW, W_ROW, W_ROW_END};
  for (int p = 0; p < RACKUP_PLAYERS; p++) {
    if (!gState.plays[p]) continue;
    Labels(p, row);
    Wait(W_ROW);
    RackUpTally(gState.proc, GamePlayerSlot(p), &gState.ids[p][RACKUP_SLOT_VALUE + row - 1],
                &gState.ids[p][RACKUP_SLOT_TOTAL], &gState.total[p], kTotalX[p], row);
    if (p == 0) {
      if (row == 3) WakeWait(W_ROW_END);
      else Wait(kAfter[row - 1]);
    }
  }
  return Guarded(W_ROW_END);
}

// RackUpPanels makes pieces without looking for old ones, so the first shutters and the count-up's
// pieces are removed beforehand or they would stand twice. Texts need no such step, as each new
// one replaces the one in its id slot. Player 1's rating still waits here unless skip is set.
void FinalPanel() {
  RackUpKillOpenDoors();
  RackUpKillPieces();
  RackUpPanels(nullptr, true, gState.plays[0] ? GamePlayerSlot(0) : nullptr,
               gState.plays[1] ? GamePlayerSlot(1) : nullptr);
  for (int p = 0; p < RACKUP_PLAYERS; p++)
    if (gState.plays[p]) RackUpShowRating(gState.proc, GamePlayerSlot(p), p, true);
  Wait(W_FINAL);
}

// The count-up up to the ratings: false when the final panel is still to come (after a wait cut
// short, and after the ratings), true when player 1's input drew it already.
bool CountUp() {
  RackUpMoveDoors(kDoorsOpening);
  Pass();
  GunPlay("RackUp_MetalDoorClose");
  Wait(W_DOORS_A);
  Wait(W_DOORS_B);
  RackUpStartShake();
  RackUpParticles(nullptr);
  Wait(W_SHAKE);
  GunPlay("rackupTune");
  GunPlay("KillAmbient");
  if (!Guarded(W_TUNE)) return false;
  RackUpJoinPanels(gState.plays[0], gState.plays[1]);
  // Both waits are called before either result is tested, so the accent sounds even after a cut;
  // the second then returns at once because skip is set.
  bool a = Guarded(W_JOIN);
  GunPlay("metalAccent1");
  bool b = Guarded(W_ACCENT);
  if (!a || !b) return false;
  for (int p = 0; p < RACKUP_PLAYERS; p++)
    if (gState.plays[p]) RackUpMake(kTotalLine[p], kTotalLinePos);
  Wait(W_LINES);
  for (int row = 1; row <= 3; row++)
    if (!DoRow(row)) return false;
  RackUpMarkWinners();
  if (!Guarded(W_WINNER)) return false;
  // A cut during player 1's rating goes straight to the final panel, which shows player 2's rating
  // as well, and true tells RackUpProc not to draw it a second time.
  if (gState.plays[0] && RackUpShowRating(gState.proc, GamePlayerSlot(0), 0, false)) {
    FinalPanel();
    return true;
  }
  if (!Guarded(W_RATING)) return false;
  if (gState.plays[1]) RackUpShowRating(gState.proc, GamePlayerSlot(1), 1, false);
  return false;
}

bool ProcAlive(int id) { return ProcFindById(id) != nullptr; }

// Starts a process of the screen: false when it cannot start.
bool Start(const char* name, int id, ProcEntryFn fn, bool wake) {
  if (!fn) return false;
  Proc* p = nullptr;
  if (ProcCreate(&p, name, RACKUP_PROC_STACK, RACKUP_PROC_DATA, id, fn) < 0 || !p) return false;
  if (wake) ProcControl(p, PROC_OP_SET_WAKE, intptr_t(GameInputWakeCallback));
  return true;
}

void Results(const bool qualifies[RACKUP_PLAYERS]) {
  for (int p = 0; p < RACKUP_PLAYERS; p++)
    if (qualifies[p] && !Start(kInitialsNames[p], kInitialsIds[p], gInitials[p], false)) continue;
  // An initials entry is done once its process is gone (or never started).
  while (ProcAlive(RACKUP_INITIALS_ID_P1) || ProcAlive(RACKUP_INITIALS_ID_P2)) Pass();
  // Both flags start at 1 so that a player who does not qualify cannot hold up the wait below. A
  // qualifying player's flag is cleared before the process starts, since clearing it afterwards
  // could wipe out a finish already reported; a failed start sets it back to 1.
  for (int p = 0; p < RACKUP_PLAYERS; p++) *HSDoneFlag(p) = 1;
  for (int p = 0; p < RACKUP_PLAYERS; p++) {
    if (!qualifies[p]) continue;
    *HSDoneFlag(p) = 0;
    if (!Start(kHsNames[p], kHsIds[p], kHsProcs[p], true)) *HSDoneFlag(p) = 1;
  }
  while (!*HSDoneFlag(0) || !*HSDoneFlag(1)) Pass();
  for (int block : {AUD_BLK_HISCORES, AUD_BLK_BESTTIMES, AUD_BLK_TOPSTREAKS}) AudSaveBlock(block);
}

}  // namespace

int32_t RackUpMissionTime() {
  HUDData* d = HUDGetData();
  return d ? reinterpret_cast<const int32_t*>(d)[RACKUP_MISSION_TIME_WORD] : 0;
}
RackUpState* RackUp() { return &gState; }

void RackUpSetHooks(const RackUpHooks* hooks) {
  gInitials[0] = hooks ? hooks->initialsP1 : nullptr;
  gInitials[1] = hooks ? hooks->initialsP2 : nullptr;
}

// A second call would add the same records again, so it must run once per mission, and before
// RackUpProc overwrites the records with these totals.
void SlotAddGameStats(int, int) {
  for (int p = 0; p < RACKUP_PLAYERS; p++) {
    if (GamePlayerIsPlaying(p) != 1) continue;
    const GamePlayerSlotRec* r = GamePlayerSlot(p);
    HUDPlayerTotals& t = HUDTotals[p];
    t.score += r->score;
    t.kills += r->kills;
    t.shots += int32_t(GunSlotShots(r));
    t.hits += int32_t(GunSlotHits(r));
    if (r->bestStreak > t.bestStreak) t.bestStreak = r->bestStreak;
  }
}

int RackUpAccuracyPercent(uint32_t hits, uint32_t shots) {
  if (shots == 0 || hits > shots) return -1;
  // Doubling both sides and adding shots rounds half up without fractions: 1 hit of 8 shots is
  // (200 + 8) / 16 = 13, from an exact 12.5. The 64-bit products keep large counts from
  // overflowing.
  return int((uint64_t(hits) * kPercent * 2 + shots) / (uint64_t(shots) * 2));
}

char* RackUpTotalText(int32_t total, char* out, int size) {
  static const int kThousand = 1000, kMillion = 1000000;
  if (!out || size <= 0) return out;
  if (total < kThousand) {
    snprintf(out, size_t(size), "<f %s><c 0xFFFFFF>%d", kRackUpFont, total);
  } else if (total <= 999999) {
    // The digits after the comma are printed one by one to keep their leading zeros: 12045 gives
    // 12 and r = 45, so 0, 4, 5, which reads 12,045. A negative total takes the branch above and
    // gets no separators.
    int r = total % kThousand;
    snprintf(out, size_t(size), "<f %s><c 0xFFFFFF>%d,%d%d%d", kRackUpFont, total / kThousand, r / 100, r / 10 % 10,
             r % 10);
  } else {
    int m = total % kMillion / kThousand, r = total % kThousand;
    snprintf(out, size_t(size), "<f %s><c 0xFFFFFF>%d,%d%d%d,%d%d%d", kRackUpFont, total / kMillion, m / 100,
             m / 10 % 10, m % 10, r / 100, r / 10 % 10, r % 10);
  }
  return out;
}

void RackUpValueText(const GamePlayerSlotRec* p, int row, int step, bool last, char* out, int size) {
  if (row == 3) {
    const uint32_t hits = GunSlotHits(p), shots = GunSlotShots(p);
    int pct = RackUpAccuracyPercent(hits, shots);
    if (pct < 0) {
      snprintf(out, size_t(size), "<f %s><c 0xFFFFFF>0.0%%", kRackUpFont);
      printf(kBadShots, int(hits), int(shots));
      fflush(stdout);
      SysLog(kBadShots, int(hits), int(shots));
    } else if (last || step < 0) {
      // The count runs on whole percents but ends on the exact figure: for 2 hits of 3 shots the
      // steps climb to 67, and the last text reads 66.7%.
      snprintf(out, size_t(size), "<f %s><c 0xFFFFFF>%.1f%%", kRackUpFont, double(hits) * kPercent / double(shots));
    } else {
      snprintf(out, size_t(size), "<f %s><c 0xFFFFFF>%.1f%%", kRackUpFont, double(step));
    }
    return;
  }
  int v = step >= 0 ? step : (row == 1 ? p->kills : p->bestStreak);
  snprintf(out, size_t(size), "<f %s><c 0xFFFFFF>%d", kRackUpFont, v);
}

ObjStr* RackUpTally(Proc* process, const GamePlayerSlotRec* p, uint32_t* statSlot, uint32_t* totalSlot,
                    int32_t* running, float x, int row) {
  if (!p || !running || row < 1 || row > 3) return nullptr;
  const int player = x < kPlayer2From ? 0 : 1;
  int count = 0, step = 0;
  // The row's end is worked out before the steps, since they need not add up to it: a score of
  // 1000 over 3 kills steps by 333 to 999, and the end value 1000 is stored after the loop. A cut
  // count lands on the same total.
  int32_t end = *running;
  if (row == 1) {
    count = p->kills;
    step = p->kills > 0 ? p->score / p->kills : 0;
    end += p->score;
  } else if (row == 2) {
    count = p->bestStreak;
    step = p->bestStreak > 0 ? kStreakPoints : 0;
    end += p->streakBonus;
  } else {
    int pct = RackUpAccuracyPercent(GunSlotHits(p), GunSlotShots(p));
    count = pct < 0 ? 0 : pct;
    step = kAccuracyPoints;
    end += kAccuracyPoints * (pct < 0 ? 0 : pct);
  }
  char text[RACKUP_TEXT_SIZE];
  const float valueY = kValueY[row - 1];
  if (count >= 0) {
    // A count of 0 still makes one pass with i = 0, so the row shows its value; that pass adds
    // nothing to the total.
    for (int i = count == 0 ? 0 : 1; i <= count; i++) {
      if (i % kSoundEvery == 0) GunPlay("metalAccent2");
      RackUpValueText(p, row, i, i == count, text, sizeof text);
      RackUpMakeText(statSlot, text, kValueX[player][row - 1], valueY, RACKUP_TEXT_VALUE, kSeqValue);
      if (i > 0) *running += step;
      RackUpMakeText(totalSlot, RackUpTotalText(*running, text, sizeof text), x, kTotalY, RACKUP_TEXT_TOTAL, nullptr);
      // WakeWait sleeps on gState.proc, so the caller's process is put there for the one tick and
      // the old one is restored after it.
      Proc* keep = gState.proc;
      gState.proc = process;
      WakeWait(1);
      gState.proc = keep;
      if (gState.skip) break;  // the final panel shows the rest
    }
  }
  *running = end;
  return RackUpMakeText(totalSlot, RackUpTotalText(end, text, sizeof text), x, kTotalY, RACKUP_TEXT_TOTAL, nullptr);
}

int RackUpRating(int player) {
  const GamePlayerSlotRec* p = GamePlayerSlot(player);
  if (!p) return 1;
  HUDData* d = HUDGetData();
  const int word = d ? d->tugRange : 0;
  // The lower limit of 40 keeps the divisor positive and stops a small or missing range from
  // inflating the kills term.
  const int range = word < RACKUP_TUG_RANGE_MIN ? RACKUP_TUG_RANGE_MIN : word;
  double kills = p->kills * (GamePlayerIsPlaying(1 - player) == 1 ? 2.0 : 1.0);
  const uint32_t shots = GunSlotShots(p);
  double accuracy = shots ? double(GunSlotHits(p)) / double(shots) : 0.0;
  // For example, 30 kills alone with a range of 40, accuracy 0.5 and a streak of 5 give (0.75 +
  // 0.5 + 0.5) * 5 / 3 = 2.92, which rounds to 3 stars. While the other player plays too, kills
  // count double.
  double r = (kills / range + accuracy + p->bestStreak / 10.0) * 5.0 / 3.0;
  int stars = int(std::floor(r + 0.5));
  return stars < 1 ? 1 : stars > RACKUP_STARS_MAX ? RACKUP_STARS_MAX : stars;
}

int RackUpProc(Proc* process) {
  gState = RackUpState{};
  gState.proc = process;
  ObjSetCreateLevel(kCreateLevel);
  GameSetLoadBudget(kLoadBudgetMs);
  for (const char* g : kGroups) {
    Res* r = nullptr;
    ResLoadGroup(&r, g);
    Pass();
  }
  // Fixed once for the whole run, so the panels, the results and the leaving all deal with the
  // same players even if one's state changes meanwhile.
  for (int p = 0; p < RACKUP_PLAYERS; p++) gState.plays[p] = GamePlayerIsPlaying(p) == 1 && GamePlayerSlot(p);
  SlotAddGameStats(3, 1);
  if (!CountUp()) FinalPanel();
  GameSetLoadBudget(kLoadBudgetAfterMs);
  if (Hold() & RACKUP_HOLD_RESULTS) {
    HudSetHold(int(Hold() | RACKUP_HOLD_LEVEL2));
    ObjSetCreateLevel(kCreateLevelAfter);
    Wait(W_HOLD);
  }
  if (Hold() & RACKUP_HOLD_THANKS) {
    ObjExecString("load(thanks)", nullptr, nullptr);
    ObjExecString("mark(cam3)", nullptr, nullptr);
    // Its height and depth are set; across, it stays where its record puts it.
    Obj* card = RackUpMake("create(thanks .f=d2 .v .lb .shader=shader1)", nullptr);
    if (ObjVel* v = card ? reinterpret_cast<ObjVel*>(ObjFindVel(card)) : nullptr) {
      v->translation[1] = kThanksY;
      v->translation[2] = kThanksZ;
    }
  }
  Wait(W_HOLD);
  Pass();
  Pass();
  HudSetHold(int(Hold() & ~RACKUP_HOLD_RESULTS));
  RackUpKillOpenDoors();
  RackUpDoorOpen();
  // The old pieces go before the collapsing panel is made, because the name patterns of
  // RackUpKillPieces would match the new panel's pieces as well. The panel must also be made while
  // the records still hold the mission's figures, before the totals are written into them below.
  RackUpKillPieces();
  RackUpPanels(kSeqCollapse, false, gState.plays[0] ? GamePlayerSlot(0) : nullptr,
               gState.plays[1] ? GamePlayerSlot(1) : nullptr);
  RackUpKillTexts();
  Wait(W_COLLAPSE);
  int closed = RackUpKillClosedDoors();
  RackUpKillTexts();
  if (Hold() & RACKUP_HOLD_THANKS) {
    bool qualifies[RACKUP_PLAYERS] = {};
    for (int p = 0; p < RACKUP_PLAYERS; p++) {
      if (!gState.plays[p]) continue;
      // The game's own record takes the game's totals: they are what the ranking ranks and what
      // the game is handed back with; the mission's figures were counted up above and are done.
      GamePlayerSlotRec* r = GamePlayerSlot(p);
      const HUDPlayerTotals& t = HUDTotals[p];
      r->score = t.score;
      r->kills = t.kills;
      r->bestStreak = t.bestStreak;
      r->shotStats[GAME_SHOTS_FIRED] = t.shots;
      r->hits = t.hits;
      // A mission time of 0 is left at 0; another value is replaced by the HUD's time. The ranking
      // check comes last, once the record holds the totals.
      if (r->missionTime != 0) r->missionTime = RackUpMissionTime();
      qualifies[p] = HSCheckQualify(r) != 0;
    }
    gState.sharedWord[0] = 0;
    Results(qualifies);
    // This waits until Results has returned, so the records stay in place while the initials and
    // ranking processes run. Each playing player leaves, whether or not the total qualified.
    for (int p = 0; p < RACKUP_PLAYERS; p++) {
      if (!gState.plays[p]) continue;
      GamePlayerSlotRec* r = GamePlayerSlot(p);
      r->flags &= ~uint32_t(GAME_SLOT_JOINED | GAME_SLOT_IN_GAME);
      r->resultShown = -1;
      GamePlayerLeave(p);
    }
    gState.sharedWord[1] = 0;
  }
  for (const char* g : kGroups) {
    ResUnloadGroup(g);
    Pass();
  }
  RackUpKillPieces();
  RackUpKillOpenDoors();
  // The card stood through the initials and the ranking; it is the screen's last piece.
  ObjKillDispByName(kThanks);
  return closed + RackUpKillClosedDoors();
}
