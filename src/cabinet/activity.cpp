// The input-activity monitor over the input module's switch words (each grows by one at every
// press and release).
#include "cabinet/activity.h"

#include <cstdlib>
#include <cstring>

#include "audits/aud_hooks.h"
#include "cabinet/inp.h"
#include "core/clock.h"

// Notes when each switch word last changed and how far the button words move during games, then
// turns both into one result per input. InputActivityStep samples the words and updates the times
// and counts in g_act; InputActivityEvaluate reads them and fills the results. The order of this
// table gives every index its meaning: 0 and 1 are player 1's buttons, 2 and 3 the same buttons of
// player 2, 4 and 5 the coin inputs, 6 and 7 the start buttons. InputActivityReset has to run
// first, since idle times count from the times it sets.
static const int kSwitches[ACTIVITY_TIMERS] = {
    INP_SW_P1_BUTTON2, INP_SW_P1_BUTTON1, INP_SW_P2_BUTTON2, INP_SW_P2_BUTTON1,
    INP_SW_COIN1,      INP_SW_COIN2,      INP_SW_START1,     INP_SW_START2,
};

static struct {
  int32_t previous[ACTIVITY_TIMERS];
  int64_t changed[ACTIVITY_TIMERS];
  int32_t totals[4];
  // The four button words as they stood when the current game began.
  int32_t snapshot[4];
  int32_t current[4];
  int32_t coin1, coin2;
  int lastMode;
  InputActivityResult result[ACTIVITY_TIMERS];
} g_act;

enum { CAB_MODE_GAME = 1 };

void InputActivitySnapshot(InputActivityRecord* record) {
  if (!record) return;
  const InpState* s = InpGetState();
  for (int i = 0; i < ACTIVITY_TIMERS; i++) record->counter[i] = s->sw[kSwitches[i]];
}

void InputActivityReset() {
  int64_t now = SysTimeUtc();
  for (int64_t& t : g_act.changed) t = now;
  memset(g_act.totals, 0, sizeof(g_act.totals));
  memset(g_act.current, 0, sizeof(g_act.current));
  memset(g_act.result, 0, sizeof(g_act.result));
}

void InputActivityStepFrom(const InputActivityRecord* record) {
  if (!record) return;
  int64_t now = SysTimeUtc();
  for (int i = 0; i < ACTIVITY_TIMERS; i++) {
    // previous starts at 0, so a word that is already non-zero counts as a change at the first
    // step.
    if (record->counter[i] != g_act.previous[i]) g_act.changed[i] = now;
    g_act.previous[i] = record->counter[i];
  }
}

int InputActivityStep() {
  InputActivityRecord rec;
  InputActivitySnapshot(&rec);
  int mode = AudGetHooks()->cabMode();
  if (mode != g_act.lastMode) {
    if (mode == CAB_MODE_GAME) {
      memcpy(g_act.snapshot, rec.counter, sizeof(g_act.snapshot));
    } else if (g_act.lastMode == CAB_MODE_GAME) {
      // Leaving a game books its count, as of the last step in game mode, into the totals;
      // clearing current keeps it from being added twice.
      for (int i = 0; i < 4; i++) g_act.totals[i] += g_act.current[i];
      memset(g_act.current, 0, sizeof(g_act.current));
    }
    g_act.lastMode = mode;
  }
  // Recomputed from the snapshot at each step, not accumulated: snapshot 10 and word 16 give 6,
  // which is three presses with their releases.
  if (mode == CAB_MODE_GAME)
    for (int i = 0; i < 4; i++) g_act.current[i] = abs(rec.counter[i] - g_act.snapshot[i]);
  InputActivityStepFrom(&rec);
  g_act.coin1 = rec.counter[4];
  g_act.coin2 = rec.counter[5];
  return 1;
}

static void Flag(InputActivityResult* r, int code, float value) {
  r->flagged = 1;
  r->code = code;
  r->value = value;
}

int InputActivityEvaluate() {
  int64_t now = SysTimeUtc();
  for (int i = 0; i < ACTIVITY_TIMERS; i++) {
    InputActivityResult* r = &g_act.result[i];
    *r = {};
    // Whole minutes, cut down: 1499 seconds give 24 and are not idle yet, 1500 give 25 and are.
    int64_t minutes = (now - g_act.changed[i]) / 60;
    bool idle = minutes > ACTIVITY_IDLE_MINUTES;
    if (i < 2) {
      int32_t d = g_act.totals[i] - g_act.totals[i + 2];
      if (d > ACTIVITY_DRIFT) Flag(r, ACTIVITY_BUTTON_AHEAD, float(d));
      else if (d < ACTIVITY_DRIFT) Flag(r, ACTIVITY_BUTTON_BEHIND, float(d));
      // A result holds one code, so idleness replaces a drift code set just before.
      if (idle) Flag(r, ACTIVITY_BUTTON_IDLE, float(minutes));
    } else if (i < 4) {
      if (idle) Flag(r, ACTIVITY_P2_BUTTON_IDLE, float(minutes));
    } else if (i < 6) {
      // Coin drift takes precedence over idleness and shows in both coin results. The words count
      // edges, so a difference of 100 is 50 pulses.
      int32_t d = abs(g_act.coin1 - g_act.coin2);
      if (d >= ACTIVITY_DRIFT) Flag(r, ACTIVITY_COIN_DRIFT, float(d));
      else if (idle) Flag(r, ACTIVITY_COIN_IDLE, float(minutes));
    } else if (idle) {
      Flag(r, ACTIVITY_START_IDLE, float(minutes));
    }
  }
  return ACTIVITY_TIMERS;
}

const InputActivityResult* InputActivityResults() { return g_act.result; }

// Only the four button counters are written; counters 4 to 7 of out keep what they held.
void InputActivityDiff(InputActivityRecord* out, const InputActivityRecord* a,
                       const InputActivityRecord* b) {
  if (!out || !a || !b) return;
  for (int i = 0; i < 4; i++) out->counter[i] = abs(a->counter[i] - b->counter[i]);
}

void InputActivitySum(InputActivityRecord* out, const InputActivityRecord* a,
                      const InputActivityRecord* b) {
  if (!out || !a || !b) return;
  for (int i = 0; i < 4; i++) out->counter[i] = a->counter[i] + b->counter[i];
}
