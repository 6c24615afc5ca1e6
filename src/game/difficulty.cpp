// The difficulty counter and the slots' time-outs from "gameconf.txt": while no slot is active the
// counter ramps up by the frame time and the time-outs fall from their maximum to their minimum.
// Keys carry the prefix "2P_" in a two-player game, else "1P_".
#include <cstdio>

#include "core/base/settings.h"
#include "game/difficulty.h"
#include "game/scene_player.h"
#include "objects/smact.h"

namespace {

enum { KEY_SIZE = 64 };

GameDifficulty gDiff = {.counterMax = GAME_DIFF_COUNTER_MAX, .hitGiveback = GAME_DIFF_HIT_GIVEBACK};

const char* Prefix() { return GamePlayerCount == 2 ? "2P_" : "1P_"; }

int KeyInt(const char* key, int def) {
  char name[KEY_SIZE];
  snprintf(name, sizeof name, "%s%s", Prefix(), key);
  return CfgGetInt(GameDifficultyConf(), name, def);
}

// A time-out key; a negative value would count down for ever, so it reads as 0.
uint32_t TimeoutKey(const char* key, int def) {
  int v = KeyInt(key, def);
  return v < 0 ? 0u : uint32_t(v);
}

uint32_t SlotGroups(int n) {
  char name[KEY_SIZE];
  snprintf(name, sizeof name, "%sSLOT%d_GROUPS", Prefix(), n);
  return GameGetSlotOps()->parseGroupList(CfgGetString(GameDifficultyConf(), name, ""));
}

bool Paused() {
  for (const GamePauseRec& p : gDiff.pause)
    if (p.flag) return true;
  return false;
}

// A free slot follows its group key again: enabled with its groups, its countdown loaded when it
// had run out; a key gone or empty disables it.
void RefreshSlot(int i) {
  const SlotOps* ops = GameGetSlotOps();
  SlotRec& s = gDiff.slots.slots[i];
  uint32_t mask = SlotGroups(i + 1);
  if (!mask) {
    ops->clearFlags(&gDiff.slots, i, SLOT_ENABLED);
    return;
  }
  ops->orFlags(&gDiff.slots, i, SLOT_ENABLED);
  ops->setValue(&gDiff.slots, i, mask);
  if (s.timer == 0) s.timer = s.holdTime;
}

int ActiveSlots() {
  int n = 0;
  for (int i = 0; i < gDiff.slots.count; i++)
    if ((gDiff.slots.slots[i].flags & GAME_SLOT_ACTIVE) == GAME_SLOT_ACTIVE) n++;
  return n;
}

void Ramp(int frameMs) {
  GameDifficulty& d = gDiff;
  d.counter += frameMs;
  if (d.counter > d.counterMax) d.counter = d.counterMax;
  d.fraction = d.counter > 0 && d.counterMax > 0 ? float(d.counter) / float(d.counterMax) : 0.0f;
  for (int i = 0; i < d.slots.count; i++)
    GameGetSlotOps()->setTimeoutByLevel(&d.slots, i, 1.0f - d.fraction);
}

}  // namespace

GameDifficulty* GameGetDifficulty() { return &gDiff; }

const HashTable* GameDifficultyConf() { return SmGetActionHooks()->gameConf(); }

int GameDifficultyCountersInit() {
  gDiff.counter = 0;
  gDiff.fraction = 0.0f;
  gDiff.counterMax = KeyInt("DIFFICULTY_COUNTER_MAX", GAME_DIFF_COUNTER_MAX);
  gDiff.hitGiveback = KeyInt("DIFFICULTY_HIT_GIVEBACK", GAME_DIFF_HIT_GIVEBACK);
  int count = CfgGetInt(GameDifficultyConf(), "NUM_REDBULLET_SLOTS", GAME_DIFF_SLOTS);
  int rc = GameGetSlotOps()->tblCreate(&gDiff.slots, count);
  if (rc < 0) return rc;
  return GameLoadSlotGroups();
}

int GameLoadSlotGroups() {
  const SlotOps* ops = GameGetSlotOps();
  SlotTbl* t = &gDiff.slots;
  ops->tblClear(t);
  t->shuffle = 1;
  t->keepDuplicates = 0;
  t->defaultHold = 500;
  uint32_t lo = TimeoutKey("TIMEOUT_MIN", GAME_TIMEOUT_MIN);
  uint32_t mid = TimeoutKey("TIMEOUT_MID", GAME_TIMEOUT_MID);
  uint32_t hi = TimeoutKey("TIMEOUT_MAX", GAME_TIMEOUT_MAX);
  for (int i = 0; i < t->count; i++) ops->setTimeouts(t, i, lo, mid, hi);
  for (int i = 0; i < t->count; i++) {
    uint32_t mask = SlotGroups(i + 1);
    ops->orFlags(t, i, GAME_SLOT_GROUP_FLAGS);
    if (!mask) continue;
    ops->orFlags(t, i, SLOT_ENABLED);
    ops->setValue(t, i, mask);
  }
  return 0;
}

void GameSlotStep(int frameMs) {
  if (Paused()) return;
  for (int i = 0; i < gDiff.slots.count; i++)
    if (!(gDiff.slots.slots[i].flags & SLOT_OCCUPIED)) RefreshSlot(i);
  if (ActiveSlots() == 0) Ramp(frameMs);
  // A step back moves no countdown.
  GameGetSlotOps()->tblUpdate(&gDiff.slots, frameMs > 0 ? uint32_t(frameMs) : 0u);
}

void GameSlotTimerSet(float x) {
  if (!(x > 0.0f)) x = 0.0f;  // NaN as 0
  if (x > 1.0f) x = 1.0f;
  gDiff.counter = int(x * float(gDiff.counterMax));
  gDiff.fraction = x;
}
