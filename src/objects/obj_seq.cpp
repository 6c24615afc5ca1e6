// Command-sequence objects: creation from a sequence resource, the per-frame step, the kill
// text, locals and numbered signals.
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/sys.h"
#include "objects/anim.h"
#include "objects/col.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/xform.h"

namespace {

enum { SIGNAL_NOW = 0x1000, SIGNAL_MASK = 0xFFF, SEQ_LOCALS_HEAD = 2 };

// The locals follow the record directly.
static_assert(sizeof(ObjSeq) % alignof(intptr_t) == 0);

// A fresh run record for a text run on behalf of nobody: first cells 8 and 2, the rest zero.
// Cells are pointer-sized: the run may leave an object's address in them.
struct RunRecord {
  intptr_t words[16];
  RunRecord() {
    memset(words, 0, sizeof(words));
    words[0] = 8;
    words[1] = 2;
  }
};

// The file gives the locals in bytes of 4-byte words; in memory each word is a pointer-sized cell,
// so an object or resource kept in a local survives whole.
uint32_t SeqLocalCount(const ObjSeqInfo& info) { return info.localsSize / 4; }
size_t SeqLocalsBytes(uint32_t count) {
  return count ? (SEQ_LOCALS_HEAD + size_t(count)) * sizeof(intptr_t) : 0;
}

bool ObjIsSeq(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

bool ObjSeqHasSignals(ObjSeq* seq) {
  if (!seq->h.res || !seq->program) return false;
  ObjSeqInfo info = {};
  return gObjHooks.seqInfo(seq->h.res, &info) >= 0 && info.signalCount > 0;
}

void ObjSeqBind(ObjSeq* seq, const ObjSeqInfo& info) {
  seq->program = info.program;
  seq->pos = nullptr;
  seq->wait = 0;
  seq->seqFlags = (seq->seqFlags & ~(0x1u | SEQF_STOPPED)) | SEQF_KILL_SELF;
  uint32_t count = SeqLocalCount(info);
  if (count) {
    seq->locals = reinterpret_cast<intptr_t*>(seq + 1);
    memset(seq->locals, 0, SeqLocalsBytes(count));
    seq->locals[0] = intptr_t(count);
    seq->regs = info.regs;
  }
}

// Sends a signal to the seq children of obj that have signal entries; *taken is set when one took
// it. Returns 0, or the first negative result.
int ObjSignalKids(Obj* obj, int signal, intptr_t data, bool* taken, bool* anyHandler) {
  *taken = false;
  if (anyHandler) *anyHandler = false;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_SEQ) continue;
    auto* seq = reinterpret_cast<ObjSeq*>(n);
    if (!ObjSeqHasSignals(seq)) continue;
    if (anyHandler) *anyHandler = true;
    int r = ObjSeqSignal(seq, signal, data);
    if (r < 0) return r;
    if (r > 0) {
      *taken = true;
      return 0;
    }
  }
  return 0;
}

// An animation is evaluated at the current clock, and put on the ground when it follows it.
void ObjRefreshAni(ObjAniRes* ani) {
  Res* res = ani->h.res;
  if (!res || res->lnk.sub != RES_KAN || !res->data) return;
  ObjAniEvaluate(ani, res, GameClockMsFloat);
  const uint32_t follow = ANIF_EVALUATED | ANIF_GROUND;
  if ((ani->aniFlags & follow) != follow) return;
  ani->aniFlags &= ~ANIF_EVALUATED;
  ObjAniGroundFollow(ani);
}

// The sequence being stepped, named in the fault report; null between steps.
const char* gCurrentSeq;

const char* ObjCurrentSeqName() { return gCurrentSeq; }

