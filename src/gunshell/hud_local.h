// What the HUD's files share: the gate every drawing passes, object ids that may have died, the
// command strings of the pieces and the players' names.
#pragma once
#include <cstdint>

#include "gunshell/hud.h"

struct Obj;
struct ObjVel;

enum { HUD_TEXT = 160, HUD_NAME = 48 };
// Signals of the pieces' sequences: leave (the gun icon) and the player's pieces going away.
enum { HUD_SIGNAL_LEAVE = 1, HUD_SIGNAL_REMOVE = 3 };
constexpr char kHudMarkCam[] = "cam3";

bool HudValidPlayer(int player);
// The game's HUD-active flag is 1, the hold is off and no scene loads.
bool HudMayDraw();
// The record when the object exists and the game's HUD is the gun HUD; else null.
HUDData* HudLiveData();
const char* HudTag(int player);  // "p1" or "p2"
// The object of an id while it lives; null for 0, a freed id or a killed object.
Obj* HudLive(int32_t id);
// Kills the id's object while it lives and clears the id.
void HudKillId(int32_t* id);
void HudMark(const char* name);
// "create(NAME .f=d2 .s=SEQ .v .shader=shader1 .nsr .blend .lb)" (no .s= without a sequence).
void HudCreatePiece(const char* name, const char* sequence);
// A command text run with its object placed; the made object's vel, or null.
ObjVel* HudCreateAt(const char* text, float x, float y, float z, float scale = 1.0f);
// The sequence name of player 2: the "2" goes before "PopSeq" ("drvBarPopSeq" -> "drvBar2PopSeq").
void HudPopSeq(int player, const char* base, char* out, int size);
// Kills every live display object of that exact name, at any depth. The number killed.
int HudKillDisp(const char* name);
// A player's side panel of the tug-of-war meter, at "cam3".
void HudTugSidePanel(int player);
// Sets a vel's x scale where the drawing takes it (a scale of exactly 0 would draw as 1, so the
// least drawn is a sliver).
void HudScaleX(ObjVel* vel, float scale);
void HudKillTug();
