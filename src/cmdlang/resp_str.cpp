// Text, signal, mark and flag words: str makes a text object, send and sendorkill deliver a
// signal, mark chooses where new objects go, flag switches option bits of animation and velocity
// objects.
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

// Handlers for command words that act on objects. The handlers take words from ctx->pos through
// Word, check the opening parenthesis first, and work on start/end ranges that point into the
// command text, so a range has no terminator of its own. str and flag resolve their place or
// object before they create or change anything. An argument list is normally read through its
// closing parenthesis, because the next statement is read from wherever ctx->pos is left.
enum { MARK_NAME_SIZE = 64 };  // 63 characters
constexpr float kStrScale = 1.0f;
enum { STR_LAYOUT_FLAGS = 1 };

// Keyword look-up is off here, so code tells only a plain word, a quoted string or a label apart.
// Callers that pass code use it to keep a quoted ")" from ending their list.
bool Word(RespCtx* ctx, const char** s, const char** e, int* code = nullptr) {
  int c = respNextWord(ctx, s, e, nullptr);
  if (code) *code = c;
  return c >= 0;
}

// ---- str -------------------------------------------------------------------------------------

struct Place {
  N2* anchor = nullptr;
  bool after = false;
};

// "$" a variable: the end of that object's children. "-", then 'm' for the current mark (else the
// marker "cam2d"), then 'a' (right after it, also without a letter) or 'b' (just before it).
bool FindPlace(RespCtx* ctx, const char* s, const char* e, Place* out) {
  if (*s == '$') {
    RespCell* cell = respVarRef(ctx, s + 1, e);
    Obj* obj = cell ? respCellObj(*cell) : nullptr;
    if (!obj || !ObjHasKids(&obj->lnk)) return false;
    out->anchor = ObjKids(obj);
    return true;
  }
  if (*s != '-') return false;
  const char* p = s + 1;
  Obj* marker = nullptr;
  if (p < e && *p == 'm') {
    marker = ObjGetMark();
    p++;
  } else {
    marker = ObjFindMark("cam2d");
  }
  out->after = true;
  // Stepping over the letter lets the next test refuse leftovers: "-mb" ends exactly at e with
  // after false, while "-mab" still has a character and fails.
  if (p < e && (*p == 'a' || *p == 'b')) out->after = *p++ == 'a';
  if (p != e || !marker) return false;
  out->anchor = &marker->lnk;
  return true;
}

// ---- send ------------------------------------------------------------------------------------

struct Target {
  Obj* obj = nullptr;
  bool byTag = false;
  long tag = 0;
};

// Parameter n of the run: RESP_ERR_NO_PARAMS, RESP_ERR_PARAM, or 0 with its cell.
int Param(RespCtx* ctx, long n, RespCell* out) {
  if (!ctx->params) return RESP_ERR_NO_PARAMS;
  // params[0] counts the cells of the whole block, head included. With a two-cell head and
  // params[0] = 5, n = 2 is the last parameter and n = 3 is refused.
  if (n < 0 || n + RESP_BLOCK_HEAD >= ctx->params[0]) return RESP_ERR_PARAM;
  *out = ctx->params[n + RESP_BLOCK_HEAD];
  return 0;
}

int ReadTarget(RespCtx* ctx, Target* t) {
  const char* s;
  const char* e;
  if (!Word(ctx, &s, &e)) return Q7_END_OF_TEXT;
  if (e - s == 1 && *s == '-') {
    t->obj = ctx->owner;
    return 0;
  }
  if (*s == '^') {
    // "^=" and the tag, in one word or with the tag standing apart.
    const char* eq = s + 1 < e ? s + 1 : ctx->pos;
    if (*eq != '=') return respFault(Q7_ERR_SYNTAX);
    const char* tag = eq + 1;
    const char* tagEnd = e;
    // '^' is not a word character, so "^=12" arrives as "^" with ctx->pos on the '='. That '='
    // must be stepped over here, or the next Word would return it in place of 12.
    if (eq == ctx->pos) ctx->pos++;
    if (tag >= tagEnd && !Word(ctx, &tag, &tagEnd)) return Q7_END_OF_TEXT;
    t->byTag = true;
    respParseDecimal(tag, tagEnd, &t->tag);
    return 0;
  }
  long n;
  if (e - s < 2 || !respParseDecimal(s + 1, e, &n)) return 0;  // no target
  RespCell v = 0;
  if (int r = Param(ctx, n, &v)) return r;
  // After '$' the cell is taken as an object reference; after another leading character its value
  // is an object id to look up.
  t->obj = *s == '$' ? respCellObj(v) : ObjFindById(uint32_t(v));
  return 0;
}

