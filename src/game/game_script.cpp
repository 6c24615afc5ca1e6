// The game's script functions: counters and arithmetic on the calling program's variables, the
// calling object's scale, rotation, transparency and velocity, smoke, random sounds, numbers and
// animations, the camera shake, placing before the camera, frame copies and lights; they join
// the compiled-in "sys" table with the attract screens' and the tap-out's functions.
#include "game/game_script.h"

#include <cstdlib>
#include <cstring>

#include "cmdlang/res_load.h"
#include "core/proc.h"
#include "core/rand.h"
#include "core/sys.h"
#include "core/text.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "game/gcon.h"
#include "game/play_objects.h"
#include "objects/cam.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/res.h"
#include "objects/util.h"

namespace {

// Script functions here read their arguments one after another through GameScArg, then change the
// calling program's cells or an object. GameScVar turns a "$n" token into a cell, using
// GameScIndex for the number and GameScParams for the bounds, so a token past the count gives
// null. Arguments must be read in list order because all reads share the position in the context.
// GameScriptInstall registers the functions by name from kEntries. The one value this file keeps
// between calls is gLastAni.
enum { kNameSize = 32, kLightNameSize = 64, kShakeStack = 4096, kShakeId = 8, kOwnerFault = 1217 };
enum { kModeSet = 0, kModeAdd = 1, kModeMul = 2 };
enum : int { kBanStart = 0x801 };
constexpr float kFarVolume = 150.0f, kVolumeSpan = 60.0f;

// Looks ahead with its own pointer and leaves ctx->pos alone, so the next read still starts at the
// same place.
bool AtListEnd(const RespCtx* ctx) {
  const char* p = ctx->pos;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
  return !*p || *p == ')';
}

int Int(RespCtx* ctx, int* out) { return GameScArg(ctx, 'i', 0, out); }
int Float(RespCtx* ctx, float* out) { return GameScArg(ctx, 'f', 0, out); }
// The size passed is 9, so each buffer given to Token must be declared with GAME_SC_TOKEN + 1
// chars.
int Token(RespCtx* ctx, char* out) { return GameScArg(ctx, 's', GAME_SC_TOKEN + 1, out); }

// A token's value: a plain number, or "$n" (the cell when n is below the count, else n itself).
int32_t Value(RespCtx* ctx, const char* token) {
  // With four cells, "$2" gives the low 32 bits of cell 2, while "$9" names no cell and gives 9.
  // Text that is no number counts as 0.
  if (token[0] != '$') return int32_t(strtol(token, nullptr, 10));
  RespCell* cell = GameScVar(ctx, token);
  return cell ? int32_t(*cell) : int32_t(strtol(token + 1, nullptr, 10));
}

// A variable's 32-bit word read as a float.
float CellFloat(RespCell c) {
  // The cast keeps the low word, and memcpy moves its bits without converting the number: a cell
  // holding 0x3F800000 reads as 1.0.
  uint32_t w = uint32_t(c);
  float f;
  memcpy(&f, &w, sizeof f);
  return f;
}

// The object a variable holds: a live object by address or id, never a raw address otherwise.
Obj* HeldObject(RespCtx* ctx, const char* token) {
  RespCell* cell = GameScVar(ctx, token);
  if (!cell || !*cell) return nullptr;
  // The cell's value is cast to an object only after respLiveNode has found a live node for it;
  // nodes of other types are refused as well.
  N2* n = respLiveNode(*cell);
  return n && n->type == N2_OBJ ? reinterpret_cast<Obj*>(n) : nullptr;
}

// The check against OBJ_VEL comes before callers touch scale, angles or velocity; on null they
// change nothing.
ObjVel* VelOf(Obj* owner) {
  ObjVel* v = GameVelOf(owner);
  return v && ObjValidate(&v->h.o, OBJ_VEL) == 0 ? v : nullptr;
}

// With now 2 and f 0.5 the modes give 0.5, 2.5 and 1. An unknown mode keeps the old value.
float Apply(float now, float f, int mode) {
  switch (mode) {
    case kModeSet: return f;
    case kModeAdd: return now + f;
    case kModeMul: return now * f;
    default: return now;
  }
}

// ---- Variables -------------------------------------------------------------------------------------

int CounterSet(Obj*, RespCtx* ctx) {
  char t[GAME_SC_TOKEN + 1];
  int v, r;
  if ((r = Token(ctx, t)) < 0 || (r = Int(ctx, &v)) < 0) return r;
  // A token that names no cell drops the value, and the call still answers 0.
  if (RespCell* c = GameScVar(ctx, t)) *c = v;
  return 0;
}

int CounterDecr(Obj*, RespCtx* ctx) {
  char t[GAME_SC_TOKEN + 1];
  int v, r;
  if ((r = Token(ctx, t)) < 0 || (r = Int(ctx, &v)) < 0) return r;
  // The cell is first cut to a signed 32-bit number, so 5 less 7 stores -2.
  if (RespCell* c = GameScVar(ctx, t)) *c = int32_t(*c) - v;
  return 0;
}

int RandNum(Obj*, RespCtx* ctx) {
  char t[GAME_SC_TOKEN + 1];
  int n, r;
  if ((r = Token(ctx, t)) < 0 || (r = Int(ctx, &n)) < 0) return r;
  // A count of 0 or less stores 0 without a draw. The draw comes before the cell is looked up, so
  // it is used up even when the token names none.
  int32_t v = n > 0 ? int32_t(RandInt(uint32_t(n))) : 0;
  if (RespCell* c = GameScVar(ctx, t)) *c = v;
  return 0;
}

// The operations are 0 compare, 1 add, 2 subtract, 3 multiply, 4 divide and 5 remainder. Sums and
// products go through uint32_t so that overflow wraps, which is undefined for signed numbers.
int32_t MathOp(int op, int32_t a, int32_t b) {
  switch (op) {
    case 0: return a < b ? -1 : a > b ? 1 : 0;
    case 1: return int32_t(uint32_t(a) + uint32_t(b));
    case 2: return int32_t(uint32_t(a) - uint32_t(b));
    case 3: return int32_t(uint32_t(a) * uint32_t(b));
    // The quotient of INT32_MIN and -1 does not fit in 32 bits, so it gives 0, as division by zero
    // does. Otherwise the result is cut toward zero: -7 / 2 is -3.
    case 4: return b == 0 || (a == INT32_MIN && b == -1) ? 0 : a / b;
    // Any number leaves remainder 0 when divided by -1; answering that directly avoids INT32_MIN %
    // -1, which is undefined.
    case 5: return b == 0 || b == -1 ? 0 : a % b;
    default: return 0;
  }
}

int IMath(Obj*, RespCtx* ctx) {
  int op, r;
  char d[GAME_SC_TOKEN + 1], a[GAME_SC_TOKEN + 1], b[GAME_SC_TOKEN + 1];
  if ((r = Int(ctx, &op)) < 0 || (r = Token(ctx, d)) < 0 || (r = Token(ctx, a)) < 0 ||
      (r = Token(ctx, b)) < 0)
    return r;
  RespCell* cells = nullptr;
  int count = GameScParams(ctx, &cells);
  if (count <= 0) return -1;
  int32_t result = MathOp(op, Value(ctx, a), Value(ctx, b));
  // For the destination "3" and "$3" both name cell 3, but as an operand a plain "3" is the number
  // 3.
  int dest = GameScIndex(d, true);
  if (dest >= 0 && dest < count) cells[dest] = result;
  return 0;
}

int Array(Obj*, RespCtx* ctx) {
  char d[GAME_SC_TOKEN + 1], o[GAME_SC_TOKEN + 1], s[GAME_SC_TOKEN + 1];
  int r;
  if ((r = Token(ctx, d)) < 0 || (r = Token(ctx, o)) < 0 || (r = Token(ctx, s)) < 0) return r;
  RespCell* cells = nullptr;
  int count = GameScParams(ctx, &cells);
  int dest = GameScIndex(d, true), src = GameScIndex(s, true), off = GameScIndex(o, true);
  // The offset is the token's own number, so "$2" and "2" both mean 2 and no cell is read for it.
  // A token such as "-1" is no index and comes through strtol, which allows stepping back.
  if (off < 0) off = int(strtol(o, nullptr, 10));
  // The source cell holds an index: with 3 in it and an offset of 2, cells[5] is copied. The sum
  // is made in 64 bits so it cannot overflow, and a bad source gives count, which the next test
  // refuses.
  int64_t k = src >= 0 && src < count ? int64_t(int32_t(cells[src])) + off : count;
  if (dest >= 0 && dest < count && k >= 0 && k < count) cells[dest] = cells[k];
  return 0;
}

// ---- The calling object ------------------------------------------------------------------------------

int Scale(Obj* owner, RespCtx* ctx) {
  float f;
  int mode;
  // A failed read ends the call with 0, unlike the variable functions above, which pass the error
  // on. The object is looked up only after its arguments have been read.
  if (Float(ctx, &f) < 0 || Int(ctx, &mode) < 0) return 0;
  ObjVel* v = VelOf(owner);
  if (!v) return 0;
  v->velFlags |= VELF_SCALE;
  for (float& s : v->scale) s = Apply(s, f, mode);
  return 0;
}

int ScaleAxis(Obj* owner, RespCtx* ctx) {
  float f;
  int mode, axis;
  if (Float(ctx, &f) < 0 || Int(ctx, &mode) < 0 || Int(ctx, &axis) < 0) return 0;
  ObjVel* v = VelOf(owner);
  if (!v) return 0;
  v->velFlags |= VELF_SCALE;
  // Axis 3 gives 1, -1 gives 1 and -2 gives 0; a bare % would leave -1 for odd negative values and
  // index before the array.
  int a = ((axis % 2) + 2) % 2;  // a negative axis counts like its magnitude: x or y
  v->scale[a] = Apply(v->scale[a], f, mode);
  return 0;
}

int Rot(Obj* owner, RespCtx* ctx) {
  float xyz[3];
  int mode;
  if (Float(ctx, &xyz[0]) < 0 || Float(ctx, &xyz[1]) < 0 || Float(ctx, &xyz[2]) < 0 ||
      Int(ctx, &mode) < 0)
    return 0;
  ObjVel* v = VelOf(owner);
  if (!v) return 0;
  v->velFlags |= VELF_SCALE;
  // Each angle has its own operand, but the one mode holds for all three.
  for (int i = 0; i < 3; i++) v->angles[i] = Apply(v->angles[i], xyz[i], mode);
  return 0;
}

// The script's object is expected to be a sequence, and the thing to change is the display object
// that owns it. The subtype is tested before the cast because other kinds have no ObjDisp fields.
ObjDisp* OwnerDisp(Obj* seq) {
  Obj* o = seq ? ObjSeqGetOwner(seq) : nullptr;
  return o && o->lnk.sub == OBJ_DISP ? reinterpret_cast<ObjDisp*>(o) : nullptr;
}

int Blend(Obj* owner, RespCtx* ctx) {
  int v, mode;
  if (Int(ctx, &v) < 0 || Int(ctx, &mode) < 0) return 0;
  ObjDisp* d = OwnerDisp(owner);
  if (!d) return 0;
  d->dispFlags |= DISPF_BLENDED;
  float& alpha = d->rd.colour[3];
  // Set and add take v in 255ths, so 51 means 0.2. Multiply takes v as a whole factor: 2 doubles
  // the alpha.
  if (mode == kModeSet) alpha = float(v) / 255.0f;
  else if (mode == kModeAdd) alpha += float(v) / 255.0f;
  else if (mode == kModeMul) alpha *= float(v);
  return 0;
}

int RandVel(Obj* owner, RespCtx* ctx) {
  float r[6];
  // The six numbers are low and high bounds for x, then y, then z. All must be read before the
  // velocity changes, so a short list leaves it as it was.
  for (float& f : r)
    if (Float(ctx, &f) < 0) return 0;
  ObjVel* v = VelOf(owner);
  if (!v) return 0;
  for (int i = 0; i < 3; i++) v->velocity[i] = RandFloatRange(r[2 * i], r[2 * i + 1]);
  return 0;
}

int Smoke(Obj* owner, RespCtx*) {
  ObjVel* from = VelOf(owner);
  if (!from) return 0;
  Obj* made = nullptr;
  // The new object comes back through made, which stays null when nothing was created.
  ObjExecString("create(smoke00 .f=d2 .v .s=smokeSeq)", nullptr, &made);
  ObjVel* v = made ? GameVelOf(made) : nullptr;
  if (!v || v == from) return 0;
  memcpy(v->translation, from->translation, sizeof v->translation);
  v->velFlags |= VELF_SCALE;
  // Each axis draws its own scale from 0.7 to 1.0, so the puffs differ in shape as well as in
  // size.
  for (int i = 0; i < 3; i++) v->angles[i] = 0, v->scale[i] = RandFloatRange(0.7f, 1.0f);
  return 0;
}

// ---- Sounds and random choices -----------------------------------------------------------------------

// Reads n numbers and keeps the pick-th (0 when the list is shorter).
int ReadPick(RespCtx* ctx, int n, int pick, int* out) {
  *out = 0;
  // The loop goes on after the chosen number so that the reading position passes the rest of the
  // list.
  for (int i = 0; i < n; i++) {
    int v;
    int r = Int(ctx, &v);
    // With n = 5 and three numbers in the list, the read fails at i = 3. Pick 1 is already held
    // and the answer is 0; pick 4 was not reached, so the error is returned and *out stays 0.
    if (r < 0) return i > pick ? 0 : r;
    if (i == pick) *out = v;
  }
  return 0;
}

int RandSnd(Obj*, RespCtx* ctx) {
  int n, r;
  if ((r = Int(ctx, &n)) < 0) return r;
  if (n <= 0) return 0;
  int pick = int(RandInt(uint32_t(n))), s;
  if ((r = ReadPick(ctx, n, pick, &s)) < 0) return r;
  // Number 0 stands for silence, so a list can hold zeros to make the sound play only sometimes.
  if (s) GameAttract().sndPlayNum(s);
  return 0;
}

int RandSndVol(Obj* owner, RespCtx* ctx) {
  char t[GAME_SC_TOKEN + 1];
  int n, r;
  if ((r = Token(ctx, t)) < 0 || (r = Int(ctx, &n)) < 0) return r;
  RespCell* on = GameScVar(ctx, t);
  // The cell acts as a switch: while it is 0 or missing, the call ends before the sound numbers
  // are read.
  if (!on || !*on || n <= 0) return 0;
  int pick = int(RandInt(uint32_t(n))), s;
  ReadPick(ctx, n, pick, &s);
  Obj* o = owner ? ObjSeqGetOwner(owner) : nullptr;
  // Without an owner the distance counts as 0, which GameScVolumeAt turns into the level less 60.
  float d = o ? ObjCamDistance(o) : 0.0f;
  GameAttract().sndPlayNumVol(s, GameScVolumeAt(d, GameAttract().sndGetVolume()));
  return 0;
}

int CamShake(Obj*, RespCtx*) {
  int r = ProcCreate(nullptr, "mCamShakeProc", kShakeStack, 0, kShakeId, mCamShakeProc);
  return r < 0 ? r : 0;
}

int KillSecondaries(Obj* owner, RespCtx* ctx) {
  char pattern[kNameSize];
  int r = GameScArg(ctx, 's', sizeof pattern, pattern);
  if (r < 0) return r;
  Obj* o = owner ? ObjSeqGetOwner(owner) : nullptr;
  if (!o || o->lnk.sub != OBJ_DISP) {
    SysLockup(kOwnerFault);
    return 0;
  }
  if (!ObjHasKids(&o->lnk)) return 0;
  N2* head = ObjKids(o);
  // The children form a ring closed by head, so the walk ends on coming back to it. It reads
  // n->next after ObjKill, and therefore needs a killed node to stay linked until the walk has
  // moved on.
  for (N2* n = head->next; n && n != head; n = n->next) {
    // Only sequences are candidates, and those already marked as killed are passed over so they
    // are not killed twice.
    if (n->type != N2_OBJ || n->sub != OBJ_SEQ || (n->flags & OBJF_KILLED)) continue;
    const char* name = reinterpret_cast<ObjHead*>(n)->name;
    if (StrWildMatch(pattern, nullptr, name, nullptr)) ObjKill(reinterpret_cast<Obj*>(n));
  }
  return 0;
}

// The first joint-animation child of an object.
ObjAniRes* JointAni(Obj* o) {
  if (!ObjHasKids(&o->lnk)) return nullptr;
  N2* head = ObjKids(o);
  for (N2* n = head->next; n && n != head; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_ANI) continue;
    auto* a = reinterpret_cast<ObjAniRes*>(n);
    if (a->aniFlags & ANIF_JOINT) return a;
  }
  return nullptr;
}

