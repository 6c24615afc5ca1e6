// Any bytes as command text: through the token reader under each kind of delimiter set, and
// through the interpreter in command and option mode with labels and parameter blocks. No crash,
// no read past the text, no leak; every run ends with a code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdlang/cmdlang.h"
#include "core/proc.h"
#include "objects/obj.h"

namespace {

bool Setup() {
  // Command files are looked up under an empty root, so "run" finds nothing and reads nothing.
  char dir[] = "/tmp/quendle-fuzz-cmdlang-XXXXXX";
  if (mkdtemp(dir)) setenv("QUENDLE_ROOT", dir, 1);
  ProcInit();
  ObjWorldReset(0);
  ResInit();
  ResTreeInit(0);
  return true;
}

void Tokens(const char* text, const char* delims) {
  RespCtx ctx{};
  ctx.pos = text;
  for (int i = 0; i < 4096; i++) {
    const char *s = nullptr, *e = nullptr;
    if (respNextToken(&ctx, &s, &e, delims) < 0) break;
    if (s > e) abort();
  }
}

// A label table in one block with the text. Every target is the end of the text, so a jump or a
// call is looked up and taken but can never make a loop (command text has no step bound).
struct Program {
  char text[4096];
  RespLabel labels[4];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  if (size > 4000) return 0;
  auto* p = static_cast<Program*>(calloc(1, sizeof(Program)));
  memcpy(p->text, data, size);
  Tokens(p->text, nullptr);
  Tokens(p->text, " )\t\n\r");
  Tokens(p->text, "+abc()");

  const char* names[4] = {"a", "b", "loop", "x"};
  for (int i = 0; i < 4; i++) {
    strcpy(p->labels[i].name, names[i]);
    p->labels[i].target = int32_t(p->text + size - reinterpret_cast<char*>(&p->labels[i].target));
  }
  RespCell results[6], params[6];
  RespBlockInit(results, 6);
  RespBlockInit(params, 6);
  params[2] = size & 3;
  char msg[64];
  Res src{};
  RespRunParams rp{};
  src.lnk.type = N2_RES;
  src.lnk.sub = RES_CMDPROG;
  src.data = &rp;
  rp.msg = msg;
  rp.msgSize = sizeof(msg);
  rp.results = results;
  rp.params = params;
  rp.labels = p->labels;
  rp.labelCount = 4;
  rp.unknown = [](int code, RespCtx*, Res*, intptr_t) {
    return code == RW_HOLD ? int(RESP_SUSPENDED) : (code & 1 ? 0 : int(Q7_ERR_SYNTAX));
  };
  for (uint16_t mode : {uint16_t(RESD_COMMAND), uint16_t(0)}) {
    src.dataFlags = mode;
    const char* stop = nullptr;
    rp.flags = (size & 4) ? RESP_RUN_SINGLE : 0;
    respRunTextFrom(&src, p->text, &stop);
    if (stop < p->text || stop > p->text + size) abort();
  }
  respExecString(p->text);
  free(p);
  ResTreeInit(0);  // the records of the runs go; the words make no objects
  return 0;
}
