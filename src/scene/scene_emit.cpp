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
#include "scene/tagtext.h"

namespace {

// FRAMES_TEXT_SIZE is also the buffer for one value of an effect, so a number list there is read
// from its first 127 characters. STREAK_DEFAULT replaces a streak length of 0 or 1.
enum { FIELD_TABLE_BUCKETS = 100, FRAMES_TEXT_SIZE = 128, STREAK_DEFAULT = 8 };

// The most a count from a file may ask for: an emitter allocates its particles and their quads
// by these, so a damaged count must not reach the allocator.
enum : long {
  EMIT_PARTICLES_MAX = 100000,  // maxParticles, totalParticles
  EMIT_FRAMES_MAX = 4096,       // numFrames: the cells of an atlas
  EMIT_FRAME_DIM_MAX = 256,     // columns, rows of an atlas
  EMIT_STREAK_MAX = 256,        // quads of one streak
};

// ---- Emitter fields -----------------------------------------------------------------------------

enum EmitKind {
  EK_TEXT, EK_INT, EK_FLOAT, EK_VEC3, EK_VEC4, EK_FOG, EK_GLOW, EK_DIM, EK_FRAMES, EK_STREAK,
  EK_DEF_TEXT,  // a text of the definition itself (not the body)
  EK_COUNT,     // an integer count, clamped to its most
};
struct EmitField {
  // A row binds one element name to one place in the definition. The kind must match the type of
  // the member at offset, because ApplyField writes through a cast pointer and nothing else checks
  // it.
  const char* element;
  EmitKind kind;
  size_t offset;  // in PartEmitterDef
  long size;      // texts: the field's size; counts: their most
};
// Offsets count from the start of PartEmitterDef, not of its body, so that ApplyField can use one
// base for body fields and for the definition's own texts.
#define B(f) offsetof(PartEmitterDef, body) + offsetof(PartEmitter, f)
#define T(e, f) {e, EK_TEXT, B(f), PART_NAME_SIZE}
#define I(e, f) {e, EK_INT, B(f), 0}
#define F(e, f) {e, EK_FLOAT, B(f), 0}
#define V3(e, f) {e, EK_VEC3, B(f), 0}
#define V4(e, f) {e, EK_VEC4, B(f), 0}
#define C(e, f, most) {e, EK_COUNT, B(f), most}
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
    V4("colorb", colorb), C("maxParticles", maxParticles, EMIT_PARTICLES_MAX),
    C("totalParticles", totalParticles, EMIT_PARTICLES_MAX),
    I("looping", looping), I("type", type), I("orientation", orientation),
    {"useFog", EK_FOG, B(shaderFX), 0}, {"useGlow", EK_GLOW, B(shaderFX), 0},
    I("shaderFX", shaderFX), I("blendmode", blendmode), I("dispersionMode", dispersionMode),
    I("forceveldir", forceveldir), I("useCameraIVM", useCameraIVM), I("groundCol", groundCol),
    I("vm_mode", vm_mode), I("animating", animating), I("imagemode", animating),
    I("uv_flipx", uv_flipx), I("uv_flipy", uv_flipy), C("numFrames", numFrames, EMIT_FRAMES_MAX),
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
#undef C

// Fills the frame list and, for an emitter whose animating is 0, lets the length of the list
// replace numFrames. This relies on the "frames" row standing after "animating", "imagemode" and
// "numFrames" in kEmitFields: with animating 0 and three frames listed, numFrames ends as 3 even
// if the file gave 10.
void ReadFrames(PartEmitterDef* def, const char* text) {
  char list[FRAMES_TEXT_SIZE];
  const char* end = strchr(text, '<');
  StrCopyRange(list, text, end ? end : text + strlen(text), sizeof list);
  // Cleared first, so that entries past the end of a short list are 0.
  memset(def->body.frames, 0, sizeof def->body.frames);
  int n = TextParseIntList(list, def->body.frames, PART_FRAMES);
  if (def->body.animating == 0 && n >= 0) def->body.numFrames = uint32_t(n);
}

// "%d %d": each read value is a count of cells; one left out stays as it was.
void ReadFrameDim(PartEmitterDef* def, const char* element, const char* text) {
  // The present values serve as defaults for sscanf. In a zeroed definition the text "4" gives 4
  // columns and 0 rows, and EmitterDefFromFields then takes the full height for a cell.
  long dim[2] = {long(def->body.frameDim[0]), long(def->body.frameDim[1])};
  if (sscanf(text, "%ld %ld", &dim[0], &dim[1]) < 1) return;
  for (int k = 0; k < 2; k++) {
    char one[24];
    // SceneCheckCount takes text, so each number is printed again by itself; 24 characters hold
    // any 64-bit long. "300 4" is stored as 256 and 4, and a negative number becomes 0.
    snprintf(one, sizeof one, "%ld", dim[k]);
    def->body.frameDim[k] = uint32_t(SceneCheckCount(element, one, EMIT_FRAME_DIM_MAX));
  }
}

// Writes one element's text into the definition. The pointers at, i and v are the same address
// seen as three types, and the kind decides which one is used. Several rows may share a target, so
// the order of the calls matters.
void ApplyField(PartEmitterDef* def, const EmitField& f, const char* text) {
  char* at = reinterpret_cast<char*>(def) + f.offset;
  auto* i = reinterpret_cast<int32_t*>(at);
  auto* v = reinterpret_cast<float*>(at);
  int32_t n = 0;
  switch (f.kind) {
    case EK_TEXT:
    case EK_DEF_TEXT: SceneCopy(at, text, int(f.size)); break;
    // A number out of range leaves the field as it was, whereas EK_COUNT below stores a value in
    // each case: for maxParticles "200000" gives 100000 and "-5" gives 0.
    case EK_INT: SceneCheckInt(f.element, text, INT32_MIN, INT32_MAX, i); break;
    case EK_COUNT: *i = SceneCheckCount(f.element, text, f.size); break;
    case EK_FLOAT:
      *v = float(strtod(text, nullptr));
      SceneCheckFloats(f.element, v, 1, 0);
      break;
    case EK_VEC3:
      // Reading stops at the first part that is no number, and the remaining components keep their
      // values: "1 2" in a zeroed definition gives 1, 2, 0.
      sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]);
      SceneCheckFloats(f.element, v, 3, 0);
      break;
    case EK_VEC4:
      sscanf(text, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]);
      SceneCheckFloats(f.element, v, 4, 0);
      break;
    // Fog, glow and the "shaderFX" element share one member, applied in that order. A zero here
    // writes nothing, so it does not undo an earlier row. With useFog 1 and useGlow 1 the member
    // ends as 2, and a shaderFX number within range replaces either.
    case EK_FOG: if (SceneCheckInt(f.element, text, INT32_MIN, INT32_MAX, &n) && n) *i = 1; break;
    case EK_GLOW: if (SceneCheckInt(f.element, text, INT32_MIN, INT32_MAX, &n) && n) *i = 2; break;
    case EK_DIM: ReadFrameDim(def, f.element, text); break;
    case EK_FRAMES: ReadFrames(def, text); break;
    case EK_STREAK:  // a negative length stays (it draws nothing); a long one is clamped
      // The first check keeps the sign; the second runs just for lengths above the most, to clamp
      // and report them. "300" gives 256 and "-1" is stored as it is.
      if (SceneCheckInt(f.element, text, INT32_MIN, INT32_MAX, &n))
        *i = n > EMIT_STREAK_MAX ? SceneCheckCount(f.element, text, EMIT_STREAK_MAX) : n;
      break;
  }
}

