// The HUD object "HUDFunc" and its record, the hold word, the per-player HUD states, the number
// and ammunition texts, the health bars and the players' frames.
#include "gunshell/hud.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cabinet/cab.h"
#include "cmdlang/res_load.h"
#include "game/game.h"
#include "game/game_slots.h"
#include "game/gcon.h"
#include "game/scene_player.h"
#include "gunshell/hud_local.h"
#include "gunshell/weapons.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/strgrp.h"
#include "objects/util.h"

// Runs a small state machine per player, kept in the data block of the live "HUDFunc" object.
// HUDMarkPlayerDirty sets a player to pop-in, the next HUDUpdate starts the pop-in sequence, and
// the first health difference after that makes HUDUpdateHealth build the full frame and enter the
// gun state, where ammunition and number texts are refreshed. Texts are remembered by object id,
// while frame pieces are found again by their "p1_" or "p2_" names, so a renamed piece would
// escape removal. Drawing needs HudMayDraw; removal needs just a live record and so still works
// during a hold.
HUDPlayerTotals HUDTotals[HUD_PLAYERS];

namespace {

// Any value other than 0 stops drawing through HudMayDraw.
int gHold;

// The object with its block right behind the header.
struct HUDFuncObj {
  // The header must stay first and the block directly after it, as DataOf casts a plain object
  // pointer to this layout.
  ObjFunc f;
  HUDData data;
};

constexpr char kHudName[] = "HUDFunc";
constexpr char kHudGroup[] = "hud";
constexpr char kBlinkGroup[] = "StrBlink";
constexpr char kNumFont[] = "num_ammo";
constexpr char kAmmoFormat[] = "<f %s><c 0xFFFFFF>%d";
constexpr char kEndlessFormat[] = "<f %s><c 0xFFFFFF>-";
constexpr char kDigitsFormat[] = "<f %s><c 0xFFFFFF>%d%d%d";
constexpr char kNumberSeq[] = "blinkTxtSeq";

// Text places, fractions of the screen, and their flags.
constexpr float kAmmoX[HUD_PLAYERS] = {0.183f, 0.817f}, kAmmoY = 0.036f;
constexpr uint32_t kAmmoFlags[HUD_PLAYERS] = {12, 4};
constexpr float kNumberX[HUD_PLAYERS] = {0.38f, 0.614f}, kNumberY = 0.915f;
constexpr uint32_t kNumberFlags = 8;
constexpr int kNumberMax = 999;

// The health bar, in the marker's units.
constexpr float kBarX[HUD_PLAYERS] = {19.248f, 117.224f};
// The sign gives the direction in which the bar slides as health is lost: player 1 towards lower
// x, player 2 towards higher. At no health they reach -8.762 and 145.234, and the parked places
// lie beyond that.
constexpr float kBarTravel[HUD_PLAYERS] = {-28.01f, 28.01f};
constexpr float kBarParked[HUD_PLAYERS] = {-150.0f, 150.0f};
constexpr float kBarY = 73.685f, kBarZ = 5.0f;
constexpr float kHealthRate = 0.01f;  // of the gap a millisecond
constexpr float kHealthRound = 0.0001f;

// The frame's pieces before the mounted-weapon choice, after the drive bar, and per mode.
struct Piece {
  const char* name;  // after "p1_"
  const char* seq;   // player 1's; player 2's takes a "2" before "PopSeq"
};
// Names may repeat: "cord" occurs here and in kFrameGun with another sequence, so both become
// "p1_cord" and a kill by that name takes both.
const Piece kFrameCommon[] = {{"schematics", "schemPopSeq"}, {"healthBarBk", "hBarBkPopSeq"},
                              {"lock", "kBarPopSeq"},        {"cord", "ucrdsPopSeq"},
                              {"edgeglow", "edgGlwPopSeq"},  {"healthInlay", "hInlayPopSeq"}};
const Piece kFrameMounted1[] = {{"mtd_weapon", "mowpPopSeq"}, {"mounted_gun", "moguPopSeq"}};
const Piece kFrameMounted2[] = {{"htsk_weapon", "mowpPopSeq"}, {"htsk_gun", "moguPopSeq"}};
const Piece kFrameGun[] = {{"ammoBar1", "aBarPopSeq"},        {"cord", "lcrdsPopSeq"},
                           {"secondaryBar", "sBarPopSeq"},    {"lschematics", "lschemPopSeq"},
                           {"weaponInlay", "wInlayPopSeq"},   {"secGlow", "sGlwPopSeq"}};
enum { MOUNTED_NONE = 0, MOUNTED_GUN = 1, MOUNTED_SECOND = 2 };

struct TugPanel {
  const char* name;
  const char* seq;
};
// Spelled out per player, unlike the frame pieces, because the names end in L or R and the score
// back and wires share one sequence. BuildFullFrame looks up entry 1, so the order matters.
const TugPanel kTugPanel[HUD_PLAYERS][3] = {
    {{"tug_killsL", "KillPopSeq"}, {"tug_scoreBkL", "tugSBPopSeq"}, {"tug_wiresL", "tugSBPopSeq"}},
    {{"tug_killsR", "Kill2PopSeq"}, {"tug_scoreBkR", "tugSBPopSeq"}, {"tug_wiresR", "tugSBPopSeq"}}};

HUDData* DataOf(Obj* o) { return &reinterpret_cast<HUDFuncObj*>(o)->data; }

// An object of the right name is not enough: it must also be alive and run HUDUpdate. This guards
// the cast in DataOf.
bool IsHudObject(Obj* o) {
  return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_FUNC && !(o->lnk.flags & OBJF_KILLED) &&
         reinterpret_cast<ObjFunc*>(o)->fn == reinterpret_cast<ObjCallbackFn>(&HUDUpdate);
}

struct NameWalk {
  const char* name;
  size_t prefix;  // 0: the whole name must match
  int signal;     // 0: killed
  int count;
};
int DispByName(Obj* o, void* arg) {
  auto* w = static_cast<NameWalk*>(arg);
  if (o->lnk.sub != OBJ_DISP || (o->lnk.flags & OBJF_KILLED)) return 0;
  const char* name = reinterpret_cast<ObjHead*>(o)->name;
  bool match = w->prefix ? strncmp(name, w->name, w->prefix) == 0 : strcmp(name, w->name) == 0;
  if (!match) return 0;
  if (w->signal) ObjSignalOrKill(o, w->signal, 0);
  else ObjKill(o);
  w->count++;
  return 0;
}
// Removes display objects by exact name (prefix 0) or by their first characters, and returns how
// many matched. Signal 0 kills outright; another value goes through ObjSignalOrKill.
int WalkDisp(const char* name, size_t prefix, int signal) {
  NameWalk w = {name, prefix, signal, 0};
  ObjForEach(DispByName, &w, OBJWALK_LEVELS, OBJWALK_SKIP_KILLED);
  return w.count;
}

void KillPlayerPrefix(int player) {
  char prefix[8];
  snprintf(prefix, sizeof prefix, "%s_", HudTag(player));
  WalkDisp(prefix, strlen(prefix), 0);
}

// The prefix kill misses these two: their names have no underscore after the tag, and they are not
// display objects.
void KillMarkerAndPopIn(int player) {
  char name[HUD_NAME];
  snprintf(name, sizeof name, "%sBarMk", HudTag(player));
  ObjKillAllByName(name, OBJ_MRK);
  snprintf(name, sizeof name, "%sGUICreate", HudTag(player));
  ObjKillAllByName(name, OBJ_SEQ);
}

ObjGrp* HudGroup() {
  // Several groups may carry the name, some killed or inactive. The walk goes on to the first
  // usable one, and a new group is created when none is left.
  for (int n = 0;; n++) {
    Obj* o = ObjFindByTypeName(nullptr, OBJ_GRP, kHudGroup, n);
    if (!o) break;
    if (!(o->lnk.flags & (OBJF_KILLED | OBJF_INACTIVE))) return reinterpret_cast<ObjGrp*>(o);
  }
  return StrGrpCreateAt(kHudGroup, nullptr, kHudMarkCam);
}

Obj* AddHudText(const char* text, float x, float y, uint32_t flags) {
  ObjGrp* g = HudGroup();
  if (!g) return nullptr;
  ObjStr* s = StrGrpFAddTextOnCam(text, x, y, flags, &g, kHudMarkCam);
  return s ? &s->h.o : nullptr;
}

// Redraws the count when it differs from the one shown, for a player whose cabinet record has the
// report flag.
void UpdateAmmo(int player, const HUDPlayerFields& f) {
  GunPlayerState& gun = GunPlayerStates[player];
  CabPlayer* rec = CabGetPlayer(player);
  if (gun.rounds == *f.shownAmmo || !rec || !(rec->flags & CAB_PLAYER_REPORT)) return;
  HudKillId(f.ammoText);
  char text[HUD_TEXT];
  if (gun.rounds >= HUD_ENDLESS_FROM) {
    snprintf(text, sizeof text, kEndlessFormat, kNumFont);
    // Writes back to the gun's own state. The shown value below then equals it, so an endless gun
    // is not redrawn on the next pass.
    gun.rounds = HUD_ENDLESS;
  } else {
    snprintf(text, sizeof text, kAmmoFormat, kNumFont, gun.rounds);
  }
  Obj* t = AddHudText(text, kAmmoX[player], kAmmoY, kAmmoFlags[player]);
  *f.ammoText = t ? int32_t(t->oid) : 0;
  *f.shownAmmo = gun.rounds;
}

void Digits(int value, char* text, int size, const char* font) {
  // Three digits are printed whatever the value: 47 gives 047, 1234 is held to 999 and a negative
  // number gives 000.
  int v = std::clamp(value, 0, kNumberMax);
  snprintf(text, size_t(size), kDigitsFormat, font, v / 100, v / 10 % 10, v % 10);
}

// A changed number is drawn only once the icons were cleared (seen -1); every change is noted.
void UpdateNumber(int player, const HUDPlayerFields& f, const GamePlayerSlotRec& slot) {
  if (slot.hudNumber == *f.numberSeen) return;
  // While the seen value is 0 or more, a new number is noted but the old text stays.
  // HUDClearPlayerIcons sets it back to -1, which opens the way for the next drawing.
  if (*f.numberSeen < 0) {
    ObjKillAllByName(kBlinkGroup, OBJ_GRP);
    *f.numberValue = slot.hudNumber;
    HudKillId(f.numberText);
    char text[HUD_TEXT];
    Digits(slot.hudNumber, text, sizeof text, kNumFont);
    Obj* t = AddHudText(text, kNumberX[player], kNumberY, kNumberFlags);
    if (t) ObjCreateSeqByName(t, kNumberSeq, nullptr);
    *f.numberText = t ? int32_t(t->oid) : 0;
  }
  *f.numberSeen = slot.hudNumber;
}

void PopIn(int player, HUDData* data, const HUDPlayerFields& f, const GamePlayerSlotRec& slot) {
  char text[HUD_TEXT];
  snprintf(text, sizeof text, "ani(- %sGUICreate)", HudTag(player));
  ObjExecString(text, nullptr, nullptr);
  *f.state = HUD_STATE_POPPED;
  *f.shownHealth = slot.health;
  // The whole tug is built once both players are past pop-in. If both start in the same pass,
  // player 0 still sees the other waiting and makes just a side panel; player 1 then finds player
  // 0 popped and builds the tug.
  int other = 1 - player;
  if (GamePlayerIsPlaying(other) == 1 && *HUDFields(data, other).state != HUD_STATE_POP_IN) {
    HUDBuildTug();
  } else {
    HudTugSidePanel(player);
  }
}

void UpdatePlayer(int player, HUDData* data) {
  HUDPlayerFields f = HUDFields(data, player);
  GamePlayerSlotRec* slot = GamePlayerSlot(player);
  if (!slot) return;
  // The states are compared by order, so the enum's sequence matters: popped lies between pop-in
  // and gun.
  if (*f.state > HUD_STATE_POPPED) {
    if (*f.state == HUD_STATE_GUN && GameGetMountedWeapon() == MOUNTED_NONE) UpdateAmmo(player, f);
    UpdateNumber(player, f, *slot);
  } else if (*f.state == HUD_STATE_POP_IN) {
    PopIn(player, data, f, *slot);
  }
  // Pending health holds the bar back. A fresh pop-in takes over the slot's health as shown, so no
  // step follows in the same pass.
  if (*f.shownHealth != slot->health && slot->healthPending < 0) HUDUpdateHealth(player, data, slot);
}

void CreateFramePieces(int player, const Piece* pieces, size_t count) {
  char name[HUD_NAME], seq[HUD_NAME];
  for (size_t i = 0; i < count; i++) {
    snprintf(name, sizeof name, "%s_%s", HudTag(player), pieces[i].name);
    HudPopSeq(player, pieces[i].seq, seq, sizeof seq);
    HudCreatePiece(name, seq);
  }
}

// Moves the shown health towards the target by a share of the gap, never past it. With a 16 ms
// step, 100 falling to 50 gives 100 - 0.16 * 50 = 92, and 50 rising to 100 gives 50 + 1 + 8 = 59.
// The extra 1 is needed because the caller cuts the result to an integer, which would otherwise
// stall a small rise.
float NextHealth(float c, float d) {
  float t = float(FrameStepMs);
  if (d < c) return std::max(c - kHealthRate * t * (c - d), d);
  if (d > c) return std::min(c + 1 + kHealthRate * t * (d - c), d);
  return d;
}

// Replaces the pop-in by the full frame. Old pieces are killed first, since the new ones use the
// same names.
void BuildFullFrame(int player, HUDData* data, const HUDPlayerFields& f, const GamePlayerSlotRec& slot) {
  KillMarkerAndPopIn(player);
  ObjKillAllByName(kBlinkGroup, OBJ_GRP);
  KillPlayerPrefix(player);
  HUDBuildFrame(player);
  *f.state = HUD_STATE_GUN;
  CabPlayer* rec = CabGetPlayer(player);
  if (rec && *f.shownHealth != slot.health) HUDDrawAmmoBar(player, rec->weapon, HUD_AMMO_SETUP);
  if (rec) HUDDrawSecondary(player, rec->param, nullptr, HUD_AMMO_SETUP);
  int other = 1 - player;
  if (*HUDFields(data, other).state >= HUD_STATE_POPPED) return;
  // The tug is completed for an opponent who has not popped in: a side panel if that player is
  // absent and has none yet, otherwise the full tug unless "tug_blue" shows that it already
  // stands.
  if (GamePlayerIsPlaying(other) != 1 && !ObjFindDispByName("%s", kTugPanel[other][1].name)) {
    HudTugSidePanel(other);
  } else if (!ObjFindDispByName("tug_blue")) {
    HudKillTug();
    HUDBuildTug();
  }
}

void PlaceHealthBar(int player, const char* suffix, const char* seq, float x) {
  char text[HUD_TEXT];
  if (seq) {
    snprintf(text, sizeof text, "create(%s_%s .f=d2 .v .s=%s .shader=shader1 .nsr .blend .lb)", HudTag(player),
             suffix, seq);
  } else {
    snprintf(text, sizeof text, "create(%s_%s .f=d2 .v .shader=shader1 .nsr .blend .lb)", HudTag(player), suffix);
  }
  HudCreateAt(text, x, kBarY, kBarZ);
}

}  // namespace

