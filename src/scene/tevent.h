// Timed events: deferred actions bound to a trigger. Each is a listener with a fixed callback, a
// data block it owns and a key naming the action, so the same action is registered at most once
// under a trigger and can be cancelled again. One-shot events go after their first call;
// repeating ones run once for every firing for as long as they stay registered.
#pragma once
#include <cstdint>

#include "scene/trig.h"

struct Obj;
struct ObjExeContext;

enum TeventResult : int {
  TEVENT_ERR_ARGS = -1,      // a missing trigger name, reference or object
  TEVENT_ERR_NO_MEMORY = Q7_ERR_NO_MEMORY,
  TEVENT_NOT_FOUND = -1,     // a cancel found no listener of the key
  TEVENT_CALLBACK_FAILED = -1,
};

enum {
  TEVENT_KEY_SIZE = 64,   // keys are built in 63 characters; the listener keeps 31 of them
  TEVENT_TEXT_SIZE = 64,  // names kept in the data block: 63 characters
};

// The add operations return the listener id (> 0; the existing one when the key is registered
// already), or a negative code.
int TeventAddRes(const char* trigger, const char* name, const char* group);
int TeventKillObj(const char* trigger, uint32_t objectId);
int TeventSetSplineSpeed(const char* trigger, Obj* object, float speed);
int TeventRunProg(const char* trigger, const char* program, int repeat);
int TeventStartSeq(const char* trigger, const char* sequence, int repeat);
int TeventDoEventAction(const char* trigger, ObjExeContext* context, int repeat);
int TeventObjSignal(const char* trigger, Obj* seqObject, int signal, int repeat);

// The cancel operations: 0 when a listener of the same key was removed, else TEVENT_NOT_FOUND.
int TeventCancelAddRes(const char* trigger, const char* name, const char* group);
int TeventCancelKillObj(const char* trigger, uint32_t objectId);
int TeventCancelSetSplineSpeed(const char* trigger, Obj* object, float speed);
int TeventCancelRunProg(const char* trigger, const char* program);
int TeventCancelStartSeq(const char* trigger, const char* sequence);
int TeventCancelDoEventAction(const char* trigger, ObjExeContext* context);
int TeventCancelObjSignal(const char* trigger, Obj* seqObject, int signal);

// The callbacks (TrigListenerFn): -1 removes the listener when the listener, its data or the
// object it names is missing; otherwise the action's result.
int TeventOnAddRes(Trigger* trigger, TriggerEvent* listener);
int TeventOnKillObj(Trigger* trigger, TriggerEvent* listener);
int TeventOnSetSplineSpeed(Trigger* trigger, TriggerEvent* listener);
int TeventOnRunProg(Trigger* trigger, TriggerEvent* listener);
int TeventOnStartSeq(Trigger* trigger, TriggerEvent* listener);
int TeventOnDoEventAction(Trigger* trigger, TriggerEvent* listener);
int TeventOnObjSignal(Trigger* trigger, TriggerEvent* listener);

// Installs the timed events where the layers below reach them: the command language's trigger
// word and placement, and the state machines' event binding.