// ---- Emitter list -------------------------------------------------------------------------------

const XmlElem* Elem(const TreeNode* n) { return static_cast<const XmlElem*>(n->data); }
bool Named(const TreeNode* n, const char* name) {
  return Elem(n)->type == kXmlElement && strcmp(Elem(n)->name, name) == 0;
}
// Looks at direct children only and stops at the first match, so a second list of the same name in
// a file is not read.
const TreeNode* FirstChild(const TreeNode* n, const char* name) {
  for (const DListNode* c = n->children.first; c; c = c->next)
    if (Named(static_cast<const TreeNode*>(c->data), name)) return static_cast<const TreeNode*>(c->data);
  return nullptr;
}

// Reads each listed file into the same scene through SceneLoadEmitters, which comes back here if
// that file lists groups of its own. A file that fails is reported and the remaining ones are
// still read.
void ReadGroupFiles(Scene* s, const TreeNode* groups) {
  for (const DListNode* c = groups->children.first; c; c = c->next) {
    const auto* g = static_cast<const TreeNode*>(c->data);
    const char* text = Named(g, "group") ? SceneElemText(g) : nullptr;
    if (!text) continue;
    // The text becomes part of a path, so it has to be a plain name before it is put in.
    if (!respIsPlainName(text, nullptr)) {
      SysLog("Emitter group \"%s\" is no plain name, skipped\n", text);
      continue;
    }
    char path[SCENE_PATH_SIZE * 2];
    snprintf(path, sizeof path, "%s/%s.xml", SCENE_EMITTER_FOLDER, text);
    if (SceneLoadEmitters(s, path) != 0)
      SysLogDamaged(path, SCENE_DAMAGE_UNREADABLE, "emitter group cannot be read, skipped");
  }
}