// ---- Shared helpers ----------------------------------------------------------------------------

bool HudValidPlayer(int player) { return player == 0 || player == 1; }

// A hold or a loading scene blocks drawing here, but HudLiveData ignores both, so cleanup can go
// on meanwhile.
bool HudMayDraw() { return GameHudActive() == 1 && gHold == 0 && GameSceneIsLoading() != 1; }

HUDData* HudLiveData() { return GameHudActive() == 1 ? HUDGetData() : nullptr; }

const char* HudTag(int player) { return player == 0 ? "p1" : "p2"; }

// Id 0 means no object. An id whose object is gone or killed also gives null, so stored ids may be
// stale.
Obj* HudLive(int32_t id) {
  if (id == 0) return nullptr;
  Obj* o = ObjFindById(uint32_t(id));
  return o && !(o->lnk.flags & OBJF_KILLED) ? o : nullptr;
}

// Clears the stored id even when the object is already gone. The pointer itself must not be null.
void HudKillId(int32_t* id) {
  if (Obj* o = HudLive(*id)) ObjKill(o);
  *id = 0;
}

void HudMark(const char* name) { ObjSetMark(name); }

void HudCreatePiece(const char* name, const char* sequence) {
  char text[HUD_TEXT];
  if (sequence) {
    snprintf(text, sizeof text, "create(%s .f=d2 .s=%s .v .shader=shader1 .nsr .blend .lb)", name, sequence);
  } else {
    snprintf(text, sizeof text, "create(%s .f=d2 .v .shader=shader1 .nsr .blend .lb)", name);
  }
  ObjExecString(text, nullptr, nullptr);
}

