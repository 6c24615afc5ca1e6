// Timed events: the seven members share one way of adding (the key, a data block owned by the
// listener, one-shot or repeating) and one way of cancelling; only the key, the data and the
// callback differ.
#include "scene/tevent.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/mem.h"
#include "core/text.h"
#include "objects/obj.h"
#include "objects/sm.h"

namespace {

// Both modes hand the data block to the listener, which frees it on removal. Repeating events add
// the once-per-firing flag because a fired trigger runs its listeners again at every frame pass
// until it is marked done; without it the action would repeat each frame instead of once per
// firing.
enum : uint32_t { ONE_SHOT_FLAGS = TRIGL_OWNS_DATA,
                  REPEAT_FLAGS = TRIGL_OWNS_DATA | TRIGL_ONCE_PER_FIRING };
// A limit of 1 removes the listener after its first call whatever the callback returns; 0 sets no
// limit, so a repeating one stays until it is cancelled, cleared or its callback fails.
enum { ONE_SHOT_LIMIT = 1, REPEAT_LIMIT = 0, SEQ_COMMAND_SIZE = 128 };
enum : uint32_t { ANI_PAUSED = ANIF_HELD };

// The data blocks hold plain values only, since Add copies them byte by byte. Objects are named by
// id, not by pointer, because they may be gone by the time the trigger fires.
struct TextData { char text[TEVENT_TEXT_SIZE]; };
struct ObjectData { uint32_t id; };
struct SpeedData { uint32_t id; float speed; };
struct SignalData { uint32_t id; int32_t signal; };

struct Key { char text[TEVENT_KEY_SIZE]; };

Key MakeKey(const char* format, ...) __attribute__((format(printf, 1, 2)));
Key MakeKey(const char* format, ...) {
  Key k;
  va_list ap;
  va_start(ap, format);
  vsnprintf(k.text, sizeof k.text, format, ap);
  va_end(ap);
  return k;
}

const char* Text(const char* s) { return s ? s : ""; }

// Registers a copy of data under the trigger with the key, unless a listener of that key is
// there already: then its id, and the old event keeps its data.
int Add(const char* trigger, const Key& key, const void* data, size_t size, TrigListenerFn fn,
        bool repeat) {
  // Looking up the key before allocating means a duplicate leaves nothing to free. Adding a kill
  // of object 7 twice under "boom" builds "KillObj.7" both times, and the second call returns the
  // first id.
  if (uint32_t id = TrigFindListenerKey(trigger, key.text)) return int(id);
  void* block = MemAllocZero(size);
  if (!block) return TEVENT_ERR_NO_MEMORY;
  memcpy(block, data, size);
  int r = TrigAddListener(nullptr, repeat ? REPEAT_FLAGS : ONE_SHOT_FLAGS, trigger, key.text, fn,
                          repeat ? REPEAT_LIMIT : ONE_SHOT_LIMIT, block);
  // A failed registration has not taken the block, so it is still ours to free; after a success it
  // belongs to the listener and must not be touched here.
  if (r < 0) MemFree(block);
  return r;
}

// Removing the listener also frees its data block. The key has to come from the same builder as in
// the add, with the same arguments.
int Cancel(const char* trigger, const Key& key) {
  return TrigRemoveListener(trigger, key.text) == 0 ? 0 : TEVENT_NOT_FOUND;
}

TextData MakeText(const char* s) {
  TextData d = {};
  StrCopy(d.text, Text(s), sizeof d.text);
  return d;
}

// "group.name" when both are given, either alone otherwise; empty when neither.
TextData Reference(const char* name, const char* group) {
  // An empty string counts as missing: "door" with group "castle" gives "castle.door", but with
  // group "" it gives "door", without a leading dot.
  TextData d = {};
  bool hasName = name && *name, hasGroup = group && *group;
  if (hasName && hasGroup) snprintf(d.text, sizeof d.text, "%s.%s", group, name);
  else StrCopy(d.text, hasName ? name : hasGroup ? group : "", sizeof d.text);
  return d;
}

Key AddResKey(const TextData& ref) { return MakeKey("AddRes.%s", ref.text); }
Key KillKey(uint32_t id) { return MakeKey("KillObj.%u", id); }
// The speed is part of the key, so object 12 at 1.5 becomes "SetSplineSpeed.12.1.500000" and the
// same object at 2.0 is a separate event. Speeds that agree to six decimals share one key.
Key SpeedKey(Obj* o, float speed) { return MakeKey("SetSplineSpeed.%d.%f", int(o->oid), double(speed)); }
Key ProgKey(const char* p) { return MakeKey("RunProg.%s", Text(p)); }
Key SeqKey(const char* s) { return MakeKey("StartSeq.%s", Text(s)); }
const char* ProgramOf(ObjExeContext* c) { return c->sm.program ? c->sm.program->name : ""; }
// For program "guard", object 7 and trigger "open" the key is "guard.7.open". It is built from the
// program the context holds at the time of the call, so a cancel matches only while that program
// is unchanged.
Key ActionKey(const char* trigger, ObjExeContext* c) {
  return MakeKey("%s.%d.%s", ProgramOf(c), int(c->h.o.oid), trigger);
}
Key SignalKey(Obj* o, int signal) {
  return MakeKey("%s.%d.sig.%d", Text(ObjGetName(o)), int(o->oid), signal);
}

// The data of a listener the callback may act on, or null (the listener is then removed).
template <typename T>
const T* DataOf(Trigger* t, TriggerEvent* ev) {
  // The cast is unchecked: T must be the struct that the matching add function stored.
  return t && ev && ev->data ? static_cast<const T*>(ev->data) : nullptr;
}

// The live object a data block names: one that is killed waits only for the sweep.
Obj* Live(uint32_t id) {
  Obj* o = ObjFindById(id);
  return o && !(o->lnk.flags & OBJF_KILLED) ? o : nullptr;
}

}  // namespace