int ObjSeqStepNamed(ObjSeq* seq) {
  if (!(seq->seqFlags & SEQF_FINISHED)) {
    ObjSeqInfo info = {};
    gObjHooks.seqInfo(seq->h.res, &info);
    if (!seq->pos) {
      seq->pos = info.text;
      seq->startMs = SysTimeMs();
    }
    if (!(info.programFlags & 1)) return 0;
    int r = ObjProgramStep(&seq->h.o);
    if (r < 0) return r;
    if (r == 0) return 0;
    seq->seqFlags |= SEQF_FINISHED;
  }
  if (seq->seqFlags & SEQF_KILL_OWNER) {
    N2* owner = ObjGetParent(&seq->h.o.lnk);
    if (ObjIsObj(owner)) ObjKill(reinterpret_cast<Obj*>(owner));
  }
  if (seq->seqFlags & SEQF_KILL_SELF) ObjKill(&seq->h.o);
  else seq->seqFlags |= SEQF_STOPPED;
  return 0;
}

}  // namespace

void ObjInstallFaultHooks() {
  const SysFaultHooks hooks = {.currentSeq = ObjCurrentSeqName};
  SysSetFaultHooks(&hooks);
}

void ObjRunKillText(Obj* obj) {
  if (!ObjIsSeq(obj)) return;
  auto* seq = reinterpret_cast<ObjSeq*>(obj);
  if (!seq->killText) return;
  RunRecord run;
  gObjHooks.execStringEx(nullptr, run.words, seq->regs, seq->killText);
}

int ObjCreateSeq(N2* parent, Res* res, ObjSeq** out) {
  if (out) *out = nullptr;
  if (!res || res->lnk.type != N2_RES || res->lnk.sub != RES_SEQUENCE) return OBJ_ERR_NOT_FOUND;
  ObjSeqInfo info = {};
  if (gObjHooks.seqInfo(res, &info) < 0) return OBJ_ERR_NOT_FOUND;
  if (info.startText) {
    RunRecord run;
    int r = gObjHooks.execStringEx(nullptr, run.words, nullptr, info.startText);
    if (r < 0) return r;
  }
  size_t extra = SeqLocalsBytes(SeqLocalCount(info));
  ObjSeq* seq = nullptr;
  int r = ObjAllocT(&seq, OBJ_SEQ, parent ? OBJA_UNLINKED : OBJA_ROOT, extra);
  if (r < 0) return r;
  if (parent) NodeListAppend(parent, &seq->h.o.lnk);
  seq->h.res = res;
  snprintf(seq->h.name, sizeof(seq->h.name), "%s", res->name);
  seq->killText = info.killText;
  if (info.program) {
    ObjSeqBind(seq, info);
    ObjRefresh(&seq->h.o);
  }
  if (out) *out = seq;
  return 0;
}

int ObjCreateSeqByName(Obj* obj, const char* name, ObjSeq** out) {
  if (out) *out = nullptr;
  if (!name) return OBJ_ERR_NOT_FOUND;
  Res* res = gObjHooks.resFind(name, RES_SEQUENCE);
  if (!res) return OBJ_ERR_NOT_FOUND;
  N2* parent = nullptr;
  if (obj) {
    if (!ObjHasKids(&obj->lnk)) return OBJ_ERR_NOT_FOUND;  // nowhere to link it
    parent = ObjKids(obj);
  }
  return ObjCreateSeq(parent, res, out);
}

int ObjProgramStep(Obj* obj) {
  if (!ObjIsSeq(obj)) return OBJ_ERR_NOT_FOUND;
  auto* seq = reinterpret_cast<ObjSeq*>(obj);
  return gObjHooks.seqRun(seq, seq->program, SysTimeMs() - seq->startMs);
}

int ObjSeqStep(ObjSeq* seq, void*) {
  if (!seq || (seq->seqFlags & SEQF_STOPPED)) return 0;
  // Steps nest (a step's text may make a sequence that steps at once): the outer name comes back.
  const char* outer = gCurrentSeq;
  gCurrentSeq = seq->h.res ? seq->h.res->name : seq->h.name;
  int r = ObjSeqStepNamed(seq);
  gCurrentSeq = outer;
  return r;
}

