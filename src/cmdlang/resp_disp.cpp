// The "disp" word: switches of the renderer's display settings by name, and "disp ?", which
// reports them into the message buffer. The settings are reached through the hooks.
#include <cstring>

#include "cmdlang/resp.h"
#include "core/result.h"
#include "core/sys.h"
#include "core/text.h"

namespace {

// The two-bit masks contain their single bits: 0xC0 includes 0x40, and 0x1800000 includes
// 0x800000. Code that tells the levels apart has to compare the whole mask before it tests the
// single bit.
enum : uint32_t {
  DISP_MIN = 0x1, DISP_MAG = 0x2, DISP_WIRE = 0x4, DISP_MIP = 0x8, DISP_Q = 0x20,
  DISP_BLEND_ONE = 0x40, DISP_BLEND_BOTH = 0xC0, DISP_FOG = 0x100, DISP_FOG_RELOAD = 0x200,
  DISP_GRID = 0x400, DISP_JOINTS = 0x800, DISP_LIGHTS = 0x2000, DISP_SHAD = 0x20000,
  DISP_VSYNC = 0x800000, DISP_VSYNC_BOTH = 0x1800000,
};
enum { RESP_FIND_NAME_SIZE = 32 };

// A word that sets one bit to (value != 0).
struct BitWord {
  int code;
  uint32_t bit;
};
const BitWord kBits[] = {
    {RW_MIN, DISP_MIN},       {RW_MAG, DISP_MAG},   {RW_LIGHTS, DISP_LIGHTS}, {RW_Q, DISP_Q},
    {RW_GRID, DISP_GRID},     {RW_JOINTS, DISP_JOINTS}, {RW_WIRE, DISP_WIRE}, {RW_SHAD, DISP_SHAD},
};

uint32_t Set(uint32_t flags, uint32_t bit, bool on) { return on ? flags | bit : flags & ~bit; }

// Works out the new flag word from the current one and calls no hook; storing the result is left
// to respDisp. An unhandled code gives the flags back unchanged.
uint32_t Switch(int code, int value, uint32_t f) {
  for (const BitWord& b : kBits)
    if (b.code == code) return Set(f, b.bit, value != 0);
  switch (code) {
    // The reload bit is raised for fog=0 as well as fog=1, and nothing here clears it.
    case RW_FOG: return Set(f, DISP_FOG, value != 0) | DISP_FOG_RELOAD;
    case RW_BLEND:
      f &= ~DISP_BLEND_BOTH;
      // Value 1 sets both bits and any other nonzero value sets one, the reverse of vsync, where 2
      // means both. So blend=2 leaves 0x40, which Report prints as 2 again.
      return value == 1 ? f | DISP_BLEND_BOTH : value ? f | DISP_BLEND_ONE : f;
    case RW_MIP:
      // DISP_MIN is shared with the "min" word, so the order in a list matters: min=1 followed by
      // mip=1 ends with min off, while mip=2 sets both bits (0x9).
      f &= ~(DISP_MIN | DISP_MIP);
      return value == 2 ? f | DISP_MIN | DISP_MIP : value ? f | DISP_MIP : f;
    case RW_VSYNC:
      f &= ~DISP_VSYNC_BOTH;
      return value == 2 ? f | DISP_VSYNC_BOTH : value ? f | DISP_VSYNC : f;
    default: return f;
  }
}

// A word has to be accepted here before respDisp reads its value, including the four that never
// reach Switch.
bool Known(int code) {
  for (const BitWord& b : kBits)
    if (b.code == code) return true;
  switch (code) {
    case RW_FOG: case RW_BLEND: case RW_MIP: case RW_VSYNC: case RW_CURS: case RW_MINTRI:
    case RW_MINQUAD: case RW_FINDNAME: return true;
    default: return false;
  }
}

int Report(RespCtx* ctx) {
  if (!ctx->msg || ctx->msgSize <= 0) return 1;
  uint32_t f = respGetHooks()->getDisplayFlags();
  auto on = [f](uint32_t bit) { return (f & bit) ? 1 : 0; };
  int blend = (f & DISP_BLEND_BOTH) == DISP_BLEND_BOTH ? 1 : (f & DISP_BLEND_ONE) ? 2 : 0;
  int vsync = (f & DISP_VSYNC_BOTH) == DISP_VSYNC_BOTH ? 2 : (f & DISP_VSYNC) ? 1 : 0;
  StrFormat(ctx->msg, ctx->msgSize,
            "<-cat>disp(blend=%d mag=%d min=%d fog=%d mip=%d q=%d grid=%d lights=%d wire=%d shad=%d vsync=%d)",
            blend, on(DISP_MAG), on(DISP_MIN), on(DISP_FOG), on(DISP_MIP), on(DISP_Q), on(DISP_GRID),
            on(DISP_LIGHTS), on(DISP_WIRE), on(DISP_SHAD), vsync);
  return 1;
}

// Past the next "=": 0, or the end-of-text code.
int SkipToEquals(RespCtx* ctx) {
  for (;;) {
    const char* s = nullptr;
    const char* e = nullptr;
    int code = respNextWord(ctx, &s, &e, nullptr);
    if (code == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    if (e - s == 1 && *s == '=') return 0;
  }
}

// Takes the name from the raw text instead of through the tokenizer. It stops before ')', so
// respDisp still reads the closing token; a blank at the current position gives an empty name.
void FindName(RespCtx* ctx) {
  const char* s = ctx->pos;
  const char* e = s;
  while (*e && *e != ')' && *e != ' ' && *e != '\t' && *e != '\r' && *e != '\n') e++;
  char name[RESP_FIND_NAME_SIZE];
  StrCopyRange(name, s, e, sizeof(name));
  ctx->pos = e;
  respGetHooks()->setFindName(name);
}

int respDisp(RespCtx* ctx, Res*) {
  int first = respNextToken(ctx, nullptr, nullptr, nullptr);
  if (first == RW_QUESTION) return Report(ctx);
  if (first != RW_OPEN) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  const RespHooks* h = respGetHooks();
  // Each setting takes effect as soon as it is read, on freshly fetched flags, so those before a
  // premature end of text stay applied.
  for (;;) {
    int code = respNextToken(ctx, nullptr, nullptr, nullptr);
    if (code == RW_CLOSE) return 2;
    if (code == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    if (!Known(code)) continue;
    if (SkipToEquals(ctx) < 0) return Q7_END_OF_TEXT;
    if (code == RW_FINDNAME) {
      FindName(ctx);
      continue;
    }
    int32_t value = 0;
    if (respGetArg(ctx, 'i', 10, &value) < 0) return Q7_END_OF_TEXT;
    if (code == RW_CURS) h->setDisplayValue(RESP_DISP_CURSOR, value);
    else if (code == RW_MINTRI) h->setDisplayValue(RESP_DISP_MINTRI, value);
    else if (code == RW_MINQUAD) h->setDisplayValue(RESP_DISP_MINQUAD, value);
    else h->setDisplayFlags(Switch(code, value, h->getDisplayFlags()));
  }
}

}  // namespace

void respDispInstall() { respSetHandler(RW_DISP, respDisp); }
