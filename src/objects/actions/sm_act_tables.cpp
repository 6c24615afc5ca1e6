// The engine's action tables: the general-purpose table of every class, the scene-dispatch table,
// the particle table of FXGroups and the destructable array, as data; and the layouts of their
// argument structures, tied to the type header that declares them.
#include "objects/actions/sm_act_local.h"

using namespace smact;

// The argument structures as data/ordwyndata/eheaders/core_statemachines_datatypes.h declares
// them (natural x86-64 layout).
#define SMACT_SIZE(T, n) static_assert(sizeof(T) == (n), #T " no longer matches the type header")
// The handlers cast a raw argument pointer to these structures, so a changed layout would make
// them read wrong fields without any message. These checks turn such a change into a compile
// error. A name takes 32 bytes, which recurs in many of the sizes below.
SMACT_SIZE(SM_Name, 32);
SMACT_SIZE(SM_Speed, 4);
SMACT_SIZE(SM_Flag, 4);
SMACT_SIZE(SM_Frame, 4);
SMACT_SIZE(SM_Time, 4);
SMACT_SIZE(SM_Channel, 4);
// Two ints, the pair of light group numbers that SwapLightGroups exchanges.
SMACT_SIZE(SM_intAB, 8);
SMACT_SIZE(SM_RunProgram_Params, 40);
SMACT_SIZE(SM_RunProgWithParamsPtr_Params, 56);
SMACT_SIZE(SM_SleepRnd_Params, 8);
SMACT_SIZE(SM_GosubRnd_Params, 320);
SMACT_SIZE(SM_BrOnFlag_Params, 292);
SMACT_SIZE(SM_BrOnTrig_Params, 64);
SMACT_SIZE(SM_SendActorEvent_Params, 64);
// Room for ten names of 32 bytes.
SMACT_SIZE(SM_ActorNames_Params, 320);
// Six four-byte fields: the target's x, y and z, the speed, the absolute flag and the distance.
// The distance is working storage that the Move handler writes, yet it belongs to the argument and
// counts in its size.
SMACT_SIZE(SM_Move_Params, 24);
// Includes the start position and start angles, 12 bytes each, which MoveToStep fills in on the
// first call and reads on later ones.
SMACT_SIZE(SM_MoveTo_Params, 84);
SMACT_SIZE(SM_SetOutline_Params, 40);
// Seven four-byte fields: three use flags, three values and add, so 7 * 4 = 28.
SMACT_SIZE(SM_OV_Params, 28);
// Five four-byte fields: three values, setUpper and setLower. There are no use flags, which is why
// SetBounds writes all three axes.
SMACT_SIZE(SM_OV_Bounds_Params, 20);
// Thirteen four-byte fields: a minimum and maximum per axis, three sign flags, three use flags and
// add, so 13 * 4 = 52.
SMACT_SIZE(SM_OVRand_Params, 52);
SMACT_SIZE(SM_Blend_Params, 12);
SMACT_SIZE(SM_SndPlayRnd_Params, 40);
SMACT_SIZE(SM_SndPlayNameVol_Params, 36);
SMACT_SIZE(SM_SndVolAdjustName_Params, 40);
SMACT_SIZE(SM_SndVolAdjCMask_Params, 40);
// Two names of 32 bytes, the light and the joint, and a four-byte speed: 32 + 32 + 4 = 68.
SMACT_SIZE(SM_AttachLight_Params, 68);
SMACT_SIZE(SM_AttachFXGroup_Params, 88);
// A 32-byte group name followed by the four-byte ownOnly flag.
SMACT_SIZE(SM_KillFXGroup_Params, 36);
SMACT_SIZE(SM_CreateFXGroup_Params, 32);
SMACT_SIZE(SM_WaitForTrigger_Params, 40);
SMACT_SIZE(SM_WaitForActor_Params, 332);
SMACT_SIZE(SM_WaitForBr_Params, 432);
SMACT_SIZE(SM_WaitFor_Params, 332);
SMACT_SIZE(SM_Destruct_SetDam_Params, 36);
SMACT_SIZE(SM_Create_Params, 32);
SMACT_SIZE(SM_Cam_GMotion_Params, 16);
SMACT_SIZE(SM_PostFx_Params, 36);
// Four bytes less than SM_MoveTo_Params, which has an extra unused field at offset 56.
SMACT_SIZE(SM_MoveCamera_Params, 80);
SMACT_SIZE(SM_GlobalAmbient_Params, 20);
// Nine four-byte fields: three colour parts, two intensities, two cone values and two attenuation
// values.
SMACT_SIZE(SM_GunLightsOn_Params, 36);
SMACT_SIZE(SM_AniSeq_Params, 40);
SMACT_SIZE(SM_Camera_Params, 36);
SMACT_SIZE(SM_CamSpline2_Params, 40);
SMACT_SIZE(SM_Spline_Params, 48);
SMACT_SIZE(SM_Channel_Blend, 8);
SMACT_SIZE(SM_Channel_BlendMode, 16);
SMACT_SIZE(SM_BAN_Params, 52);
SMACT_SIZE(SM_tBAN_Params, 56);
SMACT_SIZE(SM_BanBlend_Params, 40);
#undef SMACT_SIZE
// The parameter pointer begins at byte 40, the full size of SM_RunProgram_Params, and takes eight
// bytes, so contextId follows at 48.
static_assert(offsetof(SM_RunProgWithParamsPtr_Params, params) == 40 &&
              offsetof(SM_RunProgWithParamsPtr_Params, contextId) == 48);
