// The group, part, attachment, trigger and load-queue words: group, dispgroup, attach, trigger
// and nbload.
#include <cstring>

#include "cmdlang/nbload.h"
#include "cmdlang/resp_local.h"
#include "core/text.h"
#include "objects/control.h"
#include "objects/dispres.h"
#include "objects/obj.h"
#include "objects/util.h"

namespace {

// Handles five command words that act on objects and services outside the interpreter: display
// groups, display parts, attachments, timed triggers and background loads. Each handler opens its
// parenthesised list, reads words from left to right, copies names into fixed local buffers and
// passes them on as C strings. A sub-word picks the action, and one that matches nothing is
// ignored without a fault. Results go back through numbered slots; the attach, trigger and nbload
// handlers reset their main slot before opening the list, so a refused statement does not leave an
// earlier result there.
enum {
  GROUP_NAME_SIZE = 64,
  DISPGROUP_PART_SIZE = 64,   // 63 characters
  JOINT_NAME_SIZE = 32,  // 31 characters
  SEQ_NAME_SIZE = 128,
  LOAD_NAME_SIZE = 64,
  TRIGGER_NAME_SIZE = 32,  // 31 characters, as the trigger system keeps them
};
// Slot 2 is shared: attach, trigger and nbload put their main result there, so a later statement
// overwrites the earlier one's. Group and dispgroup write no slot.
enum { SLOT_MADE = 2, SLOT_SECOND = 3, SLOT_VEL = 4, SLOT_LAST_CLEARED = 5, SLOT_ANI = 6,
       SLOT_ID = 7 };

// A word of the list, read under the ordinary word rules; false at the end of the text.
bool Word(RespCtx* ctx, const char** s, const char** e) {
  // A ')' comes back as an ordinary word with true. Code that has to notice the end of the list
  // uses respReadArg and its closed mark instead.
  return respNextWord(ctx, s, e, nullptr) >= 0;
}

// ---- group -----------------------------------------------------------------------------------

typedef int (*GroupOp)(const char* name);
// Hide and show must pass the same flag, or show would not undo hide. The wrappers bind it so that
// both fit GroupOp.
int HideGroup(const char* name) { return ObjHideGroup(name, DISPF_HIDDEN); }
int ShowGroup(const char* name) { return ObjShowGroup(name, DISPF_HIDDEN); }

const struct {
  const char* word;
  GroupOp op;
} kGroupOps[] = {{"kill", ObjKillGroup}, {"hide", HideGroup}, {"show", ShowGroup}};

// ---- dispgroup -------------------------------------------------------------------------------

// The selector words before the sub-word: "ob=" a variable holding the object, "oi=" a variable
// holding its id; other words with '=' are passed over. The first word without '=' is left in
// *word. False when the list ends first.
bool ReadSelectors(RespCtx* ctx, Obj** obj, RespArg* word) {
  // Selectors may repeat, and the last usable one wins. A variable holding no object, or an id
  // that is not found, sets *obj back to null, and respDispGroup then falls back to the sequence's
  // owner.
  for (;;) {
    *word = respReadArg(ctx);
    if (word->code < 0 || word->closed) return false;
    const char* eq = static_cast<const char*>(memchr(word->s, '=', size_t(word->e - word->s)));
    if (!eq) return true;
    // The bounds test keeps "ob=" with nothing after it from being looked up as a variable; it is
    // passed over like an unknown selector.
    RespCell* cell = eq + 1 < word->e ? respVarRef(ctx, eq + 1, word->e) : nullptr;
    // The key must be exactly two characters: "ob=" puts the '=' at offset 2 and is accepted,
    // while "obj=" puts it at offset 3 and is skipped.
    if (eq - word->s != 2 || !cell) continue;
    if (memcmp(word->s, "ob", 2) == 0) *obj = respCellObj(*cell);
    else if (memcmp(word->s, "oi", 2) == 0) *obj = ObjFindById(uint32_t(*cell));
  }
}

// "addpart": with ")" as its argument the word ends there (1), a '-' word adds it without one.
int AddPart(RespCtx* ctx, Obj* obj, const char* part) {
  RespArg a = respReadArg(ctx);
  if (a.code < 0) return respFault(Q7_ERR_SYNTAX);
  // The ')' has been consumed here, so 1 tells respDispGroup not to expect another.
  if (a.closed) {
    ObjEditPart(obj, DISPRES_PART_ADD, part, nullptr);
    return 1;
  }
  char arg[DISPGROUP_PART_SIZE];
  StrCopyRange(arg, a.s, a.e, sizeof(arg));
  // Only the first character is tested, so "-" and "-abc" both add the part without an argument.
  ObjEditPart(obj, DISPRES_PART_ADD, part, *a.s == '-' ? nullptr : arg);
  return 0;
}

// Returns 1 when the sub-word consumed the closing ')', 0 when it is still to be read, and a
// negative code on a fault. Only addpart can give something other than 0.
int PartWord(RespCtx* ctx, Obj* obj, const RespArg& sub, const char* part) {
  if (respWordIs(sub.s, sub.e, "addpart")) return AddPart(ctx, obj, part);
  if (respWordIs(sub.s, sub.e, "delpart")) ObjEditPart(obj, DISPRES_PART_REMOVE, part, nullptr);
  else if (respWordIs(sub.s, sub.e, "splitpart")) ObjSplitPart(obj, part, 0, nullptr, 1);
  return 0;
}

// ---- attach ----------------------------------------------------------------------------------

struct AttachArgs {
  int mode = ATTACH_JOINT_NONE;
  int jointIndex = 0;
  char jointName[JOINT_NAME_SIZE] = {};
};

// "sk=" selects a model joint by name or number: "sk=head" gives name "head" and index 0, "sk=12"
// gives an empty name and index 12. Options apply in order, so a "bm" after "sk=" replaces the
// mode but leaves the joint fields filled.
void AttachOption(const RespArg& a, AttachArgs* out) {
  if (a.e - a.s >= 3 && memcmp(a.s, "sk=", 3) == 0) {
    const char* j = a.s + 3;
    bool letter = j < a.e && ((*j >= 'a' && *j <= 'z') || (*j >= 'A' && *j <= 'Z'));
    out->mode = ATTACH_JOINT_MODEL;
    // Both joint fields are reset because an earlier "sk=" in the same list may have filled the
    // other one.
    out->jointName[0] = 0;
    out->jointIndex = 0;
    if (letter) {
      StrCopyRange(out->jointName, j, a.e, sizeof(out->jointName));
    } else {
      char digits[JOINT_NAME_SIZE];
      // The number is parsed without an end pointer, so it is first copied out to stop at the end
      // of the word.
      StrCopyRange(digits, j, a.e, sizeof(digits));
      StrParseNumber(digits, nullptr, 'i', 10, &out->jointIndex);
    }
  } else if (a.e - a.s >= 2 && memcmp(a.s, "bm", 2) == 0) {
    out->mode = ATTACH_JOINT_SKIN;
  }
}

// Null stands for a read error, a closed list, a word that names no variable and a variable
// without an object alike; respAttach refuses them all with one test.
Obj* VarObj(RespCtx* ctx, const RespArg& a) {
  if (a.code < 0 || a.closed) return nullptr;
  RespCell* cell = respVarRef(ctx, a.s, a.e);
  return cell ? respCellObj(*cell) : nullptr;
}

// ---- trigger ---------------------------------------------------------------------------------

// The option words after "signal" n or "seq" name are read only while the word before ends in a
// single blank on the same line.
bool OptionFollows(const RespCtx* ctx) {
  // This only peeks at ctx->pos, so a word that is not taken as an option stays unread for the
  // closing check. After the number, " repeat)" is taken, but two blanks or " )" end the options.
  const char* p = ctx->pos;
  return p[0] == ' ' && p[1] && !strchr(" \t\r\n)", p[1]);
}

// Both can be set at once; the callers test clear first, so repeat then has no effect.
struct TriggerFlags {
  bool repeat = false, clear = false;
};

// Options may come in either order, and an unknown word is consumed and ignored.
TriggerFlags ReadTriggerOptions(RespCtx* ctx) {
  TriggerFlags f;
  const char* s;
  const char* e;
  while (OptionFollows(ctx) && Word(ctx, &s, &e)) {
    if (respWordIs(s, e, "repeat")) f.repeat = true;
    else if (respWordIs(s, e, "clear")) f.clear = true;
  }
  return f;
}

int TriggerSignal(RespCtx* ctx, const char* trigger) {
  const char* s;
  const char* e;
  if (!Word(ctx, &s, &e)) return respFault(Q7_ERR_SYNTAX);
  long n = 0;
  respParseDecimal(s, e, &n);
  TriggerFlags f = ReadTriggerOptions(ctx);
  const RespHooks* h = respGetHooks();
  // Cancelling names the same trigger, owner and number that registration uses. The slot keeps the
  // 0 that respTrigger stored.
  if (f.clear) {
    h->teventCancelObjSignal(trigger, ctx->owner, int(n));
    return 0;
  }
  int id = h->teventObjSignal(trigger, ctx->owner, int(n), f.repeat);
  // Only a positive id is stored, so a script reads 0 in the slot when nothing was registered.
  if (id > 0) respSlot(ctx, SLOT_MADE, id);
  return 0;
}

int TriggerSeq(RespCtx* ctx, const char* trigger) {
  const char* s;
  const char* e;
  if (!Word(ctx, &s, &e)) return respFault(Q7_ERR_SYNTAX);
  char seq[SEQ_NAME_SIZE];
  StrCopyRange(seq, s, e, sizeof(seq));
  TriggerFlags f = ReadTriggerOptions(ctx);
  const RespHooks* h = respGetHooks();
  if (f.clear) {
    h->teventCancelStartSeq(trigger, seq);
    return 0;
  }
  int id = h->teventStartSeq(trigger, seq, f.repeat);
  if (id > 0) respSlot(ctx, SLOT_MADE, id);
  return 0;
}

// Here "clear" marks the trigger itself done at once, whereas "clear" after signal or seq cancels
// a registration.
int TriggerWord(RespCtx* ctx, const char* trigger, const char* s, const char* e) {
  if (respWordIs(s, e, "signal")) return TriggerSignal(ctx, trigger);
  if (respWordIs(s, e, "seq")) return TriggerSeq(ctx, trigger);
  if (respWordIs(s, e, "set")) ObjGetHooks()->trigFire(0, trigger);
  else if (respWordIs(s, e, "clear")) ObjGetHooks()->trigMarkDone(0, trigger);
  return 0;
}

// ---- nbload ----------------------------------------------------------------------------------

void LoadWord(RespCtx* ctx, const char* s, const char* e, const char* name) {
  if (respWordIs(s, e, "request") || respWordIs(s, e, "req")) {
    // The id starts at 0 so that the slot has a defined value if the request sets none.
    uint32_t id = 0;
    NBLoadRequest(name, nullptr, &id);
    respSlot(ctx, SLOT_MADE, RespCell(id));
  } else if (respWordIs(s, e, "check")) {
    float progress = 0;
    respSlot(ctx, SLOT_MADE, NBLoadStatusByName(name, &progress));
    respSlot(ctx, SLOT_SECOND, RespCell(progress));  // truncated toward zero
  } else if (respWordIs(s, e, "close")) {
    respSlot(ctx, SLOT_MADE, NBLoadReleaseByName(name));
  }
}

}  // namespace

