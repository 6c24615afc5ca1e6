// The results screen's pieces: texts by id slot, shutters, panels, join panels, ratings, the dust
// emitter and the scrolling strips.
#include <cstdio>
#include <cstring>

#include "game/game_slots.h"
#include "game/gcon.h"
#include "gunshell/hud.h"
#include "gunshell/letters_text.h"
#include "gunshell/rackup_local.h"
#include "gunshell/screen_wake.h"
#include "gunshell/weapons_local.h"
#include "objects/strgrp.h"
#include "objects/util.h"
#include "scene/particle.h"

namespace {

enum : uint32_t { LABEL_FLAGS = 4, VALUE_FLAGS = 12, TOTAL_FLAGS = 8, JOIN_FLAGS = 8 };
constexpr float kValueScale = 1.2f, kJoinScale = 1.2f;
constexpr char kMark[] = "mark(cam3)";

// Panels and pieces of each player.
struct Layout {
  // The box and the rank word carry only x and y here; their depth is chosen where they are made.
  // Text positions pass through GameTextX and GameTextY, while those of pieces go straight into
  // their vel, so the two kinds of number cannot be mixed.
  float panel[3], box[2], dna[3], dnaFinal[3];
  float joinRed[2], joinGrey[2];
  float shadowX, frontX;
  float totalX, totalFinalX;
  float accuracyFinalX;
  float starX;
  float rankPos[2];
};
constexpr Layout kLayout[RACKUP_PLAYERS] = {
    {{35.372f, 62.09f, 7.0f}, {36.953f, 36.645f}, {34.331f, 39.577f, 1.0f}, {34.331f, 39.577f, 1.0f},
     {0.257f, 0.643f}, {0.26f, 0.64f}, 0.121f, 0.124f, 0.265f, 0.265f, 0.4172f, 20.0f, {36.974f, 16.995f}},
    {{98.911f, 61.79f, 7.0f}, {101.048f, 36.677f}, {100.312f, 39.577f, 1.0f}, {99.312f, 39.577f, 2.0f},
     {0.734f, 0.643f}, {0.737f, 0.64f}, 0.591f, 0.594f, 0.735f, 0.73f, 0.8872f, 84.0f, {100.929f, 16.995f}},
};
constexpr float kLabelShadowY[3] = {0.683f, 0.627f, 0.571f}, kLabelFrontY[3] = {0.68f, 0.624f, 0.568f};
constexpr float kValueX[RACKUP_PLAYERS][2] = {{0.399f, 0.399f}, {0.869f, 0.869f}};
constexpr float kValueY[3] = {0.68f, 0.624f, 0.568f};
constexpr float kTotalY = 0.455f;
constexpr float kStarStepX = 8.746f, kStarY = 24.881f, kStarStepY = 0.8355f, kStarZ = 13.0f;
constexpr float kBoxZFinal = 1.0f, kBoxZEntry = 6.0f, kBoxScale = 1.2f, kDnaZ = 1.0f;
constexpr float kTotalLinePos[3] = {-1.5f, 4.7f, 9.0f};

constexpr const char* kCountLabels[3] = {"ENEMIES KILLED", "MAX STREAK", "ACCURACY"};
constexpr const char* kFinalLabels[3] = {"ENEMIES KILLED", "STREAK BONUS", "ACCURACY"};
constexpr char kShadowColour[] = "0x75FF0000", kWhite[] = "0xFFFFFF", kGrey[] = "0xBBBBBB";
constexpr char kJoinRed[] = "<f 48grunge><c 0x75FF0000>JOIN\nTHE\nRESISTANCE";
constexpr char kJoinGrey[] = "<f 48grunge><c 0xBBBBBB>JOIN\nTHE\nRESISTANCE";
// Indexed by the star count; entry 0 only fills the place, as RackUpRating never returns less than
// 1.
constexpr const char* kRankWords[RACKUP_STARS_MAX + 1] = {"", "l_pitiful", "l_decent", "l_fearless", "l_warrior",
                                                           "l_elite"};
enum { W_STAR = 20, W_RATING = 50, W_STAR_LEAVE = 8, COMMAND_SIZE = 160 };

// Shutters: right 01..03, then left 01..03, then the locks. A move gives each piece of the set a
// root vel: the bands sink away from the camera at their speeds (units a frame of the screen's
// 16 ms, the vel integrating by ms), behind the panels and texts that come up over them, widened
// by their factors (the vel's scale flag, as the boxes' scale); the locks fly at the camera. A
// piece's own sequences carry it across.
constexpr const char* kShutters[6] = {"R_Shutter01", "R_Shutter02", "R_Shutter03",
                                      "L_Shutter01", "L_Shutter02", "L_Shutter03"};
constexpr float kShutterZ[3] = {-10.0f, -20.0f, -30.0f};
constexpr float kShutterFactor[3][2] = {{1.05f, 1.0f}, {1.05f, 1.0f}, {1.05f, 1.05f}};
constexpr float kPopY = -1.92f, kLockZ = 20.0f, kTopLockRaise = 0.2f;
constexpr float kFrameMs = 16.0f;
constexpr uint32_t kShutterFlag = VELF_SCALE;
// Name patterns for the unprefixed pop shutters and locks, both players' panels with their boxes
// and total lines, and the stars. A new kind of piece needs a pattern here, or it outlives the
// redraw for the final panel.
constexpr const char* kPieces[] = {"R_*", "L_*", "Top_lock", "p2*", "p1*", "g_s*", "s_s*"};

// The dust emitter's settings in their order.
constexpr float kDustPos[3] = {68.3f, 38.4f, 20.0f};
constexpr float kDustVec[5][3] = {{0, 76.8f, 1.0f}, {0, 0.05f, 0}, {0.175f, 0.02f, 0}, {0, -0.002f, 0}, {0, 0.001f, 0}};
constexpr float kDustColour[4] = {1, 1, 1, 0.15f};

// The scroll strips.
constexpr float kScrollSpawnBelow = 39.0f, kScrollDoneBelow = -50.0f, kScrollStep = 90.731f;
constexpr float kScrollLeftX = 7.962f, kScrollRightX = 129.397f, kScrollZ = 6.0f;
constexpr uint32_t kDispFlagStill = 0x8;

void Exec(const char* text) { ObjExecString(text, nullptr, nullptr); }

// A null object and a null or empty sequence are both accepted, so callers can pass a failed
// create or an absent sequence straight in.
void AddSeq(Obj* o, const char* seq) {
  if (o && seq && seq[0]) ObjCreateSeqByName(o, seq, nullptr);
}

// "create(<name> .f=d2 .shader=shader1 [.s=<entry>] .nsr .blend .v .lb)", or with the given
// sequence in place of the entry sequence.
Obj* Piece(const char* name, const char* entry, const char* sequence, const float pos[3]) {
  char text[COMMAND_SIZE];
  // With a sequence given, the entry sequence is left out of the command so that the two do not
  // run on the piece together; AddSeq then starts the given one. Without one, AddSeq does nothing.
  if (sequence)
    snprintf(text, sizeof text, "create(%s .f=d2 .shader=shader1 .nsr .blend .v .lb)", name);
  else if (entry)
    snprintf(text, sizeof text, "create(%s .f=d2 .shader=shader1 .s=%s .nsr .blend .v .lb)", name, entry);
  else
    snprintf(text, sizeof text, "create(%s .f=d2 .shader=shader1 .nsr .blend .v .lb)", name);
  Obj* o = RackUpMake(text, pos);
  AddSeq(o, sequence);
  return o;
}

ObjVel* VelOf(Obj* o) { return o ? reinterpret_cast<ObjVel*>(ObjFindVel(o)) : nullptr; }

void Box(int p, float z, const char* entry, const char* sequence) {
  const float pos[3] = {kLayout[p].box[0], kLayout[p].box[1], z};
  char name[16];
  snprintf(name, sizeof name, "p%d_box", p + 1);
  if (ObjVel* v = VelOf(Piece(name, entry, sequence, pos))) {
    // The scale flag is set in both cases, but 1.2 is written only where there is no entry
    // sequence; otherwise the scale stays as the create made it.
    v->velFlags |= kShutterFlag;
    if (!entry) for (float& s : v->scale) s = kBoxScale;
  }
}

void JoinTexts(int p, const char* sequence) {
  RackUpState* st = RackUp();
  const Layout& l = kLayout[p];
  // The red text is the shadow of the grey one: for player 1 it stands at 0.257, 0.643 against
  // 0.26, 0.64. Only the shadow has an entry sequence of its own; a given sequence goes on both.
  RackUpMakeText(&st->ids[p][RACKUP_SLOT_JOIN], kJoinRed, l.joinRed[0], l.joinRed[1], RACKUP_TEXT_JOIN,
                 sequence ? sequence : "mrShadow2Seq");
  RackUpMakeText(&st->ids[p][RACKUP_SLOT_JOIN + 1], kJoinGrey, l.joinGrey[0], l.joinGrey[1], RACKUP_TEXT_JOIN,
                 sequence);
}

void Dna(int p, const char* sequence, bool final) {
  char name[16];
  snprintf(name, sizeof name, "p%d_dna", p + 1);
  Piece(name, "mrDnaSeq", sequence, final ? kLayout[p].dnaFinal : kLayout[p].dna);
}

void FinalPlayer(int p, const GamePlayerSlotRec* rec, const char* sequence) {
  RackUpState* st = RackUp();
  const Layout& l = kLayout[p];
  if (!rec) {
    JoinTexts(p, sequence);
    Dna(p, sequence, true);
    return;
  }
  char name[16];
  snprintf(name, sizeof name, "p%d", p + 1);
  Piece(name, p == 0 ? "mrPlyrSeq" : "mrPlyr2Seq", sequence, l.panel);
  if (!sequence)
    for (int row = 1; row <= 3; row++) RackUpLabel(p, row, true);
  char text[RACKUP_TEXT_SIZE];
  for (int row = 1; row <= 3; row++) {
    RackUpValueText(rec, row, -1, true, text, sizeof text);
    float x = row == 3 ? l.accuracyFinalX : kValueX[p][row - 1];
    RackUpMakeText(&st->ids[p][RACKUP_SLOT_VALUE + row - 1], text, x, kValueY[row - 1], RACKUP_TEXT_VALUE,
                   sequence ? sequence : kSeqValue);
  }
  if (sequence)
    for (int row = 1; row <= 3; row++) {
      RackUpLabel(p, row, true);
      // RackUpLabel takes no sequence, so the front label is looked up again by its slot id and
      // the given one is added to it.
      if (Obj* o = ObjFindById(st->ids[p][RACKUP_SLOT_LABEL + row - 1])) AddSeq(o, sequence);
    }
  int pct = RackUpAccuracyPercent(GunSlotHits(rec), GunSlotShots(rec));
  // The same sum RackUpTally reaches over its three rows, so the total does not jump when the
  // count-up ends or is cut: a score of 1000, a bonus of 600 and 67 percent make 1000 + 600 + 6700
  // = 8300. The 100 must match kAccuracyPoints, and a bad shot count adds nothing.
  st->total[p] = rec->score + rec->streakBonus + 100 * (pct < 0 ? 0 : pct);
  RackUpMakeText(&st->ids[p][RACKUP_SLOT_TOTAL], RackUpTotalText(st->total[p], text, sizeof text), l.totalFinalX,
                 kTotalY, RACKUP_TEXT_TOTAL, sequence);
  Box(p, kBoxZFinal, nullptr, sequence);
  snprintf(name, sizeof name, "p%d_totalline", p + 1);
  Piece(name, nullptr, sequence, kTotalLinePos);
}

}  // namespace