// The total size alone would not notice two fields changing places, so key offsets are checked
// too. Here startAng at 72 plus 12 bytes gives the full 84.
static_assert(offsetof(SM_MoveTo_Params, unused) == 56 && offsetof(SM_MoveTo_Params, startAng) == 72);
// The start position follows rotEaseOut directly: 52 + 4 = 56. Two vectors of 12 bytes then bring
// the structure to 80.
static_assert(offsetof(SM_MoveCamera_Params, rotEaseOut) == 52 &&
              offsetof(SM_MoveCamera_Params, startPos) == 56);
// The names fill 320 bytes from offset 4, ten of 32 each, so labelDone starts at 324. The last
// flag at 428 plus four bytes makes 432.
static_assert(offsetof(SM_WaitForBr_Params, names) == 4 && offsetof(SM_WaitForBr_Params, labelDone) == 324 &&
              offsetof(SM_WaitForBr_Params, forceKillStarted) == 428);
// The label at 260 leaves 32 bytes to the end of the 292-byte structure, the size of one name.
static_assert(offsetof(SM_AttachFXGroup_Params, offset) == 72 && offsetof(SM_BrOnFlag_Params, label) == 260);
// The move actions share one step over the prefix both structures have.
static_assert(offsetof(SM_MoveTo_Params, rotEaseOut) == offsetof(SM_MoveCamera_Params, rotEaseOut));