ObjVel* HudCreateAt(const char* text, float x, float y, float z, float scale) {
  ObjPlacement place = {{x, y, z}, {0, 0, 0}, {scale, scale, scale}};
  ObjVel* vel = nullptr;
  ObjExecStringSetVel(text, &place, &vel, nullptr);
  return vel;
}

// Player 2's name gets a "2" before "PopSeq": "schemPopSeq" becomes "schem2PopSeq". Player 1's
// name, or one without "PopSeq", is copied as it is.
void HudPopSeq(int player, const char* base, char* out, int size) {
  const char* pop = strstr(base, "PopSeq");
  if (player == 0 || !pop) {
    snprintf(out, size_t(size), "%s", base);
    return;
  }
  snprintf(out, size_t(size), "%.*s2%s", int(pop - base), base, pop);
}

int HudKillDisp(const char* name) { return WalkDisp(name, 0, 0); }

void HudTugSidePanel(int player) {
  if (!HudValidPlayer(player)) return;
  HudMark(kHudMarkCam);
  for (const TugPanel& p : kTugPanel[player]) HudCreatePiece(p.name, p.seq);
}

// Keeps the scale above zero, at 0.0001 or more, and sets the flag that marks the scale as in use.
void HudScaleX(ObjVel* vel, float scale) {
  constexpr float kLeastDrawn = 1e-4f;
  vel->scale[0] = std::max(scale, kLeastDrawn);
  vel->velFlags |= VELF_SCALE;
}

