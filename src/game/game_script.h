// The argument reading of the game's script functions ("fc" entries of "sys"): arguments in order
// up to the list's ")", variable tokens naming cells of the calling program's parameter array.
#pragma once
#include "cmdlang/resp.h"
#include "core/result.h"

enum { GAME_SC_MISSING = Q7_END_OF_TEXT, GAME_SC_TOKEN = 8 };

// The next argument as respGetArg reads it; GAME_SC_MISSING, reading nothing, when the list has
// ended.
int GameScArg(RespCtx* ctx, int letter, int size, void* out);
// The calling program's parameter array: the count (0 without one) and its cells.
int GameScParams(RespCtx* ctx, RespCell** cells);
// The cell that "$n" names (n below the count), else null.
RespCell* GameScVar(RespCtx* ctx, const char* token);
// An index token: "$n" or (allowPlain) a plain number; -1 for anything else.
int GameScIndex(const char* token, bool allowPlain);
// fcRandSndVol's volume at a distance from the camera: 0 beyond 150, else the level less 60 plus
// the distance's share of 60, cut toward zero, never below 0.
int GameScVolumeAt(float distance, int level);
// Puts the 27 functions into "sys".
void GameScriptInstall();
