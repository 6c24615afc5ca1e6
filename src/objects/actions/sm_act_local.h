// Insides of the engine's state-machine actions shared by their files: the hook table in force,
// the common parameter members, instructions loaded in place of the current one, and the
// configuration tables.
#pragma once
#include <cstring>

#include "core/base/settings.h"
#include "objects/sm/sm_local.h"
#include "objects/obj_local.h"
#include "objects/smact.h"

extern SmActionHooks gSmAct;

namespace smact {

// Handler results under their table names.
constexpr int kWait = SM_WAIT, kJumped = SM_JUMPED, kDone = SM_NEXT, kEnd = SM_END;
constexpr int kFail = SM_ERROR, kFailLoad = -2;

inline SM_Common_Params* Common(void* params) { return static_cast<SM_Common_Params*>(params); }
inline Obj* Owner(void* params) { return params ? Common(params)->owner : nullptr; }
inline ObjVel* VelOf(void* params) { return params ? Common(params)->vel : nullptr; }
inline ObjAniRes* AniOf(void* params) { return params ? Common(params)->ani : nullptr; }
inline bool IsKind(const Obj* o, int kind) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == kind; }
inline ObjHead* Head(Obj* o) { return reinterpret_cast<ObjHead*>(o); }

// A name member of an argument taken from program text: terminated within its array.
template <size_t N>
inline char* Term(char (&s)[N]) {
  s[N - 1] = 0;
  return s;
}
inline bool Empty(const char* s) { return !s || !s[0]; }

inline uns32 TicksMs(int ticks) { return uns32(ticks) * uns32(SM_TICK_MS); }

// Loads an instruction in place of the current one (see sm_load_instruction) and gives the
// result that takes it within the same step.
int Load(SM_Instance* inst, uns32 id, const char* name, const void* arg, uns32 size);
// GOTO or GOSUB with the label (32 characters).
int LoadJump(SM_Instance* inst, uns32 id, const char* label);
inline int LoadGoto(SM_Instance* inst, const char* label) { return LoadJump(inst, SM_GOTO, label); }

// The configuration tables (empty when not installed).
int ConfInt(const char* key, int def);
float ConfFloat(const char* key, float def);
float TemplateFloat(const char* templ, const char* suffix, float def);
// The text of "<templ><suffix>", or null when the key holds none.
const char* TemplateText(const char* templ, const char* suffix);

// The light group of number n (0 to 201; 202 the global group): its child-list head, or null.
N2* LightGroupHead(int n);
enum { kGlobalLightGroup = 202 };

}  // namespace smact

// ---- Handlers, by file ----------------------------------------------------------------------------

#define SMACT_HANDLER(name) int name(SM_Instance* inst, void* params, void* arg, uns32* elapsed)