int AniWait(Obj*, RespCtx* ctx) {
  char o[GAME_SC_TOKEN + 1], f[GAME_SC_TOKEN + 1];
  if (Token(ctx, o) < 0 || Token(ctx, f) < 0) return 0;
  // The flag is cleared before the object is looked up, so a vanished object or one without a
  // joint animation leaves 0. Only a finished animation sets 1.
  RespCell* flag = GameScVar(ctx, f);
  if (!flag) return 0;
  *flag = 0;
  Obj* obj = HeldObject(ctx, o);
  ObjAniRes* a = obj ? JointAni(obj) : nullptr;
  if (a && (a->aniFlags & ANIF_DONE)) *flag = 1;
  return 0;
}

// This is a position in the list, not a name, and all callers share it. The starting -1 equals no
// pick, so the first draw stands.
int gLastAni = -1;

int AniRand(Obj*, RespCtx* ctx) {
  char o[GAME_SC_TOKEN + 1];
  int n;
  if (Token(ctx, o) < 0 || Int(ctx, &n) < 0 || n <= 0) return 0;
  // A pick equal to the last one is drawn again. This needs n above 1, since with a single choice
  // the loop would never end.
  int pick = int(RandInt(uint32_t(n)));
  while (n > 1 && pick == gLastAni) pick = int(RandInt(uint32_t(n)));
  gLastAni = pick;
  char name[kNameSize] = {};
  // Names are read over one another up to the chosen one: pick 2 reads three and keeps the third.
  // The names after it stay unread.
  for (int i = 0; i <= pick; i++)
    if (GameScArg(ctx, 's', sizeof name, name) < 0) return 0;
  Obj* obj = HeldObject(ctx, o);
  Res* ani = ResFind(nullptr, name, RES_KAN, nullptr);
  if (obj && ani) ObjBanControl(obj, ani, kBanStart, 0.0f);
  return 0;
}

