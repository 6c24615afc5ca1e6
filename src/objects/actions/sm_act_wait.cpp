// Waits on triggers, objects, timers and animations: timeouts in seconds, the two-stage force
// kill of what is waited for, and the branching forms that jump to one of two labels.
#include "objects/actions/sm_act_local.h"
#include "objects/objects.h"

namespace smact {

namespace {

// Each handler here is one wait instruction, called again until it stops returning kWait. It ends
// with kDone, with kFail on missing arguments, or with the result of LoadGoto in the branching
// forms. Time is measured from the start of the instruction through instrMs, so a timeout of 2 has
// run out at 2001 ms but not at 2000. The waits that can force a kill keep their stage in
// forceKillStarted inside the argument block, which carries it from one call to the next. The
// animation watches share WatchAni, and the two timer handlers share timerStart in the scene
// parameters.
bool TimedOut(const SM_Instance* inst, float timeout) { return float(inst->instrMs) > timeout * 1000.0f; }

// The second stage: the delay of the configuration is read again at every call.
bool PastDelay(const SM_Instance* inst, float timeout) {
  // Counted from the start of the instruction, not from the first stage: with a timeout of 2 and a
  // configured delay of 500, the second stage begins after 2500 ms.
  float delay = float(ConfInt("WAITFOR_TIMEOUT_FORCEKILL_DELAY", SM_FORCEKILL_DELAY_MS));
  return float(inst->instrMs) > timeout * 1000.0f + delay;
}

// Resolves a scene name to an object. An empty name, an id of 0 and an id without an object all
// give null, which the callers read as gone.
Obj* Actor(const char* name) {
  if (Empty(name)) return nullptr;
  uint32_t id = gSmAct.sceneObjIdByName(name);
  return id ? ObjFindById(id) : nullptr;
}

using Names = char[SM_LIST_NAMES][32];

void TermAll(Names& names) {
  for (auto& n : names) Term(n);
}

int SceneCount(Names& names) {
  int count = 0;
  for (auto& n : names)
    if (!Empty(n)) count += gSmAct.sceneMatchObjs(n, 0, nullptr);
  return count;
}

void SceneEach(Names& names, int kill, const char* event) {
  for (auto& n : names)
    if (!Empty(n)) gSmAct.sceneMatchObjs(n, kill, event);
}

// Each resolved actor gets the force-kill event, or is killed.
void ActorsEach(Names& names, bool kill) {
  for (auto& n : names) {
    Obj* actor = Actor(n);
    if (!actor) continue;
    if (kill) ObjKill(actor);
    else ObjDoEventActions(actor, "forcekill", nullptr);
  }
}

bool AnyActor(Names& names) {
  for (auto& n : names)
    if (Actor(n)) return true;
  return false;
}

void FireOnTimeout(const SM_WaitForBr_Params* a) {
  if (!Empty(a->trigger) && a->fireOnTimeout) gObjHooks.trigFire(0, a->trigger);
}

// The branch after the timeout tests of a branching wait.
int Branch(SM_Instance* inst, SM_WaitForBr_Params* a, bool allGone) {
  // Without a trigger only the disappearance of the objects can end the wait, so labelTrigger is
  // not used.
  if (Empty(a->trigger)) return allGone ? LoadGoto(inst, a->labelDone) : kWait;
  // Tested before the trigger: when both happen in the same call, labelDone wins.
  if (allGone) return LoadGoto(inst, a->labelDone);
  return gObjHooks.trigIsFired(0, a->trigger) == 1 ? LoadGoto(inst, a->labelTrigger) : kWait;
}

SM_WaitForBr_Params* BranchArgs(void* arg) {
  auto* a = static_cast<SM_WaitForBr_Params*>(arg);
  // The fixed-size text fields go through Term before anything reads them as strings, so handlers
  // must fetch their arguments through here first.
  TermAll(a->names);
  Term(a->labelDone);
  Term(a->trigger);
  Term(a->labelTrigger);
  return a;
}

// The shared test of the animation watches.
int WatchAni(const ObjAniRes* a, int frame) {
  // No animation counts as finished, so a watch on something that has already ended or never
  // existed does not block the program.
  if (!a) return kDone;
  // Must precede the frame test: an animation that has yet to start is waited for, whatever its
  // elapsed time says.
  if (a->aniFlags & ANIF_START_PENDING) return kWait;
  if (a->aniFlags & ANIF_DONE) return kDone;
  // Frame 0 or less means waiting for the end of the animation; a positive frame ends the wait
  // once its time is reached.
  if (frame <= 0) return kWait;
  return float(TicksMs(frame)) <= a->elapsedRaw ? kDone : kWait;
}

SM_Scene_Params* SceneParams(SM_Instance* inst, void* params) {
  // The size test keeps the timer handlers from touching timerStart in a parameter block too short
  // to hold it.
  bool fits = params && inst->machine && inst->machine->paramSize >= sizeof(SM_Scene_Params);
  return fits ? static_cast<SM_Scene_Params*>(params) : nullptr;
}

}  // namespace

SMACT_HANDLER(WaitForTrigger) {
  if (!arg) return kFail;
  auto* a = static_cast<SM_WaitForTrigger_Params*>(arg);
  Term(a->trigger);
  if (a->timeout > 0 && TimedOut(inst, a->timeout)) {
    if (a->fireOnTimeout && !Empty(a->trigger)) gObjHooks.trigFire(0, a->trigger);
    return kDone;
  }
  // With no trigger named this is a plain delay that only the timeout can end.
  if (Empty(a->trigger)) return kWait;
  return gObjHooks.trigIsFired(0, a->trigger) == 1 ? kDone : kWait;
}

SMACT_HANDLER(WaitForObj) {
  if (!arg) return kFail;
  auto* a = static_cast<SM_WaitForActor_Params*>(arg);
  TermAll(a->names);
  if (a->timeout != 0 && TimedOut(inst, a->timeout)) {
    if (!a->forceKill) return kDone;
    // Entered on the first call after the timeout and again once the delay has passed. The first
    // pass kills, then falls through to the count below, so the wait ends early if nothing is
    // left; the second kills again and ends regardless.
    if (!a->forceKillStarted || PastDelay(inst, a->timeout)) {
      for (auto& n : a->names)
        if (!Empty(n)) ObjKillAllByName(n, OBJ_DISP);
      if (a->forceKillStarted) return kDone;
      a->forceKillStarted = 1;
    }
  }
  for (auto& n : a->names)
    if (!Empty(n) && ObjCountByName(n, OBJ_DISP) > 0) return kWait;
  return kDone;
}

SMACT_HANDLER(WaitForActor) {
  if (!arg) return kFail;
  auto* a = static_cast<SM_WaitForActor_Params*>(arg);
  TermAll(a->names);
  if (a->timeout != 0 && TimedOut(inst, a->timeout)) {
    if (!a->forceKill) return kDone;
    // Actors first get the event and a chance to end by themselves. Until the delay has passed the
    // name test below still decides, and only then are they killed outright.
    if (!a->forceKillStarted) {
      ActorsEach(a->names, false);
      a->forceKillStarted = 1;
    } else if (PastDelay(inst, a->timeout)) {
      ActorsEach(a->names, true);
      return kDone;
    }
  }
  for (auto& n : a->names) {
    Obj* actor = Actor(n);
    if (actor && strcmp(Head(actor)->name, n) == 0) return kWait;
  }
  return kDone;
}

SMACT_HANDLER(WaitForWithBranch) {
  if (!arg) return kFail;
  SM_WaitForBr_Params* a = BranchArgs(arg);
  if (a->timeout > 0 && TimedOut(inst, a->timeout)) {
    if (!a->forceKill) {
      FireOnTimeout(a);
      return LoadGoto(inst, a->labelDone);
    }
    if (!a->forceKillStarted) {
      SceneEach(a->names, 0, "forcekill");
      a->forceKillStarted = 1;
    } else if (PastDelay(inst, a->timeout)) {
      SceneEach(a->names, 1, nullptr);
      FireOnTimeout(a);
      return LoadGoto(inst, a->labelDone);
    }
  }
  // Counted after the force-kill event, so objects it has already removed no longer hold up the
  // branch.
  return Branch(inst, a, SceneCount(a->names) <= 0);
}

SMACT_HANDLER(WaitForActorBranch) {
  if (!arg) return kFail;
  SM_WaitForBr_Params* a = BranchArgs(arg);
  if (a->timeout > 0 && TimedOut(inst, a->timeout)) {
    if (!a->forceKill) {
      FireOnTimeout(a);
      return LoadGoto(inst, a->labelDone);
    }
    if (!a->forceKillStarted) {
      ActorsEach(a->names, false);
      a->forceKillStarted = 1;
    } else if (PastDelay(inst, a->timeout)) {
      ActorsEach(a->names, true);
      FireOnTimeout(a);
      return LoadGoto(inst, a->labelDone);
    }
  }
  return Branch(inst, a, !AnyActor(a->names));
}

SMACT_HANDLER(WaitFor) {
  if (!arg) return kFail;
  auto* a = static_cast<SM_WaitFor_Params*>(arg);
  TermAll(a->names);
  // Taken before the force-kill event is sent: objects that vanish because of it are noticed on
  // the next call.
  int count = SceneCount(a->names);
  if (a->timeout > 0 && TimedOut(inst, a->timeout)) {
    if (!a->forceKill) return kDone;
    if (!a->forceKillStarted) {
      SceneEach(a->names, 0, "forcekill");
      a->forceKillStarted = 1;
    } else if (PastDelay(inst, a->timeout)) {
      SceneEach(a->names, 1, nullptr);
      return kDone;
    }
  }
  return count <= 0 ? kDone : kWait;
}

SMACT_HANDLER(ZeroTimer) {
  SM_Scene_Params* p = SceneParams(inst, params);
  if (!p) return kFail;
  p->timerStart = GameClockMs;
  return kDone;
}

SMACT_HANDLER(TimerWatch) {
  SM_Scene_Params* p = SceneParams(inst, params);
  if (!p || !arg) return kFail;
  int frame = static_cast<SM_Frame*>(arg)->frame;
  if (frame <= 0) return kWait;
  // The unsigned difference survives a wrap of the clock: a start of 0xFFFFFF00 and a present time
  // of 0x100 give 0x200, that is 512 ms.
  return uns32(GameClockMs - p->timerStart) >= TicksMs(frame) ? kDone : kWait;
}

SMACT_HANDLER(SplineWatch) {
  if (!arg || !params) return kFail;
  Common(params)->recoveryPoint = inst->ip;
  return WatchAni(AniOf(params), static_cast<SM_Frame*>(arg)->frame);
}

SMACT_HANDLER(AnimWatch) {
  if (!arg || !params) return kFail;
  SM_Common_Params* p = Common(params);
  // Written on every call, before the result is known, so the parameters name this instruction for
  // as long as it waits.
  p->recoveryPoint = inst->ip;
  Obj* ani = p->owner ? ObjFindChannelAni(p->owner, p->channel) : nullptr;
  return WatchAni(reinterpret_cast<ObjAniRes*>(ani), static_cast<SM_Frame*>(arg)->frame);
}

SMACT_HANDLER(CameraSplineWatch) {
  if (!arg) return kFail;
  Obj* cam = ObjFindFirstCam();
  // Without a camera, or with one that has no active animation, the null makes WatchAni report
  // kDone.
  Obj* ani = cam ? ObjFindActiveAni(cam) : nullptr;
  return WatchAni(reinterpret_cast<ObjAniRes*>(ani), static_cast<SM_Frame*>(arg)->frame);
}

}  // namespace smact
