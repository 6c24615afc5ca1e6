// The light words: "create_light" makes a light object in a light group (or a list or under an
// object a variable holds), "light" changes an existing light by name.
#include <cstdlib>
#include <cstring>

#include "cmdlang/resp.h"
#include "core/n2.h"
#include "core/result.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

enum {
  OPTION_TEXT = 128,  // the option text: 127 characters
  OPTION_WORD = 64,   // an option word: 63 characters
  LIGHT_GROUP_FIRST_MOVABLE = 1,
  LIGHT_GROUP_LAST = 201,
  SLOT_LIGHT = 2, SLOT_VEL = 4, SLOT_ANI = 6, SLOT_ID = 7,
};

struct KindWord {
  const char* word;
  uint8_t kind;
};
const KindWord kKinds[] = {{"point", 3}, {"spot", 4}, {"ambient", 1}, {"amb", 1},
                           {"directional", 2}, {"dir", 2}};

// Where a new light goes, and the children asked for.
struct Placement {
  N2* list;
  bool vel, ani;
};

bool Starts(const char* word, const char* prefix) { return strncmp(word, prefix, strlen(prefix)) == 0; }

float Value(const char* word, size_t prefix) { return strtof(word + prefix, nullptr); }

N2* GroupHead(int n) {
  ObjWorld* w = ObjGetWorldRecord();
  return w && n >= 0 && n <= LIGHT_GROUP_LAST ? w->lightGroup[1 + n] : nullptr;
}

// The rest of the list up to and with its ")" (at most 127 characters); the read position moves
// past it.
void OptionText(RespCtx* ctx, char* out) {
  const char* p = ctx->pos;
  const char* close = strchr(p, ')');
  const char* end = close ? close + 1 : p + strlen(p);
  StrCopyRange(out, p, end, OPTION_TEXT);
  ctx->pos = end;
}

// The node a variable word holds, when it is a live object or resource.
N2* VariableNode(RespCtx* ctx, const char* word, size_t prefix) {
  const char* s = word + prefix;
  const char* e = s;
  while (*e && *e != ')') e++;
  RespCell* cell = respVarRef(ctx, s, e);
  return cell ? respLiveNode(*cell) : nullptr;
}

// "ln=": the child list of the node the variable holds; anything else is reported and ignored.
void ListOption(RespCtx* ctx, const char* word, Placement* place) {
  N2* n = VariableNode(ctx, word, 3);
  if (n && ObjHasKids(n)) {
    place->list = n - 1;
    return;
  }
  SysLockup(RESP_ERR_ARG);
}

// "lk=": the object the variable holds becomes the parent; a null value is passed over.
void ParentOption(RespCtx* ctx, const char* word, Placement* place) {
  const char* s = word + 3;
  const char* e = s;
  while (*e && *e != ')') e++;
  RespCell* cell = respVarRef(ctx, s, e);
  if (cell && *cell == 0) return;
  N2* n = cell ? respLiveNode(*cell) : nullptr;
  if (n && n->type == N2_OBJ && ObjHasKids(n)) {
    place->list = n - 1;
    return;
  }
  SysLockup(RESP_ERR_ARG);
}

// One option word on light l. place is null for "light", which cannot use the placing words.
void Option(RespCtx* ctx, ObjLit* l, const char* w, Placement* place) {
  static const char* const kAxes[3] = {"x=", "y=", "z="};
  static const char* const kDirs[3] = {"xd=", "yd=", "zd="};
  static const char* const kRgb[3] = {"r=", "g=", "b="};
  for (int i = 0; i < 3; i++) {
    if (Starts(w, kRgb[i])) l->colour[i] = Value(w, 2);
    else if (Starts(w, kAxes[i])) l->position[i] = Value(w, 2);
    else if (Starts(w, kDirs[i])) l->direction[i] = Value(w, 3);
  }
  if (Starts(w, "i=")) l->intensity = Value(w, 2);
  else if (Starts(w, "off")) l->lightFlags |= LIGHTO_EXCLUDED;
  else if (Starts(w, "on")) l->lightFlags &= ~LIGHTO_EXCLUDED;
  else if (Starts(w, "la=")) l->attenuation[1] = Value(w, 3);
  else if (Starts(w, "qa=")) l->attenuation[2] = Value(w, 3);
  else if (Starts(w, "lg=")) {
    int n = atoi(w + 3);
    if (n < LIGHT_GROUP_FIRST_MOVABLE || n > LIGHT_GROUP_LAST || n == l->groupNumber) return;
    N2* head = GroupHead(n);
    if (!head) return;
    l->groupNumber = n;
    if (place) {
      place->list = head;
    } else {
      NodeListUnlink(&l->h.o.lnk);
      NodeListAppend(head, &l->h.o.lnk);
    }
  } else if (place && Starts(w, "ln=")) ListOption(ctx, w, place);
  else if (place && Starts(w, "lk=")) ParentOption(ctx, w, place);
  else if (place && Starts(w, ".v")) place->vel = true;
  else if (place && Starts(w, ".a")) place->ani = true;
}

