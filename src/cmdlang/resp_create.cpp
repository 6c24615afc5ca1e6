// The create word: its name and option words, and the display path, which hands the whole request
// to ObjCreateDispRes. The plain path is in resp_create_plain.cpp.
#include <cstring>

#include "cmdlang/resp_create_local.h"
#include "core/text.h"
#include "objects/dispres.h"
#include "objects/obj.h"

namespace {

// One option word: the word up to its '=' and the value after it.
struct Opt {
  const char* s;
  const char* e;  // the word, without '=' and value
  bool eq;        // an '=' followed the word
  // Without an '=' both value pointers sit at the word's end, so the value reads as empty.
  const char* v;
  const char* ve;
};

// A reader returns 0 to go on. Any other code ends the option list, and respCreate raises it as a
// fault before anything is made.
typedef int (*OptRead)(RespCtx* ctx, CreateReq* q, const Opt& o);

// Rows are matched by prefix, so a reader that takes just one spelling checks the whole word here.
bool Is(const Opt& o, const char* word) { return respWordIs(o.s, o.e, word); }

// Cuts the value to 63 characters. A repeated option overwrites the earlier text, and an empty
// value still counts as given.
void Keep(CreateText* t, const Opt& o) {
  StrCopyRange(t->text, o.v, o.ve, sizeof(t->text));
  t->given = true;
}
// Like Keep, but the value may also name a string variable, whose text is then kept.
void KeepNamed(CreateText* t, const Opt& o) {
  respNameOrStrVar(o.v, o.ve, t->text, sizeof(t->text));
  t->given = true;
}

int Syntax(RespCtx*, CreateReq*, const Opt&) { return Q7_ERR_SYNTAX; }
int Ignore(RespCtx*, CreateReq*, const Opt&) { return 0; }

int OwnAni(RespCtx*, CreateReq* q, const Opt&) {
  q->ownAni = true;
  return 0;
}
int Ani(RespCtx*, CreateReq* q, const Opt& o) {
  q->ani = true;
  if (o.eq) Keep(&q->kan, o);
  return 0;
}
int Blend(RespCtx*, CreateReq* q, const Opt&) {
  q->dispFlags |= CREATE_DISPF_BLEND;
  return 0;
}
// ".c" asks for a collision without a name, ".c=" for the named one; ".c2" keeps a name given
// before.
int Col(RespCtx*, CreateReq* q, const Opt& o) {
  q->colWanted = true;
  // So ".c=box .c2" still has "box", while ".c=box .c" wants a collision with no name, which the
  // plain path answers with a lockup code and no collision child.
  if (o.eq) Keep(&q->col, o);
  else q->col.given = false;
  return 0;
}
int Col2(RespCtx*, CreateReq* q, const Opt&) {
  q->colWanted = true;
  return 0;
}
int Program(RespCtx*, CreateReq* q, const Opt& o) {
  if (o.eq) Keep(&q->program, o);
  return 0;
}
int Type(RespCtx*, CreateReq* q, const Opt& o) {
  if (!Is(o, ".f") || !o.eq) return Q7_ERR_SYNTAX;
  // Two letters decide, so any value starting with "dg" means group mode. Group mode and a
  // resource type replace each other: the last ".f=" wins.
  if (o.ve - o.v >= 2 && o.v[0] == 'd' && o.v[1] == 'g') {
    q->groupMode = true;
    q->type = 0;
    return 0;
  }
  int type = ResTypeIndex(o.v, o.ve);
  if (!type) return Q7_ERR_SYNTAX;
  q->groupMode = false;
  q->type = type;
  return 0;
}
int Group(RespCtx*, CreateReq* q, const Opt& o) {
  if (!Is(o, ".g") || !o.eq) return Q7_ERR_SYNTAX;
  Keep(&q->group, o);
  return 0;
}
int KeepFirst(RespCtx*, CreateReq* q, const Opt&) {
  q->noKidsFirst = false;
  return 0;
}
// The last of ".kf" and ".kl" wins. With neither, the zeroed request acts like ".kf", and the
// plain path allocates with OBJA_KIDS_FIRST.
int KidsLast(RespCtx*, CreateReq* q, const Opt&) {
  q->noKidsFirst = true;
  return 0;
}
int Lod1(RespCtx*, CreateReq* q, const Opt& o) {
  if (o.eq) KeepNamed(&q->lod1, o);
  return 0;
}
// The plain path looks at this level only when ".lod1=" was given and its resource found.
int Lod2(RespCtx*, CreateReq* q, const Opt& o) {
  if (o.eq) KeepNamed(&q->lod2, o);
  return 0;
}
// Light groups are -1 to 201; any other number is group 0.
int LightGroup(RespCtx*, CreateReq* q, const Opt& o) {
  if (!o.eq) return 0;
  int32_t n = 0;
  StrParseNumber(o.v, o.ve, 'i', 10, &n);
  // 250 becomes 0, while -1 stays: the plain path maps -1 to list 0 of the world's light groups
  // and n to list n + 1.
  q->lightGroup = (n < CREATE_LIGHT_GROUP_GLOBAL || n > CREATE_LIGHT_GROUP_MAX) ? 0 : n;
  return 0;
}

// A register's object as the anchor; a register that holds no live object gives none.
int Register(RespCtx* ctx, CreateReq* q, const Opt& o, bool after, bool kids) {
  if (!o.eq) return 0;
  RespCell* cell = respVarRef(ctx, o.v, o.ve);
  // The last register option decides: one without a live object also drops an earlier anchor, and
  // the plain path falls back to a light group or the mark.
  q->regAnchor = cell ? respCellObj(*cell) : nullptr;
  q->regAfter = after;
  q->regKids = kids;
  return 0;
}
int RegBefore(RespCtx* ctx, CreateReq* q, const Opt& o) { return Register(ctx, q, o, false, false); }
// With kids set, the anchor is the head of the object's child list if it has one: "before" the
// head makes the new object the last child, "after" it the first. Otherwise it lands beside the
// object itself.
int RegBeforeKids(RespCtx* ctx, CreateReq* q, const Opt& o) { return Register(ctx, q, o, false, true); }
int RegAfterKids(RespCtx* ctx, CreateReq* q, const Opt& o) { return Register(ctx, q, o, true, true); }
// With a value this names a register's object; without one it picks the side of the current mark.
// A register anchor outranks the mark in the plain path.
int LinkBefore(RespCtx* ctx, CreateReq* q, const Opt& o) {
  if (o.eq) return Register(ctx, q, o, false, false);
  q->atMark = CREATE_BEFORE_MARK;
  return 0;
}
int LinkAfter(RespCtx* ctx, CreateReq* q, const Opt& o) {
  if (o.eq) return Register(ctx, q, o, true, false);
  q->atMark = CREATE_AFTER_MARK;
  return 0;
}
// Only marks a vel object that is made anyway; ".ms" alone does not ask for one.
int Ms(RespCtx*, CreateReq* q, const Opt&) {
  q->velMs = true;
  return 0;
}
int NoShadowCast(RespCtx*, CreateReq* q, const Opt&) {
  q->dispFlags |= CREATE_DISPF_NO_SHADOW_CAST;
  return 0;
}
int NoShadowReceive(RespCtx*, CreateReq* q, const Opt&) {
  q->dispFlags |= CREATE_DISPF_NO_SHADOW_RECEIVE;
  return 0;
}
int Name(RespCtx*, CreateReq* q, const Opt& o) {
  if (!Is(o, ".n") || !o.eq) return Q7_ERR_SYNTAX;
  Keep(&q->objName, o);
  return 0;
}
int Pp(RespCtx*, CreateReq* q, const Opt&) {
  q->pp = true;
  return 0;
}
int FuncNumber(RespCtx*, CreateReq* q, const Opt& o) {
  if (!o.eq) return 0;
  int32_t n = 0;
  StrParseNumber(o.v, o.ve, 'i', 10, &n);
  // Kept in 16 bits, so 65537 would become 1.
  q->funcNumber = uint16_t(n);
  return 0;
}
int PhysStatic(RespCtx*, CreateReq* q, const Opt&) {
  q->phys = CREATE_PHYS_STATIC;
  return 0;
}
int PhysDynamic(RespCtx*, CreateReq* q, const Opt&) {
  q->phys = CREATE_PHYS_DYNAMIC;
  return 0;
}
int PhysParts(RespCtx*, CreateReq* q, const Opt&) {
  q->phys = CREATE_PHYS_PARTS;
  return 0;
}
// The ".s" words: exactly ".s=", ".sk=", ".sh=" or ".shader=".
int SWord(const Opt& o, const char* word, CreateText* t, bool named) {
  // ".seq=x" matches no longer row, lands on ".s" and is refused here instead of being taken for a
  // sequence.
  if (!Is(o, word) || !o.eq) return Q7_ERR_SYNTAX;
  if (named) KeepNamed(t, o);
  else Keep(t, o);
  return 0;
}
int Shader(RespCtx*, CreateReq* q, const Opt& o) { return SWord(o, ".shader", &q->shader, true); }
int Shadow(RespCtx*, CreateReq* q, const Opt& o) { return SWord(o, ".sh", &q->shadow, false); }
int Skeleton(RespCtx*, CreateReq* q, const Opt& o) { return SWord(o, ".sk", &q->sk, false); }
int Seq(RespCtx*, CreateReq* q, const Opt& o) { return SWord(o, ".s", &q->seq, false); }
// A word that names no kind leaves .t= unset.
int Kind(RespCtx*, CreateReq* q, const Opt& o) {
  if (!Is(o, ".t") || !o.eq) return Q7_ERR_SYNTAX;
  int kind = ResObjKindIndex(o.v, o.ve);
  // The plain path allocates by this size, so a kind without one must not get into the request.
  if (kind && respObjKindSize(kind)) q->kind = kind;
  return 0;
}
int Vel(RespCtx*, CreateReq* q, const Opt&) {
  q->vel = true;
  return 0;
}

// The option words by their first letters; a prefix comes before a shorter one it extends. Words
// with other letters are passed over.
const RespReaderRow<OptRead> kOptions[] = {
    {".aa", OwnAni},       {".a", Ani},
    {".b", Blend},
    {".c2", Col2},         {".c", Col},
    {".dsav", Ignore},     {".d", Syntax},
    {".e", Program},
    {".f", Type},
    {".g", Group},
    {".kf", KeepFirst},    {".kl", KidsLast},
    {".lod1", Lod1},       {".lod2", Lod2},       {".lg", LightGroup},
    {".lbk", RegBeforeKids}, {".lak", RegAfterKids}, {".lk", RegBeforeKids},
    {".lb", LinkBefore},   {".la", LinkAfter},    {".l", RegBefore},
    {".ms", Ms},
    {".nsc", NoShadowCast}, {".nsr", NoShadowReceive}, {".ns", Ignore}, {".n", Name},
    {".pp", Pp},           {".pn", FuncNumber},
    {".pxs", PhysStatic},  {".pxd", PhysDynamic}, {".px3", PhysParts},
    {".shader", Shader},   {".sh", Shadow},       {".sk", Skeleton},    {".s", Seq},
    {".t", Kind},
    {".v", Vel},
};

// Splits an option word at its '='; a value that stands apart after the '=' is the next word.
// False when the list ended while the value was read.
bool SplitOpt(RespCtx* ctx, const RespArg& a, Opt* o) {
  const char* eq = static_cast<const char*>(memchr(a.s, '=', size_t(a.e - a.s)));
  *o = {a.s, eq ? eq : a.e, eq != nullptr, eq ? eq + 1 : a.e, a.e};
  if (!eq || o->v < o->ve) return true;
  RespArg v = respReadArg(ctx);
  // The list's end is already consumed here, so the caller must not read another word.
  if (v.code < 0 || v.closed) return false;
  o->v = v.s;
  o->ve = v.e;
  return true;
}

// The words up to ")" or the end of the text. 0, or Q7_ERR_SYNTAX for a malformed option.
int ReadOptions(RespCtx* ctx, CreateReq* q) {
  for (;;) {
    RespArg a = respReadArg(ctx);
    if (a.code < 0 || a.closed) return 0;
    // Strings, empty words and words without a leading '.' are skipped; the empty test also keeps
    // *a.s from being read past the word.
    if (a.code == RESP_TOK_STRING || a.s >= a.e || *a.s != '.') continue;
    Opt o;
    // Split before the row is looked up, so an unknown option also uses up a value standing apart
    // from it.
    bool more = SplitOpt(ctx, a, &o);
    const RespReaderRow<OptRead>* row = respReaderRow(kOptions, o.s, o.e);
    if (row)
      if (int r = row->read(ctx, q, o)) return r;
    // Tested after the reader has run: an option whose value is missing at the list's end still
    // takes effect, with an empty value.
    if (!more) return 0;
  }
}

// An object kind outranks ".f=". Without either, the request goes to the plain path, which finds
// the resource by name alone.
bool DisplayPath(const CreateReq& q) {
  return !q.kind && (q.groupMode || q.type == RES_D2 || q.type == RES_D3);
}

const char* Given(const CreateText& t) { return t.given ? t.text : nullptr; }

int CreateDisplay(RespCtx* ctx, const CreateReq& q) {
  char objName[CREATE_OBJ_NAME_SIZE], resName[CREATE_TEXT_SIZE], program[CREATE_PROGRAM_SIZE];
  StrCopy(objName, q.objName.given ? q.objName.text : q.name, sizeof(objName));
  StrCopy(resName, q.name, sizeof(resName));
  StrCopy(program, q.program.text, sizeof(program));
  // Null unless ".lb" or ".la" was given, or when no mark is set.
  Obj* mark = q.atMark != CREATE_AT_3DZ ? ObjGetMark() : nullptr;
  int skeleton = (q.groupMode || q.sk.given) ? 1 : 0;
  ObjDisp* disp = nullptr;
  ObjSeq* seq = nullptr;
  ObjVel* vel = nullptr;
  ObjColr* colr = nullptr;
  ObjAniRes* ani = nullptr;
  uint32_t id = 0;
  int r = ObjCreateDispRes(q.groupMode ? DISPRES_PART_GROUP : DISPRES_GEOMETRY, objName, resName,
                           Given(q.group), q.dispFlags, 0, mark ? &mark->lnk : nullptr,
                           q.atMark == CREATE_AFTER_MARK, Given(q.shader), q.lightGroup, skeleton,
                           1, 1, 1, Given(q.seq), q.program.given ? program : nullptr,
                           q.colWanted ? Given(q.col) : nullptr, q.vel, &disp, &seq, &vel, &colr,
                           &ani, &id);
  if (r < 0) {
    SysLog("respCREATE got %d from ObjCreateDispRes! ('%s')\n", r, objName);
    return r;
  }
  // Success without a display object: the result slots stay as respCreate cleared them.
  if (!disp) return r;
  // The order must follow the slot numbers: entry 0 goes to CREATE_SLOT_OBJ (2), entry 5 to
  // CREATE_SLOT_ID (7). Parts not made store a null.
  const RespCell made[] = {reinterpret_cast<RespCell>(disp), reinterpret_cast<RespCell>(seq),
                           reinterpret_cast<RespCell>(vel),  reinterpret_cast<RespCell>(colr),
                           reinterpret_cast<RespCell>(ani),  RespCell(id)};
  for (int i = 0; i < int(sizeof(made) / sizeof(made[0])); i++)
    respSlot(ctx, CREATE_SLOT_OBJ + i, made[i]);
  respCreatePhysics(q, &disp->h.o);
  // The global group -1 is stored as 255.
  disp->lightGroup = uint8_t(q.lightGroup);
  return r;
}

}  // namespace

