// The scene player as a stand-in for the game's own: it reads the emitter definitions once into
// a scratch scene, then plays the scene it is asked for through its life (load under the tag
// "gs", ten program loads a frame, start, its "SCENE_END" listener, end); not while a program
// named with -p runs. A scene that cannot be read is logged and ends at once. Until the renderer draws meshes, the game's
// render hook also draws a flat picture of the scene behind the world: one rectangle for every
// visible display object of the scene's level, from its geometry's bound and first colour.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "audits/adj.h"
#include "cmdlang/cmdlang.h"
#include "core/sys.h"
#include "core/wnd.h"
#include "game/game_local.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "render/shader.h"
#include "scene/scene.h"

int GameScenePlayerCount;
int GamePlayerCount;

namespace {

enum { LOAD_STEPS = 10, DRAW_LEVEL = 2 };
// Just in front of the cleared far plane: the flat picture shows only where the world drew
// nothing, so that its pieces never cover what the world draws.
constexpr float kFlatDepth = -0.999f;
constexpr float kMeshColour[3] = {0.85f, 0.7f, 0.45f};  // d3 meshes carry no colours of their own
constexpr char kEndKey[] = "sceneEvent.SCENE_END";

struct Player {
  Scene* emitters;  // the scratch record whose definitions every scene shares
  Scene* scene;
  bool stopped;     // a program named with -p has the stage
  bool playing;     // a scene has been loaded at least once
  bool pending;     // a scene was asked for and is not loaded yet
  char name[32];
};
Player gPlayer;

int PlayerCount() { return GameScenePlayerCount; }
int Adjustment(int id) { return AdjGet(id); }


// The resources of the player's tag that the new scene does not name go.
void UnloadOthers(Scene* s) {
  N2* head = &ResGetState()->root;
  for (N2* n = head->next; n != head; n = n->next) {
    Res* r = reinterpret_cast<Res*>(n);
    if (n->type != N2_RES || r->tag[0] != s->loadTag[0] || r->tag[1] != s->loadTag[1]) continue;
    bool named = false;
    for (DListNode* e = s->resources.first; e && !named; e = e->next) {
      char name[SCENE_FILE_SIZE];
      SceneLoadName(static_cast<SceneResource*>(e->data)->file, name);
      named = ResNameMatch(name, nullptr, r->name);
    }
    if (!named) ResMarkUnload(r);
  }
  ObjSweep();
  ResFlushUnloaded();
}

void LoadNext() {
  Scene* s = gPlayer.scene;
  if (gPlayer.playing) SceneEnd(s, 0, 1, 1, 1);
  SceneFreeContents(s);
  SceneInitRecord(s);
  s->loadTag[0] = 'g';
  s->loadTag[1] = 's';
  SceneShareDefs(s, gPlayer.emitters);
  gPlayer.pending = false;
  if (SceneLoad(s, gPlayer.name, 0) < 0) {
    SysLog("GameSceneLoad error: could not load scene %s\n", gPlayer.name);
    s->state = SCENE_ENDED;  // so whoever waits for it goes on
    return;
  }
  gPlayer.playing = true;
  SceneSetCurrent(s);
  UnloadOthers(s);
  s->autoStart = 0;
  SceneLoadPrograms(s);
}

void Start(Scene* s) {
  GameScenePlayerCount = GamePlayerCount;
  SceneStart(s);
  TrigAddListener(nullptr, 0, "SCENE_END", kEndKey, GameSceneEndCallback, 1, s);
}

// ---- The flat picture ---------------------------------------------------------------------------

struct Bound {
  float x, y, r;
  const float* colour;  // rgba, or null
};

bool BoundOf(const Res* r, Bound* b) {
  if (!r || !r->data) return false;
  if (r->lnk.sub == RES_D2) {
    const auto* d = static_cast<const D2Data*>(r->data);
    *b = {d->boundCentre[0], d->boundCentre[1], d->boundRadius,
          d->quad.colours ? d->quad.colours : d->tri.colours};
    return true;
  }
  if (r->lnk.sub == RES_D3) {
    const auto* d = static_cast<const D3Data*>(r->data);
    *b = {d->boundCentre[0], d->boundCentre[1], d->boundRadius, nullptr};
    return true;
  }
  return false;
}

void DrawDisp(const ObjDisp* d) {
  Bound b;
  if ((d->dispFlags & DISPF_HIDDEN) || !BoundOf(d->h.res, &b)) return;
  float h = b.r * 0.7071f;
  if (b.colour) glColor3f(b.colour[0], b.colour[1], b.colour[2]);
  else glColor3f(0.9f, 0.9f, 0.9f);
  glBegin(GL_QUADS);
  glVertex3f(b.x - h, b.y - h, kFlatDepth);
  glVertex3f(b.x + h, b.y - h, kFlatDepth);
  glVertex3f(b.x + h, b.y + h, kFlatDepth);
  glVertex3f(b.x - h, b.y + h, kFlatDepth);
  glEnd();
}

// A d3 mesh is drawn as itself, flattened onto the view: its triangles turned and moved by its
// placement, where physics writes the pose of a body that has no vel child.
bool DrawMesh(const ObjDisp* d) {
  const Res* r = d->h.res;
  if (!r || !r->data || r->lnk.sub != RES_D3) return false;
  const auto* m = static_cast<const D3Data*>(r->data);
  if ((m->flags & GEO_STRIP) || !m->faces || !m->positions) return false;
  if (d->dispFlags & DISPF_HIDDEN) return true;
  // The turn Rx Ry Rz of the placement's angles, then its move; depth is dropped.
  const GeoPlacement& p = m->place;
  float cx = std::cos(p.angles[0]), sx = std::sin(p.angles[0]), cy = std::cos(p.angles[1]);
  float sy = std::sin(p.angles[1]), cz = std::cos(p.angles[2]), sz = std::sin(p.angles[2]);
  const float row0[3] = {cy * cz, -cy * sz, sy};
  const float row1[3] = {sx * sy * cz + cx * sz, -sx * sy * sz + cx * cz, -sx * cy};
  glColor3f(kMeshColour[0], kMeshColour[1], kMeshColour[2]);
  glBegin(GL_TRIANGLES);
  for (int f = 0; f < m->faceCount; f++)
    for (const D3Corner& c : m->faces[f].corners) {
      if (c.vertex < 0 || c.vertex >= m->vertexCount) continue;
      const float* v = m->positions + 3 * c.vertex;
      float x = row0[0] * v[0] + row0[1] * v[1] + row0[2] * v[2] + p.translation[0];
      float y = row1[0] * v[0] + row1[1] * v[1] + row1[2] * v[2] + p.translation[1];
      glVertex3f(x, y, kFlatDepth);
    }
  glEnd();
  return true;
}

void DrawList(N2* head) {
  for (N2* n = head->next; n != head; n = n->next) {
    if (n->type != N2_OBJ || (n->flags & (OBJF_KILLED | OBJF_INACTIVE))) continue;
    auto* o = reinterpret_cast<Obj*>(n);
    if (n->sub == OBJ_DISP && ObjGetLevel(o) == DRAW_LEVEL) {
      auto* d = reinterpret_cast<ObjDisp*>(o);
      if (!DrawMesh(d)) DrawDisp(d);
    }
    if (ObjHasKids(n)) DrawList(ObjKids(n));
  }
}

}  // namespace