namespace smact {

// Program flow, events and kills (sm_act_flow.cpp).
SMACT_HANDLER(RunProgram);
SMACT_HANDLER(RunFreeProgram);
SMACT_HANDLER(RunProgramWithParams);
SMACT_HANDLER(SwitchProgram);
SMACT_HANDLER(Sleep);
SMACT_HANDLER(SleepRnd);
SMACT_HANDLER(GosubRnd);
SMACT_HANDLER(GotoRnd);
SMACT_HANDLER(SetRecoveryPoint);
SMACT_HANDLER(GotoRecoveryPoint);
SMACT_HANDLER(BrOnFlag);
SMACT_HANDLER(BrOnTrigger);
SMACT_HANDLER(SetName);
SMACT_HANDLER(SendLocalEvent);
SMACT_HANDLER(SendActorEvent);
SMACT_HANDLER(SetTrigger);
SMACT_HANDLER(ClrTrigger);
SMACT_HANDLER(GameSpeed);
SMACT_HANDLER(GunSpeed);
SMACT_HANDLER(KillPrime);
SMACT_HANDLER(KillActor);
SMACT_HANDLER(KillByName);
SMACT_HANDLER(KillByResName);
SMACT_HANDLER(Advance);
SMACT_HANDLER(KillGroup);
SMACT_HANDLER(HideGroup);
SMACT_HANDLER(ShowGroup);
SMACT_HANDLER(EaGetSmParam);
SMACT_HANDLER(SetLogfile);

// Motion, appearance, attachment and sound (sm_act_motion.cpp, sm_act_look.cpp).
SMACT_HANDLER(Move);
SMACT_HANDLER(MoveTo);
SMACT_HANDLER(Hide);
SMACT_HANDLER(Show);
SMACT_HANDLER(SetOutline);
SMACT_HANDLER(Trans);
SMACT_HANDLER(TransVel);
SMACT_HANDLER(TransAcc);
SMACT_HANDLER(Rot);
SMACT_HANDLER(RotVel);
SMACT_HANDLER(RotAcc);
SMACT_HANDLER(Scale);
SMACT_HANDLER(ScaleVel);
SMACT_HANDLER(ScaleAcc);
SMACT_HANDLER(TransBounds);
SMACT_HANDLER(TransVelBounds);
SMACT_HANDLER(RotBounds);
SMACT_HANDLER(RotVelBounds);
SMACT_HANDLER(ScaleBounds);
SMACT_HANDLER(ScaleVelBounds);
SMACT_HANDLER(TransRand);
SMACT_HANDLER(TransVelRand);
SMACT_HANDLER(RotVelRand);
SMACT_HANDLER(Blend);
SMACT_HANDLER(SndPlay);
SMACT_HANDLER(SndPlayRnd);
SMACT_HANDLER(SndPlayName);
SMACT_HANDLER(SndPlayNameDist);
SMACT_HANDLER(SndPlayNameVol);
SMACT_HANDLER(SndStopName);
SMACT_HANDLER(SndVolAdjName);
SMACT_HANDLER(SndVolAdjCMask);
SMACT_HANDLER(AttachLight);
SMACT_HANDLER(AttachToActor);
SMACT_HANDLER(AttachFxGroup);
SMACT_HANDLER(KillFxGroup);
SMACT_HANDLER(CreateFxGroup);
SMACT_HANDLER(ColOff);

// Waits (sm_act_wait.cpp).
SMACT_HANDLER(WaitForTrigger);
SMACT_HANDLER(WaitForActor);
SMACT_HANDLER(WaitForWithBranch);
SMACT_HANDLER(WaitForActorBranch);
SMACT_HANDLER(WaitForObj);
SMACT_HANDLER(CameraSplineWatch);
SMACT_HANDLER(SplineWatch);
SMACT_HANDLER(AnimWatch);
SMACT_HANDLER(WaitFor);
SMACT_HANDLER(ZeroTimer);
SMACT_HANDLER(TimerWatch);

// Particles and destructables (sm_act_fx.cpp, sm_act_destruct.cpp).
SMACT_HANDLER(LaunchParticles);
SMACT_HANDLER(AgeParticles);
SMACT_HANDLER(KillParticles);
SMACT_HANDLER(DestructInit);
SMACT_HANDLER(ProjHit);
SMACT_HANDLER(SetDam);
SMACT_HANDLER(SplashDam);
SMACT_HANDLER(Grenade);
SMACT_HANDLER(Missile);

// Scene dispatch (sm_act_scene.cpp).
SMACT_HANDLER(SceneInit);
SMACT_HANDLER(SceneCreate);
SMACT_HANDLER(SceneLoad);
SMACT_HANDLER(SceneAdd);
SMACT_HANDLER(WipeLights);
SMACT_HANDLER(LoadShader);
SMACT_HANDLER(RunCf);
SMACT_HANDLER(CamGMotion);
SMACT_HANDLER(PostFx);
SMACT_HANDLER(MoveCamera);
SMACT_HANDLER(SetProjLGroup);
SMACT_HANDLER(GlobalAmbient);
SMACT_HANDLER(SceneLightsOn);
SMACT_HANDLER(SceneLightsOff);
SMACT_HANDLER(SwapLightGroups);
SMACT_HANDLER(GunLightsOn);
SMACT_HANDLER(GunLightsOff);
SMACT_HANDLER(MountedGunsOn);
SMACT_HANDLER(MountedGunsOff);
SMACT_HANDLER(SetTapout);
SMACT_HANDLER(Letterbox);

// Cameras, splines and animations (sm_act_camera.cpp).
SMACT_HANDLER(AniSeq);
SMACT_HANDLER(Camera);
SMACT_HANDLER(CameraSplineHold);
SMACT_HANDLER(CameraSplineRun);
SMACT_HANDLER(CameraSpline2);
SMACT_HANDLER(Spline);
SMACT_HANDLER(SplineName);
SMACT_HANDLER(SplineSpeed);
SMACT_HANDLER(SplineLoop);
SMACT_HANDLER(SplinePKill);
SMACT_HANDLER(SplineGCol);
SMACT_HANDLER(SplineSkip);
SMACT_HANDLER(SplineSkipTo);
SMACT_HANDLER(SplineHold);
SMACT_HANDLER(SplineRun);
SMACT_HANDLER(SplineStep);
SMACT_HANDLER(SplineToVel);
SMACT_HANDLER(AnimChannel);
SMACT_HANDLER(AchanBlend);
SMACT_HANDLER(AchanBlendMode);
SMACT_HANDLER(Anim);
SMACT_HANDLER(AnimT);
SMACT_HANDLER(BanName);
SMACT_HANDLER(BanSpeed);
SMACT_HANDLER(BanLoop);
SMACT_HANDLER(BanBlend);
SMACT_HANDLER(AnimSkipTo);

// The timed motion of MOVE_TO and MOVE_CAMERA on a position and angles (sm_act_motion.cpp):
// kDone once both factors reach 1, else kWait.
struct MoveToSpec {
  int movePos;
  const float* target;  // 3
  int dur, easeIn, easeOut;
  int rotate;
  float* targetAngles;  // 3, degrees until the first call turns them into radians
  int rotDur, rotEaseIn, rotEaseOut;
  float* startPos;
  float* startAng;
};
int MoveToStep(SM_Instance* inst, const MoveToSpec& spec, float* position, float* angles);

}  // namespace smact