// ---- Placing, frame copies, lights ---------------------------------------------------------------------

int PlaceRelativeToCamera(Obj* owner, RespCtx* ctx) {
  float d[3];
  for (float& f : d) {
    char t[GAME_SC_TOKEN + 1];
    int r = Token(ctx, t);
    if (r < 0) return r;
    if (t[0] == '$') {
      RespCell* c = GameScVar(ctx, t);
      // The cell holds the bits of a float, not a whole number, so it must go through CellFloat; a
      // missing cell counts as 0.
      f = c ? CellFloat(*c) : 0.0f;
    } else {
      f = strtof(t, nullptr);
    }
  }
  char ot[GAME_SC_TOKEN + 1];
  // The fourth argument is optional. Without it, or when it holds no live object, the calling
  // object is moved instead.
  int read = Token(ctx, ot);
  Obj* held = read >= 0 ? HeldObject(ctx, ot) : nullptr;
  ObjVel* v = held ? GameVelOf(held) : VelOf(owner);
  if (!v) return 1;
  // The mark must be set before the search, which is meant to find the camera at "cam2".
  ObjSetMark("cam2");
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  if (!cam) return 2;
  // The offset is added along the world's axes; the direction the camera faces plays no part.
  for (int i = 0; i < 3; i++) v->translation[i] = cam->position[i] + d[i];
  // This is the result of reading the fourth argument, so it can be negative although the object
  // has been placed.
  return read;
}

