// The video words: "vidplay" (with its fl= play options), "vidready", "viddone", "vidalink" and
// "vidstop". They read their lists here and reach the video module through the hook table.
#include <cstring>

#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "core/sys.h"
#include "core/text.h"

namespace {

enum { RW_VIDPLAY = 97, RW_VIDSTOP = 98, RW_VIDREADY = 99, RW_VIDDONE = 100, RW_VIDALINK = 101 };
constexpr char kOptionsPrefix[] = "fl=";
enum { NAME_SIZE = RESP_VIDEO_NAME_MAX + 1 };

// "(" and the video name ("$str<n>" stands for its variable). 0, or Q7_ERR_SYNTAX (LOCKUP).
int OpenAndName(RespCtx* ctx, char* name) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  RespArg a = respReadArg(ctx);
  if (a.code < 0 || a.closed) return respFault(Q7_ERR_SYNTAX);
  respNameOrStrVar(a.s, a.e, name, NAME_SIZE);
  return 0;
}

// One more word of the list, copied unchanged. 0, or Q7_ERR_SYNTAX (LOCKUP).
int Word(RespCtx* ctx, char* out) {
  RespArg a = respReadArg(ctx);
  if (a.code < 0 || a.closed) return respFault(Q7_ERR_SYNTAX);
  StrCopyRange(out, a.s, a.e, NAME_SIZE);
  return 0;
}

// The play options after "fl=": words joined by ','. An unknown word is reported and ignored.
uint32_t Options(const char* s, const char* e) {
  uint32_t bits = 0;
  for (const char* p = s; p < e;) {
    const char* w = p;
    while (p < e && *p != ',') p++;
    int i = respOptIndex(RESP_OPT_VIDEO, w, p);
    if (i) bits |= respOptBits(RESP_OPT_VIDEO, i);
    else SysLockup(RESP_LOCKUP_VIDEO_OPTION);
    if (p < e) p++;  // the ','
  }
  return bits;
}

int respVidPlay(RespCtx* ctx, Res*) {
  char name[NAME_SIZE];
  if (OpenAndName(ctx, name) < 0) return Q7_ERR_SYNTAX;
  uint32_t options = 0;
  const size_t n = sizeof(kOptionsPrefix) - 1;
  for (bool first = true;; first = false) {
    RespArg a = respReadArg(ctx);
    if (a.code < 0) return Q7_END_OF_TEXT;
    if (a.closed) break;
    if (first && size_t(a.e - a.s) >= n && memcmp(a.s, kOptionsPrefix, n) == 0)
      options = Options(a.s + n, a.e);
  }
  const RespHooks* h = respGetHooks();
  h->videoAttach(name);
  if (void* v = h->videoFind(name)) h->videoPlay(v, options);
  return 0;
}

int respVidReady(RespCtx* ctx, Res*) {
  char name[NAME_SIZE];
  if (OpenAndName(ctx, name) < 0 || respExpectClose(ctx) < 0) return Q7_ERR_SYNTAX;
  const RespHooks* h = respGetHooks();
  if (void* v = h->videoFind(name)) h->videoReady(v);
  return 0;
}

int respVidDone(RespCtx* ctx, Res*) {
  char name[NAME_SIZE], text[NAME_SIZE];
  if (OpenAndName(ctx, name) < 0 || Word(ctx, text) < 0 || respExpectClose(ctx) < 0)
    return Q7_ERR_SYNTAX;
  const RespHooks* h = respGetHooks();
  if (void* v = h->videoFind(name)) h->videoSetEndText(v, text);
  return 0;
}

int respVidALink(RespCtx* ctx, Res*) {
  char name[NAME_SIZE], object[NAME_SIZE];
  if (OpenAndName(ctx, name) < 0 || Word(ctx, object) < 0 || respExpectClose(ctx) < 0)
    return Q7_ERR_SYNTAX;
  respGetHooks()->videoSetObjectTexture(name, object);
  return 0;
}

int respVidStop(RespCtx* ctx, Res*) {
  char name[NAME_SIZE];
  if (OpenAndName(ctx, name) < 0 || respExpectClose(ctx) < 0) return Q7_ERR_SYNTAX;
  respGetHooks()->videoScanObjects(name);
  return 0;
}

}  // namespace

void respVideoWordsInstall() {
  const struct {
    int code;
    RespHandler fn;
  } kWords[] = {
      {RW_VIDPLAY, respVidPlay}, {RW_VIDSTOP, respVidStop},   {RW_VIDREADY, respVidReady},
      {RW_VIDDONE, respVidDone}, {RW_VIDALINK, respVidALink},
  };
  for (const auto& w : kWords) respSetHandler(w.code, w.fn);
}
