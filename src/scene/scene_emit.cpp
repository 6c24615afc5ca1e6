// The emitter file reader: the emitter definitions of its element tree (after the group files it
// lists), and its effects groups, read from the raw text with the tag finder.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdlang/resp.h"
#include "core/base/bstr.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"
#include "core/xml.h"
#include "scene/scene.h"
#include "scene/scene_include.h"
#include "scene/scene_local.h"

namespace {

enum { FIELD_TABLE_BUCKETS = 100, FRAMES_TEXT_SIZE = 128, STREAK_DEFAULT = 8 };

// ---- Emitter fields -----------------------------------------------------------------------------

enum EmitKind {
  EK_TEXT, EK_INT, EK_FLOAT, EK_VEC3, EK_VEC4, EK_FOG, EK_GLOW, EK_DIM, EK_FRAMES, EK_STREAK,
  EK_DEF_TEXT,  // a text of the definition itself (not the body)
};
struct EmitField {
  const char* element;
  EmitKind kind;
  size_t offset;  // in PartEmitterDef
  int size;       // texts
};
#define B(f) offsetof(PartEmitterDef, body) + offsetof(PartEmitter, f)
#define T(e, f) {e, EK_TEXT, B(f), PART_NAME_SIZE}
#define I(e, f) {e, EK_INT, B(f), 0}
#define F(e, f) {e, EK_FLOAT, B(f), 0}
#define V3(e, f) {e, EK_VEC3, B(f), 0}
#define V4(e, f) {e, EK_VEC4, B(f), 0}
// In the order they are applied: later rows see what earlier ones set.
const EmitField kEmitFields[] = {
    T("name", name), T("group", group), T("res_name", res_name), T("shader", shader),
    {"trigger", EK_DEF_TEXT, offsetof(PartEmitterDef, trigger), SCENE_NAME_SIZE},
    {"offTrigger", EK_DEF_TEXT, offsetof(PartEmitterDef, offTrigger), SCENE_NAME_SIZE},
    V3("pos", pos), V3("posVar", posVar), V3("vel", vel), V3("velVar", velVar), V3("acc", acc),
    V3("accVar", accVar), F("size", size), F("sizeVar", sizeVar), F("sizeVel", sizeVel),
    F("sizeVelVar", sizeVelVar), F("sizeVelEnd", sizeVelEnd), F("xsize", xsize),
    F("ysize", ysize), F("lifetime", lifetime), F("lifetimeVar", lifetimeVar),
    F("thetaVel", thetaVel), F("thetaVelVar", thetaVelVar), I("randtheta", randtheta),
    I("randthetavelsign", randthetavelsign), F("alphaIn", alphaIn), F("alphaOut", alphaOut),
    F("ejectionRate", ejectionRate), I("ejectionMode", ejectionMode), F("scale", scale),
    F("scaleAttack", scaleAttack), F("scaleDecay", scaleDecay), V3("disp2rvel", disp2rvel),
    V3("disp2rvelvar", disp2rvelvar), I("blendColor", blendColor), V4("color", color),
    V4("colorb", colorb), I("maxParticles", maxParticles), I("totalParticles", totalParticles),
    I("looping", looping), I("type", type), I("orientation", orientation),
    {"useFog", EK_FOG, B(shaderFX), 0}, {"useGlow", EK_GLOW, B(shaderFX), 0},
    I("shaderFX", shaderFX), I("blendmode", blendmode), I("dispersionMode", dispersionMode),
    I("forceveldir", forceveldir), I("useCameraIVM", useCameraIVM), I("groundCol", groundCol),
    I("vm_mode", vm_mode), I("animating", animating), I("imagemode", animating),
    I("uv_flipx", uv_flipx), I("uv_flipy", uv_flipy), I("numFrames", numFrames),
    {"frames", EK_FRAMES, B(frames), 0}, {"frameDim", EK_DIM, B(frameDim), 0},
    I("frameTimeMS", frameTimeMS), I("killondone", killondone), I("lightgroup", lightgroup),
    {"streakLen", EK_STREAK, B(streakLen), 0},
};
#undef B
#undef T
#undef I
#undef F
#undef V3
#undef V4

void ReadFrames(PartEmitterDef* def, const char* text) {
  char list[FRAMES_TEXT_SIZE];
  const char* end = strchr(text, '<');
  StrCopyRange(list, text, end ? end : text + strlen(text), sizeof list);
  memset(def->body.frames, 0, sizeof def->body.frames);
  int n = TextParseIntList(list, def->body.frames, PART_FRAMES);
  if (def->body.animating == 0 && n >= 0) def->body.numFrames = uint32_t(n);
}

void ApplyField(PartEmitterDef* def, const EmitField& f, const char* text) {
  char* at = reinterpret_cast<char*>(def) + f.offset;
  auto* i = reinterpret_cast<int32_t*>(at);
  auto* v = reinterpret_cast<float*>(at);
  switch (f.kind) {
    case EK_TEXT:
    case EK_DEF_TEXT: SceneCopy(at, text, f.size); break;
    case EK_INT: *i = int32_t(strtol(text, nullptr, 10)); break;
    case EK_FLOAT: *v = float(strtod(text, nullptr)); break;
    case EK_VEC3: sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]); break;
    case EK_VEC4: sscanf(text, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]); break;
    case EK_FOG: if (strtol(text, nullptr, 10)) *i = 1; break;
    case EK_GLOW: if (strtol(text, nullptr, 10)) *i = 2; break;
    case EK_DIM: {
      int cols = int(def->body.frameDim[0]), rows = int(def->body.frameDim[1]);
      sscanf(text, "%d %d", &cols, &rows);
      def->body.frameDim[0] = uint32_t(cols);
      def->body.frameDim[1] = uint32_t(rows);
      break;
    }
    case EK_FRAMES: ReadFrames(def, text); break;
    case EK_STREAK: *i = int32_t(strtol(text, nullptr, 10)); break;
  }
}