ObjStr* RackUpMakeText(uint32_t* slot, const char* text, float x, float y, int kind, const char* sequence) {
  // The old text is looked up by id and not by pointer, so one that is already gone is simply not
  // found. The slot is cleared before the new text is made and stays 0 if no group comes back.
  if (slot && *slot) {
    if (Obj* old = ObjFindById(*slot)) ObjKill(old);
    *slot = 0;
  }
  ObjGrp* g = nullptr;
  ObjStr* s = nullptr;
  x = GameTextX(x);
  y = GameTextY(y);
  switch (kind) {
    case RACKUP_TEXT_LABEL: s = GameTextAdd(text, x, y, LABEL_FLAGS, &g); break;
    case RACKUP_TEXT_VALUE: s = StrGrpAddTextScaled(text, x, y, kValueScale, kValueScale, VALUE_FLAGS, &g); break;
    case RACKUP_TEXT_TOTAL: s = StrGrpAddText(text, x, y, TOTAL_FLAGS, &g); break;
    default: s = GameTextAddScaled(text, x, y, kJoinScale, kJoinScale, JOIN_FLAGS, &g); break;
  }
  if (s) AddSeq(&s->h.o, sequence);
  // The slot keeps the id of the group, while the sequence and the return value belong to the text
  // in it; RackUpMarkWinners therefore has to search the group for its text.
  if (slot && g) *slot = g->h.o.oid;
  return s;
}