void ApplyOptions(RespCtx* ctx, ObjLit* l, const char* text, Placement* place) {
  const char* p = text;
  char word[OPTION_WORD];
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    if (!*p) return;
    const char* s = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
    StrCopyRange(word, s, p, sizeof(word));
    Option(ctx, l, word, place);
    if (memchr(s, ')', size_t(p - s))) return;
  }
}

// The colour the light shows until the executor steps it.
void Effective(ObjLit* l) {
  for (int i = 0; i < 3; i++) l->effective[i] = l->colour[i] * l->intensity;
  l->effective[3] = 1;
}

int ReadName(RespCtx* ctx, char* name, int size) {
  const char* s = nullptr;
  const char* e = nullptr;
  int code = respNextWord(ctx, &s, &e, " )\t\r\n");
  if (code < 0) return code;
  StrCopyRange(name, s, e, size);
  return 0;
}

int Kind(const char* word) {
  for (const KindWord& k : kKinds)
    if (strcmp(word, k.word) == 0) return k.kind;
  return 0;
}

void SetSlot(RespCtx* ctx, int slot, RespCell value) {
  if (ctx->results) RespBlockSetSlot(ctx->results, slot, value);
}

template <typename T>
T* Child(ObjLit* l, int kind) {
  T* c = nullptr;
  if (ObjAllocT(&c, kind, OBJA_UNLINKED) != 0 || !c) return nullptr;
  NodeListAppend(ObjKids(&l->h.o), &c->h.o.lnk);
  return c;
}

int respCreateLight(RespCtx* ctx, Res*) {
  for (int s = SLOT_LIGHT; s <= SLOT_ID; s++) SetSlot(ctx, s, 0);
  if (respExpectToken(ctx, RW_OPEN) != RW_OPEN) return Q7_ERR_SYNTAX;
  char name[sizeof(ObjHead::name)] = "", kindWord[OPTION_WORD] = "";
  if (ReadName(ctx, name, sizeof(name)) < 0 || ReadName(ctx, kindWord, sizeof(kindWord)) < 0) return -1;
  int kind = Kind(kindWord);
  if (!kind) return -1;
  char text[OPTION_TEXT];
  OptionText(ctx, text);
  if (!text[0]) return -1;
  ObjLit* l = nullptr;
  int rc = ObjAllocT(&l, OBJ_LIT, OBJA_UNLINKED | OBJA_KIDS);
  if (rc < 0 || !l) return rc < 0 ? rc : Q7_ERR_NO_MEMORY;
  StrCopy(l->h.name, name, sizeof(l->h.name));
  l->lightType = uint8_t(kind);
  l->attenuation[0] = 1;
  l->colour[3] = 1;
  l->position[3] = 1;
  l->fixed = 1;
  Placement place = {GroupHead(0), false, false};
  ApplyOptions(ctx, l, text, &place);
  Effective(l);
  // A world without its light groups still owns the light (freed with it), though nothing
  // lights by it there.
  if (!place.list) place.list = &ObjGetWorldRecord()->root;
  NodeListAppend(place.list, &l->h.o.lnk);
  SetSlot(ctx, SLOT_LIGHT, reinterpret_cast<RespCell>(l));
  if (place.vel) SetSlot(ctx, SLOT_VEL, reinterpret_cast<RespCell>(Child<ObjVel>(l, OBJ_VEL)));
  if (place.ani) {
    auto* a = Child<ObjAniRes>(l, OBJ_ANI);
    if (a) a->aniFlags |= ANIF_APPLIED;
    SetSlot(ctx, SLOT_ANI, reinterpret_cast<RespCell>(a));
  }
  SetSlot(ctx, SLOT_ID, RespCell(l->h.o.oid));
  return 0;
}

int respLight(RespCtx* ctx, Res*) {
  if (respExpectToken(ctx, RW_OPEN) != RW_OPEN) return Q7_ERR_SYNTAX;
  char name[sizeof(ObjHead::name)] = "";
  if (ReadName(ctx, name, sizeof(name)) < 0) return -1;
  auto* l = reinterpret_cast<ObjLit*>(ObjFindByTypeName(nullptr, OBJ_LIT, name, 0));
  if (!l) return -1;
  char text[OPTION_TEXT];
  OptionText(ctx, text);
  if (text[0] == ')') return 0;
  ApplyOptions(ctx, l, text, nullptr);
  Effective(l);
  return 0;
}

}  // namespace

void respLightWordsInstall() {
  respSetHandler(RW_CREATE_LIGHT, respCreateLight);
  respSetHandler(RW_LIGHT, respLight);
}
