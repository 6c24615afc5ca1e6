// What the executor does with one object, by its kind: a table of steps, one per kind that has
// one; the kinds without a step (data, images, videos, skeletons, buffers, markers, groups and
// the like) are passed over.
#include <algorithm>
#include <array>

#include "core/sys.h"
#include "objects/anim.h"
#include "objects/col.h"
#include "objects/control.h"
#include "objects/disp.h"
#include "objects/disp_local.h"
#include "objects/obj_exec_local.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/partemitter.h"
#include "objects/util.h"
#include "objects/payload.h"
#include "objects/sm.h"
#include "objects/xform.h"

namespace {

typedef void (*ExecStep)(Obj* obj, ObjExecPass* pass);

bool Listed(const Obj* o) { return o->flags & OBJO_LISTED; }

// In the render list of the pass's slot when wanted, out of it otherwise.
void KeepListed(Obj* o, const ObjExecPass* pass, bool wanted) {
  if (wanted && !Listed(o)) ObjAddToRenderList(o, pass->cameras);
  else if (!wanted && Listed(o)) ObjRemoveFromRenderList(o, pass->cameras);
}

bool Loaded(const Res* r, int type) { return r && r->lnk.sub == type && r->data; }

// A walk with a camera beyond the slots has been reported; cleared by one that fits again.
bool gSlotsReported;

// The render slots end at the sixth camera; a further one is left out, and said so once.
void CopyCamera(ObjCam* cam, int n) {
  bool& reported = gSlotsReported;
  if (n == 1) {
    gObjHooks.camCopy(0, cam);
    gObjHooks.camCopy(1, cam);
  } else if (n < EXEC_SLOTS) {
    gObjHooks.camCopy(n, cam);
  } else if (!reported) {
    reported = true;
    SysLog("ObjExecAll: camera %d of a walk has no render slot and is not drawn\n", n);
  }
}

void ExecCam(Obj* o, ObjExecPass* pass) {
  auto* cam = reinterpret_cast<ObjCam*>(o);
  ObjCamUpdate(cam);
  CopyCamera(cam, pass->cameras);
}

void ExecStr(Obj* o, ObjExecPass* pass) {
  KeepListed(o, pass, !(reinterpret_cast<ObjStr*>(o)->strFlags & STRF_NOT_DRAWN));
}

void ExecFunc(Obj* o, ObjExecPass* pass) {
  auto* f = reinterpret_cast<ObjFunc*>(o);
  if (f->drawFlags & FUNCF_DRAWS) {
    if (!Listed(o)) ObjAddToRenderList(o, pass->cameras);
    return;
  }
  if (!f->fn) return;
  switch (f->callKind) {
    case FUNC_CALL_PLAIN: reinterpret_cast<ObjFuncPlainFn>(f->fn)(); break;
    case FUNC_CALL_OBJECT: reinterpret_cast<ObjFuncObjectFn>(f->fn)(o); break;
    case FUNC_CALL_OBJECT_STATE: reinterpret_cast<ObjFuncObjectStateFn>(f->fn)(o, 0); break;
    default: break;  // contact callbacks and the rest are called by their own layers
  }
}

void ExecMesh(ObjDisp* d) {
  if (!d->h.res || !d->h.res->data) return;
  if (!(d->h.o.lnk.flags & OBJF_ANIMS_ATTACHED)) {
    d->h.o.lnk.flags |= OBJF_ANIMS_ATTACHED;
    gObjHooks.attachAnimations(&d->h.o);
  }
  const D3Data* d3 = RdD3Of(d);
  if (d3) ObjSkelPose(d3, reinterpret_cast<ObjSk*>(ObjFindSk(&d->h.o)));
  ObjRenderDataStep(d);
  if (d->dispFlags & (DISPF_COLLIDE | DISPF_RIGID_COLLIDE)) ObjDispCollide(d);
  else if (d3 && (d->dispFlags & DISPF_SKIN_COLLIDE)) ObjSkinCollide(d, d3);
}

void ExecDisp(Obj* o, ObjExecPass* pass) {
  if (!(gObjHooks.renderFlags() & OBJ_RENDER_DISPLAY_OBJECTS)) return;
  auto* d = reinterpret_cast<ObjDisp*>(o);
  if (!d->rd.built) ObjBuildRenderData(d);
  KeepListed(o, pass, !(d->dispFlags & DISPF_HIDDEN));
  if (d->dispKind == DISP_KIND_GROUP) ObjDispSkinStep(d);
  else if (d->dispKind == DISP_KIND_MESH) ExecMesh(d);
}

// Ground following reads the evaluated flag of this frame's evaluation, and takes it.
void ExecAni(Obj* o, ObjExecPass*) {
  auto* a = reinterpret_cast<ObjAniRes*>(o);
  if (!Loaded(a->h.res, RES_KAN)) return;
  ObjAniEvaluate(a, a->h.res, GameClockMsFloat);
  const uint32_t follow = ANIF_EVALUATED | ANIF_GROUND;
  if ((a->aniFlags & follow) != follow) return;
  a->aniFlags &= ~ANIF_EVALUATED;
  ObjAniGroundFollow(a);
}

void ExecColr(Obj* o, ObjExecPass*) {
  auto* c = reinterpret_cast<ObjColr*>(o);
  if (!c->h.res || !c->h.res->data || (c->colrFlags & COLRF_NOT_TESTED)) return;
  if (static_cast<const ColData*>(c->h.res->data)->kind != COL_KIND_RIGID) return;
  ObjColrCollide(c);
}

void ExecSeq(Obj* o, ObjExecPass*) {
  auto* s = reinterpret_cast<ObjSeq*>(o);
  if (Loaded(s->h.res, RES_SEQUENCE)) ObjSeqStep(s, s->program);  // it names the sequence for faults
}

void ExecLit(Obj* o, ObjExecPass*) { ObjLightStep(reinterpret_cast<ObjLit*>(o)); }

void ExecVel(Obj* o, ObjExecPass*) {
  auto* v = reinterpret_cast<ObjVel*>(o);
  if (!(v->velFlags & VELF_STARTED)) {
    v->velFlags |= VELF_STARTED;
    v->updateMs = GameClockMs;
    for (float& s : v->scale)
      if (s == 0.0f) s = 1.0f;
  }
  ObjVelStep(v);
  if (v->velFlags & VELF_GROUND) ObjVelGroundFollow(v);
}

void ExecCola(Obj* o, ObjExecPass*) { ObjColaStep(reinterpret_cast<ObjCola*>(o)); }

// The end of a context: it goes, or its owner goes with it.
void EndContext(ObjExeContext* ctx) {
  N2* owner = (ctx->ctxFlags & SMCTX_KILL_OWNER) ? ObjFindParent(&ctx->h.o.lnk) : nullptr;
  ObjKill(ObjIsObj(owner) ? reinterpret_cast<Obj*>(owner) : &ctx->h.o);
}

void ExecContext(Obj* o, ObjExecPass*) {
  auto* ctx = reinterpret_cast<ObjExeContext*>(o);
  SmFillCommonParams(ctx);
  uns32 step = FrameStepMs > 0 ? uns32(FrameStepMs) : 0u;  // a step back gives the program no time
  int r = sm_step(&ctx->sm, &step);
  if (r == SM_WAIT) return;
  if (r == SM_STEP_LIMIT) {
    const char* name = ctx->sm.program ? ctx->sm.program->name : ctx->h.name;
    SysLog("VSM EXE context \"%s\" looped too many times!\n", name);
    return;
  }
  if (r == SM_STEP_ENDED && (ctx->ctxFlags & SMCTX_KEEP_AFTER_END)) return;
  EndContext(ctx);
}

void ExecEmitter(Obj* o, ObjExecPass* pass) {
  PartEmitter& e = reinterpret_cast<ObjPartEmitter*>(o)->e;
  std::copy_n(e.transform, 12, e.prevTransform);
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, o, e.transform, nullptr, nullptr, nullptr);
  if (!Listed(o)) ObjAddToRenderList(o, pass->cameras);
  gObjHooks.particleEmitterUpdate(&e, float(FrameStepMs));
}