void RackUpKillTexts() {
  RackUpState* st = RackUp();
  for (auto& player : st->ids)
    for (uint32_t& id : player) {
      if (Obj* o = id ? ObjFindById(id) : nullptr) ObjKill(o);
      id = 0;
    }
}

Obj* RackUpMake(const char* command, const float pos[3]) {
  Obj* made = nullptr;
  if (ObjExecString(command, nullptr, &made) < 0 || !made) return nullptr;
  if (ObjVel* v = pos ? VelOf(made) : nullptr) memcpy(v->translation, pos, sizeof v->translation);
  return made;
}

void RackUpLabel(int player, int row, bool final) {
  if (player < 0 || player >= RACKUP_PLAYERS || row < 1 || row > 3) return;
  RackUpState* st = RackUp();
  const Layout& l = kLayout[player];
  const char* label = final ? kFinalLabels[row - 1] : kCountLabels[row - 1];
  char text[RACKUP_TEXT_SIZE];
  snprintf(text, sizeof text, "<f %s><c %s>%s", kRackUpFont, kShadowColour, label);
  RackUpMakeText(&st->ids[player][RACKUP_SLOT_SHADOW + row - 1], text, l.shadowX, kLabelShadowY[row - 1],
                 RACKUP_TEXT_LABEL, "mrShadowHalfSeq");
  snprintf(text, sizeof text, "<f %s><c %s>%s", kRackUpFont, final ? kGrey : kWhite, label);
  RackUpMakeText(&st->ids[player][RACKUP_SLOT_LABEL + row - 1], text, l.frontX, kLabelFrontY[row - 1],
                 RACKUP_TEXT_LABEL, final ? kSeqValue : "mrRackupHalfSeq");
}