// The engine keeps no image id in a display object's render data (the kinds that hold one are
// not built), so a frame copy finds none and is left as it was; the arguments are read and
// checked as the callers expect.
int Fcpy(Obj*, RespCtx* ctx) {
  char token[GAME_SC_TOKEN + 1], disp[kNameSize];
  int v[4];
  if (Token(ctx, token) < 0) return -1;
  if (GameScArg(ctx, 's', sizeof disp, disp) < 0) return -2;
  // Each missing argument has its own code: -1 and -2 for the names, then -3 to -6 for the four
  // numbers.
  for (int i = 0; i < 4; i++)
    if (Int(ctx, &v[i]) < 0) return -3 - i;
  return 0;
}

int CreateLightRes(Obj*, RespCtx* ctx) {
  char name[kLightNameSize], kind[kNameSize];
  int r;
  if ((r = GameScArg(ctx, 's', sizeof name, name)) < 0 || (r = GameScArg(ctx, 's', sizeof kind, kind)) < 0)
    return r;
  float values[LIGHT_VALUE_COUNT] = {};
  // A list that ends early is no error: the values not given keep the 0 they started with.
  for (float& f : values)
    if (Float(ctx, &f) < 0) break;
  static const char* const kKinds[] = {"amb", "dir", "pos", "spot"};
  // The kind is the name's position counted from 1, "amb" 1 to "spot" 4; an unknown name stays 0
  // and is passed on as such.
  int k = 0;
  for (int i = 0; i < 4; i++)
    if (strcmp(kind, kKinds[i]) == 0) k = i + 1;
  Res* out = nullptr;
  return ResCreateLight(&out, name, k, values);
}