int ObjRefresh(Obj* obj) {
  if (!obj || obj->lnk.type != N2_OBJ) return 0;
  if (obj->lnk.sub == OBJ_SEQ) {
    auto* seq = reinterpret_cast<ObjSeq*>(obj);
    if (seq->h.res && seq->h.res->lnk.sub == RES_SEQUENCE && seq->program)
      return ObjSeqStep(seq, seq->program);
    return 0;
  }
  if (obj->lnk.sub == OBJ_CAM) {
    SysLockup(OBJ_LOCKUP_CAM_REFRESH);
    auto* lookAt = reinterpret_cast<ObjAniRes*>(ObjFindKid(obj, OBJ_ANI));
    return ObjCamPlace(reinterpret_cast<ObjCam*>(obj), lookAt);
  }
  if (obj->lnk.sub == OBJ_ANI) ObjRefreshAni(reinterpret_cast<ObjAniRes*>(obj));
  return 0;
}

void ObjSeqJump(ObjSeq* seq, const char* text) {
  if (!seq) return;
  seq->pos = text;
  seq->wait = 0;
}

int ObjSeqGetLocals(ObjSeq* seq, intptr_t** out) {
  if (out) *out = nullptr;
  if (!seq || !seq->h.res) {
    SysLockup(OBJ_ERR_NO_RESOURCE);
    return OBJ_ERR_NO_RESOURCE;
  }
  if (!seq->locals) return 0;
  if (out) *out = seq->locals + SEQ_LOCALS_HEAD;
  return int(seq->locals[0]);
}

int ObjSeqSignal(ObjSeq* seq, int signal, intptr_t data) {
  if (!seq || !seq->h.res || !seq->program || !ObjSeqHasSignals(seq)) return 0;
  seq->signalData = data;
  int number = signal & SIGNAL_MASK;
  const char* text = nullptr;
  int e = gObjHooks.seqSignalEntry(seq->program, number, 'b', &text);
  if (e < 0) return 0;
  if (e == 0 && text && gObjHooks.execObjString(seq, seq->program, text) < 0) return 1;
  if (seq->pendingAfter) {
    const char* after = seq->pendingAfter;
    seq->pendingAfter = nullptr;
    gObjHooks.execObjString(seq, seq->program, after);
  }
  const char* nextAfter = nullptr;
  if (gObjHooks.seqSignalEntry(seq->program, number, 'a', &nextAfter) != 0) nextAfter = nullptr;
  seq->pendingAfter = nextAfter;
  e = gObjHooks.seqSignalEntry(seq->program, number, 's', &text);
  if (e < 0) return 0;
  if (e > 0 || !text) return 1;
  if (signal & SIGNAL_NOW) {
    int r = gObjHooks.execObjString(seq, seq->program, text);
    return r < 0 ? r : 1;
  }
  ObjSeqJump(seq, text);
  return 1;
}

int ObjSignal(Obj* obj, int signal, intptr_t data) {
  if (!obj || !ObjHasKids(&obj->lnk)) return 1;
  bool taken = false;
  return ObjSignalKids(obj, signal, data, &taken, nullptr);
}

int ObjSignalByTag(int tag, int signal, intptr_t data) {
  ObjEnsureWorld();
  for (N2* n = gObjWorld.root.next; n != &gObjWorld.root; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_DISP || !ObjHasKids(n)) continue;
    if (reinterpret_cast<ObjDisp*>(n)->tag != tag) continue;
    bool taken = false;
    ObjSignalKids(reinterpret_cast<Obj*>(n), signal, data, &taken, nullptr);
  }
  return 0;
}

int ObjSignalOrKill(Obj* obj, int signal, intptr_t data) {
  if (!obj || obj->lnk.type != N2_OBJ) return 0;
  bool taken = false, anyHandler = false;
  int r = ObjHasKids(&obj->lnk) ? ObjSignalKids(obj, signal, data, &taken, &anyHandler) : 0;
  if (anyHandler && r >= 0) return 0;
  ObjKill(obj);
  return 2;
}
