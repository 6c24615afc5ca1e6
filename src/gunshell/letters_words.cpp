// The canned 3-D words and the letters' script functions: fc3DText, the mover to a layout slot and
// the circle flight.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "game/difficulty.h"
#include "game/game_script.h"
#include "gunshell/letters.h"
#include "objects/util.h"

namespace {

// Fixed words are spelled from tables of letters and positions, and script functions spell the
// shared layout or move single letters. Spell does the set-up for a word's mark and then makes one
// letter per table entry. The movers learn which letter they serve from the parameter cells of the
// calling command. Letter3DMoveToSlot uses that index to read the layout table, while the circle
// functions use it to pick an entry of gCircles, where the init sets the angle and kind that the
// steps then work from.
struct WordLetter {
  char c;
  float x, y;
};
struct Word {
  const char* mark;
  const char* seq;
  float z;
  int signal;           // the first line's signal
  int secondSignal;     // from the letter at secondFrom on
  int secondFrom;
  const WordLetter* letters;
  int count;
};

constexpr char kF3dSeq[] = "f3dSeq";
constexpr char kTrophySeq[] = "trScaleUp";
constexpr char kHiddenMark[] = "srepM";

constexpr WordLetter kTrophy[] = {{'T', 0.5f, 7.0f},    {'R', 3.45f, 10.75f}, {'O', 7.75f, 12.75f},
                                  {'P', 12.25f, 12.75f}, {'H', 16.55f, 10.5f}, {'Y', 19.5f, 7.0f}};
constexpr float kTrophyScale = 0.7f;
// One roll per letter, falling by 0.45 each time, so that the letters lean along the arch their
// positions form. The assertion below keeps the two tables the same length, since Letter3DTrophy
// reads both with one index.
constexpr float kTrophyRoll[] = {1.1208f, 0.6708f, 0.2208f, -0.2292f, -0.6792f, -1.1292f};
static_assert(sizeof kTrophyRoll / sizeof kTrophyRoll[0] == sizeof kTrophy / sizeof kTrophy[0]);

constexpr WordLetter kHiddenBonus[] = {
    {'H', -1.0f, 11.5f},  {'I', 5.35f, 11.5f}, {'D', 9.6f, 11.5f},   {'D', 15.4f, 11.5f},
    {'E', 20.75f, 11.5f}, {'N', 26.35f, 11.5f}, {'B', 0.25f, 4.5f},  {'O', 6.25f, 4.5f},
    {'N', 12.75f, 4.5f},  {'U', 19.75f, 4.5f},  {'S', 25.75f, 4.5f}};
constexpr WordLetter kLeader[] = {{'L', -15.0f, -7.5f}, {'E', -9.4f, -7.5f}, {'A', -2.8f, -7.5f},
                                  {'D', 3.5f, -7.5f},   {'E', 9.4f, -7.5f},  {'R', 15.55f, -7.5f}};
constexpr WordLetter kParty[] = {{'P', -12.75f, 0.5f}, {'A', -6.75f, 0.5f}, {'R', -0.25f, 0.5f},
                                 {'T', 6.75f, 0.5f},   {'Y', 12.75f, 0.5f}};
constexpr WordLetter kNew[] = {{'N', -6.7f, 8.5f}, {'E', -0.7f, 8.5f}, {'W', 5.3f, 8.5f}};
constexpr WordLetter kBest[] = {{'B', -8.55f, -7.5f}, {'E', -2.75f, -7.5f}, {'S', 2.6f, -7.5f},
                                {'T', 8.7f, -7.5f}};
constexpr WordLetter kPersonal[] = {{'P', -18.2f, 0.5f}, {'E', -13.2f, 0.5f}, {'R', -7.0f, 0.5f},
                                    {'S', -2.0f, 0.5f},  {'O', 3.4f, 0.5f},   {'N', 9.2f, 0.5f},
                                    {'A', 14.6f, 0.5f},  {'L', 20.6f, 0.5f}};
constexpr WordLetter kCurrentLeader[] = {
    {'C', -18.0f, 7.5f}, {'U', -12.4f, 7.5f}, {'R', -5.75f, 7.5f}, {'R', 0.6f, 7.5f},
    {'E', 6.45f, 7.5f},  {'N', 12.15f, 7.5f}, {'T', 17.85f, 7.5f}, {'L', -15.0f, -9.5f},
    {'E', -9.4f, -9.5f}, {'A', -2.8f, -9.5f}, {'D', 3.5f, -9.5f},  {'E', 9.4f, -9.5f},
    {'R', 15.55f, -9.5f}};

#define LETTERS(a) a, int(sizeof a / sizeof a[0])
// Larger than any word's letter count (the longest has 13), so a word with this secondFrom uses
// its first signal throughout.
constexpr int kAll = 99;
// Signal 0 makes Letter3DCreate send nothing and leave the sequence's locals as they are.
const Word kTrophyWord = {kLetter3DMarkScr, kTrophySeq, -5.0f, 0, 0, kAll, LETTERS(kTrophy)};
// The first six letters, HIDDEN, get signal 16; from entry 6 on, BONUS gets 15.
const Word kHiddenWord = {kHiddenMark, kF3dSeq, -40.0f, 16, 15, 6, LETTERS(kHiddenBonus)};
const Word kLeaderWord = {kLetter3DMarkScr, kF3dSeq, -25.0f, 15, 15, kAll, LETTERS(kLeader)};
const Word kPartyWord = {kLetter3DMarkScr, kF3dSeq, -25.0f, 15, 15, kAll, LETTERS(kParty)};
const Word kNewWord = {kLetter3DMarkScr, kF3dSeq, -25.0f, 15, 15, kAll, LETTERS(kNew)};
const Word kBestWord = {kLetter3DMarkScr, kF3dSeq, -25.0f, 15, 15, kAll, LETTERS(kBest)};
const Word kPersonalWord = {kLetter3DMarkScr, kF3dSeq, -25.0f, 16, 16, kAll, LETTERS(kPersonal)};
const Word kCurrentWord = {kLetter3DMark2, kF3dSeq, -10.0f, 10, 10, kAll, LETTERS(kCurrentLeader)};
#undef LETTERS

// If made is given it must have room for w.count entries; a letter that could not be created
// leaves null in its place.
int Spell(const Word& w, ObjVel** made = nullptr) {
  Letter3DSetup(w.mark);
  int n = 0;
  for (int i = 0; i < w.count; i++) {
    const WordLetter& l = w.letters[i];
    float pos[3] = {l.x, l.y, w.z};
    // The words' signals (0, 10, 15 and 16) are not among those that set stagger locals, so the
    // index passed here changes nothing in the letter.
    ObjVel* v = Letter3DCreateChar(l.c, w.seq, pos, i < w.secondFrom ? w.signal : w.secondSignal, i);
    if (made) made[i] = v;
    n += v != nullptr;
  }
  return n;
}

constexpr char kVarArg[] = "var";
constexpr int kArgSize = 16;

// False for a null parser, a failed read or any other word; case does not matter.
bool VarArg(RespCtx* parser) {
  char arg[kArgSize] = {};
  return parser && GameScArg(parser, 's', sizeof arg, arg) >= 0 && strcasecmp(arg, kVarArg) == 0;
}

// Tries the object's own vel first and falls back on the owner's vel of its sequence child, so the
// script functions work with either kind of object.
ObjVel* LetterVel(Obj* object) {
  if (!object) return nullptr;
  if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(object))) return v;
  Obj* seq = ObjFindKid(object, OBJ_SEQ);
  return seq ? reinterpret_cast<ObjVel*>(ObjSeqGetOwnerVel(seq)) : nullptr;
}

