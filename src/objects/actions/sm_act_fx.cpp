// The particle actions of effect-group programs: the owner's group launched, its emitters aged
// and killed.
#include "objects/actions/sm_act_local.h"
#include "objects/partemitter.h"

namespace smact {

namespace {

// Visits direct children only, and nothing for a null or childless owner. The next node is read
// before fn runs, because KillParticles passes an fn that kills the emitter it is given.
template <typename Fn>
void EachEmitter(Obj* owner, Fn fn) {
  if (!owner || !ObjHasKids(&owner->lnk)) return;
  N2* head = ObjKids(owner);
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD;) {
    N2* next = n->next;
    if (n->type == N2_OBJ && n->sub == OBJ_PARTEMITTER) fn(reinterpret_cast<ObjPartEmitter*>(n));
    n = next;
  }
}

}  // namespace

SMACT_HANDLER(LaunchParticles) {
  // Without an owner nothing is launched, yet the program goes on as if it had been.
  if (Obj* owner = Owner(params)) gSmAct.fxgroupLaunch(owner, nullptr, 0);
  return kDone;
}

SMACT_HANDLER(AgeParticles) {
  if (!arg) return kDone;
  float ms = static_cast<SM_Time*>(arg)->ms;
  EachEmitter(Owner(params), [ms](ObjPartEmitter* e) { gObjHooks.particleEmitterUpdate(&e->e, ms); });
  return kDone;
}

SMACT_HANDLER(KillParticles) {
  EachEmitter(Owner(params), [](ObjPartEmitter* e) { ObjKill(&e->h.o); });
  return kDone;
}

}  // namespace smact