// The table needs a plain function, while fc3DText is reached through GameAttract() at the time of
// the call.
int ThreeDText(Obj* owner, RespCtx* ctx) { return GameAttract().fc3DText(owner, ctx); }

struct Entry {
  const char* name;
  ResScriptFn fn;
};
const Entry kEntries[] = {
    {"fcAtStart", fcAtStart},
    {"fcCounterSet", CounterSet},
    {"fcCounterDecr", CounterDecr},
    {"fcArray", Array},
    {"fciMath", IMath},
    {"fcScale", Scale},
    {"fcScaleAxis", ScaleAxis},
    {"fcRot", Rot},
    {"fcBlend", Blend},
    {"fcRandVel", RandVel},
    {"fcSmoke", Smoke},
    {"fcCredits", fcCredits},
    {"fc3DText", ThreeDText},
    {"fcRandSnd", RandSnd},
    {"fcRandSndVol", RandSndVol},
    {"fcRandNum", RandNum},
    {"fcCamShake", CamShake},
    {"fcKillSecondaries", KillSecondaries},
    {"fcAniWait", AniWait},
    {"fcAniRand", AniRand},
    {"fcBrTallex", fcBrTallex},
    {"fcPlaceObjRelativeToCamera", PlaceRelativeToCamera},
    {"fcFcpy", Fcpy},
    {"fcSigStrength", fcSigStrength},
    {"fcCreateLightRes", CreateLightRes},
};

}  // namespace

