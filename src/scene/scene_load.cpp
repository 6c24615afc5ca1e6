// Loading a scene: its description, then its programs and its resource files step by step
// through the non-blocking load queue.
#include <cstdio>
#include <cstring>

#include "cmdlang/cmdlang.h"
#include "core/base/file.h"
#include "core/clock.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "scene/scene.h"
#include "scene/scene_local.h"

namespace {

// Keeps the scene's load tag pushed for the length of a scope. The choice is stored in pushed, so
// the destructor pops exactly when the constructor pushed, even if the tag changes in between. A
// first tag value of zero means the scene has no tag.
struct PushTag {
  bool pushed;
  explicit PushTag(const Scene* s) : pushed(s->loadTag[0] != 0) {
    if (pushed) ResPushLoadTag(s->loadTag[0], s->loadTag[1]);
  }
  ~PushTag() {
    if (pushed) ResPopLoadTag();
  }
};

// Takes a file whose path has ".txt" and no ".sv" and keeps its bare name: "a/b/door.txt" is
// listed as "door". The cut is at the last dot, so "door.open.txt" gives "door.open".
int AddProgramName(const char* path, void* user) {
  if (!strstr(path, ".txt") || strstr(path, ".sv")) return 0;
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  const char* dot = strrchr(base, '.');
  char name[SCENE_NAME_SIZE];
  StrCopyRange(name, base, dot ? dot : base + strlen(base), sizeof name);
  DListPushBack(static_cast<DList*>(user), name, sizeof name);
  return 0;
}

void RequestResource(Scene* s, SceneResource* r) {
  char name[SCENE_FILE_SIZE];
  SceneLoadName(r->file, name);
  uint32_t id = 0;
  int rc;
  {
    PushTag tag(s);
    rc = NBLoadRequest(name, nullptr, &id);
  }
  if (rc == NBLOAD_QUEUED) {
    r->requestId = int(id);
    return;
  }
  // A request that could not be queued also counts as loaded; otherwise one bad file would hold
  // the scene in SCENE_LOADING for good.
  r->loaded = 1;
  if (rc != NBLOAD_ALREADY_LOADED) SysLog("Scene %s: could not queue %s (%d)\n", s->name, r->file, rc);
}

// Whether a resource entry is done; a finished request is released.
bool ResourceDone(Scene* s, SceneResource* r) {
  // The early return also keeps a request from being released twice, since loaded is set right
  // after the release.
  if (r->loaded) return true;
  int status = NBLoadStatus(uint32_t(r->requestId), nullptr);
  if (status == NBLOAD_LOADING) return false;
  NBLoadRelease(uint32_t(r->requestId));
  r->loaded = 1;
  if (status != NBLOAD_LOADED) SysLog("Scene %s: could not load %s\n", s->name, r->file);
  return true;
}

void LoadOneProgram(Scene* s) {
  // Taking the node off the list first means a program that fails to load is not tried again. The
  // name lives in the node, so the node is freed only after the load.
  DListNode* n = DListPopFront(&s->pendingPrograms);
  if (!n) return;
  {
    PushTag tag(s);
    SmLoadProgram(nullptr, static_cast<const char*>(n->data), s->name, nullptr);
  }
  DListFreeNode(n);
}

}  // namespace

void SceneLoadName(const char* file, char* out) {
  out[0] = 0;
  if (!file) return;
  const char* base = strrchr(file, '/');
  base = base ? base + 1 : file;
  // A name without ".q7" leaves out empty; "maps/door.q7" gives "door". The caller's buffer must
  // hold SCENE_FILE_SIZE bytes.
  const char* ext = strstr(base, ".q7");
  if (ext) StrCopyRange(out, base, ext, SCENE_FILE_SIZE);
}

int SceneLoad(Scene* s, const char* name, int withEmitters) {
  if (!s || !name) return SCENE_ERR_ARGS;
  if (!*name) return SCENE_ERR_EMPTY_NAME;
  // Holds the start time for now; SceneLoadStep turns it into the time taken once everything is
  // loaded.
  s->loadTime = SysTimeMs();
  SceneCopy(s->name, name, sizeof s->name);
  if (SceneReadXml(s, name, nullptr) < 0) return SCENE_ERR_DESCRIPTION;
  if (withEmitters) SceneLoadEmitters(s, SCENE_EMITTER_FILE);
  return 0;
}

int SceneListPrograms(const char* folder, DList* list) {
  if (!list) return 0;
  DirWalk(folder ? folder : SCENE_PROGRAM_FOLDER, 0, 0, AddProgramName, list);
  return 0;
}

int SceneLoadPrograms(Scene* s) {
  if (!s) return SCENE_ERR_ARGS;
  ObjKillAllOfType(nullptr, OBJ_EXECONTEXT, 1);
  if (Res* programs = ResGetState()->programsFolder)
    if (ResHasKids(programs)) ResUnloadByType(ResKids(programs)->next, RES_PROGRAM, 1);
  ObjSweep();
  ResFlushUnloaded();
  DListClear(&s->pendingPrograms);
  char folder[SCENE_PATH_SIZE];
  snprintf(folder, sizeof folder, "%s/%s", SCENE_PROGRAM_FOLDER, s->name);
  // The scene name becomes part of a folder path, so a name that is not plain lists nothing and
  // the scene loads without programs.
  if (respIsPlainName(s->name, nullptr)) SceneListPrograms(folder, &s->pendingPrograms);
  for (DListNode* n = s->resources.first; n; n = n->next) {
    auto* r = static_cast<SceneResource*>(n->data);
    // Entries already loaded or requested are passed over, so a second call does not queue them
    // again.
    if (!r->loaded && !r->requestId) RequestResource(s, r);
  }
  s->state = SCENE_LOADING;
  return 0;
}

int SceneLoadStep(Scene* s, int count) {
  if (!s || s->state != SCENE_LOADING) return 0;
  // At most count programs load per call, and resources are looked at only when none is left. With
  // five programs and a count of 2, the third call loads the last one and goes on to the
  // resources.
  for (int i = 0; i < count && s->pendingPrograms.first; i++) LoadOneProgram(s);
  if (s->pendingPrograms.first) return 0;
  bool all = true;
  // ResourceDone stands before the && so that it runs for each entry; finished requests are
  // released even while an earlier one is still loading.
  for (DListNode* n = s->resources.first; n; n = n->next)
    all = ResourceDone(s, static_cast<SceneResource*>(n->data)) && all;
  if (!all) return 0;
  s->state = SCENE_LOADED;
  s->loadTime = SysTimeMs() - s->loadTime;
  // SceneStart refuses a scene in any state but SCENE_LOADED, so the state has to be set before
  // this.
  if (s->autoStart) SceneStart(s);
  return 0;
}
