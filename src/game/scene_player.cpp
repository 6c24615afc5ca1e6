// The scene player: one scene record for the whole run, played by name. A scene is loaded whole
// when it is played (GameScenePlay) or step by step within the frame's budget (GameSceneLoad and
// the frame step), and ended in the frame after it fires "SCENE_END". The emitter definitions and
// effects groups of "pemitters.xml" are read once into a scratch record and shared into every
// scene: a reset drops the record's borrowed lists and tables, never frees them.
#include <strings.h>

#include <cstring>

#include "audits/adj.h"
#include "cmdlang/cmdlang.h"
#include "core/clock.h"
#include "core/sys.h"
#include "game/difficulty.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/smact.h"
#include "scene/scene.h"

int GameScenePlayerCount;
int GamePlayerCount;

namespace {

constexpr char kLoadTag[2] = {'g', 's'};
constexpr char kEndTrigger[] = "SCENE_END";
constexpr char kEndKey[] = "sceneEvent.SCENE_END";

struct Player {
  Scene* emitters;  // the scratch record whose definitions every scene shares
  Scene* scene;
};
Player gPlayer;

// Both speed factors of the game back to 1: the frame time's and the gun shell's.
void TimeScaleOne() {
  const SmActionHooks* h = SmGetActionHooks();
  h->setGameSpeed(1.0f);
  h->setGunSpeed(1.0f);
}

// A resource entry's file name without its folders and without everything from its first '.'.
void BareName(const char* file, char* out, size_t size) {
  const char* base = strrchr(file, '/');
  base = base ? base + 1 : file;
  size_t n = strcspn(base, ".");
  if (n >= size) n = size - 1;
  memcpy(out, base, n);
  out[n] = 0;
}

bool SceneNames(const Scene* s, const char* resName) {
  for (DListNode* e = s->resources.first; e; e = e->next) {
    char bare[SCENE_FILE_SIZE];
    BareName(static_cast<const SceneResource*>(e->data)->file, bare, sizeof bare);
    if (strcasecmp(bare, resName) == 0) return true;
  }
  return false;
}

// The files loaded under the player's tag that the new scene does not name go: their users are
// killed and they are marked for unloading (an empty resource list releases them all).
void ReleaseLeftovers(const Scene* s) {
  N2* head = &ResGetState()->root;
  for (N2* n = head->next; n != head; n = n->next) {
    Res* r = reinterpret_cast<Res*>(n);
    if (n->type != N2_RES || n->sub != RES_GROUP) continue;
    if (r->tag[0] != s->loadTag[0] || r->tag[1] != s->loadTag[1] || SceneNames(s, r->name))
      continue;
    ResKillUsers(r, 1);
    ResMarkUnload(r);
  }
}

// GameSceneLoad with its result: 0 queued (state 1), 1 nothing to do, -1 the scene cannot be
// read, which ends it at once (state 5), so that whoever waits for its end goes on.
int LoadScene(const char* name) {
  Scene* s = gPlayer.scene;
  if (!s || !name) return -1;
  if (s->state == SCENE_LOADING || s->state == SCENE_LOADED) return 1;
  GameSceneReset();
  if (SceneLoad(s, name, 0) < 0) {
    // Attract plays a scene again on every pass: its failure is told once.
    SysLogOnce(name, GAME_SCENE_DAMAGE_LOAD, "GameSceneLoad error: could not load scene %s\n", name);
    s->state = SCENE_ENDED;
    return -1;
  }
  SceneSetCurrent(s);
  ReleaseLeftovers(s);
  ObjSweep();
  ResFlushUnloaded();
  s->autoStart = 0;
  SceneLoadPrograms(s);
  return 0;
}

// The flush finished every queued load and let its request go: the entries are loaded.
void MarkRequestsLoaded(Scene* s) {
  for (DListNode* e = s->resources.first; e; e = e->next) {
    auto* r = static_cast<SceneResource*>(e->data);
    if (r->requestId) r->loaded = 1;
  }
}

int PendingPrograms(const Scene* s) {
  int n = 0;
  for (DListNode* e = s->pendingPrograms.first; e; e = e->next) n++;
  return n;
}

}  // namespace

void GameScenePlayerInit() {
  if (!gPlayer.emitters && SceneCreate(&gPlayer.emitters) == 0)
    SceneLoadEmitters(gPlayer.emitters, SCENE_EMITTER_FILE);
  if (!gPlayer.scene && SceneCreate(&gPlayer.scene) == 0) GameSceneReset();
}

void GameScenePlayerClose() {
  if (gPlayer.scene && SceneGetCurrent() == gPlayer.scene) SceneSetCurrent(nullptr);
  SceneDestroy(gPlayer.scene);  // drops the shared definitions first
  SceneDestroy(gPlayer.emitters);
  gPlayer = {};
}

Scene* GameScenePlayerScene() { return gPlayer.scene; }

int GameSceneReset() {
  Scene* s = gPlayer.scene;
  if (!s) return 0;
  // Its resources go with it: physics writes the poses of a scene's bodies into their geometry.
  if (s->state != SCENE_NEW) SceneEnd(s, 0, 1, 1, 1);
  if (SceneGetCurrent() == s) SceneSetCurrent(nullptr);
  SceneFreeContents(s);
  SceneInitRecord(s);
  s->loadTag[0] = kLoadTag[0];
  s->loadTag[1] = kLoadTag[1];
  if (gPlayer.emitters) SceneShareDefs(s, gPlayer.emitters);
  return 0;
}

int GameSceneStop() {
  TimeScaleOne();
  return GameSceneReset();
}

void GameSceneLoad(const char* name) { LoadScene(name); }

int GameScenePlay(const char* name) {
  Scene* s = gPlayer.scene;
  if (!name || !s) return -1;
  SceneEnd(s, 0, 1, 1, 1);
  TimeScaleOne();
  if (LoadScene(name) < 0) return -1;
  NBLoadFlush(0);
  MarkRequestsLoaded(s);
  SceneLoadStep(s, PendingPrograms(s));
  s->state = SCENE_LOADED;  // started without waiting for loads that failed to finish
  GameLoadSlotGroups();
  GameSlotTimerSet(0.0f);
  GameScenePlayerCount = GamePlayerCount;
  TimeScaleOne();
  SceneStart(s);
  TrigAddListener(nullptr, 0, kEndTrigger, kEndKey, GameSceneEndCallback, 1, s);
  return 0;
}

int GameSceneEndCallback(Trigger*, TriggerEvent* ev) {
  Scene* s = ev && ev->data ? static_cast<Scene*>(ev->data) : gPlayer.scene;
  if (s) s->state = SCENE_END_REQUESTED;
  return 0;
}

void GameScenePlayerStep(int budgetMs, int loadsPerCall) {
  Scene* s = gPlayer.scene;
  if (!s) return;
  if (s->state == SCENE_END_REQUESTED) {
    SceneEnd(s, 0, 1, 1, 0);
    TimeScaleOne();
  }
  if (s->state != SCENE_LOADING) return;
  uint64_t start = SysTimeMs();
  for (int i = 0; i < GAME_SCENE_LOAD_CALLS && s->state == SCENE_LOADING; i++) {
    SceneLoadStep(s, loadsPerCall);
    if (SysTimeMs() - start >= uint64_t(budgetMs)) break;
  }
}

int GameSceneIsRunning() { return SceneGetState(gPlayer.scene) == SCENE_STARTED; }
int GameSceneIsLoading() { return SceneGetState(gPlayer.scene) == SCENE_LOADING; }
