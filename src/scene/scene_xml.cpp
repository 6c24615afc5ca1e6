// The scene description reader: the sections of a scene file's element tree, and the actor-group
// files it merges. Group files are read inside the file that names them; a file already being
// read, and files past the include depth, are skipped and logged.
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

// ---- Element trees ------------------------------------------------------------------------------

const XmlElem* Elem(const TreeNode* n) { return static_cast<const XmlElem*>(n->data); }
bool Named(const TreeNode* n, const char* name) {
  // The type is tested first, so the name is read of elements only.
  return Elem(n)->type == kXmlElement && strcmp(Elem(n)->name, name) == 0;
}

// ---- Actors -------------------------------------------------------------------------------------

enum FieldKind { FIELD_TEXT, FIELD_INT, FIELD_TYPE };
// One row ties an XML element to a member of SceneActor by its byte offset. Only FIELD_INT rows
// use lo and hi.
struct ActorField {
  const char* element;
  FieldKind kind;
  size_t offset;
  long lo, hi;  // integers: the values taken
};
enum { LIGHT_GROUP_MAX = UINT8_MAX };  // a display keeps its light group in a byte
// Element name and offset both come from the member's name, so renaming a member of SceneActor
// also changes the element that is read.
#define ACTOR_TEXT(f) {#f, FIELD_TEXT, offsetof(SceneActor, f), 0, 0}
#define ACTOR_INT(f) {#f, FIELD_INT, offsetof(SceneActor, f), INT32_MIN, INT32_MAX}
const ActorField kActorFields[] = {
    ACTOR_TEXT(name), ACTOR_TEXT(trigger), ACTOR_TEXT(obj_name), ACTOR_TEXT(col_name),
    ACTOR_TEXT(prog_name), ACTOR_TEXT(shader_name), ACTOR_TEXT(group_name),
    {"obj_type", FIELD_TYPE, offsetof(SceneActor, obj_type), 0, 0},
    {"light_group", FIELD_INT, offsetof(SceneActor, light_group), 0, LIGHT_GROUP_MAX},
    ACTOR_INT(flag_fog), ACTOR_INT(flag_shadow_recieve),
    ACTOR_INT(flag_shadow_cast), ACTOR_INT(flag_forcedg), ACTOR_INT(flag_nophysx),
    ACTOR_INT(flag_noanisfx), ACTOR_INT(playermode), ACTOR_INT(violencemode),
};
#undef ACTOR_TEXT
#undef ACTOR_INT
// The position is the value stored in obj_type, so the order matters: "LIGHT" is stored as 3. An
// unknown type leaves the field at 0, the same as "DISPGROUP".
const char* const kActorTypes[] = {"DISPGROUP", "DISP3", "DISP2", "LIGHT", "FXGROUP", "OBJGROUP"};

void SetActorField(SceneActor* a, const ActorField& f, const char* text) {
  char* at = reinterpret_cast<char*>(a) + f.offset;
  int* value = reinterpret_cast<int*>(at);
  switch (f.kind) {
    // The size is fixed here, so each member listed as FIELD_TEXT must be at least SCENE_NAME_SIZE
    // bytes long.
    case FIELD_TEXT: SceneCopy(at, text, SCENE_NAME_SIZE); break;
    // A value outside the row's range is reported and not taken: 300 for light_group exceeds 255,
    // so the field keeps what it had.
    case FIELD_INT: SceneCheckInt(f.element, text, f.lo, f.hi, value); break;
    case FIELD_TYPE:
      for (int i = 0; i < int(sizeof kActorTypes / sizeof *kActorTypes); i++)
        if (strcmp(text, kActorTypes[i]) == 0) *value = i;
      break;
  }
}

void ReadActor(Scene* s, const TreeNode* actor) {
  // Starts zeroed, so a missing or empty element leaves 0 or an empty text. When a text element is
  // repeated, the last one wins, and elements without a row are ignored.
  SceneActor a = {};
  for (const DListNode* c = actor->children.first; c; c = c->next) {
    const auto* child = static_cast<const TreeNode*>(c->data);
    const char* text = SceneElemText(child);
    if (!text || Elem(child)->type != kXmlElement) continue;
    for (const ActorField& f : kActorFields)
      if (strcmp(Elem(child)->name, f.element) == 0) SetActorField(&a, f, text);
  }
  DListPushBack(&s->actors, &a, sizeof a);
}

// ---- Sections -----------------------------------------------------------------------------------

