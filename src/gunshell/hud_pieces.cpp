// The HUD's pieces: the primary weapon's ammunition bar (its icon, bullet strip, the cover over
// the spent part and an ejected live bullet a shot), the secondary item row, the mounted-weapon
// frames, the lock bar, the tug-of-war meter and the blinking numbers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cabinet/cab.h"
#include "core/rand.h"
#include "game/game_script.h"
#include "game/game_slots.h"
#include "gunshell/hud.h"
#include "gunshell/hud_local.h"
#include "gunshell/weapons.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "objects/strgrp.h"
#include "objects/util.h"

// Draws and clears the gun HUD's pieces by building command strings, running them at a marker and
// adjusting the vel of the object made. HUDDrawAmmoBar chooses by state and mode what happens and
// leaves the placing to DrawPrimary; MountedFrame returns through it when the weapon in use is not
// a mounted one. Most pieces are found again by name, so the names used to make and to remove them
// must agree. The tug meter instead keeps object ids in HUDData, and HUDTugStep must be called
// repeatedly to move it. Drawing stops during a hold, but HUDRemovePrimary and HUDRemoveSecondary
// still work.
float HUDTazerCharge[HUD_PLAYERS];

namespace {

// The values index kPrimary and the layout tables below, so a new kind needs a row in all of them
// and a larger KIND_ROWS. Rows 2 and 6 have no name here and are reached by number.
enum { KIND_SHOTGUN = 0, KIND_OTHER = 1, KIND_TAZER = 4, KIND_TURRET = 5, KIND_SEEKER = 3, KIND_ROWS = 7 };
enum { ITEM_KINDS = 9 };

// The primary kinds' names after "p1_" / "p2_"; the Tazer has no live bullet.
struct PrimaryNames {
  const char* icon;
  const char* strip;
  const char* live;
  int perStrip;  // 0: the Tazer's charge
};
// Row 3 shares its names with row 1, and row 5 its strip and live bullet with row 2, though their
// layouts differ. Since pieces are found by name, a change between such kinds takes the new layout
// only if the old pieces are removed first.
const PrimaryNames kPrimary[KIND_ROWS] = {
    {"Gun_SG", "Bullets_SG", "LvBull_SG", 19},     {"Gun_AR", "Bullets_AR", "LvBull_AR", 30},
    {"Gun_MG", "Bullets_MG", "LvBull_MG", 30},     {"Gun_AR", "Bullets_AR", "LvBull_AR", 30},
    {"Gun_Tazer", "Charge_Tazer", nullptr, 0},     {"Gun_Turret", "Bullets_MG", "LvBull_MG", 30},
    {"Gun_HG", "Bullets_HG", "LvBull_HG", 29},
};
// Per-kind layout: strip width, the players' strip offsets and cover offsets.
constexpr float kStripWidth[KIND_ROWS] = {0.705f, 0.453f, 0.453f, 0.1376f, 0.453f, 0.4685f, 0};
constexpr float kStripOffset[HUD_PLAYERS][KIND_ROWS] = {{0.26f, 0.1f, 0.19f, -0.04f, 0.1f, 0.11f, 0},
                                                        {0.2f, 0.04f, 0.08f, -0.1f, 0.04f, 0.05f, 0}};
constexpr float kCoverOffset[HUD_PLAYERS][KIND_ROWS] = {{0.26f, 0.19f, 0.19f, -0.04f, 0.1f, 0.11f, 0},
                                                        {0.32f, 0.19f, 0.19f, -0.1f, 0.04f, 0.05f, 0}};
constexpr float kCoverStub = 0.87f, kCoverLength = 14.49f;
constexpr float kStripHalfGap = 6.81f;
constexpr float kTazerWide = 0.94f, kTazerChargeStep = 0.2f;

// Where the bar stands at the player's marker.
constexpr float kBarX[HUD_PLAYERS] = {19.8f, 117.1f};
constexpr float kBarY = 3.073f, kStripZ = 13.0f, kCoverZ = 14.0f, kLiveZ = 15.0f;
// The live bullet's drift (units a millisecond) and fall.
constexpr float kLiveSpeedX[HUD_PLAYERS][2] = {{-0.01f, -0.006f}, {0.006f, 0.01f}};
constexpr float kLiveUp[2] = {0.045f, 0.055f}, kLiveSpin[2] = {-0.025f, -0.005f};
constexpr float kLiveGravity = -0.0002f;

// The secondary kinds: icon and item names after "p1_" (player 2's sticky bomb is its own), the
// icon angles; items alternate between the two angles of a pair.
struct SecondaryNames {
  const char* icon;
  const char* item[HUD_PLAYERS];
  float angles[HUD_PLAYERS][2];
};
constexpr float kUp = 1.5708f;
const SecondaryNames kSecondary[ITEM_KINDS + 1] = {
    {"Specl_StkyB", {"stickybomb", "stkybomb"}, {{kUp, kUp}, {kUp, kUp}}},
    {"Specl_EMP", {"EMP", "EMP"}, {{2.0944f, 0.5236f}, {1.0472f, -0.5236f}}},
    {"Specl_StkyM", {"stkymine", "stkymine"}, {{kUp, kUp}, {kUp, kUp}}},
    {"text_nades", {"newgrenade", "newgrenade"}, {{kUp, kUp}, {kUp, kUp}}},
    {"Specl_FGrnd", {"newgrenade", "newgrenade"}, {{kUp, kUp}, {kUp, kUp}}},
    {"Specl_LLnchr", {"linelaunch", "linelaunch"}, {{2.0944f, 0.5236f}, {1.0472f, -0.5236f}}},
    {"Specl_Pwrcel", {"powercell", "powercell"}, {{kUp, kUp}, {kUp, kUp}}},
    {"Specl_Airstr", {"airstrike", "airstrike"}, {{2.0944f, 0.5236f}, {1.0472f, -0.5236f}}},
    {"Specl_Htskr", {"missile", "missile"}, {{2.0944f, 0.5236f}, {1.0472f, -0.5236f}}},
    {"text_nades", {"newgrenade", "newgrenade"}, {{kUp, kUp}, {kUp, kUp}}},  // any other kind
};
constexpr float kItemBase[HUD_PLAYERS] = {31.161f, 105.439f};
constexpr float kItemShift = 42.0f, kItemStep = 3.02f, kItemSlots = 5.0f;
constexpr float kUsedScale = 0.5f;
const char* const kMuzzleFlashes[] = {"muzflash_ylw2", "muzflash_ylw3"};

// The tug-of-war meter.
struct TugPiece {
  const char* name;
  const char* seq;
};
const TugPiece kTug[] = {{"tug_blue", "tugBlPopSeq"},     {"tug_bluetipL", "tugMtrPopSeq"},
                         {"tug_yellow", "tugYlwPopSeq"},  {"tug_yellowtipR", "tugMtrPopSeq"},
                         {"tug_meter", "tugMtrPopSeq"},   {"tug_gauge", "tugGgPopSeq"},
                         {"tug_scoreBkL", "tugSBPopSeq"}, {"tug_killsL", "KillPopSeq"},
                         {"tug_scoreBkR", "tugSBPopSeq"}, {"tug_killsR", "Kill2PopSeq"}};
constexpr double kTugLead = 0.75;
constexpr float kTugJumpAbove = 0.45f, kTugJumpBelow = 0.003f, kTugStep = 0.002f;
constexpr float kTugMeterSpan = 45.423f, kTugMeterBase = -22.849f - 1.55f, kTugMeterStep = 0.090846f;
enum { TUG_MOVING = 0, TUG_SETTLED = 1 };

// The blinking numbers.
constexpr char kBlinkGroup[] = "StrBlink";
constexpr char kBlinkFormat[] = "<f %s><c 0xFFFFFF>%d%d%d";
constexpr char kBlinkFont[] = "suig24";
const char* const kBlinkSeq[HUD_PLAYERS] = {"p1BlinkTxtSeq", "blinkTxtSeq"};
constexpr float kBlinkX[HUD_PLAYERS] = {0.393f, 0.607f}, kBlinkY = 0.918f;
constexpr uint32_t kBlinkFlags = 8;
constexpr int kNumberMax = 999;

// Out-of-range kinds become KIND_OTHER, so callers can index the tables unchecked: -1 and 7 both
// give row 1.
int Row(int kind) { return kind >= 0 && kind < KIND_ROWS ? kind : KIND_OTHER; }
// Out-of-range kinds take the extra last row, 9, which is why kSecondary has ITEM_KINDS + 1
// entries.
int ItemRow(int kind) { return kind >= 0 && kind < ITEM_KINDS ? kind : ITEM_KINDS; }

void PlayerName(int player, const char* name, char* out, size_t size) {
  snprintf(out, size, "%s_%s", HudTag(player), name);
}

Obj* FindDisp(const char* name) { return ObjFindDispByName("%s", name); }

void MarkPlayer(int player) {
  char mark[HUD_NAME];
  snprintf(mark, sizeof mark, "%sBarMk", HudTag(player));
  HudMark(mark);
}

// The record while the pieces may be drawn for that player, else null.
HUDData* Drawable(int player) {
  // A non-null result also vouches for the player number, which callers then use as an array
  // index.
  if (!HudValidPlayer(player) || !HudMayDraw()) return nullptr;
  return HudLiveData();
}

// A player-2 sequence takes its "2" before "Seq" ("mountwpSeq" -> "mountwp2Seq").
void SeqFor(int player, const char* base, char* out, size_t size) {
  const char* seq = strstr(base, "Seq");
  if (player == 0 || !seq) snprintf(out, size, "%s", base);
  else snprintf(out, size, "%.*s2%s", int(seq - base), base, seq);
}

// The motion is random within the ranges above and is written to the vel of the object just made.
// The x ranges have opposite signs, so the two players' bullets fly apart. A kind with a null live
// name draws nothing.
void LiveBullet(int player, const PrimaryNames& names) {
  if (!names.live) return;
  char name[HUD_NAME], text[HUD_TEXT];
  PlayerName(player, names.live, name, sizeof name);
  snprintf(text, sizeof text, "create(%s .shader=shader1 .nsr .blend .s=liveBulletSeq .f=d2 .v .lb)", name);
  MarkPlayer(player);
  ObjVel* v = HudCreateAt(text, kBarX[player], kBarY, kLiveZ);
  if (!v) return;
  v->velocity[0] = RandRange(kLiveSpeedX[player][0], kLiveSpeedX[player][1]);
  v->velocity[1] = RandRange(kLiveUp[0], kLiveUp[1]);
  v->angVelocity[2] = RandRange(kLiveSpin[0], kLiveSpin[1]);
  v->acceleration[1] = kLiveGravity;
}

// The piece's vel: the one it has, or one made for it at the marker.
ObjVel* PieceAt(int player, const char* name, const char* seq, float x, float y, float z, float sx) {
  // A piece that already exists keeps its place, sequence and scale; the other arguments count
  // only when it is made. To lay a piece out afresh, remove it first, as HUDDrawAmmoBar does for
  // HUD_AMMO_SETUP.
  if (Obj* o = FindDisp(name)) return reinterpret_cast<ObjVel*>(ObjFindVel(o));
  char text[HUD_TEXT];
  snprintf(text, sizeof text, "create(%s .shader=shader1 .nsr .blend .s=%s .f=d2 .v .lb)", name, seq);
  MarkPlayer(player);
  ObjVel* v = HudCreateAt(text, x, y, z);
  if (v) HudScaleX(v, sx);
  return v;
}

// Expects a valid player and a nonzero count; HUDDrawAmmoBar sees to both. It can run on every
// shot, since PieceAt makes only what is missing and the cover alone is rescaled each time.
void DrawPrimary(int player, int kind, int mode, int c) {
  int row = Row(kind);
  const PrimaryNames& names = kPrimary[row];
  const char* seq = player == 0 ? "ammoHUD1Seq" : "ammoHUD2Seq";
  float w = kStripWidth[row];
  // The two sides mirror each other around the bar's x. For the shotgun, player 0 gets 19.8 +
  // 0.3525 - 6.81 + 0.26 = 13.6025 and player 1 gets 117.1 - 0.3525 + 6.81 - 0.2 = 123.3575.
  float x = player == 0 ? kBarX[0] + w / 2 - kStripHalfGap + kStripOffset[0][row]
                        : kBarX[1] - w / 2 + kStripHalfGap - kStripOffset[1][row];
  char name[HUD_NAME];
  PlayerName(player, names.icon, name, sizeof name);
  PieceAt(player, name, seq, kBarX[player], kBarY, kStripZ, 1.0f);
  PlayerName(player, names.strip, name, sizeof name);
  float wide = row == KIND_TAZER ? kTazerWide : 1.0f;
  PieceAt(player, name, seq, x, kBarY, kStripZ, wide);
  // The name buffer still holds the strip's name here, so the signal has to go out before the
  // buffer is reused for the cover.
  if (mode & HUD_AMMO_SHOT)
    if (Obj* strip = FindDisp(name)) ObjSignal(strip, HUD_SIGNAL_LEAVE, 0);
  int m = names.perStrip;
  if (row == KIND_TAZER) {
    // Each draw adds 0.2 and the sum is cut to a whole number, so charges from 0.2 to 0.8 give m =
    // 0. HUDCoverScale takes that as nothing spent and keeps the cover at its shortest.
    HUDTazerCharge[player] += kTazerChargeStep;
    m = int(HUDTazerCharge[player]);
  }
  PlayerName(player, "BulletCovR", name, sizeof name);
  float coverX = player == 0 ? kBarX[0] + kCoverOffset[0][row] : kBarX[1] - kCoverOffset[1][row];
  ObjVel* cover = PieceAt(player, name, seq, coverX, kBarY, kCoverZ, 1.0f);
  if (cover) HudScaleX(cover, HUDCoverScale(kind, player, c, m));
  if (row == KIND_SHOTGUN) {
    PlayerName(player, "shotgun", name, sizeof name);
    // Made once and then left alone by later draws. HUDRemovePrimary kills it whatever the weapon
    // is, so it does not outlast a change of kind.
    if (!FindDisp(name)) {
      char text[HUD_TEXT];
      snprintf(text, sizeof text, "create(%s .shader=shader1 .nsr .blend .s=%s .f=d2 .v .lb)", name,
               player == 0 ? "gunName1Seq" : "gunName2Seq");
      MarkPlayer(player);
      ObjExecString(text, nullptr, nullptr);
    }
  }
}

// Item positions depend on how many there are, so HUDDrawSecondary clears the old row with this
// before it places the new one.
void KillItems(int player, int kind) {
  char text[HUD_TEXT], name[HUD_NAME];
  PlayerName(player, kSecondary[ItemRow(kind)].item[player], name, sizeof name);
  snprintf(text, sizeof text, "kill(\"%s*\")", name);
  ObjExecString(text, nullptr, nullptr);
}

float ItemX(int player, int i, int k, bool shifted) {
  // Centres k items in five places and mirrors the row for player 1. With k = 3, item 0 is (0 + 1)
  // * 3.02 along, at 34.181 for player 0 and 102.419 for player 1; index -1, the icon, falls on
  // the base itself. More than five items start before the base.
  float along = (float(i) + (kItemSlots - float(k)) / 2) * kItemStep;
  if (player == 0) return kItemBase[0] + along - (shifted ? kItemShift : 0);
  return kItemBase[1] - along + (shifted ? kItemShift : 0);
}

// The weapon in the player's cabinet record picks the branch: turret and seeker get their own
// frame and gun, and any other weapon means the normal bar comes back.
void MountedFrame(int player) {
  HUDData* d = Drawable(player);
  if (!d) return;
  CabPlayer* rec = CabGetPlayer(player);
  if (!rec) return;
  HUDPlayerFields f = HUDFields(d, player);
  HudMark(kHudMarkCam);
  char name[HUD_NAME], seq[HUD_NAME];
  auto piece = [&](const char* n, const char* s) {
    PlayerName(player, n, name, sizeof name);
    SeqFor(player, s, seq, sizeof seq);
    HudCreatePiece(name, seq);
  };
  if (rec->weapon == KIND_TURRET) {
    piece("mtd_weapon", "mountwpSeq");
    piece("mounted_gun", "mountgnSeq");
  } else if (rec->weapon == KIND_SEEKER) {
    piece("htsk_weapon", "mountwpSeq");
    piece("htsk_gun", "mountgnSeq");
  } else {
    piece("BulletCovR", "ammoCvSeq");
    // The state must leave HUD_STATE_MOUNTED before the call below, because HUDDrawAmmoBar returns
    // at once in that state.
    if (*f.state == HUD_STATE_MOUNTED) *f.state = HUD_STATE_GUN;
    else piece("healthBar2", "hbarSeq");
    HUDDrawAmmoBar(player, rec->weapon, HUD_AMMO_MOUNT_EXIT);
  }
}

int BlinkNumber(int player) {
  if (!Drawable(player)) return 0;
  GamePlayerSlotRec* slot = GamePlayerSlot(player);
  if (!slot) return 0;
  ObjGrp* g = StrGrpCreateAt(kBlinkGroup, kBlinkSeq[player], kHudMarkCam);
  if (!g) return 0;
  // Three digits are printed one by one, so the value is held to 0 to 999: 47 shows as 047, 1234
  // as 999 and a negative number as 000.
  int v = std::clamp(slot->hudNumber, 0, kNumberMax);
  char text[HUD_TEXT];
  snprintf(text, sizeof text, kBlinkFormat, kBlinkFont, v / 100, v / 10 % 10, v % 10);
  StrGrpFAddTextOnCam(text, kBlinkX[player], kBlinkY, kBlinkFlags, &g, kHudMarkCam);
  return 0;
}

// Tries the remembered id first and searches by name only when that object is gone. A failed
// search stores 0, so the next call searches again.
Obj* TugPart(int32_t* id, const char* name) {
  if (Obj* o = HudLive(*id)) return o;
  Obj* o = FindDisp(name);
  *id = o ? int32_t(o->oid) : 0;
  return o;
}

}  // namespace

