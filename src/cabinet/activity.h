// The input-activity monitor: minutes since each of eight cabinet inputs last changed, and the
// drift between paired inputs, as signs of a dead or stuck switch. Offered to the menus; the frame
// does not step it.
#pragma once
#include <cstdint>

enum { ACTIVITY_TIMERS = 8, ACTIVITY_IDLE_MINUTES = 24, ACTIVITY_DRIFT = 100 };

struct InputActivityRecord {
  int32_t counter[ACTIVITY_TIMERS];  // switches 18, 17, 21, 20, 25, 26, 7, 8
};
struct InputActivityResult {
  int32_t flagged;
  int32_t code;   // 1..7
  float value;
};
enum {
  ACTIVITY_COIN_DRIFT = 1, ACTIVITY_COIN_IDLE = 2, ACTIVITY_BUTTON_AHEAD = 3,
  ACTIVITY_BUTTON_BEHIND = 4, ACTIVITY_BUTTON_IDLE = 5, ACTIVITY_P2_BUTTON_IDLE = 6,
  ACTIVITY_START_IDLE = 7,
};

void InputActivityReset();
int InputActivityStep();
void InputActivityStepFrom(const InputActivityRecord* record);
void InputActivitySnapshot(InputActivityRecord* record);
int InputActivityEvaluate();
const InputActivityResult* InputActivityResults();
void InputActivityDiff(InputActivityRecord* out, const InputActivityRecord* a,
                       const InputActivityRecord* b);
void InputActivitySum(InputActivityRecord* out, const InputActivityRecord* a,
                      const InputActivityRecord* b);