void respCreatePhysics(const CreateReq& q, Obj* disp) {
  const RespHooks* h = respGetHooks();
  switch (q.phys) {
    case CREATE_PHYS_DYNAMIC: h->physAddDynamic(disp, kCreateDensity); break;
    case CREATE_PHYS_PARTS: h->physAddStaticParts(disp, CREATE_PARTS_MODE, kCreatePartsValue); break;
    case CREATE_PHYS_STATIC: h->physAddStatic(disp); break;
    default: break;
  }
}

int respCreate(RespCtx* ctx, Res*) {
  // Cleared before anything can fail, so a failed create leaves no objects of an earlier one in
  // the slots.
  respClearSlots(ctx, CREATE_SLOT_OBJ, CREATE_SLOT_ID);
  if (int r = respExpectOpen(ctx)) return r;
  CreateReq q;
  // Zero is the default throughout: no type or kind, CREATE_AT_3DZ, CREATE_PHYS_NONE, light group
  // 0, nothing given.
  memset(&q, 0, sizeof(q));
  RespArg name = respReadArg(ctx);
  // If the list closed at the name, reading options would run on into the text behind it.
  bool listOpen = name.code >= 0 && !name.closed;
  if (listOpen) respNameOrStrVar(name.s, name.e, q.name, sizeof(q.name));
  if (listOpen)
    if (int r = ReadOptions(ctx, &q)) return respFault(r);
  // Chosen only after the whole list is read, since ".t=" and ".f=" may stand anywhere in it.
  return DisplayPath(q) ? CreateDisplay(ctx, q) : respCreatePlain(ctx, &q);
}