void StoreDef(Scene* s, const PartEmitterDef& def) {
  if (HashGetName(&s->emitterDefsByName, def.name, nullptr)) return;  // the first one wins
  DListNode* n = DListPushBack(&s->emitterDefs, &def, sizeof def);
  // The table must point at the list's copy, not at def, which ReadEmitter frees right after this
  // call. Removing a definition from the list would therefore leave its table entry dangling.
  if (n) HashSetName(&s->emitterDefsByName, static_cast<PartEmitterDef*>(n->data)->name, n->data, 0);
}

// Works in two steps: the children's texts are gathered by element name, then EmitterDefFromFields
// applies them in the order of kEmitFields. The order of the elements in the file thus matters
// only between elements of the same name.
void ReadEmitter(Scene* s, const TreeNode* e) {
  HashTable fields;
  if (HashInit(&fields, FIELD_TABLE_BUCKETS, MemAlloc, MemFree) < 0) return;
  for (const DListNode* c = e->children.first; c; c = c->next) {
    const auto* child = static_cast<const TreeNode*>(c->data);
    const char* text = SceneElemText(child);
    if (!text || Elem(child)->type != kXmlElement) continue;
    HashRemoveName(&fields, Elem(child)->name);  // a later element of the name replaces it
    // The table gets the pointer from SceneElemText, so the element tree has to stay alive until
    // the fields are applied.
    HashSetName(&fields, Elem(child)->name, text, 0);
  }
  // Zeroed because a field without an element is not written at all, and partly read vectors and
  // frame dimensions keep what was there.
  auto* def = static_cast<PartEmitterDef*>(MemAllocZero(sizeof(PartEmitterDef)));
  if (def) {
    EmitterDefFromFields(&fields, def);
    StoreDef(s, *def);
    MemFree(def);
  }
  HashFree(&fields);
}

void ReadEmitters(Scene* s, const TreeNode* list) {
  // A long list gives way to a shutdown.
  for (const DListNode* c = list->children.first; c && !SysTermRequested(); c = c->next) {
    const auto* e = static_cast<const TreeNode*>(c->data);
    // Nodes that are not elements are passed over here, before the name test, so that they do not
    // end the list.
    if (Elem(e)->type != kXmlElement) continue;
    if (!Named(e, "partemitter")) return;  // ends the list
    ReadEmitter(s, e);
  }
}

// ---- Effects groups -----------------------------------------------------------------------------

struct Span {
  // Points into the raw text, which has no terminator at end(). Whatever reads a value must copy
  // it out or respect the length.
  const char* start;
  int length;
  const char* end() const { return start + length; }
};

// Searches on to the end of the text, with no outer limit; a caller that needs one compares the
// result itself, as ReadEffects does.
bool Find(const char* from, const char* tag, Span* out) {
  return TagTextFind(from, tag, &out->start, &out->length) == 0;
}