float HUDTugTarget(int s1, int s2, int range) {
  if (s1 < 0 || s2 < 0) return 0.5f;
  // The floor of 40 also keeps the divisor below at ln(31) or more, so a zero or negative range
  // cannot cause a division by zero.
  double r = std::max(range, int(HUD_TUG_RANGE_MIN));
  double lead = std::abs(double(s1) - double(s2));
  // The logarithm makes the first points of a lead count most. At range 40, a lead of 1 gives a
  // share of 0.163 and a lead of 10 gives ln(8.5) / ln(31) = 0.623, so the target is 0.81 when s1
  // leads and 0.19 when s2 does.
  double share = std::log(kTugLead * lead + 1) / std::log(kTugLead * r + 1);
  share = std::min(share, 1.0);  // a lead past the range holds the end
  return float(s1 >= s2 ? 0.5 + 0.5 * share : 0.5 - 0.5 * share);
}

float HUDCoverScale(int kind, int player, int c, int m) {
  int row = Row(kind);
  // The least scale, which remains with a full strip. For player 0's shotgun it is (0.26 + 0.87) /
  // 14.49 = 0.078; with 10 of 19 rounds left, spent is 0.474 and the result 0.078 + 0.922 * 0.474
  // = 0.515. An empty strip gives 1.
  float u = (kCoverOffset[HudValidPlayer(player) ? player : 0][row] + kCoverStub) / kCoverLength;
  // More rounds than a strip holds (the endless 255) show a full strip, never a negative cover.
  float spent = m > 0 ? 1 - std::clamp(float(c) / float(m), 0.0f, 1.0f) : 0.0f;
  return u + (1 - u) * spent;
}

