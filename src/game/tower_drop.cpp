// The difficulty row the tower reads and the choice of the next drop target beside the top
// block.
#include "core/rand.h"
#include "core/sys.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/obj.h"

namespace {

// Chooses the x where the next block falls and serves the difficulty numbers behind that choice.
// The numbers come from a table row picked by payout level and current stack height, so they shift
// as the tower grows or loses blocks. The target starts from the tallest branch's top block,
// clamped into the allowed span. Each side then gets a distance range cut to its room, a side is
// picked, and a random distance is drawn.
constexpr float kMinSpanWarn = 2.0f;
constexpr float kNearWarn = 0.2f;
enum { kWarnHeight = 6 };

const GameDiffRow& Row() {
  int level = GameZone.payoutLevel;
  level = level < 0 ? 0 : level >= DIFF_LEVELS ? DIFF_LEVELS - 1 : level;
  return GameDiffTable[level][GameDiffRowIndex()];
}

// Follows the tallest child at each level, the lower slot winning a tie, and ends at the root when
// it has no children. The heights are those of the last GameStackWalk.
const GameStackNode* TopNode() {
  const GameStackNode* n = &GameStackRoot;
  for (;;) {
    const GameStackNode* best = nullptr;
    for (const GameStackNode* kid : n->kids)
      if (kid && (!best || kid->height > best->height)) best = kid;
    if (!best) return n;
    n = best;
  }
}

float VelX(uint32_t oid, bool* found) {
  Obj* o = ObjFindById(oid);
  Obj* v = o ? ObjFindVel(o) : nullptr;
  *found = v != nullptr;
  return v ? reinterpret_cast<ObjVel*>(v)->translation[0] : 0.0f;
}

float TopX() {
  bool found = false;
  float x = VelX(TopNode()->blockId, &found);
  if (found) return x;
  SysLog("BLOCK DROP ERROR! Couldn't find top block.\n");
  return VelX(GameStackRoot.blockId, &found);
}

struct Side {
  bool usable;
  float min, max;
};

// The range on one side with room `room`; `other` is the room on the other side.
Side SideRange(float room, float other, float minW, float maxW, bool right) {
  Side s = {true, minW, maxW};
  if (maxW <= room) return s;
  // A side too short for maxW is usable only if it is the roomier one. The right takes a tie, so
  // at least one side stays usable.
  s.usable = right ? other <= room : other < room;
  if (minW <= room) {
    s.max = room > (room / maxW) * maxW ? room : (room / maxW) * maxW;
  } else {
    float q = room / minW;
    s.min = minW * q;
    s.max = room > q * maxW ? room : q * maxW;
  }
  return s;
}

void Diagnose(bool left, float d, float L, float R, const Side& sl, const Side& sr) {
  if (GameStackRoot.height > kWarnHeight) {
    if ((left && d > -kNearWarn) || (!left && d < kNearWarn))
      SysLog("BLOCK DROP ERROR! StackHeight=%d, destCrd=%f\n", GameStackRoot.height, d);
    if (left && R > L) SysLog("BLOCK DROP ERROR! Chose left when right range was larger.\n");
    if (!left && L > R) SysLog("BLOCK DROP ERROR! Chose right when left range was larger.\n");
    if ((sl.usable && sl.min < kMinSpanWarn) || (sr.usable && sr.min < kMinSpanWarn))
      SysLog("BLOCK DROP ERROR! minDistLeft=%f, canUseLeft=%d, minDistRight=%f, canUseRight=%d\n", sl.min,
             sl.usable ? 1 : 0, sr.min, sr.usable ? 1 : 0);
  }
  if (sl.min < 0 || sr.min < 0) SysLog("BLOCK DROP ERROR! minDistLeft=%f, minDistRight=%f\n", sl.min, sr.min);
}

}  // namespace

int GameDiffRowIndex() {
  int i = GameStackRoot.height - 1;
  return i < 0 ? 0 : i >= DIFF_STEPS ? DIFF_STEPS - 1 : i;
}

// Lowers the values as blocks go into side branches: height 3 with 5 blocks gives 0.6, a single
// column gives 1.
float GameDiffRamp() {
  int h = GameStackRoot.height, c = GameStackRoot.count;
  return c > h && c > 0 ? (float)h / (float)c : 1.0f;
}

float GameDiffValue0() { return Row().breakBase * GameDiffRamp(); }
float GameDiffValue1() { return Row().blend * GameDiffRamp(); }
int GameDiffValue2() { return Row().dropInterval; }
int GameDiffValue3() { return Row().riseMs; }
int GameDiffValue4() { return Row().hoverMs; }
float GameDiffValue5() { return Row().minOffset; }
float GameDiffValue6() { return Row().maxOffset; }

// With lo -4, hi 4, top block at 1 and offsets 0.25 and 0.5, the distances are 2 to 4. The right
// has room 3 against 5 on the left, so only the left is usable and the target lies between -3 and
// -1.
float GameBlockDropTarget(float lo, float hi) {
  float x = TopX();
  float c = x < lo ? lo : x > hi ? hi : x;
  float w = hi - lo, minW = GameDiffValue5() * w, maxW = GameDiffValue6() * w;
  float L = c - lo, R = hi - c;
  Side sr = SideRange(R, L, minW, maxW, true);
  if (sr.min >= sr.max) sr.max = sr.min + 0.1f;
  Side sl = SideRange(L, R, minW, maxW, false);
  int k = (int)RandInt(2);
  // The coin counts only when both sides are usable; otherwise the usable one is taken.
  bool left = sl.usable && sr.usable ? k != 0 : sl.usable;
  float d = left ? -RandRange(sl.min, sl.max) : RandRange(sr.min, sr.max);
  Diagnose(left, d, L, R, sl, sr);
  // Where the player has to bring the stack: the block's place, its way from the top block and
  // the handle's range.
  const GamePlay* play = GameGetPlay();
  SysLog("GameBlockDropTarget(): the next block drops at x=%.3f, %.3f from the top of the stack; the handle "
         "moves in %.2f..%.2f\n",
         c + d, c + d - x, play->handleLeft, play->handleRight);
  return c + d;
}