void RackUpMoveDoors(const char* prefix) {
  const bool pop = !prefix || !prefix[0];
  char text[COMMAND_SIZE], name[48];
  // A prefix other than "omr" or the empty one takes the third group. The group is linked at the
  // mark before the loops below, since they find its pieces by name, for example omrR_Shutter01.
  const char* group = pop ? "rackuppop" : strcmp(prefix, kDoorsOpening) == 0 ? "rackupo" : "rackupc";
  snprintf(text, sizeof text, "addcurlnk(%s)", group);
  Exec(kMark);
  Exec(text);
  const char* pre = pop ? "" : prefix;
  for (int i = 0; i < 6; i++) {
    snprintf(name, sizeof name, "%s%s", pre, kShutters[i]);
    ObjVel* v = ObjAddRootVel(name);
    if (!v) continue;
    // Right and left share the three bands: i = 4 is L_Shutter02 and uses band 1, so -20 units a
    // frame, which is -20 / 16 = -1.25 a ms.
    int k = i % 3;
    v->velFlags |= kShutterFlag;
    v->velocity[2] = kShutterZ[k] / kFrameMs;
    v->scale[0] = kShutterFactor[k][0];
    v->scale[1] = kShutterFactor[k][1];
    if (pop) v->velocity[1] = kPopY / kFrameMs;
  }
  for (const char* lock : {"L_lock", "R_lock"}) {
    snprintf(name, sizeof name, "%s%s", pre, lock);
    if (ObjVel* v = ObjAddRootVel(name)) v->velocity[2] = kLockZ / kFrameMs;
  }
  snprintf(name, sizeof name, "%sTop_lock", pre);
  if (ObjVel* v = ObjAddRootVel(name)) {
    v->translation[1] += kTopLockRaise;
    v->velocity[2] = kLockZ / kFrameMs;
  }
}

void RackUpStartShake() {
  Proc* p = nullptr;
  ProcCreate(&p, "mCam2dShakeProc", RACKUP_PROC_STACK, 0, RACKUP_SHAKE_ID, mCamShakeProc);
}

void RackUpDoorOpen() {
  RackUpMoveDoors(kDoorsClosing);
  GunPlay("RackUp_MetalDoorOpen");
}

int RackUpKillOpenDoors() { return ObjKillDispByName("omr*"); }
int RackUpKillClosedDoors() { return ObjKillDispByName("cmr*"); }

int RackUpKillPieces() {
  int n = 0;
  for (const char* p : kPieces) n += ObjKillDispByName(p);
  return n;
}

