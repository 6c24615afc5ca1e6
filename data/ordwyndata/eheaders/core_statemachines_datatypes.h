/* Parameter structures of the engine's state-machine classes. Programs read and write them by
   member path (SMPARAM, SET_PARAM), so each one must keep the layout of the structure the engine
   is built with. Every class structure begins with the seven common members. */

typedef struct {
  /* These seven members are repeated at the head of every class structure, so a change here must
     be made in each of them, in the game's header too, or their offsets no longer agree. With
     8-byte pointers and 4-byte ints, channel is at byte 32 and recoveryCount at 40. */
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
} SM_Common_Params;

/* GeneralPurpose */
typedef struct {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
} SM_GP_Params;

/* CoreSceneDispatch: the scene-dispatch actions time from timerStart */
typedef struct {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  /* The common members are written out flat, not nested as an SM_Common_Params: with 8-byte
     pointers they end at byte 44, but the nested structure would be padded to 48, so timerStart
     would move from 44 to 48 and the member paths would change. */
  uns32 timerStart;
} SM_Scene_Params;

/* Destructable: owner is the destructable display object */
typedef struct {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  /* Stands where SM_Scene_Params has timerStart, so a pointer to this structure must not be read
     as a scene one. */
  char templateName[32];
  int keep;
  int randomTint;
  char baseName[32];
  char hitFx[32];
  char dmgFx[32];
  char dieFx[32];
  char receiverName[32];
  char damageEvent[32];
  /* The four arrays after this have 32 entries, so a larger count would run past them;
     destroyedMask, at one bit an entry, has no room for more either. */
  int pieceCount;
  DNDataSmallString pieceNames[32];
  float hitsPerStage[32];
  int stage[32];
  float damage[32];
  float totalDamage;
  int destroyedCount;
  uns32 receiverId;
  uns32 destroyedMask;
} SM_DestructSM_Params;

/* ---- Arguments of the engine's actions ---- */

typedef struct { char name[32]; } SM_Name;
typedef struct { float speed; } SM_Speed;
typedef struct { int on; } SM_Flag;
/* ticks of 16 ms */
typedef struct { int frame; } SM_Frame;
/* Milliseconds, where SM_Frame counts ticks: 160 ms here is a frame of 10 there. */
typedef struct { float ms; } SM_Time;
typedef struct { int channel; } SM_Channel;
typedef struct { int a; int b; } SM_intAB;

/* Program flow, events and kills */
typedef struct {
  char program[32];
  int wait;
  uns32 contextId;
} SM_RunProgram_Params;

typedef struct {
  char program[32];
  int wait;
  int free;
  void* params;
  /* The added free and params put this at byte 48 with 8-byte pointers, against 36 in
     SM_RunProgram_Params, so the two structures are not interchangeable. */
  uns32 contextId;
} SM_RunProgWithParamsPtr_Params;

typedef struct { int ticksA; int ticksB; } SM_SleepRnd_Params;
/* The structure carries no count: only the ten slots themselves can tell how many labels are in
   use. */
typedef struct { DNDataSmallString labels[10]; } SM_GosubRnd_Params;

typedef struct {
  char path[256];
  int value;
  char label[32];
} SM_BrOnFlag_Params;

typedef struct { char trigger[32]; char label[32]; } SM_BrOnTrig_Params;
typedef struct { char actor[32]; char event[32]; } SM_SendActorEvent_Params;
typedef struct { DNDataSmallString names[10]; } SM_ActorNames_Params;

/* Motion, appearance, attachment and sound; velocities per ms, angles in radians */
typedef struct {
  float x, y, z;
  float speed;
  int absolute;
  float distance;
} SM_Move_Params;

/* durations and ease lengths in ticks, target angles in degrees */
typedef struct {
  int movePos;
  float x, y, z;
  int dur, easeIn, easeOut;
  int rotate;
  float ax, ay, az;
  int rotDur, rotEaseIn, rotEaseOut;
  /* Has to keep its place: without it startPos would move from byte 60 to 56, which is where
     SM_MoveCamera_Params, lacking this member, has it. */
  int unused;
  float startPos[3];
  float startAng[3];
} SM_MoveTo_Params;

typedef struct { int on; float values[9]; } SM_SetOutline_Params;

typedef struct {
  /* Each flag stands directly before its own value, so the axes are 8 bytes apart: useY is at byte
     8 and y at 12. */
  int useX; float x;
  int useY; float y;
  int useZ; float z;
  int add;
} SM_OV_Params;