void ReadResource(Scene* s, const TreeNode* n) {
  const char* text = SceneElemText(n);
  if (!text) return;
  // The zeroed loaded and requestId mark the file as not yet requested, which is what
  // SceneLoadPrograms looks for.
  SceneResource r = {};
  SceneCopy(r.file, text, sizeof r.file);
  // The first attribute, whatever its name; without one the file is not placed.
  const DListNode* first = Elem(n)->attrs.first;
  const XmlAttr* attr = first ? static_cast<const XmlAttr*>(first->data) : nullptr;
  // Only leading digits count: "1" has the file placed at the start, while "yes" reads as 0 and
  // leaves it loaded but not placed.
  if (attr && attr->value) r.add = int(strtol(attr->value, nullptr, 10));
  DListPushBack(&s->resources, &r, sizeof r);
}

void ReadDispatcher(Scene* s, const TreeNode* n) {
  SceneDispatcher d = {};
  for (const DListNode* c = n->children.first; c; c = c->next) {
    const auto* child = static_cast<const TreeNode*>(c->data);
    const char* text = SceneElemText(child);
    if (!text) continue;
    if (Named(child, "trigger")) SceneCopy(d.trigger, text, sizeof d.trigger);
    if (Named(child, "program")) SceneCopy(d.program, text, sizeof d.program);
  }
  // Added even when the trigger or program is missing; that field is then empty.
  DListPushBack(&s->dispatchers, &d, sizeof d);
}

void ReadTrigger(Scene* s, const TreeNode* n) {
  const char* text = SceneElemText(n);
  if (!text) return;
  char name[SCENE_NAME_SIZE];
  SceneCopy(name, text, sizeof name);
  DListPushBack(&s->triggers, name, sizeof name);
}

void LowerName(const char* name, char* out, int size) { TextChangeCase(name, out, size, 0); }

void SceneFolder(const char* name, char* out, int size) {
  char lower[SCENE_PATH_SIZE];
  LowerName(name, lower, sizeof lower);
  // snprintf returns the length it needed, so a result of size or more means the path was cut. An
  // empty folder is given then, as a cut path could name a different one.
  if (snprintf(out, size_t(size), "%s/%s", SCENE_FOLDER, lower) >= size) out[0] = 0;
}

void ReadActorGroup(Scene* s, const char* sceneName, const TreeNode* n) {
  const char* text = SceneElemText(n);
  if (!text) return;
  // The name is recorded before any check, so the list also holds groups that are skipped below.
  DListAddString(&s->actorGroups, text);
  if (!respIsPlainName(text, nullptr)) {
    SysLog("Scene %s: actor group \"%s\" is no plain name, skipped\n", sceneName, text);
    return;
  }
  // path must stay in place during the nested read, because the include stack keeps the pointer
  // and not a copy.
  char folder[SCENE_PATH_SIZE], path[SCENE_PATH_SIZE * 2];
  SceneFolder(sceneName, folder, sizeof folder);
  // Group files lie in the scene's own folder. Only the scene name is lowered: group "Guards" of
  // scene "Harbour" is harbour/Guards.xml under SCENE_FOLDER.
  if (snprintf(path, sizeof path, "%s/%s.xml", folder, text) >= int(sizeof path)) return;
  // A group file that cannot be read is skipped; the rest of the scene is still read.
  if (SceneReadXml(s, sceneName, path) == SCENE_ERR_READ)
    SysLogDamaged(path, SCENE_DAMAGE_UNREADABLE, "actor group of scene %s cannot be read, skipped", sceneName);
}

typedef void (*ItemFn)(Scene* s, const TreeNode* item);
struct SectionRow {
  const char* section;
  const char* item;
  ItemFn read;
};
// A new kind of section needs just a row here. The actor_groups section is handled apart in
// ReadSection, because its reader also takes the scene name.
const SectionRow kSections[] = {
    {"resource_list", "resource", ReadResource},
    {"actors_list", "actor", ReadActor},
    {"dispatchers_list", "dispatcher", ReadDispatcher},
    {"triggers_list", "trigger", ReadTrigger},
};

void ReadSection(Scene* s, const char* sceneName, const TreeNode* section) {
  bool groups = Named(section, "actor_groups");
  for (const SectionRow& row : kSections) {
    // For actor_groups the first row merely lets the loop body run; the return after the walk
    // keeps the groups from being read again for each further row.
    if (!groups && !Named(section, row.section)) continue;
    // A long section gives way to a shutdown.
    for (const DListNode* c = section->children.first; c && !SysTermRequested(); c = c->next) {
      const auto* item = static_cast<const TreeNode*>(c->data);
      if (groups && Named(item, "name")) ReadActorGroup(s, sceneName, item);
      else if (!groups && Named(item, row.item)) row.read(s, item);
    }
    return;
  }
}

void ReadTree(Scene* s, const char* sceneName, const TreeNode* root) {
  if (!root) return;
  // A file may wrap several sections in a body element or consist of one section as its root, such
  // as a group file that is just an actors_list. Sections with unknown names are ignored.
  if (!Named(root, "body")) {
    ReadSection(s, sceneName, root);
    return;
  }
  for (const DListNode* c = root->children.first; c; c = c->next)
    ReadSection(s, sceneName, static_cast<const TreeNode*>(c->data));
}

}  // namespace