uint32_t RackUpMarkWinners() {
  RackUpState* st = RackUp();
  uint32_t bits = 0;
  // The >= on both sides marks both players on a tie: 5000 and 5000 give bits 3. A player alone is
  // marked whatever the total.
  if (st->plays[0] && (!st->plays[1] || st->total[0] >= st->total[1])) bits |= 1;
  if (st->plays[1] && (!st->plays[0] || st->total[1] >= st->total[0])) bits |= 2;
  for (int p = 0; p < RACKUP_PLAYERS; p++) {
    if (!(bits & (1u << p))) continue;
    // The sequence goes on the total text itself, the first text of its group.
    Obj* g = ObjFindById(st->ids[p][RACKUP_SLOT_TOTAL]);
    N2* first = g ? ObjFirstKid(&g->lnk) : nullptr;
    Obj* target = g;
    // The slot names a group, so its kids and their kids are searched for a text until the list
    // comes round to its head. With none found the sequence falls on the group; with no group
    // AddSeq gets null and does nothing.
    for (N2* n = first; n && n->type != N2_HEAD; n = n->next)
      if (n->type == N2_OBJ) {
        Obj* o = reinterpret_cast<Obj*>(n);
        if (o->lnk.sub == OBJ_STR) target = o;
        else if (ObjHasKids(n))
          for (N2* k = ObjFirstKid(n); k && k->type != N2_HEAD; k = k->next)
            if (k->type == N2_OBJ && k->sub == OBJ_STR) target = reinterpret_cast<Obj*>(k);
      }
    AddSeq(target, "mrScoreWinSeq");
  }
  return bits;
}

int RackUpShowRating(Proc* process, const GamePlayerSlotRec* rec, int which, bool instant) {
  if (!rec || which < 0 || which >= RACKUP_PLAYERS) return 0;
  const int stars = RackUpRating(which);
  const bool gold = stars == RACKUP_STARS_MAX;
  const char* kind = gold ? "g_star1" : "s_star1";
  const char* seq = instant ? (gold ? "mrGSPopSeq" : "mrSSPopSeq") : (gold ? "mrGStarSeq" : "mrSStarSeq");
  Obj* made[RACKUP_STARS_MAX] = {};
  for (int i = 0; i < stars; i++) {
    if (which == 1) Exec(kMark);
    // Each star is offset from the one before in both directions: player 1's third stands at x =
    // 20 + 2 * 8.746 = 37.492 and y = 24.881 + 2 * 0.8355 = 26.552.
    const float pos[3] = {kLayout[which].starX + kStarStepX * float(i), kStarY + kStarStepY * float(i), kStarZ};
    made[i] = Piece(kind, seq, nullptr, pos);
    if (!instant) {
      // Five stars take 5 * 20 * 16 = 1600 ms here, and this sleep does not set skip. The instant
      // form makes all the stars in one go, without the sounds.
      ProcControl(process, PROC_OP_SLEEP, W_STAR);
      GunPlay("metalAccent3");
    }
  }
  const float rank[3] = {kLayout[which].rankPos[0], kLayout[which].rankPos[1], kStarZ};
  Piece(kRankWords[stars], instant ? nullptr : "rankFadeInSeq", nullptr, rank);
  int cut = 0;
  if (which == 0) {
    GunPlay("RackUp_Rating_p0");
    RackUpState* st = RackUp();
    // Once skip is set there is no wait. A cut here also sets skip for the Guarded waits, and the
    // 1 returned is what sends CountUp to the final panel. Player 2's wait below is a plain sleep
    // and cannot end the count-up.
    if (st->skip || !GunScreenWait(process, W_RATING)) {
      st->skip = true;
      cut = 1;
    }
  } else if (!instant) {
    GunPlay("RackUp_Rating_p1");
    ProcControl(process, PROC_OP_SLEEP, W_RATING);
  }
  // The stars are signalled one at a time, 8 ticks apart, also after a cut. The pointers in made
  // are held over the sleeps, so nothing else may kill the stars before this loop ends.
  for (int i = 0; i < stars; i++) {
    if (made[i]) ObjSignal(made[i], 0, 0);
    ProcControl(process, PROC_OP_SLEEP, W_STAR_LEAVE);
  }
  return cut;
}

void RackUpPanels(const char* sequence, bool shutters, const GamePlayerSlotRec* p1, const GamePlayerSlotRec* p2) {
  FinalPlayer(0, p1, sequence);
  FinalPlayer(1, p2, sequence);
  // This comes after both players because FinalPlayer makes the total texts and sets the totals
  // that are compared. With a sequence given, no winner is marked.
  if (!sequence) RackUpMarkWinners();
  if (shutters) RackUpMoveDoors(kDoorsPop);
}

