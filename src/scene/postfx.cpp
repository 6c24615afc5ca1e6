// Post effects: the preset table, the current values and their blend, and the reader of the
// preset file.
#include "scene/postfx.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/file.h"
#include "core/base/hash.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/result.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/smact.h"
#include "render/render.h"
#include "scene/scene_include.h"
#include "scene/tagtext.h"

namespace {

constexpr char kFlash[] = "flash";

constexpr PostFxPreset kDefaults = {
    .name = "default", .brightness = 1, .contrast = 1, .rgb = {0, 0, 0}, .bloomThreshold = 2,
    .bloomScale = 1, .bloomKernelSize = 4, .bloomSTD = 4, .bloomAlpha = 0.33f, .noiseScale = 0.2f,
    .noiseHoldTime = 15, .levelsInBlack = 0, .levelsInWhite = 1, .FocusNear = 1, .FocusMid = 1,
    .FocusFar = 20000, .FocusBlur = 0, .GlobalLightMult = 1, .glowThresholdFactor = 0.75f,
    .glowRampFactor = 0.25f, .glowLevel = 2,
};

// Each value with the range a picture can use: a damaged file's value is clamped into it (one
// that is no finite number keeps the default), and the file is reported once per element.
struct FloatElement {
  const char* tag;
  size_t offset;
  float lo, hi;
};
constexpr float kFactorMax = 16, kKernelMax = 64, kHoldMaxMs = 3600000, kFocusMax = 1000000;
#define PFX(f, lo, hi) {#f, offsetof(PostFxPreset, f), lo, hi}
const FloatElement kFloats[] = {
    PFX(brightness, 0, kFactorMax), PFX(contrast, 0, kFactorMax),
    PFX(bloomThreshold, 0, kFactorMax), PFX(bloomScale, 0, kFactorMax),
    PFX(bloomKernelSize, 0, kKernelMax), PFX(bloomSTD, 0, kKernelMax), PFX(bloomAlpha, 0, 1),
    PFX(noiseScale, 0, kFactorMax), PFX(noiseHoldTime, 0, kHoldMaxMs), PFX(levelsInBlack, 0, 1),
    PFX(levelsInWhite, 0, 1), PFX(FocusNear, 0, kFocusMax), PFX(FocusMid, 0, kFocusMax),
    PFX(FocusFar, 0, kFocusMax), PFX(FocusBlur, 0, kFactorMax), PFX(GlobalLightMult, 0, kFactorMax),
};
const FloatElement kRgb = {"rgb", offsetof(PostFxPreset, rgb), -1, 1};
#undef PFX

// The file the reports name.
const char* gReading = kPostFxPath;

float* FieldOf(PostFxPreset* p, const FloatElement& e) {
  return reinterpret_cast<float*>(reinterpret_cast<char*>(p) + e.offset);
}

// A value read into a field of a preset that starts from the defaults.
// `cause` tells the elements apart in the file's reports.
void TakeValue(PostFxPreset* p, const FloatElement& e, int cause, float* field, float v) {
  float fallback = *field;
  if (!std::isfinite(v)) {
    SysLogDamaged(gReading, cause, "preset %s: %s is no finite number, %g kept", p->name, e.tag,
                  double(fallback));
    return;
  }
  if (v < e.lo || v > e.hi) {
    float c = v < e.lo ? e.lo : e.hi;
    SysLogDamaged(gReading, cause, "preset %s: %s %g out of range %g..%g, %g taken", p->name, e.tag,
                  double(v), double(e.lo), double(e.hi), double(c));
    v = c;
  }
  *field = v;
}

// A file may hold tens of thousands of presets: the table grows with them, so that each one read
// costs the same.
enum { kPresetsPerBucket = 2, kPresetGrowth = 4, kPresetBucketsMax = 1 << 24 };

struct State {
  HashTable presets;
  int count;  // the presets in the table
  bool made;
  PostFxPreset current, start;
  const PostFxPreset* target;
  float elapsed, blendTime;
};
State g;

float* Blended(PostFxPreset* p) { return &p->brightness; }
const float* Blended(const PostFxPreset* p) { return &p->brightness; }

void TableMake() {
  if (g.made) HashFree(&g.presets);
  HashInit(&g.presets, 0, MemAlloc, MemFree);
  g.count = 0;
  g.made = true;
}

// The inner text of one tag inside [s, s + n), as a terminated copy in out.
bool Inner(const char* text, const char* tag, char* out, size_t size) {
  const char* s = nullptr;
  int n = 0;
  if (TagTextFind(text, tag, &s, &n) != 0) return false;
  size_t len = size_t(n) < size - 1 ? size_t(n) : size - 1;
  memcpy(out, s, len);
  out[len] = 0;
  return true;
}

// The elements of one preset, each searched inside the preset's own text only.
void ReadPreset(const char* body, PostFxPreset* p) {
  char value[128];
  *p = kDefaults;
  if (Inner(body, "name", value, POSTFX_NAME_SIZE)) StrCopy(p->name, value, POSTFX_NAME_SIZE);
  int cause = 0;
  for (const FloatElement& e : kFloats) {
    float v;
    cause++;
    if (Inner(body, e.tag, value, sizeof(value)) && sscanf(value, "%f", &v) == 1) TakeValue(p, e, cause, FieldOf(p, e), v);
  }
  float rgb[3];
  int n = Inner(body, kRgb.tag, value, sizeof(value)) ? sscanf(value, "%f %f %f", &rgb[0], &rgb[1], &rgb[2]) : 0;
  for (int i = 0; i < n; i++) TakeValue(p, kRgb, cause + 1, &p->rgb[i], rgb[i]);
  if (p->levelsInBlack == 0 && p->levelsInWhite == 0) p->levelsInWhite = 1;
}

int ReadFile(const char* path, bool logFailure) {
  if (FileSize(path) < 0) {
    if (logFailure) SysLog("Failed to load postfx on init!\n");
    return POSTFX_ERR;
  }
  char* text = nullptr;
  int length = 0;
  if (SceneReadDataFile(path, &text, &length) != 0 || !text) {  // a damaged file tells why
    if (logFailure) SysLog("Failed to load postfx on init!\n");
    return POSTFX_ERR;
  }
  gReading = path;
  PostFxReadText(text);
  gReading = kPostFxPath;
  MemFree(text);
  return 0;
}


}  // namespace

