// Insides of the command language: the handlers of the built words and helpers they share.
#pragma once
#include <cstring>

#include "cmdlang/resp.h"
#include "core/sys.h"

int respReturn(RespCtx* ctx, Res* source);
int respFail(RespCtx* ctx, Res* source);
int respVers(RespCtx* ctx, Res* source);
int respRun(RespCtx* ctx, Res* source);
int respIf(RespCtx* ctx, Res* source);
int respBr(RespCtx* ctx, Res* source);
int respSub(RespCtx* ctx, Res* source);
int respSet(RespCtx* ctx, Res* source);
int respCat(RespCtx* ctx, Res* source);
int respFind(RespCtx* ctx, Res* source);
int respRan(RespCtx* ctx, Res* source);
int respSound(RespCtx* ctx, Res* source);
int respSeq(RespCtx* ctx, Res* source);

// One argument of a word's list, a label's ':' cut off.
struct RespArg {
  const char* s;
  const char* e;
  int code;
  bool closed;  // the ')' of the statement was read
};
RespArg respReadArg(RespCtx* ctx);

// A row of a reader table, the way the words with long argument lists read their item words (as
// the dispatcher's table maps command words to handlers): a word that begins with `prefix` is
// read by `read`. Rows are tried in order, so a prefix comes before a shorter one it extends; ""
// begins every word.
template <typename Fn>
struct RespReaderRow {
  const char* prefix;
  Fn read;
};
// The first row whose prefix begins the word [s, e), or null.
template <typename Fn, size_t N>
const RespReaderRow<Fn>* respReaderRow(const RespReaderRow<Fn> (&rows)[N], const char* s,
                                       const char* e) {
  for (const auto& row : rows) {
    size_t n = strlen(row.prefix);
    if (size_t(e - s) >= n && memcmp(s, row.prefix, n) == 0) return &row;
  }
  return nullptr;
}

// Reads the '(' that opens a word's list: 0, or Q7_ERR_SYNTAX (after SysLockup) when it is
// missing.
int respExpectOpen(RespCtx* ctx);
// A decimal number over the whole range [s, e); false when anything else is in it.
bool respParseDecimal(const char* s, const char* e, long* out);

// The labels of a compiled sequence resource (type 11): its table and count, or false.
bool respSeqLabels(Res* seq, const RespLabel** table, int* count);

// ---- Shared by the object words ---------------------------------------------------------------

int respGroup(RespCtx* ctx, Res* source);
int respDispGroup(RespCtx* ctx, Res* source);
int respAttach(RespCtx* ctx, Res* source);
int respTrigger(RespCtx* ctx, Res* source);
int respNBLoad(RespCtx* ctx, Res* source);
int respAni(RespCtx* ctx, Res* source);
int respCam(RespCtx* ctx, Res* source);
int respBan(RespCtx* ctx, Res* source);
int respStr(RespCtx* ctx, Res* source);
int respSend(RespCtx* ctx, Res* source);
int respSendOrKill(RespCtx* ctx, Res* source);
int respMark(RespCtx* ctx, Res* source);
int respFlag(RespCtx* ctx, Res* source);
int respCreate(RespCtx* ctx, Res* source);
int respObj(RespCtx* ctx, Res* source);
// The words the subsystem's installer (ResInstallHooks) puts in the dispatcher's table.
void respInstallObjWords();
void respInstallSeqWord();
void respInstallAddWords();
int respResTag(RespCtx* ctx, Res* source);
int respKill(RespCtx* ctx, Res* source);
// The command language's and the resource tree's services in the tables of the layers below,
// with the tree's release steps, fix-ups and resource words; ResInit calls it.
void ResInstallHooks();
void ResInstallCmdFixups();

// Reports a LOCKUP and gives its code back as the result.
inline int respFault(int code) {
  SysLockup(code);
  return code;
}
// Result slot i, written only when the block has it.
inline void respSlot(RespCtx* ctx, int slot, RespCell value) {
  RespBlockSetSlot(ctx->results, slot, value);
}
inline void respClearSlots(RespCtx* ctx, int from, int to) {
  for (int i = from; i <= to; i++) respSlot(ctx, i, 0);
}
// The word [s, e) is exactly the text (case counts).
inline bool respWordIs(const char* s, const char* e, const char* text) {
  size_t n = strlen(text);
  return size_t(e - s) == n && memcmp(s, text, n) == 0;
}
inline bool respIsCloseWord(const char* s, const char* e) { return e - s == 1 && *s == ')'; }
// The live object or resource a cell names (respLiveNode), by kind; null otherwise.
Obj* respCellObj(RespCell value);
Res* respCellRes(RespCell value);
// The text of string variable n for a word "$str<n>" with n from 0 to 7; null for any other word
// (a number above 7 or below 0 names no variable, and the word stands for itself).
const char* respStrVarText(const char* s, const char* e);
// The word "$str<n>" stands for its variable's text; any other word for itself. Copied into out.
void respNameOrStrVar(const char* s, const char* e, char* out, int size);
// Reads the ')' that ends a word's list: 0, or Q7_ERR_SYNTAX (after SysLockup).
int respExpectClose(RespCtx* ctx);