int HUDDrawAmmoBar(int player, int kind, int mode) {
  HUDData* d = Drawable(player);
  if (!d || GameGetMountedWeapon() != 0) return 0;
  HUDPlayerFields f = HUDFields(d, player);
  if (*f.state == HUD_STATE_MOUNTED) return 0;
  // From HUD_STATE_GUN on, a setup clears the old pieces so that they are made anew. Below it, a
  // setup or a shot runs the health update first, a mount exit draws directly, and a plain refill
  // (mode 0) draws nothing.
  if (*f.state >= HUD_STATE_GUN) {
    if (mode & HUD_AMMO_SETUP) HUDRemovePrimary(player);
  } else if (mode & (HUD_AMMO_SETUP | HUD_AMMO_SHOT)) {
    HUDUpdateHealth(player, d, GamePlayerSlot(player));
  } else if (!(mode & HUD_AMMO_MOUNT_EXIT)) {
    return 0;
  }
  char name[HUD_NAME];
  PlayerName(player, "BulletCovL", name, sizeof name);
  HudKillDisp(name);
  // Comes before the test for an empty count, so the shot that uses the last round still ejects
  // its bullet.
  if (mode & HUD_AMMO_SHOT) LiveBullet(player, kPrimary[Row(kind)]);
  int c = GunPlayerStates[player].rounds;
  if (c == 0) return HUDRemovePrimary(player);
  DrawPrimary(player, kind, mode, c);
  return 0;
}