void ExecAttachment(Obj* o, ObjExecPass*) {
  auto* a = reinterpret_cast<ObjAttachment*>(o);
  if (ObjFindById(a->targetId)) return;
  ObjKill(o);
  N2* owner = ObjGetParent(&o->lnk);
  if (!ObjIsObj(owner)) return;
  if (a->attachFlags & ATTACHF_KILL_OWNER) ObjKill(reinterpret_cast<Obj*>(owner));
  else if ((a->attachFlags & ATTACHF_RESTART_EMITTERS) && owner->sub == OBJ_FXGROUP)
    ObjRestartEmitters(reinterpret_cast<Obj*>(owner));
}

void ExecFxplane(Obj* o, ObjExecPass*) { gObjHooks.zoneSensorUpdate(o); }

bool HasEmitter(Obj* o) {
  for (N2* n = ObjKids(o)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_PARTEMITTER) return true;
  return false;
}

// A group with nothing in its child list goes; one that asks for it goes once no emitter is left.
void ExecFxgroup(Obj* o, ObjExecPass*) {
  bool kids = ObjHasKids(&o->lnk);
  if (kids && NodeListIsEmpty(ObjKids(o))) {
    ObjKill(o);
    return;
  }
  auto* g = reinterpret_cast<ObjFxGroup*>(o);
  if ((g->groupFlags & FXGROUPF_KILL_WHEN_EMPTY) && !(kids && HasEmitter(o))) ObjKill(o);
}