// Steps and running are the same cell 0: the slot mover reads it as the steps left, the circle
// flight clears it when done.
enum { PARAM_STEPS = 0, PARAM_INDEX = 1, PARAM_RUNNING = 0 };

// The circle flight of each letter, by its index.
struct Circle {
  float centre[3];
  float angle;
  int kind;
};
// Letters with the same index share an entry, and a letter without a usable index falls back on
// entry 0.
Circle gCircles[LETTER3D_RECORDS];
constexpr float kCircleRadiusXZ = 15.0f, kCircleRadiusY = 5.0f;
constexpr float kCircleStep = 0.15f, kCircleRoll = 0.2618f;
constexpr float kCircleStartPerIndex = -4.0f;
constexpr int kCircleOnceKind = 8;
constexpr float kPi = 3.14159265358979f;
constexpr float kCircleEnd = 2.5f * kPi;

// Gives -1 for fewer than two parameters, null cells or an index outside 0 to 31. Any other result
// means that *cells is set and the index fits both the layout table and gCircles.
int ParamIndex(RespCtx* parser, RespCell** cells) {
  int n = GameScParams(parser, cells);
  if (n <= PARAM_INDEX || !*cells) return -1;
  // The range is checked at full width before narrowing to int, so a huge value cannot wrap into
  // the valid range.
  intptr_t i = (*cells)[PARAM_INDEX];
  return i >= 0 && i < LETTER3D_RECORDS ? int(i) : -1;
}

}  // namespace

