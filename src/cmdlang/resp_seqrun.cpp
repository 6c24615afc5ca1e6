// Runs of a sequence object's texts: owner, locals as parameters and the sequence's labels; and
// the object layer's run-command services.
#include <cstring>

#include "cmdlang/resp_local.h"
#include "objects/obj.h"

namespace {

enum { SEQ_LOCALS_MAX = 256 };

bool IsSeqObj(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

uint16_t SeqLocalSize(Res* sequence) {
  if (!sequence || sequence->lnk.sub != RES_SEQUENCE || !sequence->data) return 0;
  uint16_t size;
  memcpy(&size, static_cast<const uint8_t*>(sequence->data) + 2, 2);
  return size;
}

// The object layer's text runs need no result block: their callers never read one.
int ObjExecStringEx(Obj* owner, int32_t*, void*, const char* text) {
  return respExecStringEx(owner, nullptr, nullptr, text, nullptr);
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
  // The object keeps its locals as 32-bit words {size, index, values}; the run sees them as a
  // value block of cells and its changes go back.
  RespCell cells[SEQ_LOCALS_MAX];
  uint32_t* locals = IsSeqObj(seqObj) ? reinterpret_cast<ObjSeq*>(seqObj)->locals : nullptr;
  int size = 0;
  if (SeqLocalSize(sequence) && locals) {
    size = int(locals[0]);
    if (size > SEQ_LOCALS_MAX) size = SEQ_LOCALS_MAX;
    if (size >= RESP_BLOCK_HEAD) {
      for (int i = 0; i < size; i++) cells[i] = int32_t(locals[i]);
      cells[0] = size;
      rp.params = cells;
    }
  }
  int r = respRunText(&src, text);
  if (rp.params)
    for (int i = RESP_BLOCK_HEAD; i < size; i++) locals[i] = uint32_t(cells[i]);
  return (r >= 0 || r == RESP_END) ? 0 : r;
}

void respInstallObjHooks() {
  ObjHooks h = {};
  h.execStringEx = ObjExecStringEx;
  h.execObjString = ObjExecObjString;
  ObjSetHooks(&h);
}