void ExecAniAction(Obj* o, ObjExecPass*) { ObjAniActionStep(reinterpret_cast<ObjAniAction*>(o)); }

void ExecPhysJoint(Obj* o, ObjExecPass*) {
  if (!gObjHooks.physXObjHasJoint(o)) ObjKill(o);
}

void ExecAniChannel(Obj* o, ObjExecPass*) {
  ObjAniChannelFadeStep(reinterpret_cast<ObjAniChannel*>(o), float(FrameStepMs));
}

void ExecUvAnim(Obj* o, ObjExecPass*) {
  ObjUvAnimStep(reinterpret_cast<ObjUvAnim*>(o), float(FrameStepMs));
}

constexpr std::array<ExecStep, OBJ_KIND_COUNT> MakeSteps() {
  std::array<ExecStep, OBJ_KIND_COUNT> t{};
  t[OBJ_CAM] = ExecCam;
  t[OBJ_STR] = ExecStr;
  t[OBJ_TXT] = ExecStr;
  t[OBJ_FUNC] = ExecFunc;
  t[OBJ_DISP] = ExecDisp;
  t[OBJ_ANI] = ExecAni;
  t[OBJ_COLR] = ExecColr;
  t[OBJ_SEQ] = ExecSeq;
  t[OBJ_LIT] = ExecLit;
  t[OBJ_VEL] = ExecVel;
  t[OBJ_COLA] = ExecCola;
  t[OBJ_EXECONTEXT] = ExecContext;
  t[OBJ_PARTEMITTER] = ExecEmitter;
  t[OBJ_ATTACHMENT] = ExecAttachment;
  t[OBJ_FXPLANE] = ExecFxplane;
  t[OBJ_FXGROUP] = ExecFxgroup;
  t[OBJ_ANIACTION] = ExecAniAction;
  t[OBJ_PHYSJOINT] = ExecPhysJoint;
  t[OBJ_ANICHANNEL] = ExecAniChannel;
  t[OBJ_UVANIM] = ExecUvAnim;
  return t;
}
constexpr std::array<ExecStep, OBJ_KIND_COUNT> kSteps = MakeSteps();

}  // namespace

void ObjExecEndPass(const ObjExecPass* pass) {
  if (pass->cameras < EXEC_SLOTS) gSlotsReported = false;
}

void ObjExecRun(Obj* obj, ObjExecPass* pass) {
  if (obj->lnk.sub >= OBJ_KIND_COUNT) return;
  if (ExecStep step = kSteps[obj->lnk.sub]) step(obj, pass);
}