void HudKillTug() { WalkDisp("tug_", strlen("tug_"), 0); }

// ---- The object and its record -------------------------------------------------------------------

HUDPlayerFields HUDFields(HUDData* d, int player) {
  if (!d || !HudValidPlayer(player)) return HUDPlayerFields{};
  if (player == 0)
    return {&d->p1AmmoText,   &d->p1ShownAmmo,   &d->p1ItemText,   &d->p1ItemValue, &d->p1NumberText,
            &d->p1ExtraText,  &d->p1NumberValue, &d->p1NumberSeen, &d->p1State,     &d->p1ShownHealth,
            &d->p1JoinPrompt, &d->p1JoinAnim,    &d->p1Spare};
  return {&d->p2AmmoText, &d->p2ShownAmmo,   &d->p2ItemText,   &d->p2ItemValue, &d->p2NumberText,
          nullptr,        &d->p2NumberValue, &d->p2NumberSeen, &d->p2State,     &d->p2ShownHealth,
          &d->p2JoinPrompt, &d->p2JoinAnim,  &d->p2Spare};
}

// The routine and the size of its block are registered under the same name; the block is what
// DataOf later reads as HUDData.
int HUDInstallRoutine() {
  if (ResSetCompiledRoutine(kHudName, reinterpret_cast<ResRoutineFn>(&HUDUpdate)) < 0) return -1;
  return ResSetCompiledBlock(kHudName, sizeof(HUDData));
}

