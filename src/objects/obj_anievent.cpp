// Animation events: a watcher follows one animation object and, once per 16 ms frame number
// that the animation passes, runs the entry of the animation-event table for that frame (sounds
// and effect groups).
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/hash.h"
#include "objects/anim.h"
#include "objects/obj_local.h"

namespace {

constexpr float kFramesPerMs = 0.0625f;  // 16 ms frames
enum { ANIACT_WORD_SIZE = 65, ANIACT_NAME_SIZE = 64, ANIACT_KEY_SIZE = 96 };

// The name of the group resource that holds node (16 characters at most), or "".
const char* GroupName(N2* node, N2** group) {
  *group = node ? ObjGetParent(node) : nullptr;
  if (!*group || (*group)->type != N2_RES) {
    *group = nullptr;
    return "";
  }
  return reinterpret_cast<Res*>(*group)->name;
}

// "<group above the resource's group>.<the resource's group>".
void MakePrefix(Res* res, char* out, size_t size) {
  N2* group = nullptr;
  N2* above = nullptr;
  const char* own = GroupName(res ? &res->lnk : nullptr, &group);
  const char* outer = GroupName(group, &above);
  snprintf(out, size, "%.16s.%.16s", outer, own);
}

// Copies the text from p up to one of the stop characters (or end) into out, cut to size - 1;
// returns where it stopped.
const char* ReadUntil(const char* p, const char* end, const char* stops, char* out, size_t size) {
  size_t n = 0;
  while (p < end && *p && !strchr(stops, *p)) {
    if (n + 1 < size) out[n++] = *p;
    p++;
  }
  out[n] = '\0';
  return p;
}

const char* Skip(const char* p, const char* end, char c) { return (p < end && *p == c) ? p + 1 : p; }

void RunSound(const char* p, const char* end, bool atObject, const ObjAniAction* w) {
  char name[ANIACT_NAME_SIZE], number[ANIACT_NAME_SIZE];
  p = Skip(ReadUntil(p, end, ":)", name, sizeof(name)), end, ':');
  ReadUntil(p, end, ":)", number, sizeof(number));
  if (w && (w->options & ANIACT_NO_SOUND)) return;
  if (atObject) {
    gObjHooks.sndPlayAtObject(name, w ? w->eventObjId : 0);
    return;
  }
  long volume = strtol(number, nullptr, 10);
  gObjHooks.sndPlayVol(name, int(std::clamp(volume, 0L, 255L)));
}

void RunFxGroup(const char* p, const char* end, const ObjAniAction* w) {
  char group[ANIACT_NAME_SIZE], node[ANIACT_NAME_SIZE], numbers[ANIACT_NAME_SIZE];
  p = Skip(ReadUntil(p, end, ":)", group, sizeof(group)), end, ':');
  p = Skip(ReadUntil(p, end, ":)", node, sizeof(node)), end, ':');
  ReadUntil(p, end, ")", numbers, sizeof(numbers));
  float offset[3] = {0, 0, 0};
  const char* q = numbers;
  for (float& v : offset) {
    char* after = nullptr;
    v = strtof(q, &after);
    q = (*after == ',') ? after + 1 : after;
  }
  if (w && (w->options & ANIACT_NO_FXGROUP)) return;
  gObjHooks.fxgroupLaunchAtNode(group, node, offset, w ? w->eventObjId : 0);
}

// One item "WORD(arguments)"; returns where the next item may begin.
const char* RunItem(const char* p, bool atObject, const ObjAniAction* w) {
  while (*p == ' ' || *p == '\t') p++;
  char word[ANIACT_WORD_SIZE];
  const char* end = p + strlen(p);
  p = ReadUntil(p, end, "(,", word, sizeof(word));
  if (*p == '(') {
    const char* args = p + 1;
    const char* close = strchr(args, ')');
    if (!close) close = end;
    if (strcmp(word, "SOUND") == 0) RunSound(args, close, atObject, w);
    else if (strcmp(word, "FXGROUP") == 0) RunFxGroup(args, close, w);
    p = close;
  }
  while (*p && *p != ',') p++;
  return *p == ',' ? p + 1 : p;
}

// The frame number of the watched animation, folded into its loop.
float WatchedFrame(const ObjAniRes* a) {
  float f = a->elapsedRaw * kFramesPerMs;
  const KanData* kan = a->h.res && a->h.res->lnk.sub == RES_KAN
                           ? static_cast<const KanData*>(a->h.res->data)
                           : nullptr;
  if (kan && kan->totalLength > 0) {
    float len = kan->totalLength * kFramesPerMs;
    if (f > len) f -= std::ceil((f - len) / len) * len;
  }
  return f;
}

void FireFrames(const ObjAniRes* a, const ObjAniAction* w, int from, int to) {
  HashTable* table = gObjWorld.aniActions;
  if (!table) return;
  for (int i = from; i <= to; i++) {
    char key[ANIACT_KEY_SIZE];
    snprintf(key, sizeof(key), "%s.%d", w->prefix, i);
    const char* text = HashGetString(table, key);
    if (text) AniActionRunText(text, a, w);
  }
}

}  // namespace

void AniActionRunText(const char* text, const ObjAniRes* ani, const ObjAniAction* watcher) {
  if (!text) return;
  bool atObject = strstr(text, ":D)") != nullptr;
  for (const char* p = text; *p;) p = RunItem(p, atObject, watcher);
}

void ObjAniActionStep(ObjAniAction* w) {
  if (!w) return;
  Obj* o = ObjFindById(w->watchedId);
  if (!o || o->lnk.sub != OBJ_ANI) {
    ObjKill(&w->h.o);
    return;
  }
  auto* a = reinterpret_cast<ObjAniRes*>(o);
  if (a->h.res != w->lastRes) {
    MakePrefix(a->h.res, w->prefix, sizeof(w->prefix));
    w->lastRes = a->h.res;
    w->lastFrame = 0;
  }
  float f = std::min(WatchedFrame(a), 2.0e9f);
  if (f < w->lastFrame) w->lastFrame = 0;
  if (f == w->lastFrame) return;
  int from = w->lastFrame == 0 ? 0 : int(w->lastFrame) + 1;
  FireFrames(a, w, from, int(f));
  w->lastFrame = f;
}