int respGroup(RespCtx* ctx, Res*) {
  if (int r = respExpectOpen(ctx)) return r;
  const char* s;
  const char* e;
  if (!Word(ctx, &s, &e)) return respFault(Q7_ERR_SYNTAX);
  char name[GROUP_NAME_SIZE];
  StrCopyRange(name, s, e, sizeof(name));
  if (!Word(ctx, &s, &e)) return respFault(Q7_ERR_SYNTAX);
  // The operation's own result is dropped, so a group name that matches nothing does not fail the
  // statement.
  for (const auto& g : kGroupOps)
    if (respWordIs(s, e, g.word)) g.op(name);
  return respExpectClose(ctx);
}

int respDispGroup(RespCtx* ctx, Res*) {
  if (int r = respExpectOpen(ctx)) return r;
  Obj* obj = nullptr;
  RespArg sub;
  if (!ReadSelectors(ctx, &obj, &sub)) return respFault(Q7_ERR_SYNTAX);
  if (!obj) obj = ObjSeqGetOwner(ctx->owner);
  if (!obj) return RESP_ERR_NO_DISPLAY;
  RespArg partArg = respReadArg(ctx);
  if (partArg.code < 0 || partArg.closed) return respFault(Q7_ERR_SYNTAX);
  char part[DISPGROUP_PART_SIZE];
  StrCopyRange(part, partArg.s, partArg.e, sizeof(part));
  int r = PartWord(ctx, obj, sub, part);
  if (r < 0) return r;
  // After 1 the list is already closed, and a second check would read into the next statement.
  return r == 1 ? 0 : respExpectClose(ctx);
}

