// Any bytes as command text: through the token reader under each kind of delimiter set, through
// the interpreter in command and option mode with labels and parameter blocks, and as the list of
// a compiled sequence whose layout is checked and whose instance is stepped. No crash, no read
// past the text, no leak; every run ends with a code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

#include "cmdlang/cmdlang.h"
#include "cmdlang/nbload.h"
#include "cmdlang/res_load.h"
#include "game/game.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "fuzz_support.h"

namespace {

// ---- The state every input starts from ----------------------------------------------------------
// A fresh tree (every lookup table made again) costs more than most inputs: an input that leaves
// the compiled records as they were only has what it added taken away again.

struct Mark {
  const Res* record;
  uint16_t flags;
  const void* data;
  bool operator==(const Mark&) const = default;
};
std::vector<Mark> gFresh;  // the tree after the set-up, depth first
ResTagState gFreshTags;
fuzzsup::EngineStart gEngine;

FUZZ_BOOKKEEPING void Walk(N2* head, int depth, std::vector<Mark>* out) {
  for (N2* n = head->next; n && n != head; n = n->next) {
    if (!ResIsRes(n)) continue;
    Res* r = reinterpret_cast<Res*>(n);
    out->push_back({r, r->lnk.flags, r->data});
    if (ResHasKids(r) && depth < 16) Walk(ResKids(r), depth + 1, out);
  }
}

FUZZ_BOOKKEEPING std::vector<Mark> Tree() {
  std::vector<Mark> marks;
  Walk(&ResGetState()->root, 0, &marks);
  return marks;
}

void FreshTree() {
  ResTreeInit(0);
  ResLoad("compiled");
  gFresh = Tree();
}

FUZZ_BOOKKEEPING bool IsFresh(const Res* r) {
  for (const Mark& m : gFresh)
    if (m.record == r) return true;
  return false;
}

// Every object goes (kill texts may make more: a few rounds, then the world is made anew).
void ClearWorld() {
  ObjWorld* w = ObjGetWorldRecord();
  for (int round = 0; round < 3; round++) {
    if (NodeListIsEmpty(&w->root) && NodeListIsEmpty(&w->buffer) && NodeListIsEmpty(&w->kill)) return;
    for (N2* head : {&w->root, &w->buffer})
      for (N2* n = head->next; n && n != head; n = n->next)
        if (ObjIsObj(n)) ObjKill(reinterpret_cast<Obj*>(n));
    ObjSweep();
  }
  ObjWorldReset(0);
}

// The records an input added go the way the engine unloads them; anything else it changed
// makes the tree anew.
void ClearTree() {
  N2* root = &ResGetState()->root;
  for (N2* n = root->next; n && n != root; n = n->next)
    if (ResIsRes(n) && !IsFresh(reinterpret_cast<Res*>(n))) ResMarkUnload(reinterpret_cast<Res*>(n));
  ResFlushUnloaded();
  ResFlushUnloaded();
  if (Tree() != gFresh || !NodeListIsEmpty(&ResGetState()->release)) FreshTree();
  ResSetTagState(&gFreshTags);
}

bool Setup() {
  // Command files are looked up under an empty root, so "run" finds nothing and reads nothing.
  fuzzsup::PrivateRoot("cmdlang");
  fuzzsup::QuietLog();
  ProcInit();
  ObjWorldReset(0);
  ResInit();
  GameInstallScriptCommands();  // the game's functions of "sys", which fc texts reach
  FreshTree();
  ResGetTagState(&gFreshTags);
  gEngine = fuzzsup::TakeEngineStart();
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

FUZZ_BOOKKEEPING void CheckLabels(const char* text, const uint8_t* table, int count, size_t textSize) {
  for (int i = 0; i < count; i++) {
    const char* target = RespLabelTarget(reinterpret_cast<const RespLabel*>(table + 20 * i));
    if (target < text || target >= text + textSize) abort();
  }
}

FUZZ_BOOKKEEPING void CheckSignals(const char* text, const uint8_t* entries, int count, size_t textSize) {
  for (int i = 0; i < 3 * count; i++) {
    int32_t off;
    memcpy(&off, entries + 4 * i, 4);
    const char* target = reinterpret_cast<const char*>(entries + 4 * i) + off;
    if (off && (target < text || target >= text + textSize)) abort();
  }
}

// Every offset of the compiled layout points into its own text.
FUZZ_BOOKKEEPING void CheckLayout(Res* r) {
  RespSeqHead h;
  if (!respSeqHead(r, &h)) abort();
  const char* text = respSeqText(r);
  if (!h.textSize || h.beforeAt >= h.textSize || h.cleanupAt >= h.textSize ||
      h.bodyAt >= h.textSize || strnlen(text, h.textSize) >= h.textSize)
    abort();
  const auto* labels = reinterpret_cast<const uint8_t*>(text) + h.textSize;
  CheckLabels(text, labels, h.labelCount, h.textSize);
  CheckSignals(text, labels + 20 * h.labelCount, h.signalCount, h.textSize);
}

// Command text has no step bound, so only a program that cannot jump backwards is stepped.
bool MayLoop(const char* text) { return strcasestr(text, "br") || strcasestr(text, "sub"); }

// The input as the list of a sequence: compiled, checked, and an instance made and stepped.
void Sequence(const char* input) {
  std::string text = std::string("seq fz( ") + input + " )";
  if (respExecString(text.c_str()) < 0) return;
  Res* r = ResFind(nullptr, "fz", RES_SEQUENCE, nullptr);
  if (!r) return;
  CheckLayout(r);
  if (MayLoop(respSeqText(r))) return;
  ObjSeq* seq = nullptr;
  if (ObjCreateSeq(nullptr, r, &seq) < 0 || !seq) return;
  for (int i = 0; i < 4; i++) ObjSeqRun(seq, seq->program, uint64_t(i) * 40);
  ObjKill(&seq->h.o);
  ObjSweep();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  if (size > 4000) return 0;
  // Each input alone decides what it does.
  respVarsReset();
  fuzzsup::ResetEngine(gEngine);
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
  // A sequence the text compiles has labels of its own, which "br(seq.label)" can reach.
  bool reachesLabels = MayLoop(p->text) && strcasestr(p->text, "seq");
  for (uint16_t mode : {uint16_t(RESD_COMMAND), uint16_t(0)}) {
    if (reachesLabels) break;
    src.dataFlags = mode;
    const char* stop = nullptr;
    rp.flags = (size & 4) ? RESP_RUN_SINGLE : 0;
    respRunTextFrom(&src, p->text, &stop);
    if (stop < p->text || stop > p->text + size) abort();
  }
  if (!reachesLabels) respExecString(p->text);
  if (!MayLoop(p->text)) Sequence(p->text);
  free(p);
  // The objects and records the runs made go.
  ClearWorld();
  ClearTree();
  // Queued loads ("load" of a name) hold a request each until the frame loop steps them, which
  // never comes here: they go, and the next input's request ids start again from one.
  NBLoadInit();
  // Processes the runs made (the attract loop fcAtStart starts) never run here, and a killed one
  // leaves the table only at the end of a scheduler pass: the table is made anew instead.
  if (!NodeListIsEmpty(ProcGetList())) ProcInit();
  return 0;
}