int Send(RespCtx* ctx, bool orKill) {
  if (int r = respExpectOpen(ctx)) return r;
  Target t;
  if (int r = ReadTarget(ctx, &t)) return r;
  const char* s;
  const char* e;
  long signal = 0;
  if (!Word(ctx, &s, &e)) return Q7_END_OF_TEXT;
  // A ")" in place of the number means signal 0. It also closes the list, so respSkipArgs must not
  // run: it would read on into the following statements.
  bool closed = respIsCloseWord(s, e);
  if (!closed) respParseDecimal(s, e, &signal);
  int result = 0;
  if (t.byTag) {
    // Delivery by tag ignores orKill, so both words behave alike for a "^=" target.
    ObjSignalByTag(int(t.tag), int(signal), 0);
  } else if (!t.obj) {
    result = RESP_SEND_NO_TARGET;
  } else {
    int r = orKill ? ObjSignalOrKill(t.obj, int(signal), 0) : ObjSignal(t.obj, int(signal), 0);
    result = r < 0 ? r : 0;
  }
  if (!closed && respSkipArgs(ctx) < 0) return Q7_END_OF_TEXT;
  return result;
}

// ---- flag ------------------------------------------------------------------------------------

struct FlagEdit {
  uint32_t set = 0, clear = 0;
};

// The option words up to ")": an unknown word (reported) or a lone "-" ends the list.
int ReadFlagWords(RespCtx* ctx, int table, FlagEdit* edit) {
  for (;;) {
    const char* s;
    const char* e;
    int code;
    if (!Word(ctx, &s, &e, &code)) return Q7_END_OF_TEXT;
    // The code test lets only an unquoted ")" end the list.
    if (code == RESP_TOK_WORD && respIsCloseWord(s, e)) return 0;
    bool clear = *s == '-';
    const char* name = clear ? s + 1 : s;
    int idx = name < e ? respOptIndex(table, name, e) : 0;
    if (!idx) {
      // Options read before the unknown word stay in edit, and respFlag still applies them.
      if (name < e) SysLockup(RESP_LOCKUP_FLAG_WORD);
      return respSkipArgs(ctx);
    }
    (clear ? edit->clear : edit->set) |= respOptBits(table, idx);
  }
}

// The sub kind decides which struct the object is cast to, so the kind must be checked before the
// cast. Null means the object has no option word here.
uint32_t* OptionWord(Obj* obj, int* table) {
  if (obj->lnk.sub == OBJ_ANI) {
    *table = RESP_OPT_ANI;
    return &reinterpret_cast<ObjAniRes*>(obj)->aniFlags;
  }
  if (obj->lnk.sub == OBJ_VEL) {
    *table = RESP_OPT_VEL;
    return &reinterpret_cast<ObjVel*>(obj)->velFlags;
  }
  return nullptr;
}

}  // namespace

int respStr(RespCtx* ctx, Res*) {
  if (int r = respExpectOpen(ctx)) return r;
  const char* s;
  const char* e;
  int code;
  Place place;
  if (!Word(ctx, &s, &e) || !FindPlace(ctx, s, e, &place)) return respFault(RESP_ERR_STR_PLACE);
  if (!Word(ctx, &s, &e, &code) || (code == RESP_TOK_WORD && respIsCloseWord(s, e)))
    return respFault(RESP_ERR_STR_PLACE);
  Obj* text = nullptr;
  int r = respGetHooks()->fontCreateText(s, e, STR_LAYOUT_FLAGS, kStrScale, kStrScale, &text);
  if (r != 0 || !text) return respFault(RESP_ERR_STR_PLACE);
  // With 'b' the anchor is the marker's own link, and appending to that places the text just
  // before it. With '$' the anchor is the children's list, and the text goes to its end.
  if (place.after) NodeListInsertAfter(place.anchor, &text->lnk);
  else NodeListAppend(place.anchor, &text->lnk);
  return respSkipArgs(ctx) < 0 ? Q7_END_OF_TEXT : 0;
}

int respSend(RespCtx* ctx, Res*) { return Send(ctx, false); }
int respSendOrKill(RespCtx* ctx, Res*) { return Send(ctx, true); }

int respMark(RespCtx* ctx, Res*) {
  if (int r = respExpectOpen(ctx)) return r;
  const char* s;
  const char* e;
  if (!Word(ctx, &s, &e)) return respFault(Q7_ERR_SYNTAX);
  char name[MARK_NAME_SIZE];
  StrCopyRange(name, s, e, sizeof(name));
  ObjSetMark(name);
  // The mark is already set when a missing ")" is reported.
  return respExpectClose(ctx);
}

int respFlag(RespCtx* ctx, Res*) {
  if (int r = respExpectOpen(ctx)) return r;
  const char* s;
  const char* e;
  if (!Word(ctx, &s, &e)) return Q7_END_OF_TEXT;
  RespCell* cell = *s == '$' ? respVarRef(ctx, s + 1, e) : nullptr;
  if (!cell) return RESP_NOTHING_MADE;
  Obj* obj = respCellObj(*cell);
  if (!obj) return RESP_NOT_FOUND;
  // The object must pass validation before OptionWord reads its kind.
  if (int r = ObjValidate(obj, 0); r < 0) return r;
  int table = 0;
  uint32_t* word = OptionWord(obj, &table);
  if (!word) return RESP_NOT_FOUND;
  // Clearing comes before setting, so an option given both ways ends up set in either order. With
  // a word of 0x11, "-loop freeze" gives clear 0x1 and set 0x4, hence 0x14.
  FlagEdit edit;
  int r = ReadFlagWords(ctx, table, &edit);
  *word = (*word & ~edit.clear) | edit.set;
  return r < 0 ? r : 0;
}
