// Runs of a sequence object's texts: owner, locals as parameters and the sequence's labels, and
// the per-frame run of its program.
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/sys.h"
#include "objects/obj.h"

namespace {

bool IsSeqObj(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

// A run of a text of a sequence object: the object as owner, its locals as the parameter block
// when the sequence declares them, and the sequence's labels.
void SeqRunParams(Obj* seqObj, Res* sequence, RespRunParams* rp) {
  memset(rp, 0, sizeof(*rp));
  rp->owner = seqObj;
  const RespLabel* labels = nullptr;
  int count = 0;
  if (respSeqLabels(sequence, &labels, &count) && count > 0) {
    rp->labels = labels;
    rp->labelCount = uint16_t(count);
  }
  // The object keeps its locals as a value block of cells {size, reserved, values}: the run
  // reads and writes them in place. The size word never exceeds the cells behind it.
  RespSeqHead h;
  RespCell* locals = IsSeqObj(seqObj) ? reinterpret_cast<ObjSeq*>(seqObj)->locals : nullptr;
  if (respSeqHead(sequence, &h) && h.localsSize && locals && locals[0] >= RESP_BLOCK_HEAD)
    rp->params = locals;
}

struct ObjRunSource {
  Res res{};
  ObjRunSource(RespRunParams* rp) {
    res.lnk.type = N2_RES;
    res.lnk.sub = RES_CMDPROG;
    res.dataFlags = RESD_COMMAND;
    res.data = rp;
  }
};

// The per-frame text runs with a wait counter of its own, so that a wait word in it cannot take
// over the program's wait. Any failure but the end of its text removes it.
void RunFrameText(ObjSeq* seq, RespRunParams* rp, RespSeqRun* run) {
  if (!seq->frameText) return;
  int32_t wait = 0;
  run->wait = &wait;
  rp->text = seq->frameText;
  int r = respRunObjText(rp, nullptr);
  run->wait = &seq->wait;
  if (r < 0 && r != Q7_END_OF_TEXT) {
    SysLockup(RESP_LOCKUP_FRAME_TEXT);
    seq->frameText = nullptr;
  }
}

}  // namespace

int respExecObjString(Obj* seqObj, Res* sequence, const char* text) {
  RespRunParams rp;
  SeqRunParams(seqObj, sequence, &rp);
  ObjRunSource src(&rp);
  int r = respRunText(&src.res, text);
  return (r >= 0 || r == Q7_END_OF_TEXT) ? 0 : r;
}

int ObjSeqRun(ObjSeq* seq, void*, uint64_t elapsedMs) {
  if (!seq) return Q7_ERR_SYNTAX;
  RespSeqRun run = {seq, elapsedMs, &seq->wait};
  RespRunParams rp;
  SeqRunParams(&seq->h.o, seq->h.res, &rp);
  rp.unknown = ObjSeqWaitWord;
  rp.user = reinterpret_cast<intptr_t>(&run);
  RunFrameText(seq, &rp, &run);
  // A run that ends through its block depth (a ")" or "return()") goes on after it.
  while (!(seq->seqFlags & SEQF_FINISHED)) {
    rp.text = seq->pos;
    const char* stop = nullptr;
    int r = respRunObjText(&rp, &stop);
    seq->pos = stop;
    if (r == RESP_SUSPENDED) return RESP_SEQ_WAITING;
    if (r == Q7_END_OF_TEXT) {
      seq->seqFlags |= SEQF_FINISHED;
      return RESP_SEQ_WAITING;
    }
    if (r < 0) return r;
  }
  return RESP_SEQ_RAN;
}

void respInstallSeqWord() { respSetHandler(RW_SEQ, respSeq); }
