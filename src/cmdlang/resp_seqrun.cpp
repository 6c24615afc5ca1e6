// Runs of a sequence object's texts: owner, locals as parameters and the sequence's labels; and
// the object layer's run-command services.
#include <cstring>

#include "cmdlang/resp_local.h"
#include "objects/obj.h"

namespace {

bool IsSeqObj(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

uint16_t SeqLocalSize(Res* sequence) {
  if (!sequence || sequence->lnk.sub != RES_SEQUENCE || !sequence->data) return 0;
  uint16_t size;
  memcpy(&size, static_cast<const uint8_t*>(sequence->data) + 2, 2);
  return size;
}

// The object layer's run record is the result block: the last command's value and object come
// back whole in its cells.
int ObjExecStringEx(Obj* owner, intptr_t* run, void*, const char* text) {
  return respExecStringEx(owner, run, nullptr, text, nullptr);
}

int ObjExecObjString(ObjSeq* seq, void*, const char* text) {
  return respExecObjString(seq ? &seq->h.o : nullptr, seq ? seq->h.res : nullptr, text);
}

}  // namespace

int respExecObjString(Obj* seqObj, Res* sequence, const char* text) {
  Res src{};
  RespRunParams rp{};
  src.lnk.type = N2_RES;
  src.lnk.sub = RES_CMDPROG;
  src.dataFlags = RESD_COMMAND;
  src.data = &rp;
  rp.owner = seqObj;
  const RespLabel* labels = nullptr;
  int count = 0;
  if (respSeqLabels(sequence, &labels, &count) && count > 0) {
    rp.labels = labels;
    rp.labelCount = uint16_t(count);
  }
  // The object keeps its locals as a value block of cells {size, reserved, values}: the run
  // reads and writes them in place. The size word never exceeds the cells behind it.
  RespCell* locals = IsSeqObj(seqObj) ? reinterpret_cast<ObjSeq*>(seqObj)->locals : nullptr;
  if (SeqLocalSize(sequence) && locals && locals[0] >= RESP_BLOCK_HEAD) rp.params = locals;
  int r = respRunText(&src, text);
  return (r >= 0 || r == Q7_END_OF_TEXT) ? 0 : r;
}

void respInstallObjHooks() {
  const ObjHooks h = {.execStringEx = ObjExecStringEx, .execObjString = ObjExecObjString};
  ObjSetHooks(&h);
}