int Letter3DTrophy() {
  ObjVel* made[sizeof kTrophy / sizeof kTrophy[0]] = {};
  int n = Spell(kTrophyWord, made);
  for (size_t i = 0; i < sizeof made / sizeof made[0]; i++) {
    // Letters that were not made are skipped; the others still get the roll of their own place in
    // the word.
    if (!made[i]) continue;
    for (float& s : made[i]->scale) s = kTrophyScale;
    made[i]->angles[2] = kTrophyRoll[i];
  }
  return n;
}
int Letter3DHiddenBonus() { return Spell(kHiddenWord); }
int Letter3DLeader() { return Spell(kLeaderWord); }
int Letter3DParty() { return Spell(kPartyWord); }
int Letter3DNew() { return Spell(kNewWord); }
int Letter3DNew2() { return Spell(kNewWord); }
int Letter3DBest() { return Spell(kBestWord); }
int Letter3DPersonal() { return Spell(kPersonalWord); }
int Letter3DCurrentLeader() { return Spell(kCurrentWord); }

int fc3DText(Obj*, RespCtx* parser) {
  // The layout must have been filled by a line builder beforehand; an empty table makes no set-up
  // either.
  if (!VarArg(parser) || Letter3DLayout.count <= 0) return 0;
  Letter3DSetup(kLetter3DMarkScr);
  Letter3DSpell(Letter3DLayout.rec, Letter3DLayout.count, LETTER3D_OFFVIEW_SIGNAL);
  return 0;
}

int Letter3DMoveToSlot(Obj* object, RespCtx* parser) {
  RespCell* cells = nullptr;
  int index = ParamIndex(parser, &cells);
  if (index < 0) return 0;
  // With "var" the index must lie within the current layout; without it only letter 0 is moved.
  if (VarArg(parser)) {
    if (index >= Letter3DLayout.count) return 0;
  } else if (index != 0) {
    return 0;
  }
  ObjVel* v = LetterVel(object);
  if (!v) return 0;
  const Letter3DRec& r = Letter3DLayout.rec[index];
  const float target[3] = {r.x, r.y, r.z};
  intptr_t steps = cells[PARAM_STEPS];
  for (int k = 0; k < 3; k++) {
    // On the last call the letter is set exactly on its slot with no rotation, which removes any
    // rounding left over.
    if (steps <= 0) {
      v->translation[k] = target[k];
      v->angles[k] = 0;
    } else {
      // Moving by 1/steps of what remains gives an even speed when the caller lowers steps by one
      // each time: from 1000 to 10 with 3, 2 and 1 left goes through 670 and 340 to 10. The step
      // count is only read here, not lowered.
      v->translation[k] += (target[k] - v->translation[k]) / float(steps);
      float a = GameWrapAngle(v->angles[k]);
      v->angles[k] = a - a / float(steps);
    }
  }
  return 0;
}

int Letter3DCircleInit(Obj*, RespCtx* parser) {
  int kind = 0;
  if (!parser || GameScArg(parser, 'i', 0, &kind) < 0) return 0;
  RespCell* cells = nullptr;
  int index = ParamIndex(parser, &cells);
  if (index < 0) index = 0;
  Circle& c = gCircles[index];
  // Kind 8 starts every letter at angle 0; for other kinds each index starts 4 radians further
  // back, so index 3 starts at -12.
  c = Circle{{0, 0, 0}, kind == kCircleOnceKind ? 0.0f : kCircleStartPerIndex * float(index), kind};
  return 0;
}

int Letter3DCircleStep(Obj* object, RespCtx* parser) {
  RespCell* cells = nullptr;
  int index = ParamIndex(parser, &cells);
  if (index < 0) index = 0;
  Circle& c = gCircles[index];
  c.angle += kCircleStep;
  if (ObjVel* v = LetterVel(object)) {
    v->translation[0] = c.centre[0] + kCircleRadiusXZ * cosf(c.angle);
    // Height follows the same cosine as x, which tilts the circle: the letter is highest, 5 above
    // the centre, where x is 15 to the right.
    v->translation[1] = c.centre[1] + kCircleRadiusY * cosf(c.angle);
    v->translation[2] = c.centre[2] + kCircleRadiusXZ * sinf(c.angle);
    v->angles[1] = kPi / 2 - c.angle;
    v->angles[2] = kCircleRoll;
  }
  // From 0 in steps of 0.15, the angle first passes 2.5 pi (about 7.854) on step 53, at 7.95. The
  // parameter count is asked for again because ParamIndex may have failed, and cell 0 may be
  // written only if it exists.
  if (c.kind == kCircleOnceKind && c.angle > kCircleEnd && cells && GameScParams(parser, &cells) > 0)
    cells[PARAM_RUNNING] = 0;
  return 0;
}
