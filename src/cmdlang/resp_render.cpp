// Render-state words: "fog" and "mip" (set, or print with "?"), "loadshader" (a program by name,
// also shown as a shader object after the "3da" marker), "op" (read and skipped), the shader
// load the program table's start-up shares, and the display-flag words of ".dc(" groups.
#include <cstring>

#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "cmdlang/resp_render.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

enum { FOG_VALUES = 6, MIP_VALUES = 2, DC_WORD_MAX = 63 };
constexpr char kMarker3da[] = "3da";
constexpr char kDcOpen[] = ".dc(";

float gMip[MIP_VALUES];

// "(" and n numbers and ")". 0; Q7_ERR_SYNTAX with the fault of what is missing.
int ReadNumbers(RespCtx* ctx, float* out, int n) {
  for (int i = 0; i < n; i++) {
    RespArg a = respReadArg(ctx);
    if (a.code < 0 || a.closed) {
      SysLockup(RESP_LOCKUP_EXPECTED);
      return Q7_ERR_SYNTAX;
    }
    out[i] = 0;
    StrParseNumber(a.s, a.e, 'f', 10, &out[i]);
  }
  return respExpectToken(ctx, RW_CLOSE) == RW_CLOSE ? 0 : Q7_ERR_SYNTAX;
}

// The opening token: 1 for the query form, 0 for "(", else Q7_ERR_SYNTAX (fault -10999).
int Opening(RespCtx* ctx) {
  int code = respNextToken(ctx, nullptr, nullptr, nullptr);
  if (code == RW_QUESTION) return 1;
  if (code == RW_OPEN) return 0;
  SysLockup(Q7_ERR_SYNTAX);
  return Q7_ERR_SYNTAX;
}

bool IsMarker3da(Obj* o) {
  return o && o->lnk.sub == OBJ_MRK && StrEqualNoCase(reinterpret_cast<ObjHead*>(o)->name, kMarker3da) == 0;
}

// A shader object for the program, after the "3da" marker when there is one. 0, or the
// allocation's code.
int ShowShader(Res* program) {
  Obj* mark = ObjFindMark(kMarker3da);
  if (!IsMarker3da(mark)) return 0;
  ObjHead* o = nullptr;
  int r = ObjAllocT(&o, OBJ_SHADER, OBJA_UNLINKED);
  if (r < 0) return r;
  o->res = program;
  memcpy(o->name, program->name, sizeof(program->name));
  NodeListInsertAfter(&mark->lnk, &o->o.lnk);
  return 0;
}

// One word of a ".dc(" group; a word with ')' ends its group.
const char* DcWord(const char* p, char* word, bool* closes) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
  const char* s = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
  size_t n = size_t(p - s) < DC_WORD_MAX ? size_t(p - s) : size_t(DC_WORD_MAX);
  memcpy(word, s, n);
  word[n] = 0;
  char* close = strchr(word, ')');
  *closes = close != nullptr;
  if (close) *close = 0;
  return p;
}

}  // namespace

int respFog(RespCtx* ctx, Res*) {
  int form = Opening(ctx);
  if (form < 0) return form;
  float v[FOG_VALUES];
  if (form == 1) {
    if (!ctx->msg) return 1;
    respGetHooks()->fogGet(v);
    StrFormat(ctx->msg, ctx->msgSize, "fog(%f %f %f %f %f %f)", double(v[0]), double(v[1]), double(v[2]),
              double(v[3]), double(v[4]), double(v[5]));
    return 1;
  }
  int r = ReadNumbers(ctx, v, FOG_VALUES);
  if (r < 0) return r;
  respGetHooks()->fogSet(v);
  return 0;
}

int respMip(RespCtx* ctx, Res*) {
  int form = Opening(ctx);
  if (form < 0) return form;
  if (form == 1) {
    if (ctx->msg) StrFormat(ctx->msg, ctx->msgSize, "mip(%f %f)", double(gMip[0]), double(gMip[1]));
    return 1;
  }
  float v[MIP_VALUES];
  int r = ReadNumbers(ctx, v, MIP_VALUES);
  if (r < 0) return r;
  memcpy(gMip, v, sizeof(gMip));
  return 0;
}

void respGetMip(float* out) { memcpy(out, gMip, sizeof(gMip)); }

int respLoadShader(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  RespArg a = respReadArg(ctx);
  if (a.code < 0 || a.closed) {
    SysLockup(RESP_LOCKUP_EXPECTED);
    return Q7_ERR_SYNTAX;
  }
  char name[RESP_SHADER_NAME_MAX + 1];
  bool fits = a.e - a.s <= RESP_SHADER_NAME_MAX;
  StrCopyRange(name, a.s, a.e, sizeof(name));
  if (respExpectToken(ctx, RW_CLOSE) != RW_CLOSE) return Q7_ERR_SYNTAX;
  // The name becomes a file name in the shader folder.
  Res* program = nullptr;
  if (!fits || !respIsPlainName(a.s, a.e) || ShaderLoad(&program, name) < 0) {
    char line[RESP_SHADER_NAME_MAX + 32];
    StrFormat(line, sizeof(line), "Couldn't load %s", name);
    SysErrLog(line);
  }
  return 0;
}

int ShaderLoad(Res** out, const char* name) {
  if (!name || !name[0]) return 1;
  Res* program = nullptr;
  int r = respGetHooks()->shaderLoadProgram(&program, name);
  if (r < 0) return r;
  if (program) {
    int e = ShowShader(program);
    if (e < 0) return e;
  }
  if (out) *out = program;
  return r;
}

int respOp(RespCtx* ctx, Res*) {
  int code = respNextToken(ctx, nullptr, nullptr, nullptr);
  if (code != RW_OPEN) SysLockup(Q7_ERR_SYNTAX);
  if (code < 0) return 0;
  // The argument words have no effect: skipped to the matching ')' (nested ones counted).
  respSkipArgs(ctx);
  return 0;
}

uint32_t ParseDcFlagsTable(const char* text, const char* const* names, const uint32_t* values) {
  if (!text || !names || !values) return 0;
  uint32_t bits = 0;
  char word[DC_WORD_MAX + 1];
  for (const char* p = strstr(text, kDcOpen); p; p = strstr(p, kDcOpen)) {
    p += sizeof(kDcOpen) - 1;
    bool closes = false;
    while (!closes) {
      p = DcWord(p, word, &closes);
      if (!word[0] && !closes) return bits;  // the end of the text
      int i = StrTableIndex(names, word, nullptr);
      if (i > 0) bits |= values[i];
    }
  }
  return bits;
}

uint32_t ParseDcFlags(const char* text) {
  return ParseDcFlagsTable(text, respDispWordTable(), respDispBitTable());
}

void respRenderWordsInstall() {
  respSetHandler(RW_FOG, respFog);
  respSetHandler(RW_MIP, respMip);
  respSetHandler(RW_LOADSHADER, respLoadShader);
  respSetHandler(RW_OP, respOp);
}