// ---- Emitter list -------------------------------------------------------------------------------

const XmlElem* Elem(const TreeNode* n) { return static_cast<const XmlElem*>(n->data); }
bool Named(const TreeNode* n, const char* name) {
  return Elem(n)->type == kXmlElement && strcmp(Elem(n)->name, name) == 0;
}
const TreeNode* FirstChild(const TreeNode* n, const char* name) {
  for (const DListNode* c = n->children.first; c; c = c->next)
    if (Named(static_cast<const TreeNode*>(c->data), name)) return static_cast<const TreeNode*>(c->data);
  return nullptr;
}

void ReadGroupFiles(Scene* s, const TreeNode* groups) {
  for (const DListNode* c = groups->children.first; c; c = c->next) {
    const auto* g = static_cast<const TreeNode*>(c->data);
    const char* text = Named(g, "group") ? SceneElemText(g) : nullptr;
    if (!text) continue;
    if (!respIsPlainName(text, nullptr)) {
      SysLog("Emitter group \"%s\" is no plain name, skipped\n", text);
      continue;
    }
    char path[SCENE_PATH_SIZE * 2];
    snprintf(path, sizeof path, "%s/%s.xml", SCENE_EMITTER_FOLDER, text);
    SceneLoadEmitters(s, path);
  }
}

void StoreDef(Scene* s, const PartEmitterDef& def) {
  if (HashGetName(&s->emitterDefsByName, def.name, nullptr)) return;  // the first one wins
  DListNode* n = DListPushBack(&s->emitterDefs, &def, sizeof def);
  if (n) HashSetName(&s->emitterDefsByName, static_cast<PartEmitterDef*>(n->data)->name, n->data, 0);
}

void ReadEmitter(Scene* s, const TreeNode* e) {
  HashTable fields;
  if (HashInit(&fields, FIELD_TABLE_BUCKETS, MemAlloc, MemFree) < 0) return;
  for (const DListNode* c = e->children.first; c; c = c->next) {
    const auto* child = static_cast<const TreeNode*>(c->data);
    const char* text = SceneElemText(child);
    if (!text || Elem(child)->type != kXmlElement) continue;
    HashRemoveName(&fields, Elem(child)->name);  // a later element of the name replaces it
    HashSetName(&fields, Elem(child)->name, text, 0);
  }
  auto* def = static_cast<PartEmitterDef*>(MemAllocZero(sizeof(PartEmitterDef)));
  if (def) {
    EmitterDefFromFields(&fields, def);
    StoreDef(s, *def);
    MemFree(def);
  }
  HashFree(&fields);
}

void ReadEmitters(Scene* s, const TreeNode* list) {
  for (const DListNode* c = list->children.first; c; c = c->next) {
    const auto* e = static_cast<const TreeNode*>(c->data);
    if (Elem(e)->type != kXmlElement) continue;
    if (!Named(e, "partemitter")) return;  // ends the list
    ReadEmitter(s, e);
  }
}