void HudSetHold(int value) { gHold = value; }
int HudGetHold() { return gHold; }

// Player -1 clears both players' totals; other invalid numbers do nothing.
void HUDClearStats(int player) {
  if (HudValidPlayer(player)) HUDTotals[player] = HUDPlayerTotals{};
  else if (player == -1) memset(HUDTotals, 0, sizeof HUDTotals);
}

void HUDGameReset() {
  HudSetHold(0);
  HUDClearStats(-1);
}

void HUDPlayerJoined(int player) {
  if (!HudValidPlayer(player)) return;
  HUDMarkPlayerDirty(player);
  // In game mode the other player's totals are kept; in other modes a join clears both.
  HUDClearStats(GameGetCabMode() == CAB_MODE_GAME ? player : -1);
}

// Takes the tug down as a whole, then puts back the remaining player's side if that player is
// still in.
void HUDPlayerLeft(int player) {
  if (!HudValidPlayer(player)) return;
  HUDClearPlayerIcons(player);
  if (!HudLiveData()) return;
  HudKillTug();
  int other = 1 - player;
  if (GamePlayerIsPlaying(other) == 1) HudTugSidePanel(other);
}

HUDData* HUDGetData() {
  Obj* o = GameObjFindByName(kHudName, OBJ_FUNC);
  return IsHudObject(o) ? DataOf(o) : nullptr;
}