namespace {

// Fills one SM_ActionDef and leaves its fourth field at zero. The type is just a string, so
// nothing ties it to the structure the handler casts to; changing one means changing the other by
// hand.
#define ROW(id, name, type, flag, fn) {id, name, type, 0, flag, fn}

// Ids run from 16 to 117 without a gap. A new row at the end would take 118, the id at which each
// of the other three tables starts.
const SM_ActionDef kGeneral[] = {
    ROW(16, "MOVE", "SM_Move_Params", 0, Move),
    ROW(17, "MOVE_TO", "SM_MoveTo_Params", 0, MoveTo),
    ROW(18, "HIDE", "NULL", 0, Hide),
    ROW(19, "SHOW", "NULL", 0, Show),
    ROW(20, "SET_OUTLINE", "SM_SetOutline_Params", 0, SetOutline),
    ROW(21, "ANISEQ", "SM_AniSeq_Params", 0, AniSeq),
    ROW(22, "RUN_PROGRAM", "SM_RunProgram_Params", 0, RunProgram),
    ROW(23, "RUN_FREE_PROGRAM", "SM_RunProgram_Params", 0, RunFreeProgram),
    ROW(24, "RUN_PROGRAM_WITH_PARAMS_PTR", "SM_RunProgWithParamsPtr_Params", 0, RunProgramWithParams),
    ROW(25, "SWITCH_PROGRAM", "SM_Name", 0, SwitchProgram),
    ROW(26, "SLEEP", "unsigned int", 1, Sleep),
    ROW(27, "SLEEP_RND", "SM_SleepRnd_Params", 1, SleepRnd),
    ROW(28, "GOSUB_RND", "SM_GosubRnd_Params", 0, GosubRnd),
    ROW(29, "GOTO_RND", "SM_GosubRnd_Params", 0, GotoRnd),
    ROW(30, "SET_RECOVERY_POINT", "NULL", 0, SetRecoveryPoint),
    ROW(31, "GOTO_RECOVERY_POINT", "NULL", 0, GotoRecoveryPoint),
    ROW(32, "BR_ONFLAG", "SM_BrOnFlag_Params", 0, BrOnFlag),
    ROW(33, "BR_ON_TRIGGER", "SM_BrOnTrig_Params", 0, BrOnTrigger),
    ROW(34, "SET_NAME", "SM_Name", 0, SetName),
    ROW(35, "SEND_LOCAL_EVENT", "SM_Name", 0, SendLocalEvent),
    ROW(36, "SEND_ACTOR_EVENT", "SM_SendActorEvent_Params", 0, SendActorEvent),
    ROW(37, "SETTRIGGER", "SM_Name", 1, SetTrigger),
    ROW(38, "CLRTRIGGER", "SM_Name", 1, ClrTrigger),
    ROW(39, "WAITFOR_TRIGGER", "SM_WaitForTrigger_Params", 1, WaitForTrigger),
    ROW(40, "WAITFOR_ACTOR", "SM_WaitForActor_Params", 1, WaitForActor),
    ROW(41, "WAITFOR_WITH_BRANCH", "SM_WaitForBr_Params", 1, WaitForWithBranch),
    ROW(42, "WAITFOR_ACTOR_BRANCH", "SM_WaitForBr_Params", 1, WaitForActorBranch),
    ROW(43, "WAITFOR_OBJ", "SM_WaitForActor_Params", 1, WaitForObj),
    ROW(44, "CAMERA", "SM_Camera_Params", 0, Camera),
    ROW(45, "CAMERA_SPLINEWATCH", "SM_Frame", 0, CameraSplineWatch),
    ROW(46, "CAMERA_SPLINEHOLD", "null", 0, CameraSplineHold),
    ROW(47, "CAMERA_SPLINERUN", "null", 0, CameraSplineRun),
    ROW(48, "CAMERA_SPLINE2", "SM_CamSpline2_Params", 0, CameraSpline2),
    ROW(49, "GAME_SPEED", "SM_Speed", 0, GameSpeed),
    ROW(50, "GUN_SPEED", "SM_Speed", 0, GunSpeed),
    ROW(51, "SPLINE", "SM_Spline_Params", 1, Spline),
    ROW(52, "SPLINE_NAME", "SM_Name", 0, SplineName),
    ROW(53, "SPLINE_SPEED", "SM_Speed", 0, SplineSpeed),
    ROW(54, "SPLINE_LOOP", "SM_Flag", 0, SplineLoop),
    ROW(55, "SPLINE_PKILL", "SM_Flag", 0, SplinePKill),
    ROW(56, "SPLINE_GCOL", "SM_Flag", 0, SplineGCol),
    ROW(57, "SPLINE_SKIP", "SM_Frame", 0, SplineSkip),
    ROW(58, "SPLINE_SKIPTO", "SM_Frame", 0, SplineSkipTo),
    ROW(59, "SPLINE_HOLD", "NULL", 0, SplineHold),
    ROW(60, "SPLINE_RUN", "NULL", 0, SplineRun),
    ROW(61, "SPLINE_STEP", "NULL", 0, SplineStep),
    ROW(62, "SPLINEWATCH", "SM_Frame", 1, SplineWatch),
    ROW(63, "SPLINE_TO_VEL", "NULL", 0, SplineToVel),
    ROW(64, "ANIM_CHANNEL", "SM_Channel", 0, AnimChannel),
    ROW(65, "ACHAN_BLEND", "SM_Channel_Blend", 0, AchanBlend),
    ROW(66, "ACHAN_BLENDMODE", "SM_Channel_BlendMode", 0, AchanBlendMode),
    ROW(67, "ANIM", "SM_BAN_Params", 1, Anim),
    ROW(68, "ANIMT", "SM_tBAN_Params", 1, AnimT),
    ROW(69, "BAN_NAME", "SM_Name", 0, BanName),
    ROW(70, "BAN_SPEED", "SM_Speed", 0, BanSpeed),
    ROW(71, "BAN_LOOP", "SM_Flag", 0, BanLoop),
    ROW(72, "ANIMWATCH", "SM_Frame", 1, AnimWatch),
    ROW(73, "BAN_BLEND", "SM_BanBlend_Params", 0, BanBlend),
    ROW(74, "ANIM_SKIPTO", "SM_Frame", 0, AnimSkipTo),
    ROW(75, "TRANS", "SM_OV_Params", 0, Trans),
    ROW(76, "TRANS_VEL", "SM_OV_Params", 0, TransVel),
    ROW(77, "TRANS_ACC", "SM_OV_Params", 0, TransAcc),
    ROW(78, "ROT", "SM_OV_Params", 0, Rot),
    ROW(79, "ROT_VEL", "SM_OV_Params", 0, RotVel),
    ROW(80, "ROT_ACC", "SM_OV_Params", 0, RotAcc),
    ROW(81, "SCALE", "SM_OV_Params", 0, Scale),
    ROW(82, "SCALE_VEL", "SM_OV_Params", 0, ScaleVel),
    ROW(83, "SCALE_ACC", "SM_OV_Params", 0, ScaleAcc),
    ROW(84, "TRANS_BOUNDS", "SM_OV_Bounds_Params", 0, TransBounds),
    ROW(85, "TRANS_VEL_BOUNDS", "SM_OV_Bounds_Params", 0, TransVelBounds),
    ROW(86, "ROT_BOUNDS", "SM_OV_Bounds_Params", 0, RotBounds),
    ROW(87, "ROT_VEL_BOUNDS", "SM_OV_Bounds_Params", 0, RotVelBounds),
    ROW(88, "SCALE_BOUNDS", "SM_OV_Bounds_Params", 0, ScaleBounds),
    ROW(89, "SCALE_VEL_BOUNDS", "SM_OV_Bounds_Params", 0, ScaleVelBounds),
    ROW(90, "TRANS_RAND", "SM_OVRand_Params", 0, TransRand),
    ROW(91, "TRANS_VEL_RAND", "SM_OVRand_Params", 0, TransVelRand),
    ROW(92, "ROT_VEL_RAND", "SM_OVRand_Params", 0, RotVelRand),
    ROW(93, "BLEND", "SM_Blend_Params", 1, Blend),
    ROW(94, "KILLPRIME", "NULL", 1, KillPrime),
    ROW(95, "KILL_ACTOR", "SM_ActorNames_Params", 1, KillActor),
    ROW(96, "KILL_BY_NAME", "SM_Name", 0, KillByName),
    ROW(97, "KILL_BY_RESNAME", "SM_Name", 0, KillByResName),
    ROW(98, "ADVANCE", "NULL", 1, Advance),
    ROW(99, "KILL_GROUP", "SM_Name", 1, KillGroup),
    ROW(100, "HIDE_GROUP", "SM_Name", 1, HideGroup),
    ROW(101, "SHOW_GROUP", "SM_Name", 1, ShowGroup),
    ROW(102, "SNDPLAY", "unsigned int", 0, SndPlay),
    ROW(103, "SNDPLAYRND", "SM_SndPlayRnd_Params", 0, SndPlayRnd),
    ROW(104, "SNDPLAY_NAME", "SM_Name", 0, SndPlayName),
    ROW(105, "SNDPLAY_NAME_DIST", "SM_Name", 0, SndPlayNameDist),
    ROW(106, "SNDPLAY_NAME_VOL", "SM_SndPlayNameVol_Params", 0, SndPlayNameVol),
    ROW(107, "SNDSTOP_NAME", "SM_Name", 0, SndStopName),
    ROW(108, "SND_VOLADJ_NAME", "SM_SndVolAdjustName_Params", 0, SndVolAdjName),
    ROW(109, "SND_VOLADJ_CMASK", "SM_SndVolAdjCMask_Params", 0, SndVolAdjCMask),
    ROW(110, "ATTACH_LIGHT", "SM_AttachLight_Params", 0, AttachLight),
    ROW(111, "ATTACH_TO_ACTOR", "SM_Name", 0, AttachToActor),
    ROW(112, "ATTACH_FXGROUP", "SM_AttachFXGroup_Params", 0, AttachFxGroup),
    ROW(113, "Kill_FXGROUP", "SM_KillFXGroup_Params", 0, KillFxGroup),
    ROW(114, "CREATE_FXGROUP", "SM_CreateFXGroup_Params", 0, CreateFxGroup),
    ROW(115, "COL_OFF", "NULL", 0, ColOff),
    ROW(116, "EA_GET_SM_PARAM", "NULL", 0, EaGetSmParam),
    ROW(117, "SET_LOGFILE", "SM_Name", 0, SetLogfile),
};
// Ids 16 to 117 make 117 - 16 + 1 = 102 rows, so a dropped or doubled line stops the build. A row
// that is added on purpose needs this number raised.
static_assert(sizeof(kGeneral) / sizeof(kGeneral[0]) == 102);

// Continues after the last general id. The particle and destructable tables start at 118 as well,
// so such an id identifies an action only together with its table: 118 is INIT here and
// LAUNCH_PARTICLES there.
const SM_ActionDef kScene[] = {
    ROW(118, "INIT", "NULL", 1, SceneInit),
    ROW(119, "CREATE", "SM_Create_Params", 1, SceneCreate),
    ROW(120, "LOAD", "SM_Name", 1, SceneLoad),
    ROW(121, "ADD", "SM_Name", 1, SceneAdd),
    ROW(122, "WIPE_LIGHTS", "NULL", 1, WipeLights),
    ROW(123, "LOADSHADER", "SM_Name", 1, LoadShader),
    ROW(124, "RUNCF", "SM_Name", 1, RunCf),
    ROW(125, "WAITFOR", "SM_WaitFor_Params", 1, WaitFor),
    ROW(126, "ZEROTIMER", "NULL", 1, ZeroTimer),
    ROW(127, "TIMERWATCH", "SM_Frame", 1, TimerWatch),
    ROW(128, "CAM_GMOTION", "SM_Cam_GMotion_Params", 1, CamGMotion),
    ROW(129, "POSTFX", "SM_PostFx_Params", 1, PostFx),
    ROW(130, "MOVE_CAMERA", "SM_MoveCamera_Params", 1, MoveCamera),
    ROW(131, "SET_PROJ_LGROUP", "int", 1, SetProjLGroup),
    ROW(132, "GLOBAL_AMBIENT", "SM_GlobalAmbient_Params", 1, GlobalAmbient),
    ROW(133, "SCENELIGHTS_ON", "NULL", 1, SceneLightsOn),
    ROW(134, "SCENELIGHTS_OFF", "NULL", 1, SceneLightsOff),
    ROW(135, "SWAP_LIGHTGROUPS", "SM_intAB", 1, SwapLightGroups),
    ROW(136, "GUNLIGHTS_ON", "SM_GunLightsOn_Params", 1, GunLightsOn),
    ROW(137, "GUNLIGHTS_OFF", "NULL", 1, GunLightsOff),
    ROW(138, "MOUNTEDGUNS_ON", "NULL", 1, MountedGunsOn),
    ROW(139, "MOUNTEDGUNS_OFF", "NULL", 1, MountedGunsOff),
    ROW(140, "SET_TAPOUT", "NULL", 1, SetTapout),
    ROW(141, "LETTERBOX", "NULL", 1, Letterbox),
};
// Ids 118 to 141 make 24 rows.
static_assert(sizeof(kScene) / sizeof(kScene[0]) == 24);

const SM_ActionDef kParticles[] = {
    ROW(118, "LAUNCH_PARTICLES", "NULL", 1, LaunchParticles),
    ROW(119, "AGE_PARTICLES", "SM_Time", 1, AgeParticles),
    ROW(120, "KILL_PARTICLES", "NULL", 1, KillParticles),
};

// Sizes the array beyond its listed rows. The language zero-fills the remaining 118 entries, which
// leaves them with id 0, a null name and a null function.
enum { kDestructRows = 124 };
// An array of 124 rows, the first six filled; the blank rows add nothing when registered.
const SM_ActionDef kDestruct[kDestructRows] = {
    ROW(118, "INIT", "NULL", 1, DestructInit),
    ROW(119, "PROJ_HIT", "NULL", 1, ProjHit),
    ROW(120, "SETDAM", "SM_Destruct_SetDam_Params", 1, SetDam),
    ROW(121, "SPLASH_DAM", "NULL", 0, SplashDam),
    ROW(122, "GRENADE", "NULL", 0, Grenade),
    ROW(123, "MISSILE", "NULL", 0, Missile),
};

#undef ROW

// The row count is taken from the array's type, so it follows the table without being written out:
// kScene yields 24, and kDestruct yields 124, blank rows included. A plain pointer would not
// compile here. The count may be null if the caller wants just the rows.
template <size_t N>
const SM_ActionDef* Rows(const SM_ActionDef (&rows)[N], int* count) {
  if (count) *count = int(N);
  return rows;
}

}  // namespace