// ---- Effects groups -----------------------------------------------------------------------------

struct Span {
  const char* start;
  int length;
  const char* end() const { return start + length; }
};

bool Find(const char* from, const char* tag, Span* out) {
  return TagTextFind(from, tag, &out->start, &out->length) == 0;
}

// The element's inner text when it starts within the outer span.
bool FindWithin(const Span& outer, const char* tag, Span* out) {
  return Find(outer.start, tag, out) && out->start - outer.start <= outer.length;
}

void CopySpan(char* field, const Span& v, int size) { StrCopyRange(field, v.start, v.end(), size); }

enum ValueKind { VK_TEXT, VK_INT, VK_FLOAT, VK_VEC3 };
struct EffectField {
  const char* tag;
  ValueKind kind;
  size_t offset;
  int size;
};
const EffectField kEffectFields[] = {
    {"emitter", VK_TEXT, offsetof(FxGroupEffect, emitter), 64},
    {"soundname", VK_TEXT, offsetof(FxGroupEffect, soundname), 64},
    {"delay", VK_INT, offsetof(FxGroupEffect, delay), 0},
    {"scale", VK_FLOAT, offsetof(FxGroupEffect, scale), 0},
    {"pos", VK_VEC3, offsetof(FxGroupEffect, pos), 0},
    {"pvar", VK_VEC3, offsetof(FxGroupEffect, pvar), 0},
    {"vel", VK_VEC3, offsetof(FxGroupEffect, vel), 0},
    {"vvar", VK_VEC3, offsetof(FxGroupEffect, vvar), 0},
    {"acc", VK_VEC3, offsetof(FxGroupEffect, acc), 0},
    {"rvel", VK_VEC3, offsetof(FxGroupEffect, rvel), 0},
    {"forceveldir", VK_INT, offsetof(FxGroupEffect, forceveldir), 0},
};

void ReadEffectValue(FxGroupEffect* fx, const EffectField& f, const Span& v) {
  char text[FRAMES_TEXT_SIZE];
  CopySpan(text, v, sizeof text);
  char* at = reinterpret_cast<char*>(fx) + f.offset;
  auto* fl = reinterpret_cast<float*>(at);
  switch (f.kind) {
    case VK_TEXT: CopySpan(at, v, f.size); break;
    case VK_INT: sscanf(text, "%i", reinterpret_cast<int*>(at)); break;
    case VK_FLOAT: sscanf(text, "%f", fl); break;
    case VK_VEC3: sscanf(text, "%f %f %f", &fl[0], &fl[1], &fl[2]); break;
  }
}

void ReadEffects(FxGroupDef* g, const Span& list) {
  const char* from = list.start;
  Span e;
  while (Find(from, "effect", &e) && e.start < list.end()) {
    FxGroupEffect fx = {};
    for (const EffectField& f : kEffectFields) {
      Span v;
      if (FindWithin(e, f.tag, &v)) ReadEffectValue(&fx, f, v);
    }
    DListPushBack(&g->effects, &fx, sizeof fx);
    from = e.end();
  }
}

void StoreGroup(Scene* s, FxGroupDef* g) {
  if (HashGetName(&s->fxGroupsByName, g->name, nullptr)) {  // the first group of a name wins
    DListClear(&g->effects);
    return;
  }
  DListNode* n = DListPushBack(&s->fxGroups, g, sizeof *g);
  if (!n) {
    DListClear(&g->effects);
    return;
  }
  HashSetName(&s->fxGroupsByName, static_cast<FxGroupDef*>(n->data)->name, n->data, 0);
}

}  // namespace

int EmitterDefFromFields(const HashTable* fields, PartEmitterDef* def) {
  if (!fields || !def) return 0;
  def->body.xsize = def->body.ysize = 1.0f;
  for (const EmitField& f : kEmitFields)
    if (const char* text = static_cast<const char*>(HashGetName(fields, f.element, nullptr)))
      ApplyField(def, f, text);
  SceneCopy(def->name, def->body.name, sizeof def->name);
  if (def->body.streakLen <= 1) def->body.streakLen = STREAK_DEFAULT;  // unsigned: -1 stays
  uint32_t cols = def->body.frameDim[0], rows = def->body.frameDim[1];
  def->body.cellW = int32_t(cols) > 1 ? 1.0f / float(cols) : 1.0f;
  def->body.cellH = int32_t(rows) > 1 ? 1.0f / float(rows) : 1.0f;
  return 0;
}

