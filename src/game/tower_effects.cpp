// What the tower announces: zone changes to the tiles, the camera program and the lamps, the
// landing speech, events by object and program name, particle bursts and the win flash.
#include <cstdio>

#include "core/proc.h"
#include "core/rand.h"
#include "game/game.h"
#include "game/play_objects.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/sm.h"

namespace {

// Turns the tower's progress into sound, light, particles and object events. Events reach display
// objects by name pattern and programs by exact name, and a zone change uses both before it stores
// the new zone. Landing sounds are held to one per height by a table of flags that a new game
// clears. The win flash runs as a process that visits the stack from the base outwards, then
// explodes the scene and empties the tree, with winFlash raised while it flashes.
enum { kLandingHeights = 10, kZoneFlashRepeat = 8, kFlashBase = 50, kFlashSpread = 10 };
enum { kFlashNodeSleep = 9, kFlashEndSleep = 12, kFlashQueue = 512 };
constexpr float kParticleScale = 0.015f;
constexpr float kParticleSpeed = 0.008f;

uint8_t gLandingPlayed[kLandingHeights];

}  // namespace

const char* GameZoneEventName(int zone) {
  switch (zone) {
    case 0: return "zone_zero";
    case 1: return "zone_one";
    case 3: return "zone_win";
    default: return "zone_two";
  }
}

namespace {

// GameEventToNamed strips the const to pass the event name through a void pointer; the cast here
// puts it back, so the text is only read.
void SendEvent(Obj* obj, void* event) { ObjDoEventActions(obj, static_cast<const char*>(event), nullptr); }

float Signed(float v) { return RandInt(2) ? -v : v; }

// Runs as the process's cleanup, so a win flash killed while asleep does not leave winFlash
// raised.
void FlashDone(Proc*) { GameGetPlay()->winFlash = 0; }

}  // namespace

void GameZoneChange(int zone) {
  const char* ev = GameZoneEventName(zone);
  GameEventToNamed("tile*", ev);
  GameProgEvent("gamecamprog", ev);
  // Keeping the old zone as prevZone gives the camera blend its starting row.
  GameSetZone((uint32_t)zone, 1);
  GameField().lampZoneFlash(zone >= ZONE_TOP ? -1 : kZoneFlashRepeat);
}

void GameLandingSound(int height) {
  if (GameField().cabMode() != CAB_MODE_GAME) return;
  // Multiples of 3 are left out because those heights bring a zone change; sounds remain for 1, 2,
  // 4, 5, 7 and 8.
  if (height < 1 || height >= kLandingHeights || height % 3 == 0) return;
  if (gLandingPlayed[height]) return;
  gLandingPlayed[height] = 1;
  char name[32];
  snprintf(name, sizeof name, "RAND_land_%d", height);
  GameField().sndPlayVol(name, 255);
}

void GameLandingSoundsClear() {
  for (uint8_t& f : gLandingPlayed) f = 0;
}

// A result of 0 means both names were given, not that an object matched.
int GameEventToNamed(const char* pattern, const char* event) {
  if (!pattern || !event) return -1;
  GameForEachTop(pattern, OBJ_DISP, SendEvent, const_cast<char*>(event));
  return 0;
}

int GameProgEvent(const char* name, const char* event) {
  if (!name || !event) return -1;
  Obj* o = ObjFindByTypeName(nullptr, OBJ_EXECONTEXT, name, 0);
  while (o && (o->lnk.flags & OBJF_KILLED)) o = ObjFindByTypeName(&o->lnk, OBJ_EXECONTEXT, name, 1);
  if (!o) return -1;
  sm_send_event(&reinterpret_cast<ObjExeContext*>(o)->sm, event, nullptr);
  return 0;
}

int GameParticleBurst(int count, float x, float y, float z, float r, float g, float b) {
  float grow = GameGetPlay()->zone == 0 ? 1.5f : GameGetPlay()->zone == 1 ? 2.0f : 3.0f;
  for (int k = 0; k < count; k++) {
    ObjVel* v = nullptr;
    ObjDisp* d = GameMakeDisp("particle", "particle", "shader0", "particleprog", GAME_CREATE_FLAGS, &v);
    // A particle that cannot be made is skipped and the rest of the burst goes on.
    if (!d) continue;
    if (v) {
      v->velFlags |= VELF_SCALE;
      for (float& s : v->scale) s = kParticleScale * grow;
      v->translation[0] = x, v->translation[1] = y, v->translation[2] = z + 1;
      for (float& c : v->velocity) c = Signed(RandRange(0, kParticleSpeed));
      v->acceleration[1] = RandRange(-0.00002f, -0.00001f);
    }
    ObjSetColor(&d->h.o, COLOR_SET, r, g, b, 1.0f);
  }
  return 0;
}

// The queue holds block ids, not nodes: a node may be released while the process sleeps, and
// the queue lives outside the process so a process killed asleep leaves nothing behind.
void WinFlashProc(Proc* proc) {
  static uint32_t queue[kFlashQueue];
  GameGetPlay()->winFlash = 1;
  ProcControl(proc, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(FlashDone));
  size_t len = 0;
  queue[len++] = GameStackRoot.blockId;
  // The list grows while it is read, which gives breadth-first order: the base, its children, then
  // theirs.
  for (size_t at = 0; at < len; at++) {
    if (Obj* block = ObjFindById(queue[at])) {
      ObjDoEventActions(block, "colorFlash", nullptr);
      if (ObjVel* v = GameVelOf(block))
        GameParticleBurst(kFlashBase + (int)RandInt(kFlashSpread), v->translation[0], v->translation[1],
                          v->translation[2], 1, 1, 1);
    }
    ProcControl(proc, PROC_OP_SLEEP, kFlashNodeSleep);
    // Looked up again after the sleep; if the block has left the tree by then, its children are
    // not queued.
    GameStackNode* n = GameStackLookup(queue[at]);
    if (!n) continue;
    for (GameStackNode* kid : n->kids)
      if (kid && len < kFlashQueue) queue[len++] = kid->blockId;
  }
  ProcControl(proc, PROC_OP_SLEEP, kFlashEndSleep);
  GameGetPlay()->winFlash = 0;
  GameEventToNamed("cube*", "explode");
  GameEventToNamed("tile*", "explode");
  GameProgEvent("handleprog", "gamewin");
  GameStackClear();
}
