// Insides of the command language: the handlers of the built words and helpers they share.
#pragma once
#include <cstring>

#include "cmdlang/resp.h"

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
// Skips to the ')' that closes the statement's list (the '(' already read); 0 or Q7_END_OF_TEXT.
inline int respSkipRest(RespCtx* ctx) { return respSkipArgs(ctx); }