void GameScenePlayerInit() {
  // A program named with -p has the stage to itself: loading a scene would end it.
  const SysState* st = SysGetState();
  if (st->gameParam && st->gameParamEnd > st->gameParam) gPlayer.stopped = true;
  const SceneHooks h = {.playerCount = PlayerCount, .adjGet = Adjustment};
  SceneSetHooks(&h);
  if (!gPlayer.emitters && SceneCreate(&gPlayer.emitters) == 0)
    SceneLoadEmitters(gPlayer.emitters, SCENE_EMITTER_FILE);
  if (!gPlayer.scene) SceneCreate(&gPlayer.scene);
}

void GameScenePlayerClose() {
  if (gPlayer.scene && SceneGetCurrent() == gPlayer.scene) SceneSetCurrent(nullptr);
  SceneDestroy(gPlayer.scene);
  SceneDestroy(gPlayer.emitters);
  gPlayer = {};
}

void GameScenePlayerStep(int, int) {
  Scene* s = gPlayer.scene;
  if (!s || gPlayer.stopped) return;
  if (gPlayer.pending) {
    LoadNext();
    return;
  }
  switch (s->state) {
    case SCENE_LOADING: SceneLoadStep(s, LOAD_STEPS); break;
    case SCENE_LOADED: Start(s); break;
    case SCENE_END_REQUESTED: SceneEnd(s, 0, 1, 1, 0); break;
    default: break;
  }
}

int GameSceneEndCallback(Trigger*, TriggerEvent* ev) {
  if (auto* s = static_cast<Scene*>(ev->data)) s->state = SCENE_END_REQUESTED;
  return 0;
}

int GameScenePlay(const char* name) {
  if (!name || !name[0]) return -1;
  snprintf(gPlayer.name, sizeof gPlayer.name, "%s", name);
  gPlayer.pending = true;
  return 0;
}

void GameSceneLoad(const char* name) { GameScenePlay(name); }

int GameSceneIsRunning() {
  return gPlayer.scene && (gPlayer.scene->state == SCENE_STARTED ||
                           gPlayer.scene->state == SCENE_END_REQUESTED) ? 1 : 0;
}

int GameSceneIsLoading() {
  if (gPlayer.pending) return 1;
  return gPlayer.scene && (gPlayer.scene->state == SCENE_LOADING ||
                           gPlayer.scene->state == SCENE_LOADED) ? 1 : 0;
}

// The record's contents go; the shared emitter lists are dropped, never freed.
int GameSceneReset() {
  Scene* s = gPlayer.scene;
  if (!s) return 0;
  // Its resources go with it: physics writes the poses of a scene's bodies into their geometry.
  if (gPlayer.playing) SceneEnd(s, 0, 1, 1, 1);
  if (SceneGetCurrent() == s) SceneSetCurrent(nullptr);
  SceneFreeContents(s);
  SceneInitRecord(s);
  gPlayer.playing = false;
  return 0;
}

int GameSceneStop() {
  GameSetTimeScale(1.0f);
  gPlayer.pending = false;
  return GameSceneReset();
}

Scene* GameScenePlayerScene() { return gPlayer.scene; }

void GameSceneDrawFlat(DrawState* ds) {
  WndState* w = WndGetState();
  ObjWorld* world = ObjGetWorldRecord();
  if (!w->ready || !world || !world->root.next) return;
  ShaderUse(nullptr, nullptr, ds, 0);  // fixed function, through the draw state's cache
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  float aspect = w->height > 0 ? float(w->width) / float(w->height) : 1.0f;
  glOrtho(-4.0 * aspect, 4.0 * aspect, -4.0, 4.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  DrawList(&world->root);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}