HUDData* HUDMarkPlayerDirty(int player) {
  HUDData* d = HudLiveData();
  if (!d || !HudValidPlayer(player)) return nullptr;
  *HUDFields(d, player).state = HUD_STATE_POP_IN;
  return d;
}

int HUDPlayerState(int player) {
  HUDData* d = HudLiveData();
  return d && HudValidPlayer(player) ? *HUDFields(d, player).state : HUD_STATE_OFF;
}

// The number is drawn again after this, since a seen value of -1 is what UpdateNumber waits for.
void HUDClearPlayerIcons(int player) {
  HUDData* d = HudLiveData();
  if (!d || !HudValidPlayer(player)) return;
  HUDPlayerFields f = HUDFields(d, player);
  HudKillId(f.numberText);
  if (f.extraText) HudKillId(f.extraText);
  *f.numberSeen = -1;
}

// Takes down one player's texts, marker, pop-in sequence and frame, then switches the state off so
// HUDUpdate draws nothing more until the player is marked dirty. The number text is left to
// HUDClearPlayerIcons.
void HUDRemovePlayerGUI(int player) {
  HUDData* d = HudLiveData();
  if (!d || !HudValidPlayer(player)) return;
  HUDPlayerFields f = HUDFields(d, player);
  HudKillId(f.ammoText);
  HudKillId(f.itemText);
  *f.shownAmmo = *f.itemValue = 0;
  KillMarkerAndPopIn(player);
  HUDKillPlayerObjects(player);
  *f.state = HUD_STATE_OFF;
  *f.spare = 0;
}