int PostFxReadText(const char* text) {
  const char* list = nullptr;
  int listLength = 0;
  if (TagTextFind(text, "postfx_list", &list, &listLength) != 0) return 0;
  const char* pos = list;
  const char* listEnd = list + listLength;
  int count = 0;
  while (pos < listEnd && !SysTermRequested()) {  // a long file gives way to a shutdown
    const char* s = nullptr;
    int n = 0;
    if (TagTextFind(pos, "postfx", &s, &n) != 0 || s >= listEnd) break;
    char* body = static_cast<char*>(MemAlloc(size_t(n) + 1));
    if (!body) break;
    memcpy(body, s, size_t(n));
    body[n] = 0;
    PostFxPreset p;
    ReadPreset(body, &p);
    MemFree(body);
    PostFxAdd(&p);
    count++;
    pos = s + n;
  }
  return count;
}

int PostFxInit() {
  PostFxReset();
  ReadFile(kPostFxPath, true);
  return 0;
}

int PostFxSelect(const char* name, float blendTimeMs) {
  if (!name) return POSTFX_ERR;
  const PostFxPreset* p = nullptr;
  PostFxFind(name, &p);
  g.target = p;
  if (!p) return POSTFX_ERR;
  if (!strstr(name, kFlash)) StrCopy(g.current.name, name, POSTFX_NAME_SIZE);
  g.elapsed = 0;
  g.start = g.current;
  g.blendTime = blendTimeMs;
  return 0;
}

int PostFxUpdate(float stepMs) {
  if (!g.target) return 0;
  g.elapsed += stepMs;
  float t = 1;
  if (g.blendTime > 0) t = g.elapsed / g.blendTime < 1 ? g.elapsed / g.blendTime : 1;
  float* cur = Blended(&g.current);
  const float* from = Blended(&g.start);
  const float* to = Blended(g.target);
  for (int i = 0; i < POSTFX_BLENDED; i++) cur[i] = t >= 1 ? to[i] : from[i] * (1 - t) + to[i] * t;
  if (t >= 1) g.target = nullptr;
  return 0;
}

int PostFxFind(const char* name, const PostFxPreset** out) {
  if (!name || !out) return POSTFX_ERR;
  *out = g.made ? static_cast<const PostFxPreset*>(HashGetName(&g.presets, name, nullptr)) : nullptr;
  return *out ? 0 : POSTFX_ERR;
}

int PostFxAdd(const PostFxPreset* p) {
  if (!p) return POSTFX_ERR;
  if (!g.made) TableMake();
  PostFxPreset copy = *p;
  copy.name[POSTFX_NAME_SIZE - 1] = 0;
  // The target points into the table: a replaced entry would leave it dangling.
  const PostFxPreset* old = nullptr;
  PostFxFind(copy.name, &old);
  if (old && old == g.target) g.target = nullptr;
  if (HashSetName(&g.presets, copy.name, &copy, sizeof(copy)) < 0) return POSTFX_ERR;
  // Without the memory to grow, the table stays as it is: slower, still whole.
  if (!old && ++g.count > kPresetsPerBucket * g.presets.bucketCount && g.presets.bucketCount < kPresetBucketsMax)
    HashResize(&g.presets, g.presets.bucketCount * kPresetGrowth);
  return 0;
}

int PostFxRemove(const char* name) {
  if (!name) return POSTFX_ERR;
  const PostFxPreset* old = nullptr;
  PostFxFind(name, &old);
  if (old && old == g.target) g.target = nullptr;
  if (g.made && HashRemoveName(&g.presets, name) == 1) g.count--;
  return 0;
}

int PostFxPresetDefaults(const char* name, PostFxPreset* out) {
  if (!out) return POSTFX_ERR;
  *out = kDefaults;
  StrCopy(out->name, name ? name : "default", POSTFX_NAME_SIZE);
  return 0;
}

int PostFxReload(const char* path) { return ReadFile(path ? path : kPostFxPath, false); }

int PostFxReset() {
  TableMake();
  g.current = g.start = kDefaults;
  g.target = nullptr;
  g.elapsed = g.blendTime = 0;
  return 0;
}

int PostFxClose() {
  if (g.made) HashFree(&g.presets);
  g.made = false;
  g.target = nullptr;
  return 0;
}

const PostFxPreset* PostFxCurrent() { return &g.current; }
bool PostFxBlending() { return g.target != nullptr; }