// Goes by the weapon in the cabinet record, not by a kind passed in, and falls back to KIND_OTHER
// without a record. The icon is signalled to leave, while the strip, covers and shotgun piece are
// killed at once.
int HUDRemovePrimary(int player) {
  if (!HudValidPlayer(player) || !HudLiveData()) return 0;
  CabPlayer* rec = CabGetPlayer(player);
  const PrimaryNames& names = kPrimary[Row(rec ? rec->weapon : KIND_OTHER)];
  char name[HUD_NAME];
  PlayerName(player, names.icon, name, sizeof name);
  if (Obj* icon = FindDisp(name)) ObjSignalOrKill(icon, HUD_SIGNAL_LEAVE, 0);
  PlayerName(player, names.strip, name, sizeof name);
  HudKillDisp(name);
  for (const char* piece : {"BulletCovL", "BulletCovR", "shotgun"}) {
    PlayerName(player, piece, name, sizeof name);
    HudKillDisp(name);
  }
  return 0;
}

// Redraws the whole row from the player's current grenade count. The icon is made only if missing,
// so it keeps its place when the count changes.
int HUDDrawSecondary(int player, int kind, const char* sequence, int mode) {
  HUDData* d = Drawable(player);
  if (!d) return 0;
  HUDPlayerFields f = HUDFields(d, player);
  if (*f.state == HUD_STATE_MOUNTED) return 0;
  if (!(mode & HUD_ITEM_SEQUENCE) && *f.state <= HUD_STATE_POPPED) HUDUpdateHealth(player, d, GamePlayerSlot(player));
  const SecondaryNames& names = kSecondary[ItemRow(kind)];
  KillItems(player, kind);
  char icon[HUD_NAME], item[HUD_NAME], text[HUD_TEXT], seq[HUD_NAME] = "";
  PlayerName(player, names.icon, icon, sizeof icon);
  PlayerName(player, names.item[player], item, sizeof item);
  int n = GunPlayerStates[player].grenades;
  // With nothing left the icon goes too, and the function ends before the HUD_ITEM_USED step.
  if (n < 1) {
    HudKillDisp(icon);
    return 0;
  }
  MarkPlayer(player);
  bool shifted = mode & HUD_ITEM_SEQUENCE;
  if (!FindDisp(icon)) {
    // The icon stands in the place before the first item.
    snprintf(text, sizeof text, "create(%s .f=d2 .v .shader=shader1 .nsr .blend .lb)", icon);
    HudCreateAt(text, ItemX(player, -1, n, shifted), kBarY, kStripZ);
  }
  // The mode bit wins over the sequence argument, which is used only when the bit is clear; with
  // neither, the items get no sequence.
  if (mode & HUD_ITEM_SEQUENCE) snprintf(seq, sizeof seq, " .s=ammoBomb%dSeq", player + 1);
  else if (sequence) snprintf(seq, sizeof seq, " .s=%s", sequence);
  for (int i = 0; i < n; i++) {
    snprintf(text, sizeof text, "create(%s%s .shader=shader1 .nsr .blend .f=d2 .v .lb)", item, seq);
    ObjVel* v = HudCreateAt(text, ItemX(player, i, n, shifted), kBarY, kStripZ);
    if (v) v->angles[2] = names.angles[player][i % 2];
  }
  if (mode & HUD_ITEM_USED) {
    // Index n is the place just after the last remaining item, so the used one appears at the end
    // of the row.
    float x = ItemX(player, n, n, shifted);
    snprintf(text, sizeof text, "create(%s .f=d2 .v .s=bombUsedSeq .shader=shader1 .nsr .blend .lb)", item);
    HudCreateAt(text, x, kBarY, kLiveZ, kUsedScale);
    const char* flash = kMuzzleFlashes[RandInt(std::size(kMuzzleFlashes))];
    snprintf(text, sizeof text, "create(%s .f=d2 .v .s=bombUsedSeq .shader=shader1 .nsr .blend .lb)", flash);
    HudCreateAt(text, x, kBarY, kLiveZ, kUsedScale);
  }
  return 0;
}