int SceneReadEmitterList(Scene* s, const char* text) {
  if (!s || !text) return SCENE_ERR_READ;
  XmlDoc doc;
  if (!XmlParseToList(text, int(strlen(text)), &doc, MemAlloc, MemFree)) return SCENE_ERR_READ;
  const TreeNode* root = doc.tree.root;
  if (!root) {
    XmlFreeList(&doc);
    return SCENE_ERR_READ;
  }
  if (Named(root, "body")) {
    if (const TreeNode* groups = FirstChild(root, "partemitters_groups")) ReadGroupFiles(s, groups);
    if (const TreeNode* list = FirstChild(root, "partemitters_list")) ReadEmitters(s, list);
  }
  XmlFreeList(&doc);
  return 0;
}

int SceneReadFxGroups(Scene* s, const char* text) {
  if (!s || !text) return 0;
  Span all, g;
  if (!Find(text, "fxgroups_list", &all)) return 0;
  const char* from = all.start;
  while (Find(from, "fxgroup", &g)) {
    FxGroupDef def = {};
    DListInit(&def.effects);
    DListSetAllocator(&def.effects, MemAlloc, MemFree);
    Span v;
    // Only the group's own elements: a nameless group must not take the next one's name.
    if (FindWithin(g, "name", &v)) CopySpan(def.name, v, sizeof def.name);
    if (FindWithin(g, "group", &v)) CopySpan(def.group, v, sizeof def.group);
    if (FindWithin(g, "effectList", &v)) ReadEffects(&def, v);
    StoreGroup(s, &def);
    from = g.end();
  }
  return 0;
}

int SceneLoadEmitters(Scene* s, const char* path) {
  if (!s || !path) return SCENE_ERR_READ;
  if (SceneIncludeEnter(path) < 0) return SCENE_ERR_READ;
  char* text = nullptr;
  int length = 0;
  int rc = FsReadCipherFile(path, &text, &length);
  if (rc == 0) {
    SceneReadEmitterList(s, text);
    SceneReadFxGroups(s, text);
  }
  MemFree(text);
  SceneIncludeLeave();
  return rc;
}

// ---- The tag finder -----------------------------------------------------------------------------

namespace {

enum { TAG_TEXT_SIZE = 80 };

int TagFail(const char** outStart, int* outLength, int code) {
  if (outStart) *outStart = nullptr;
  if (outLength) *outLength = 0;
  return code;
}

bool Blank(const char* s, int n) {
  for (int i = 0; i < n; i++)
    if (s[i] < 10 || s[i] > 13) return false;
  return true;
}

}  // namespace

int TagTextFind(const char* text, const char* tag, const char** outStart, int* outLength) {
  if (!text || !tag) return TagFail(outStart, outLength, TAG_ERR_ARGS);
  char open[TAG_TEXT_SIZE], close[TAG_TEXT_SIZE];
  if (size_t(snprintf(open, sizeof open, "<%s>", tag)) >= sizeof open)
    return TagFail(outStart, outLength, TAG_ERR_NO_OPEN);
  snprintf(close, sizeof close, "</%s>", tag);
  const char* p = strstr(text, open);
  if (!p) return TagFail(outStart, outLength, TAG_ERR_NO_OPEN);
  const char* inner = p + strlen(open);
  const char* q = strstr(inner, close);
  if (!q) return TagFail(outStart, outLength, TAG_ERR_NO_CLOSE);
  int n = int(q - inner);
  if (n == 0 || Blank(inner, n)) return TagFail(outStart, outLength, TAG_ERR_BLANK);
  if (outStart) *outStart = inner;
  if (outLength) *outLength = n;
  return 0;
}

int TagTextFindNext(const char* text, const char* tag, const char** outStart, int* outLength) {
  if (!text || !tag) return TagFail(outStart, outLength, TAG_ERR_ARGS);
  char open[TAG_TEXT_SIZE];
  if (size_t(snprintf(open, sizeof open, "<%s>", tag)) >= sizeof open)
    return TagFail(outStart, outLength, TAG_ERR_NO_OPEN);
  const char* p = strstr(text, open);
  if (!p) return TagFail(outStart, outLength, TAG_ERR_NO_OPEN);
  const char* inner = p + strlen(open);
  const char* q = strstr(inner, "</");
  if (!q) return TagFail(outStart, outLength, TAG_ERR_NO_CLOSE);
  if (outStart) *outStart = inner;
  if (outLength) *outLength = int(q - inner);
  return 0;
}