// The first variable's object receives the attachment as a child; the second's is the target,
// passed on by id. SLOT_ANI and SLOT_ID lie above the cleared range and are written only after a
// successful attach.
int respAttach(RespCtx* ctx, Res*) {
  respClearSlots(ctx, SLOT_MADE, SLOT_LAST_CLEARED);
  if (int r = respExpectOpen(ctx)) return r;
  RespArg first = respReadArg(ctx);
  // When the list closed at the first word, the closed mark is copied instead of reading on past
  // the ')'.
  RespArg second = first.closed ? first : respReadArg(ctx);
  Obj* obj = VarObj(ctx, first);
  Obj* target = VarObj(ctx, second);
  AttachArgs args;
  // Starting from the second argument skips the loop if the list has already ended. The loop
  // consumes the ')' itself, which is why no respExpectClose follows.
  for (RespArg a = second; !a.closed;) {
    a = respReadArg(ctx);
    if (a.code < 0) return respFault(Q7_ERR_SYNTAX);
    if (!a.closed) AttachOption(a, &args);
  }
  // The attachment becomes the object's last child: an object without a child list has no place.
  if (!obj || !target || !ObjHasKids(&obj->lnk)) return RESP_ERR_NO_OBJECTS;
  ObjAttachment* att = nullptr;
  int r = ObjAttach(&att, target->oid, args.mode, args.jointIndex, args.jointName, 1, 1,
                    ObjKids(obj)->prev);
  // A call that reports no error but yields no attachment also stops here, before att is
  // dereferenced.
  if (r < 0 || !att) return r;
  respSlot(ctx, SLOT_MADE, reinterpret_cast<RespCell>(att));
  respSlot(ctx, SLOT_VEL, reinterpret_cast<RespCell>(ObjFindVel(&att->h.o)));
  respSlot(ctx, SLOT_ANI, reinterpret_cast<RespCell>(ObjFindActiveAni(&att->h.o)));
  respSlot(ctx, SLOT_ID, RespCell(att->h.o.oid));
  return 0;
}