// HUD_ITEM_BOMBS is 5, which contains HUD_ITEM_SEQUENCE (4) but not HUD_ITEM_USED (2): the row is
// placed 42 units off its usual position and no used item is drawn.
int HUDDrawSecondaryBombs1() {
  CabPlayer* rec = CabGetPlayer(0);
  return rec ? HUDDrawSecondary(0, rec->param, "ammoBomb1Seq", HUD_ITEM_BOMBS) : 0;
}
int HUDDrawSecondaryBombs2() {
  CabPlayer* rec = CabGetPlayer(1);
  return rec ? HUDDrawSecondary(1, rec->param, "ammoBomb2Seq", HUD_ITEM_BOMBS) : 0;
}

int HUDRemoveSecondary(int player) {
  if (!HudValidPlayer(player) || !HudLiveData()) return 0;
  CabPlayer* rec = CabGetPlayer(player);
  if (!rec) return 0;
  char icon[HUD_NAME];
  PlayerName(player, kSecondary[ItemRow(rec->param)].icon, icon, sizeof icon);
  HudKillDisp(icon);
  KillItems(player, rec->param);
  return 0;
}

int HUDMountedFrame1() {
  MountedFrame(0);
  return 0;
}
int HUDMountedFrame2() {
  MountedFrame(1);
  return 0;
}

