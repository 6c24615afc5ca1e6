// The synchronous load entry points, the "load" command word, the resources' part of the game
// start, and the hooks through which the loader reaches the renderer.
#include <cstdio>
#include <cstring>

#include "cmdlang/nbload.h"
#include "cmdlang/resp_local.h"
#include "core/hooks.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/sm.h"

namespace {

// Gives script text and program code one blocking way to bring a resource group into the tree. The
// command word resolves its argument to a plain name and passes it to ResLoad, which, like the
// game start, goes through ResLoadGroup. That either parses the built-in image at once or queues a
// request, waits for it and looks the group up by name. The hook table starts with defaults that
// do nothing, so its members can be called without a null check.
int LeastShaderInitAll() { return 0; }
int LeastBuildVbos(Res*, int) { return 0; }  // no vertex buffers: geometry draws from memory
void LeastRenderRelease() {}

const ResHooks kLeast = {
    .shaderInitAll = LeastShaderInitAll,
    .buildVbos = LeastBuildVbos,
    .renderRelease = LeastRenderRelease,
};
ResHooks gHooks = kLeast;

int gLoadDepth;  // loads waited for inside one another (through the texts of loaded records)

enum { LOAD_NAME_MAX = NBLOAD_NAME_SIZE };

bool IsCompiled(const char* name) { return ResNameMatch(name, nullptr, "compiled"); }

// The lookup uses a copy with A to Z lowered, cut to what Res::name can hold.
Res* GroupNamed(const char* name) {
  char low[sizeof(Res::name)];
  int i = 0;
  for (; name[i] && i < int(sizeof(low)) - 1; i++)
    low[i] = (name[i] >= 'A' && name[i] <= 'Z') ? char(name[i] + 32) : name[i];
  low[i] = 0;
  return ResFind(nullptr, low, RES_GROUP, nullptr);
}

// The name word of "load(": a string variable for "$strN", else the word itself.
int LoadName(const char* s, const char* e, char* out, int size) {
  if (s < e && *s == '$') {
    // The length test comes first so that memcmp never reads past the word's end.
    if (e - s < 4 || memcmp(s, "$str", 4) != 0) {
      SysLockup(RESP_LOCKUP_LOAD_DOLLAR);
      return RESP_LOCKUP_LOAD_DOLLAR;
    }
    long n;
    // "$str3" gives n = 3 and takes string variable 3; "$str" with no number locks up here.
    if (!respParseDecimal(s + 4, e, &n) || n < 0 || n >= RESP_STR_COUNT) {
      SysLockup(RESP_LOCKUP_LOAD_STR_NUMBER);
      return RESP_LOCKUP_LOAD_STR_NUMBER;
    }
    StrCopy(out, respStrVar(int(n)), size);
    return 0;
  }
  if (e - s >= size) return -1;  // longer than any file name the queue takes
  StrCopyRange(out, s, e, size);
  return 0;
}

}  // namespace

void ResSetHooks(const ResHooks* h) {
  HookInstall(gHooks, kLeast, h, &ResHooks::shaderInitAll, &ResHooks::buildVbos,
              &ResHooks::renderRelease);
}

const ResHooks* ResGetHooks() { return &gHooks; }

int ResLoadGroup(Res** out, const char* name) {
  if (out) *out = nullptr;
  if (!name) return RES_LOAD_NO_NAME;
  if (IsCompiled(name)) return ResLoadCompiled(out, name);
  // With eight waits already nested, a ninth is refused before anything is queued.
  if (gLoadDepth >= RES_LOAD_DEPTH_MAX) return RES_LOAD_NOT_QUEUED;
  uint32_t id = 0;
  int rc = NBLoadRequest(name, nullptr, &id);
  if (rc == NBLOAD_ALREADY_LOADED) {
    if (out) *out = GroupNamed(name);
    return 0;
  }
  if (rc != NBLOAD_QUEUED) return RES_LOAD_NOT_QUEUED;
  gLoadDepth++;
  NBLoadWait(id);
  gLoadDepth--;
  // The status is read before the release gives up the id.
  int status = NBLoadStatus(id, nullptr);
  NBLoadRelease(id);
  // Done after a failure too: chunks linked before the failing one stay in the tree, so *out can
  // be set although the result is negative.
  if (out) *out = GroupNamed(name);
  return status == NBLOAD_LOADED ? 0 : RES_LOAD_FAILED;
}

int ResLoad(const char* name) { return ResLoadGroup(nullptr, name); }

int respLoad(RespCtx* ctx, Res*) {
  if (respNextToken(ctx, nullptr, nullptr, nullptr) != RW_OPEN) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  RespArg word = respReadArg(ctx);
  if (word.code < 0) return word.code;
  char name[LOAD_NAME_MAX] = {};
  bool given = !word.closed;
  int rc = given ? LoadName(word.s, word.e, name, sizeof(name)) : 0;
  if (given) {
    RespArg close = respReadArg(ctx);
    if (close.code < 0) return close.code;
    if (!close.closed) {
      SysLockup(Q7_ERR_SYNTAX);
      respSkipArgs(ctx);
      return Q7_ERR_SYNTAX;
    }
  }
  // A bad "$" word is reported only now, once the closing parenthesis has been read.
  if (rc > 0) return rc;
  if (!given) return 0;
  // A failed load is logged, yet the word still returns 0.
  if (rc < 0 || ResLoad(name) < 0) {
    char line[LOAD_NAME_MAX + 32];
    // LoadName left the buffer empty for an overlong word, so its beginning is copied for the log
    // line.
    if (rc < 0) StrCopyRange(name, word.s, word.s + (LOAD_NAME_MAX - 1), sizeof(name));
    StrFormat(line, sizeof(line), "Couldn't load %s", name);
    SysErrLog(line);
  }
  return 0;
}

int ResStartup() {
  int rc = ResLoad("compiled");
  if (rc < 0) return rc;
  rc = SmInit();
  if (rc < 0) return rc;
  // A positive result counts as success.
  return gHooks.shaderInitAll() < 0 ? -1 : 0;
}
