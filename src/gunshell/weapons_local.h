// What the weapons' files share.
#pragma once
#include "gunshell/weapons.h"

// Output channel modes of a gun (GunSetOutputMode).
enum { GUN_OUTPUT_OFF = 0, GUN_OUTPUT_SINGLE = 1, GUN_OUTPUT_REPEAT = 2 };

void GunPlay(const char* name);
void GunPlayFor(int player, const char* p0, const char* p1);
// One more shot of the player: its counter and its game record's shots fired.
void GunCountShot(int player);