int HUDExitMountedPieces(int player) {
  if (!Drawable(player)) return 0;
  HudMark(kHudMarkCam);
  bool p2 = player == 1;
  HudCreatePiece(p2 ? "p2_ammoBar" : "p1_ammoBar1", p2 ? "ammoBarX2Seq" : "ammoBarXSeq");
  HudCreatePiece(p2 ? "p2_cord" : "p1_cord", p2 ? "lcrdsX2Seq" : "lcrdsXSeq");
  // The same piece name as the line above but another sequence, so the two calls make two objects
  // and both are needed.
  HudCreatePiece(p2 ? "p2_cord" : "p1_cord", p2 ? "ucrds2PopSeq" : "ucrdsPopSeq");
  HudCreatePiece(p2 ? "p2_secondaryBar" : "p1_secondaryBar", p2 ? "secBarX2Seq" : "secBarXSeq");
  HudCreatePiece(p2 ? "p2_weaponInlay" : "p1_weaponInlay", p2 ? "wpnInlayX2Seq" : "wpnInlayXSeq");
  return 0;
}

int HUDBuildTug() {
  HUDData* d = HudLiveData();
  if (!d || !HudMayDraw()) return 0;
  HudKillTug();
  HudMark(kHudMarkCam);
  // Cleared after the old meter is killed, so that TugPart looks the new pieces up by name.
  d->tugBlue = d->tugYellow = d->tugMeter = 0;
  for (const TugPiece& p : kTug) HudCreatePiece(p.name, p.seq);
  // The bars grow from where their records stand them: their vels take that place over.
  for (Obj* bar : {TugPart(&d->tugBlue, "tug_blue"), TugPart(&d->tugYellow, "tug_yellow")}) {
    auto* disp = reinterpret_cast<ObjDisp*>(bar);
    auto* vel = bar ? reinterpret_cast<ObjVel*>(ObjFindVel(bar)) : nullptr;
    // vel is null whenever the bar is, so this test also guards the disp accesses after it. The
    // resource type is checked because the data is read as D2Data next.
    if (!vel || !disp->h.res || !disp->h.res->data || disp->h.res->lnk.sub != RES_D2) continue;
    memcpy(vel->translation, static_cast<const D2Data*>(disp->h.res->data)->place.translation, sizeof vel->translation);
  }
  TugPart(&d->tugMeter, "tug_meter");
  return 0;
}