void RackUpJoinPanels(bool p1Plays, bool p2Plays) {
  const bool plays[RACKUP_PLAYERS] = {p1Plays, p2Plays};
  for (int p = 0; p < RACKUP_PLAYERS; p++) {
    if (!plays[p]) {
      JoinTexts(p, nullptr);
      Dna(p, nullptr, false);
      continue;
    }
    const char* name = p == 0 ? "p1" : "p2";
    Piece(name, p == 0 ? "mrPlyrSeq" : "mrPlyr2Seq", nullptr, kLayout[p].panel);
    // A second copy of the panel piece runs the alpha sequence: player 1's whenever that player
    // plays, player 2's only when player 1 does not.
    if (p == 0 || !p1Plays) Piece(name, p == 0 ? "mrPlyrAlphaSeq" : "mrPlyr2AlphaSeq", nullptr, kLayout[p].panel);
    Box(p, kBoxZEntry, "mrBoxSeq", nullptr);
  }
}

int RackUpParticles(Obj** out) {
  if (out) *out = nullptr;
  Exec(kMark);
  Obj* o = nullptr;
  const int made = particle_emitter_create_default(&o);
  // The emitter is made after the world's 3-D folder and leaves the creation mark there; the
  // panels made next belong to the 2-D camera, which would not draw them from that list.
  Exec(kMark);
  // Tested only after the mark is set back, so a failed emitter does not leave it in the wrong
  // place for the panels. CountUp ignores the error, and the screen goes on without dust.
  if (made < 0 || !o) return RACKUP_ERR_EMITTER;
  PartEmitter* e = PartEmitterOf(o);
  if (!e) return RACKUP_ERR_EMITTER;
  snprintf(e->name, sizeof e->name, "particles1");
  particle_emitter_setup(e, kDustPos, kDustVec[0], kDustVec[1], kDustVec[2], kDustVec[3], kDustVec[4], 9.5f, 0.0f,
                         0.1f, 0.001f, 0.5f, 1.0f, 1500.0f, 0.1f, 0.15f, 0.5f, 0.1f, 120, nullptr);
  particle_emitter_set_color(e, kDustColour[0], kDustColour[1], kDustColour[2], kDustColour[3]);
  e->maxParticles = e->totalParticles = 120;
  e->xsize = e->ysize = 1.0f;
  e->cellW = e->cellH = 0.125f;
  e->type = 1;
  e->orientation = 0;
  // Goes with the cell size above: 8 frames of 0.125 span exactly 1 in each direction, so the two
  // must change together.
  e->frameDim[0] = e->frameDim[1] = 8;
  if (out) *out = o;
  return 0;
}

int RackUpScrollCallback(Obj* sequence, intptr_t* params) {
  Obj* owner = sequence ? ObjSeqGetOwnerVel(sequence) : nullptr;
  Obj* ownerDisp = sequence ? ObjSeqGetOwner(sequence) : nullptr;
  if (!ownerDisp || ownerDisp->lnk.sub != OBJ_DISP) return 0;
  auto* disp = reinterpret_cast<ObjDisp*>(ownerDisp);
  // With this flag set the strip stays unfinished and makes no copy, whatever the hold word says;
  // without it a hold word of 0 ends the strip at once.
  if (disp->dispFlags & kDispFlagStill) return 0;
  if (HudGetHold() == 0) return 1;
  ObjVel* v = reinterpret_cast<ObjVel*>(owner);
  if (!v) return 0;
  const bool spawned = params && params[0];
  // A nonzero params[0] marks a strip that has already made its copy, so it makes no second one
  // and is done once it has sunk below -50.
  if (spawned) return v->translation[1] < kScrollDoneBelow ? 1 : 0;
  // No copy is made until the strip is below 39. The copy is placed from the strip's actual height
  // and not from that limit, so the spacing holds however far a frame overshoots: 38.5 gives 38.5
  // + 90.731 = 129.231.
  if (v->translation[1] >= kScrollSpawnBelow) return 0;
  char text[COMMAND_SIZE];
  snprintf(text, sizeof text, "create(%s .f=d2 .shader=shader1 .nsr .blend .v .s=ScrollSeq .lb)", disp->h.name);
  const float pos[3] = {strstr(disp->h.name, "l_") ? kScrollLeftX : kScrollRightX, v->translation[1] + kScrollStep,
                        kScrollZ};
  if (Obj* copy = RackUpMake(text, pos)) ObjKillAnis(copy);
  // Set even when the create failed, so the strip does not try again on the next call.
  if (params) params[0] = 1;
  return 0;
}
