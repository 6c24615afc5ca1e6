// The words that reach beyond the command language: "fc" calls a function the program registered
// by name in a function table, "unload" unloads a loaded group by name.
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "core/sys.h"
#include "core/text.h"

namespace {

enum { RW_FC = 55, RW_UNLOAD = 112, UNLOAD_NAME_MAX = 127 };

// The owner a function is handed: the running command program's, else none.
Obj* OwnerOf(RespCtx* ctx, Res* source) {
  bool program = source && source->lnk.sub == RES_CMDPROG && source->data;
  return program ? ctx->owner : nullptr;
}

// Calls the entry by its form: 0, or RESP_FC_NO_FUNCTION when it has none for its form.
int Call(const ResFtEntry* e, RespCtx* ctx, Obj* owner) {
  switch (e->word) {
    case RES_FT_PLAIN:
      if (!e->plain) return RESP_FC_NO_FUNCTION;
      e->plain();
      return 0;
    case RES_FT_OWNER:
      if (!e->withOwner) return RESP_FC_NO_FUNCTION;
      e->withOwner(owner);
      return 0;
    case RES_FT_CONTEXT:
      if (!e->fn) return RESP_FC_NO_FUNCTION;
      if (e->fn(owner, ctx) < 0) ctx->failed = 1;
      return 0;
    default: return RESP_FC_NO_FUNCTION;
  }
}

int respFc(RespCtx* ctx, Res* source) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  RespArg name = respReadArg(ctx);
  if (name.code < 0) return name.code;
  if (name.closed) return 0;
  // The function may read its own arguments from right after the name; whatever it reads, the
  // run goes on after the list's ')'.
  const char* afterName = ctx->pos;
  if (respSkipArgs(ctx) < 0) return Q7_END_OF_TEXT;
  const char* afterList = ctx->pos;
  ctx->pos = afterName;
  int r = 0;
  if (const ResFtEntry* e = ResFindFunction(nullptr, name.s, name.e))
    r = Call(e, ctx, OwnerOf(ctx, source));
  ctx->pos = afterList;
  return r;
}

int respUnload(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  RespArg w = respReadArg(ctx);
  if (w.code < 0) return w.code;
  if (w.closed) return respFault(Q7_ERR_SYNTAX);
  RespArg close = respReadArg(ctx);
  if (close.code < 0) return close.code;
  if (!close.closed) {
    respSkipArgs(ctx);
    return respFault(Q7_ERR_SYNTAX);
  }
  char name[UNLOAD_NAME_MAX + 1];
  if (*w.s == '$') {
    bool str = w.e - w.s > 4 && memcmp(w.s, "$str", 4) == 0;
    if (!str) return respFault(RESP_LOCKUP_UNLOAD_VAR);
    const char* text = respStrVarText(w.s, w.e);
    if (!text) return respFault(RESP_LOCKUP_UNLOAD_STR);
    StrCopy(name, text, sizeof(name));
  } else {
    StrCopyRange(name, w.s, w.e, sizeof(name));
  }
  ResUnloadGroup(name);
  return 0;
}

}  // namespace

void respFcInstall() {
  respSetHandler(RW_FC, respFc);
  respSetHandler(RW_UNLOAD, respUnload);
}