// ---- Adding and cancelling ------------------------------------------------------------------------

int TeventAddRes(const char* trigger, const char* name, const char* group) {
  TextData ref = Reference(name, group);
  if (!trigger || !ref.text[0]) return TEVENT_ERR_ARGS;
  return Add(trigger, AddResKey(ref), &ref, sizeof ref, TeventOnAddRes, false);
}

int TeventCancelAddRes(const char* trigger, const char* name, const char* group) {
  TextData ref = Reference(name, group);
  if (!trigger || !ref.text[0]) return TEVENT_NOT_FOUND;
  return Cancel(trigger, AddResKey(ref));
}

// The id is not looked up here; whether the object is still alive is decided when the trigger
// fires.
int TeventKillObj(const char* trigger, uint32_t objectId) {
  if (!trigger) return TEVENT_ERR_ARGS;
  ObjectData d = {objectId};
  return Add(trigger, KillKey(objectId), &d, sizeof d, TeventOnKillObj, false);
}

int TeventCancelKillObj(const char* trigger, uint32_t objectId) {
  return trigger ? Cancel(trigger, KillKey(objectId)) : TEVENT_NOT_FOUND;
}

int TeventSetSplineSpeed(const char* trigger, Obj* object, float speed) {
  if (!trigger || !object) return TEVENT_ERR_ARGS;
  SpeedData d = {object->oid, speed};
  return Add(trigger, SpeedKey(object, speed), &d, sizeof d, TeventOnSetSplineSpeed, false);
}

int TeventCancelSetSplineSpeed(const char* trigger, Obj* object, float speed) {
  return trigger && object ? Cancel(trigger, SpeedKey(object, speed)) : TEVENT_NOT_FOUND;
}

// The key does not record the mode: while a one-shot of this program is registered, adding it as
// repeating returns the existing id and it stays one-shot.
int TeventRunProg(const char* trigger, const char* program, int repeat) {
  if (!trigger) return TEVENT_ERR_ARGS;
  TextData d = MakeText(program);
  return Add(trigger, ProgKey(program), &d, sizeof d, TeventOnRunProg, repeat != 0);
}

int TeventCancelRunProg(const char* trigger, const char* program) {
  return trigger ? Cancel(trigger, ProgKey(program)) : TEVENT_NOT_FOUND;
}

int TeventStartSeq(const char* trigger, const char* sequence, int repeat) {
  if (!trigger) return TEVENT_ERR_ARGS;
  TextData d = MakeText(sequence);
  return Add(trigger, SeqKey(sequence), &d, sizeof d, TeventOnStartSeq, repeat != 0);
}

int TeventCancelStartSeq(const char* trigger, const char* sequence) {
  return trigger ? Cancel(trigger, SeqKey(sequence)) : TEVENT_NOT_FOUND;
}

