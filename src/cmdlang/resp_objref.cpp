// What the object words share: objects and resources named by cells, references and string
// variables, the closing word of a list, and the words' entries in the dispatcher's table.
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/text.h"
#include "objects/obj.h"

// Turns cells and words into things the handlers can use: a cell goes through respLiveNode and
// comes back typed only if the node is of the wanted type, and a "$str<n>" word gives way to its
// variable's text. The installer at the end ties the object words to their handlers.
Obj* respCellObj(RespCell value) {
  N2* n = respLiveNode(value);
  return n && n->type == N2_OBJ ? reinterpret_cast<Obj*>(n) : nullptr;
}

Res* respCellRes(RespCell value) {
  N2* n = respLiveNode(value);
  return n && n->type == N2_RES ? reinterpret_cast<Res*>(n) : nullptr;
}

const char* respStrVarText(const char* s, const char* e) {
  static const char kPrefix[] = "$str";
  const size_t n = sizeof(kPrefix) - 1;
  long v;
  // The length is tested first so that memcmp cannot read past a short word. "$str3" gives
  // variable 3; a bare "$str" has no number and gives null.
  if (size_t(e - s) <= n || memcmp(s, kPrefix, n) != 0 || !respParseDecimal(s + n, e, &v) ||
      v < 0 || v >= RESP_STR_COUNT)
    return nullptr;
  return respStrVar(int(v));
}

void respNameOrStrVar(const char* s, const char* e, char* out, int size) {
  if (const char* text = respStrVarText(s, e)) StrCopy(out, text, size);
  else StrCopyRange(out, s, e, size);
}

int respExpectClose(RespCtx* ctx) {
  const char* s;
  const char* e;
  int code = respNextWord(ctx, &s, &e, nullptr);
  // s and e start out unset, so the token code is checked before they are read.
  if (code == RESP_TOK_WORD && respIsCloseWord(s, e)) return 0;
  return respFault(Q7_ERR_SYNTAX);
}

void respInstallObjWords() {
  const struct {
    int code;
    RespHandler fn;
  } kWords[] = {
      {RW_GROUP, respGroup},     {RW_DISPGROUP, respDispGroup}, {RW_ATTACH, respAttach},
      {RW_TRIGGER, respTrigger}, {RW_NBLOAD, respNBLoad},       {RW_ANI, respAni},
      {RW_CAM, respCam},         {RW_BAN, respBan},             {RW_STR, respStr},
      {RW_SEND, respSend},       {RW_SENDORKILL, respSendOrKill},     {RW_MARK, respMark},
      {RW_FLAG, respFlag},       {RW_CREATE, respCreate},       {RW_OBJ, respObj},
  };
  for (const auto& w : kWords) respSetHandler(w.code, w.fn);
}
