// Stand-in placing word. "add(name)" places function resources only: an f1, f2 or f3 record
// becomes a func object at the end of the world root list, with the calling form of its type and
// the record's routine, drawn from the render lists; any other name is logged as "Couldn't add
// %s" and the run goes on.
#include "cmdlang/res.h"
#include "cmdlang/resp_local.h"
#include "core/result.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"
#include "objects/objects.h"

namespace {

enum { PLACE_NAME_SIZE = 128 };

// "(" one word ")": the word into name. 0, or the negative code (reported).
int OneWord(RespCtx* ctx, char* name, int size) {
  if (respNextToken(ctx, nullptr, nullptr, nullptr) != RW_OPEN) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  RespArg word = respReadArg(ctx);
  if (word.code < 0) return word.code;
  if (word.closed) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  RespArg close = respReadArg(ctx);
  if (close.code < 0) return close.code;
  if (!close.closed || word.e - word.s >= size) {
    SysLockup(Q7_ERR_SYNTAX);
    if (!close.closed) respSkipArgs(ctx);
    return Q7_ERR_SYNTAX;
  }
  StrCopyRange(name, word.s, word.e, size);
  return 0;
}

struct FuncType {
  int type;
  uint8_t callKind;
};
const FuncType kFuncTypes[] = {
    {RES_F1, FUNC_CALL_PLAIN}, {RES_F2, FUNC_CALL_OBJECT}, {RES_F3, FUNC_CALL_OBJECT_STATE}};

int AddFunction(const char* name) {
  for (const FuncType& t : kFuncTypes) {
    Res* r = ResFind(nullptr, name, t.type, nullptr);
    if (!r) continue;
    if (!r->data) return -1;
    ObjFunc* f = nullptr;
    int rc = ObjAllocT(&f, OBJ_FUNC, OBJA_ROOT);
    if (rc < 0) return rc;
    f->h.res = r;
    StrCopy(f->h.name, r->name, sizeof(f->h.name));
    f->callKind = t.callKind;
    f->drawFlags = FUNCF_DRAWS;
    f->fn = reinterpret_cast<ObjCallbackFn>(r->data);
    return 0;
  }
  return -1;
}

}  // namespace

int respAdd(RespCtx* ctx, Res*) {
  char name[PLACE_NAME_SIZE];
  int rc = OneWord(ctx, name, sizeof(name));
  if (rc < 0) return rc;
  if (AddFunction(name) < 0) {
    char line[PLACE_NAME_SIZE + 16];
    StrFormat(line, sizeof(line), "Couldn't add %s", name);
    SysErrLog(line);
  }
  return 0;
}