int HUDTugStep() {
  HUDData* d = HudLiveData();
  // Needs both players in the game. TUG_MOVING is also the answer when nothing could be drawn, so
  // 0 does not prove that the meter moved.
  if (!d || !HudMayDraw() || GamePlayerIsPlaying(0) != 1 || GamePlayerIsPlaying(1) != 1) return TUG_MOVING;
  Obj* blue = TugPart(&d->tugBlue, "tug_blue");
  Obj* yellow = TugPart(&d->tugYellow, "tug_yellow");
  Obj* meter = TugPart(&d->tugMeter, "tug_meter");
  auto* bv = blue ? reinterpret_cast<ObjVel*>(ObjFindVel(blue)) : nullptr;
  auto* yv = yellow ? reinterpret_cast<ObjVel*>(ObjFindVel(yellow)) : nullptr;
  // Without both bars there is nothing to scale: the meter is rebuilt and the next call carries on
  // from there.
  if (!bv || !yv) {
    HUDBuildTug();
    return TUG_MOVING;
  }
  auto* mv = meter ? reinterpret_cast<ObjVel*>(ObjFindVel(meter)) : nullptr;
  float t = HUDTugTarget(GamePlayerSlot(0)->hudNumber, GamePlayerSlot(1)->hudNumber, d->tugRange);
  float u = bv->scale[0];
  float gap = std::fabs(t - u);
  // Very large and very small gaps are closed in one go. The limit of 0.003 exceeds the 0.002
  // step, so the bar cannot overshoot and swing around the target. From 0.5 to 0.81 takes about
  // 154 steps, then one call that snaps and reports TUG_SETTLED.
  if (gap > kTugJumpAbove || gap < kTugJumpBelow) {
    HudScaleX(bv, t);
    HudScaleX(yv, 1 - t);
    if (mv) mv->translation[0] = kTugMeterSpan * t + kTugMeterBase;
    return TUG_SETTLED;
  }
  float dir = t > u ? 1.0f : -1.0f;
  HudScaleX(bv, u + dir * kTugStep);
  HudScaleX(yv, yv->scale[0] - dir * kTugStep);
  // 0.090846 is 45.423 * 0.002, the meter's travel for one bar step. The snap above sets the
  // position outright, which removes rounding errors gathered on the way.
  if (mv) mv->translation[0] += dir * kTugMeterStep;
  return TUG_MOVING;
}

