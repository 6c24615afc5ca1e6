// The waits of the shell's screens that a player cuts short: the game's input wake callback (a
// start or player button) and, beside it, a change of the credits (a coin).
#pragma once
#include "core/proc.h"

enum { GUN_WAKE_SLEEP = 1, GUN_WAKE_CHECK = 2, GUN_WAKE_MARKS = 8 };

// The wake callback of the screens' processes: GameInputWakeCallback's answer, or -1 at a check
// when the credits differ from what they were when the wait began.
int GunScreenWake(Proc* proc, int op);
// A wait of ticks x 16 ms that an input or coin cuts short (the process's wake callback becomes
// GunScreenWake); false when it was cut short.
bool GunScreenWait(Proc* self, int ticks);