int respTrigger(RespCtx* ctx, Res*) {
  respSlot(ctx, SLOT_MADE, 0);
  if (int r = respExpectOpen(ctx)) return r;
  const char* s;
  const char* e;
  if (!Word(ctx, &s, &e)) return respFault(Q7_ERR_SYNTAX);
  char trigger[TRIGGER_NAME_SIZE];
  StrCopyRange(trigger, s, e, sizeof(trigger));
  if (!Word(ctx, &s, &e)) return respFault(Q7_ERR_SYNTAX);
  // Any nonzero result leaves before the closing check, so a fault inside the sub-word is what
  // gets reported.
  if (int r = TriggerWord(ctx, trigger, s, e)) return r;
  return respExpectClose(ctx);
}

int respNBLoad(RespCtx* ctx, Res*) {
  respClearSlots(ctx, SLOT_MADE, SLOT_SECOND);
  if (int r = respExpectOpen(ctx)) return r;
  const char* sub;
  const char* subEnd;
  const char* s;
  const char* e;
  // Both words are read before the sub-word is examined, so an unknown one still consumes its name
  // and the closing check finds the ')'.
  if (!Word(ctx, &sub, &subEnd) || !Word(ctx, &s, &e)) return respFault(Q7_ERR_SYNTAX);
  char name[LOAD_NAME_SIZE];
  StrCopyRange(name, s, e, sizeof(name));
  LoadWord(ctx, sub, subEnd, name);
  return respExpectClose(ctx);
}