int GameScArg(RespCtx* ctx, int letter, int size, void* out) {
  // The end is tested before reading, so the closing ")" is left in place however many arguments a
  // function asks for.
  if (!ctx || AtListEnd(ctx)) return GAME_SC_MISSING;
  return respGetArg(ctx, letter, size, out);
}

int GameScParams(RespCtx* ctx, RespCell** cells) {
  RespCell* c = nullptr;
  int n = ctx ? respGetParam(ctx, 1, &c) : 0;
  // A count above 0 therefore comes with a real array, and callers that compare with the count
  // need no null test.
  if (n < 0 || !c) n = 0;
  if (cells) *cells = c;
  return n;
}

int GameScIndex(const char* token, bool allowPlain) {
  const char* p = token;
  if (*p == '$') p++;
  else if (!allowPlain) return -1;
  // The first digit is checked here because strtol would also take blanks and a sign.
  if (*p < '0' || *p > '9') return -1;
  char* end = nullptr;
  long n = strtol(p, &end, 10);
  // Anything after the digits spoils the token: "$12" gives 12, "$12x" gives -1.
  return *end || n > INT32_MAX ? -1 : int(n);
}

RespCell* GameScVar(RespCtx* ctx, const char* token) {
  int n = GameScIndex(token, false);
  RespCell* cells = nullptr;
  int count = GameScParams(ctx, &cells);
  return n >= 0 && n < count ? &cells[n] : nullptr;
}

int GameScVolumeAt(float distance, int level) {
  if (distance > kFarVolume) return 0;
  // At level 200 the volume is 140 at distance 0, 170 at 75 and 200 at 150, so it grows with
  // distance until the cutoff.
  int volume = int(float(level) - kVolumeSpan + distance / kFarVolume * kVolumeSpan);
  return volume < 0 ? 0 : volume;
}

void GameScriptInstall() {
  for (const Entry& e : kEntries) ResSetScriptFunction(e.name, e.fn);
}