int HUDBlinkNumber1() { return BlinkNumber(0); }
int HUDBlinkNumber2() { return BlinkNumber(1); }

int HUDLockBar(Obj*, RespCtx* ctx) {
  int player = -1;
  // Player starts at -1, and Drawable rejects an argument outside 0 and 1 before a name or marker
  // is built from it.
  if (!ctx || GameScArg(ctx, 'i', 0, &player) < 0 || !Drawable(player)) return 0;
  char name[HUD_NAME], text[HUD_TEXT];
  PlayerName(player, "lock", name, sizeof name);
  snprintf(text, sizeof text, "create(%s .f=d2 .s=%s .v .shader=shader1 .nsr .blend .lb)", name,
           player == 0 ? "kBarSeq" : "kBar2Seq");
  MarkPlayer(player);
  ObjExecString(text, nullptr, nullptr);
  return 0;
}

// The meter is stepped before the arguments are read, so a missing or unusable variable does not
// stop it. The result is stored only when the token starts with "$" and names a variable that
// GameScVar finds.
int HUDTugUpdate(Obj*, RespCtx* ctx) {
  int settled = HUDTugStep();
  if (!ctx) return settled;
  char token[GAME_SC_TOKEN + 1] = {};
  if (GameScArg(ctx, 's', GAME_SC_TOKEN + 1, token) < 0 || token[0] != '$') return settled;
  if (RespCell* cell = GameScVar(ctx, token)) *cell = settled;
  return settled;
}