void HUDKillPlayerObjects(int player) {
  if (!HudValidPlayer(player) || !HudLiveData()) return;
  char prefix[8];
  snprintf(prefix, sizeof prefix, "%s_", HudTag(player));
  // Pieces are signalled here instead of killed at once as in KillPlayerPrefix.
  WalkDisp(prefix, strlen(prefix), HUD_SIGNAL_REMOVE);
}

void HUDUpdate(Obj* hud) {
  if (!IsHudObject(hud) || !HudMayDraw()) return;
  HUDData* data = DataOf(hud);
  for (int player = 0; player < HUD_PLAYERS; player++)
    if (GamePlayerIsPlaying(player) == 1) UpdatePlayer(player, data);
}

// Takes one step of the health bar, building the full frame first if it is not up yet. The bars
// are killed and made anew at each step.
void HUDUpdateHealth(int player, HUDData* data, GamePlayerSlotRec* slot) {
  if (!data || !slot || !HudValidPlayer(player) || !HudMayDraw()) return;
  HUDPlayerFields f = HUDFields(data, player);
  float c = float(*f.shownHealth);
  float next = NextHealth(c, float(slot->health));
  // Must run before the shown health is stored, because BuildFullFrame compares the old value with
  // the slot's to decide on the ammunition bar.
  if (*f.state < HUD_STATE_GUN) BuildFullFrame(player, data, f, *slot);
  *f.shownHealth = int32_t(next + kHealthRound);
  constexpr float kFull = HUD_HEALTH_FULL;
  float missing = (kFull - next) / kFull;
  // At half health player 1's bar stands at 19.248 - 28.01 * 0.5 = 5.243. Parking goes by the
  // health shown before this step.
  float x = c < 1 ? kBarParked[player] : kBarX[player] + kBarTravel[player] * missing;
  char name[HUD_NAME];
  snprintf(name, sizeof name, "%s_healthBar", HudTag(player));
  // Names are matched whole, so "p1_healthBarBk" of the frame survives.
  HudKillDisp(name);
  snprintf(name, sizeof name, "%s_healthBar2", HudTag(player));
  HudKillDisp(name);
  snprintf(name, sizeof name, "%sBarMk", HudTag(player));
  // The bar's coordinates are in the marker's units, so the mark is set before anything is placed.
  HudMark(name);
  PlaceHealthBar(player, "healthBar2", nullptr, x);
  // The pulsing bar is added only when the shown health has reached the real one.
  if (slot->health == *f.shownHealth) PlaceHealthBar(player, "healthBar", "pulseSeq", x);
}

// Order matters: the marker and the drive bar are made under the camera mark, then the mark moves
// to the new marker and the remaining pieces are created under it. The mounted weapon picks the
// last set.
void HUDBuildFrame(int player) {
  if (!HudValidPlayer(player) || !HudLiveData()) return;
  HudMark(kHudMarkCam);
  char text[HUD_TEXT], name[HUD_NAME], seq[HUD_NAME];
  snprintf(text, sizeof text, "create(%sBarMk .t=mrk .lb)", HudTag(player));
  ObjExecString(text, nullptr, nullptr);
  snprintf(name, sizeof name, "%s_driveBar", HudTag(player));
  HudPopSeq(player, "drvBarPopSeq", seq, sizeof seq);
  HudCreatePiece(name, seq);
  snprintf(text, sizeof text, "mark(%sBarMk)", HudTag(player));
  ObjExecString(text, nullptr, nullptr);
  CreateFramePieces(player, kFrameCommon, std::size(kFrameCommon));
  switch (GameGetMountedWeapon()) {
    case MOUNTED_GUN: CreateFramePieces(player, kFrameMounted1, std::size(kFrameMounted1)); break;
    case MOUNTED_SECOND: CreateFramePieces(player, kFrameMounted2, std::size(kFrameMounted2)); break;
    default: CreateFramePieces(player, kFrameGun, std::size(kFrameGun)); break;
  }
}
