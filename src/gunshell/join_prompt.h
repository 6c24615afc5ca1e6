// The join prompt on the side of a player who is not in the game: "PRESS START" / "TO JOIN" once
// the credits pay for a game, else "INSERT", the missing money and "TO JOIN". The prompt is a text
// group whose id the HUD's data keeps per player (HUDData), with the player's join animation flag
// (1: the animation goes with the prompt); without the HUD there is no prompt; the script
// function HUDJoinCommand draws it again whenever the credits change, and a joining player's
// prompt goes (HUDRemoveJoinPrompt, through the game's hook).
#pragma once
#include <cstdint>

#include "objects/obj.h"

struct RespCtx;

// The credits that pay for a game: adjustment 9.
int HUDJoinPrice();
// Builds the player's prompt afresh (none for a player in the game).
void HUDShowJoinPrompt(int player);
// fc(HUDJoinCommand $n text player JOIN): for the keyword "JOIN" (any case) and player 0 or 1,
// shows the prompt when there is none or it died, or again when the credits differ from those
// remembered in the caller's variable $n. 0.
int HUDJoinCommand(Obj* object, RespCtx* parser);
// The player's join animation (when its flag is 1) and prompt go; the kill's result, 0 when
// there was no prompt.
int HUDRemoveJoinPrompt(int player);
// Kills the sequence objects of the player's join animation ("plMsgJoinP1", "plMsgJoinP2").
int HUDStopJoinAnim(int player);