// These four accessors are the way to the tables from outside, since the arrays themselves are
// local to this unit. The arrays have static storage, so the returned pointers stay valid for the
// whole run.
const SM_ActionDef* SmGPActionRows(int* count) { return Rows(kGeneral, count); }
const SM_ActionDef* SmSceneActionRows(int* count) { return Rows(kScene, count); }
const SM_ActionDef* SmParticleActionRows(int* count) { return Rows(kParticles, count); }
const SM_ActionDef* SmDestructActionRows(int* count) { return Rows(kDestruct, count); }

// Hands each table to SmSetActionTable under its own table number. The variables n and rows are
// reused, so each table must be installed before the next accessor overwrites them; otherwise a
// table would be paired with another one's count.
void SmInstallEngineActions() {
  int n;
  const SM_ActionDef* rows = SmGPActionRows(&n);
  SmSetActionTable(SM_TABLE_GP, rows, n);
  rows = SmSceneActionRows(&n);
  SmSetActionTable(SM_TABLE_SCENE, rows, n);
  rows = SmParticleActionRows(&n);
  SmSetActionTable(SM_TABLE_PARTICLES, rows, n);
  // The count passed on here is 124, not the six filled rows.
  rows = SmDestructActionRows(&n);
  SmSetActionTable(SM_TABLE_DESTRUCT, rows, n);
}
