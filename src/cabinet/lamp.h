// The lamp sequencer: plays tables of steps on the USB I/O board's 16 lamps and 2 outputs. A
// looping sequence started while a finite one runs waits and comes back when that one ends.
#pragma once
#include "game/lamp_step.h"

enum { LAMP_STATES = 18, LAMP_DEFAULT_STEPS = 59, LAMP_DEFAULT_STEP_MS = 70 };

int LampSeqStart(const LampStep* steps, int repeat);  // repeat -1 = forever
int LampSeqStep(int elapsedMs);
void LampSeqStop();
int LampAllOff();
const LampStep* LampDefaultSequence();
// The 18 states as last written: lamps 0..7, output 0, lamps 8..15, output 1.
const uint8_t* LampStates();
int LampSeqRunning();