// ---- Shared with the emitter reader ---------------------------------------------------------------

const char* SceneElemText(const TreeNode* n) {
  // Only the first text child counts, so text after a nested element is not seen. The result
  // points into the parsed document and must be copied before XmlFreeList.
  for (const DListNode* c = n->children.first; c; c = c->next) {
    const auto* e = static_cast<const XmlElem*>(static_cast<const TreeNode*>(c->data)->data);
    if (e->type == kXmlText) return e->text;
  }
  return nullptr;
}

void SceneCopy(char* field, const char* text, int size) { StrCopy(field, text ? text : "", size); }

namespace {
enum { INCLUDE_STACK = SCENE_INCLUDE_DEPTH };
// The paths being read, outermost first. The pointers are borrowed, so a caller's path must stay
// valid until its SceneIncludeLeave.
const char* gReading[INCLUDE_STACK];
int gDepth;
}  // namespace

int SceneIncludeEnter(const char* path) {
  // Compares the spelling of the paths. The same file under another spelling is not recognised
  // here, and the depth limit below is what ends such a loop.
  for (int i = 0; i < gDepth; i++)
    if (strcmp(gReading[i], path) == 0) {
      SysLogDamaged(path, SCENE_DAMAGE_INCLUDE, "includes itself, skipped");
      return -1;
    }
  if (gDepth >= INCLUDE_STACK) {
    SysLogDamaged(path, SCENE_DAMAGE_INCLUDE, "lies deeper than %d includes, skipped", INCLUDE_STACK);
    return -1;
  }
  gReading[gDepth++] = path;
  return 0;
}

void SceneIncludeLeave() {
  // Call it once for each successful SceneIncludeEnter and not after a failed one, which pushed
  // nothing; an extra call would drop the enclosing file.
  if (gDepth > 0) gDepth--;
}

const char* SceneIncludeCurrent() { return gDepth > 0 ? gReading[gDepth - 1] : nullptr; }

// ---- The reader ---------------------------------------------------------------------------------

int SceneReadXmlText(Scene* s, const char* name, const char* text, int length) {
  if (!s || !name || !text) return SCENE_ERR_READ;
  // With a file on the include stack, reports take its name; the label serves a text that is read
  // straight from memory.
  if (!SceneIncludeCurrent()) SceneCheckSetLabel(name);
  XmlDoc doc;
  XmlFault fault;
  int built = XmlParseToListKeep(text, length, &doc, MemAlloc, MemFree, &fault);
  // Reported before the result is tested, so a text that yields no tree still has its fault told.
  SceneCheckFault(fault);
  if (!built) return SCENE_ERR_READ;
  if (!doc.tree.root) {
    XmlFreeList(&doc);
    return SCENE_ERR_READ;
  }
  ReadTree(s, name, doc.tree.root);
  // The section readers copied what they keep into the scene's lists, so the document can go at
  // once.
  XmlFreeList(&doc);
  return 0;
}

// Without a path it reads the scene's own file, so "Harbour" gives harbour/harbour.xml under
// SCENE_FOLDER; ReadActorGroup passes the path of a group file. Entries are appended to the
// scene's lists, which is how groups merge into it.
int SceneReadXml(Scene* s, const char* name, const char* path) {
  if (!s || !name) return SCENE_ERR_READ;
  if (!*name) return SCENE_ERR_EMPTY_NAME;
  if (!respIsPlainName(name, nullptr)) return SCENE_ERR_READ;
  char own[SCENE_PATH_SIZE * 2];
  if (!path) {
    char folder[SCENE_PATH_SIZE], lower[SCENE_PATH_SIZE];
    SceneFolder(name, folder, sizeof folder);
    LowerName(name, lower, sizeof lower);
    if (snprintf(own, sizeof own, "%s/%s.xml", folder, lower) >= int(sizeof own))
      return SCENE_ERR_READ;
    path = own;
  }
  // Returns without leaving, as a refused file was not entered.
  if (SceneIncludeEnter(path) < 0) return SCENE_ERR_READ;
  char* text = nullptr;
  int length = 0;
  int rc = SceneReadDataFile(path, &text, &length);
  // The length counts the terminator, so the parser gets one less: 101 bytes read are 100 of text.
  // An empty length stays 0 and does not become negative.
  if (rc == 0) rc = SceneReadXmlText(s, name, text, length > 0 ? length - 1 : 0);
  MemFree(text);
  // Left only after parsing, because the checks and nested group files rely on this path being on
  // the stack.
  SceneIncludeLeave();
  return rc;
}