// The element's inner text when it starts within the outer span.
bool FindWithin(const Span& outer, const char* tag, Span* out) {
  return TagTextFindWithin(outer.start, outer.end(), tag, &out->start, &out->length) == 0;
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

// Members whose text cannot be read keep the zero that ReadEffects gave them.
void ReadEffectValue(FxGroupEffect* fx, const EffectField& f, const Span& v) {
  char text[FRAMES_TEXT_SIZE];
  // The number kinds need a terminated copy, since sscanf would otherwise run on into the text
  // after the span. Texts are copied from the span itself, so this buffer does not shorten them.
  CopySpan(text, v, sizeof text);
  char* at = reinterpret_cast<char*>(fx) + f.offset;
  auto* fl = reinterpret_cast<float*>(at);
  switch (f.kind) {
    case VK_TEXT: CopySpan(at, v, f.size); break;
    // %i honours base prefixes, unlike the decimal integers of the emitter fields: "010" is 8 here
    // and 10 there.
    case VK_INT: sscanf(text, "%i", reinterpret_cast<int*>(at)); break;
    case VK_FLOAT:
      sscanf(text, "%f", fl);
      SceneCheckFloats(f.tag, fl, 1, 0);
      break;
    case VK_VEC3:
      sscanf(text, "%f %f %f", &fl[0], &fl[1], &fl[2]);
      SceneCheckFloats(f.tag, fl, 3, 0);
      break;
  }
}

void ReadEffects(FxGroupDef* g, const Span& list) {
  const char* from = list.start;
  Span e;
  // The limit on e.start keeps the effects of a following group out of this one, as Find would run
  // on into them.
  while (Find(from, "effect", &e) && e.start < list.end()) {
    FxGroupEffect fx = {};
    for (const EffectField& f : kEffectFields) {
      Span v;
      if (FindWithin(e, f.tag, &v)) ReadEffectValue(&fx, f, v);
    }
    DListPushBack(&g->effects, &fx, sizeof fx);
    // Continues after this effect's inner text; without this step the same effect would be found
    // again without end.
    from = e.end();
  }
}

// Takes over the effects list of g. On success the stored copy holds the same nodes, so the caller
// must not clear its own; on both other paths they are freed here.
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

// Expects a zeroed def, since fields without an element are left alone. Null arguments also return
// 0.
int EmitterDefFromFields(const HashTable* fields, PartEmitterDef* def) {
  if (!fields || !def) return 0;
  // Set before the rows are applied, so that sizes from the file replace these defaults.
  def->body.xsize = def->body.ysize = 1.0f;
  for (const EmitField& f : kEmitFields)
    if (const char* text = static_cast<const char*>(HashGetName(fields, f.element, nullptr)))
      ApplyField(def, f, text);
  SceneCopy(def->name, def->body.name, sizeof def->name);
  // A length of 0, which is also what a missing element leaves, or of 1 becomes 8; 2 and above are
  // kept.
  if (def->body.streakLen <= 1) def->body.streakLen = STREAK_DEFAULT;  // unsigned: -1 stays
  uint32_t cols = def->body.frameDim[0], rows = def->body.frameDim[1];
  // The share of the atlas one cell covers: 4 columns give 0.25. Counts of 0 and 1 both give 1,
  // which also avoids dividing by zero.
  def->body.cellW = int32_t(cols) > 1 ? 1.0f / float(cols) : 1.0f;
  def->body.cellH = int32_t(rows) > 1 ? 1.0f / float(rows) : 1.0f;
  return 0;
}

int SceneReadEmitterList(Scene* s, const char* text) {
  if (!s || !text) return SCENE_ERR_READ;
  XmlDoc doc;
  XmlFault fault;
  int built = XmlParseToListKeep(text, int(strlen(text)), &doc, MemAlloc, MemFree, &fault);
  // Reported before the result is tested, so a fault is told whether or not a tree was built. A
  // tree built up to the fault is still read.
  SceneCheckFault(fault);
  if (!built) return SCENE_ERR_READ;
  const TreeNode* root = doc.tree.root;
  if (!root) {
    XmlFreeList(&doc);
    return SCENE_ERR_READ;
  }
  if (Named(root, "body")) {
    // Group files come first, and StoreDef keeps the first definition of a name, so a group's
    // emitter wins over one of the same name in this file's own list.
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
  while (!SysTermRequested() && Find(from, "fxgroup", &g)) {
    // A fresh record for each group, because StoreGroup has taken over or cleared the effects of
    // the last one.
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

// The result tells only whether the file could be read; faults in its contents are reported but
// still give 0. Once SceneIncludeEnter has succeeded, each path must reach SceneIncludeLeave.
int SceneLoadEmitters(Scene* s, const char* path) {
  if (!s || !path) return SCENE_ERR_READ;
  if (SceneIncludeEnter(path) < 0) return SCENE_ERR_READ;
  char* text = nullptr;
  int length = 0;
  int rc = SceneReadDataFile(path, &text, &length);
  if (rc == 0) {
    // Both readers run before SceneIncludeLeave, because SceneCheckFile names the current include
    // in their reports. The effects groups come from the raw text, so they are read even when no
    // element tree can be built.
    SceneReadEmitterList(s, text);
    SceneReadFxGroups(s, text);
  }
  MemFree(text);
  SceneIncludeLeave();
  return rc;
}