typedef struct {
  int setLower;
  int setUpper;
  float x, y, z;
} SM_OV_Bounds_Params;

typedef struct {
  int useX, randSignX;
  float minX, maxX;
  int useY, randSignY;
  float minY, maxY;
  int useZ, randSignZ;
  float minZ, maxZ;
  int add;
} SM_OVRand_Params;

typedef struct { int mode; float alpha; int relative; } SM_Blend_Params;
typedef struct { int sounds[10]; } SM_SndPlayRnd_Params;
typedef struct { char name[32]; int volume; } SM_SndPlayNameVol_Params;
typedef struct { char name[32]; int volume; float time; } SM_SndVolAdjustName_Params;
/* Same layout as SM_SndVolAdjustName_Params, but programs go by member path, so mask and name
   cannot be swapped. */
typedef struct { char mask[32]; int volume; float time; } SM_SndVolAdjCMask_Params;
typedef struct { char light[32]; char joint[32]; float speed; } SM_AttachLight_Params;

typedef struct {
  char group[32];
  char joint[32];
  int useOffset;
  int skin;
  float offset[3];
  int option;
} SM_AttachFXGroup_Params;

typedef struct { char group[32]; int ownOnly; } SM_KillFXGroup_Params;
typedef struct { char group[32]; } SM_CreateFXGroup_Params;

/* Waits; timeouts in seconds */
typedef struct {
  char trigger[32];
  float timeout;
  int fireOnTimeout;
} SM_WaitForTrigger_Params;

typedef struct {
  DNDataSmallString names[10];
  float timeout;
  int forceKill;
  int forceKillStarted;
} SM_WaitForActor_Params;

typedef struct {
  float timeout;
  DNDataSmallString names[10];
  char labelDone[32];
  char trigger[32];
  char labelTrigger[32];
  int forceKill;
  int fireOnTimeout;
  int forceKillStarted;
} SM_WaitForBr_Params;

typedef struct {
  /* The timeout comes before the names, the reverse of SM_WaitForActor_Params, though the members
     are the same; a cast from one to the other, or a positional initialiser copied across, would
     mix them up. */
  float timeout;
  DNDataSmallString names[10];
  int forceKill;
  int forceKillStarted;
} SM_WaitFor_Params;

/* Destructables */
typedef struct { char piece[32]; int stage; } SM_Destruct_SetDam_Params;

/* Scene dispatch */
typedef struct { char name[32]; } SM_Create_Params;
typedef struct { float extents[4]; } SM_Cam_GMotion_Params;
typedef struct { char preset[32]; float blendTime; } SM_PostFx_Params;

typedef struct {
  int movePos;
  float x, y, z;
  int dur, easeIn, easeOut;
  int rotate;
  float ax, ay, az;
  int rotDur, rotEaseIn, rotEaseOut;
  float startPos[3];
  float startAng[3];
} SM_MoveCamera_Params;

typedef struct { int on; float r, g, b, intensity; } SM_GlobalAmbient_Params;

/* colour, intensity, the cone values, linear and quadratic attenuation, the partner's intensity */
typedef struct {
  float r, g, b;
  float intensity;
  float cone[2];
  float attenuation[2];
  float partnerIntensity;
} SM_GunLightsOn_Params;

/* Cameras, splines and animations */
typedef struct { char seq[32]; int wait; uns32 seqId; } SM_AniSeq_Params;
typedef struct { char cam[32]; float value; } SM_Camera_Params;
typedef struct { char kan[32]; float speed; int loop; } SM_CamSpline2_Params;

typedef struct {
  char kan[32];
  float speed;
  int loop;
  int ground;
  int killOwner;
} SM_Spline_Params;

typedef struct { float weight; float time; } SM_Channel_Blend;
typedef struct { int f0; int f1; int f2; int f3; } SM_Channel_BlendMode;

typedef struct {
  char ban[32];
  float speed;
  int loop;
  int bridge;
  int snap;
  int sync;
} SM_BAN_Params;

typedef struct {
  char ban[32];
  float speed;
  /* Sits before loop, so loop and the members after it lie 4 bytes further on than in
     SM_BAN_Params: loop is at byte 40, not 36. */
  float time;
  int loop;
  int bridge;
  int snap;
  int sync;
} SM_tBAN_Params;

typedef struct { char ban[32]; int restartTime; float blendTime; } SM_BanBlend_Params;