int TeventDoEventAction(const char* trigger, ObjExeContext* context, int repeat) {
  if (!trigger || !context) return TEVENT_ERR_ARGS;
  // Only the object id is stored; the callback takes the event name from the trigger that fired.
  ObjectData d = {context->h.o.oid};
  return Add(trigger, ActionKey(trigger, context), &d, sizeof d, TeventOnDoEventAction,
             repeat != 0);
}

int TeventCancelDoEventAction(const char* trigger, ObjExeContext* context) {
  return trigger && context ? Cancel(trigger, ActionKey(trigger, context)) : TEVENT_NOT_FOUND;
}

int TeventObjSignal(const char* trigger, Obj* seqObject, int signal, int repeat) {
  if (!trigger || !seqObject) return TEVENT_ERR_ARGS;
  SignalData d = {seqObject->oid, signal};
  return Add(trigger, SignalKey(seqObject, signal), &d, sizeof d, TeventOnObjSignal, repeat != 0);
}

int TeventCancelObjSignal(const char* trigger, Obj* seqObject, int signal) {
  return trigger && seqObject ? Cancel(trigger, SignalKey(seqObject, signal)) : TEVENT_NOT_FOUND;
}

// ---- Callbacks ------------------------------------------------------------------------------------

int TeventOnAddRes(Trigger* t, TriggerEvent* ev) {
  const TextData* d = DataOf<TextData>(t, ev);
  if (!d) return TEVENT_CALLBACK_FAILED;
  // Flags 1: the piece's trigger has fired, so it is placed now and not deferred again.
  return ResAddByName(d->text, 0, 0, RES_PLACE_NOW, nullptr);
}

int TeventOnKillObj(Trigger* t, TriggerEvent* ev) {
  const ObjectData* d = DataOf<ObjectData>(t, ev);
  Obj* o = d ? Live(d->id) : nullptr;
  if (!o) return TEVENT_CALLBACK_FAILED;
  ObjKill(o);
  return 0;
}

int TeventOnSetSplineSpeed(Trigger* t, TriggerEvent* ev) {
  const SpeedData* d = DataOf<SpeedData>(t, ev);
  Obj* o = d ? Live(d->id) : nullptr;
  // The sub type must be tested before the cast, as only OBJ_ANI objects have the fields written
  // below.
  if (!o || o->lnk.sub != OBJ_ANI) return TEVENT_CALLBACK_FAILED;
  auto* ani = reinterpret_cast<ObjAniRes*>(o);
  ani->speed = d->speed;
  // Zero speed sets the flag and any other speed clears it, so a later event with speed 2.5 lifts
  // the pause set by one with 0.
  if (d->speed == 0.0f) ani->aniFlags |= ANI_PAUSED;
  else ani->aniFlags &= ~ANI_PAUSED;  // a NaN speed too
  return 0;
}

int TeventOnRunProg(Trigger* t, TriggerEvent* ev) {
  const TextData* d = DataOf<TextData>(t, ev);
  if (!d) return TEVENT_CALLBACK_FAILED;
  // A negative result removes the listener, so one failed start ends a repeating event too. Other
  // results are reduced to 0.
  return ObjRunProgram(nullptr, nullptr, d->text, nullptr, nullptr) < 0 ? TEVENT_CALLBACK_FAILED : 0;
}

int TeventOnStartSeq(Trigger* t, TriggerEvent* ev) {
  const TextData* d = DataOf<TextData>(t, ev);
  if (!d) return TEVENT_CALLBACK_FAILED;
  return respRunAni(d->text) < 0 ? TEVENT_CALLBACK_FAILED : 0;
}

int TeventOnDoEventAction(Trigger* t, TriggerEvent* ev) {
  const ObjectData* d = DataOf<ObjectData>(t, ev);
  if (!d || !Live(d->id)) return TEVENT_CALLBACK_FAILED;
  SmRunBoundEvent(d->id, t->name, nullptr);  // a context that takes no listeners runs nothing
  return 0;
}

int TeventOnObjSignal(Trigger* t, TriggerEvent* ev) {
  const SignalData* d = DataOf<SignalData>(t, ev);
  Obj* o = d ? Live(d->id) : nullptr;
  if (!o) return TEVENT_CALLBACK_FAILED;
  // An object of another kind is left alone, yet the result is 0, so a repeating listener stays
  // registered.
  if (o->lnk.sub == OBJ_SEQ) ObjSeqSignal(reinterpret_cast<ObjSeq*>(o), d->signal, 0);
  return 0;
}
