/* Parameter structures of the engine's state-machine classes. Programs read and write them by
   member path (SMPARAM, SET_PARAM), so each one must keep the layout of the structure the engine
   is built with. Every class structure begins with the seven common members. */

typedef struct {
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
  char templateName[32];
  int keep;
  int randomTint;
  char baseName[32];
  char hitFx[32];
  char dmgFx[32];
  char dieFx[32];
  char receiverName[32];
  char damageEvent[32];
  int pieceCount;
  DNDataSmallString pieceNames[32];
  float hitsPerStage[32];
  int stage[32];
  float damage[32];
  float totalDamage;
  int destroyedCount;
  uns32 receiverId;
} SM_DestructSM_Params;
