/* Parameter structures of the game's state-machine classes and actions. Programs read and write
   them by member path, so each keeps the layout of the structure the game is built with. The
   class structures begin with the scene-dispatch members of the engine. */

typedef struct {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  /* Everything up to here matches SM_Scene_Params member for member, as it does in SM_TileParams;
     nothing may be put in before it, or the scene-dispatch actions would take their start time
     from another member. */
  uns32 timerStart;
  uns32 elapsed;
  int lastHeight;
  int lastZone;
  int runningGame;
  int lastCredits;
  float selfStartX;
  float selfTargetX;
  uns32 selfStartTime;
  int nodeFlag;
  int nodeHeight;
  uns32 settleStart;
  int landed;
  /* Indices run from 0 to 26; touched[27] would fall on highBlock. */
  uns32 touched[27];
  int highBlock;
  float startPos[3];
  float endPos[3];
  float startColor[4];
  float endColor[4];
} SM_Block_Params;

typedef struct {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  uns32 timerStart;
  int row;
  int column;
  int zone;
  float startPos[3];
  float startScale[3];
  float startColor[4];
  int phase;
  /* Comes last here, at byte 104 with 8-byte pointers, but directly after timerStart in
     SM_Block_Params, at 48, so code shared by the two classes cannot reach it by one offset. */
  uns32 elapsed;
} SM_TileParams;

typedef struct {
  char name[32];
} SM_SetLinkNameParams;

typedef struct {
  int dynamic;
  float density;
  int flags;
  int kinematic;
} SM_PhysxAddParams;

typedef struct {
  char cam[32];
} SM_AddCamParams;

typedef struct {
  char mark[32];
  char name[32];
} SM_LoadAddQ7Params;

typedef struct {
  int zeroVelocity;
} SM_PhysxRemoveParams;

typedef struct {
  char machine[32];
  char event[32];
} SM_ProgDoEventParams;

typedef struct {
  char program[32];
} SM_HandleCreateParams;

typedef struct {
  float duration;
  float target[3];
  float start[3];
} SM_TimedScaleParams;

typedef struct {
  float duration;
  float target[3];
  /* Being between target and start, this flag puts start at byte 20, against 16 in
     SM_TimedScaleParams. */
  int relative;
  float start[3];
} SM_TimedTransParams;

typedef struct {
  float duration;
  float target[4];
  int use[4];
  float start[4];
} SM_TimedColorChangeParams;

typedef struct {
  char program[32];
} SM_BlockCreateParams;

typedef struct {
  int interval;
} SM_BlockDropIntervalParams;

typedef struct {
  char name[32];
  int flag;
} SM_TileCreateParams;

typedef struct {
  int zone;
  int keepPrev;
} SM_GameplayInitParams;

typedef struct {
  int zone;
} SM_SetZoneParams;

typedef struct {
  char program[32];
  float y;
  int crossed;
} SM_CreateHowToPlayXParams;

typedef struct {
  float y;
} SM_CreateHTPArrowsParams;

typedef struct {
  float x;
  float y;
  int scaled;
  char frameProgram[32];
  char fillProgram[32];
  int jitter;
} SM_CreateInfoFrameParams;

typedef struct {
  float r;
  float g;
  float b;
} SM_InitParams;

typedef struct {
  int maxWait;
  int prompted;
} SM_BlockDropParams;

typedef struct {
  float r;
  float g;
  float b;
  float a;
  /* A whole number, unlike the float duration of SM_TimedColorChangeParams: 1.5 stored here
     becomes 1. */
  int duration;
  float start[4];
} SM_ChangeColorParams;

typedef struct {
  /* Standard C allows no structure without members, so this one keeps the type valid and 4 bytes
     long. */
  int reserved;
} SM_BlockCheckLandedParams;

typedef struct {
  int tMin;
  int tMax;
  float spinMin;
  float spinMax;
  float dest[3];
  float start[3];
  int duration;
} SM_ExplodeParams;

typedef struct {
  /* Shifts the six members that follow by 4 bytes against SM_TileMotionParams: colDelay is at byte
     12 here and at 8 there. */
  int reverse;
  int colFromMiddle;
  int mirrorCols;
  int colDelay;
  int rowFromMiddle;
  int mirrorRows;
  int rowDelay;
} SM_TileCascadeParams;

typedef struct {
  char program[32];
  int onlyHigh;
  int onlyLow;
  int always;
} SM_TileLaunchGameProgsParams;

typedef struct {
  int colFromMiddle;
  int mirrorCols;
  int colDelay;
  int rowFromMiddle;
  int mirrorRows;
  int rowDelay;
  int selA;
  int selB;
  int selC;
  /* The ten members up to this one are the same, in the same order, in SM_TileScaleParams and
     SM_TileColorFadeParams, so a change to them must be made in all three; from byte 40 on the
     structures differ. */
  int duration;
  int move;
  int dRow;
  int dCol;
  float heightOffset;
  int rotate;
  float rx;
  float ry;
  float rz;
} SM_TileMotionParams;

typedef struct {
  int colFromMiddle;
  int mirrorCols;
  int colDelay;
  int rowFromMiddle;
  int mirrorRows;
  int rowDelay;
  int selA;
  int selB;
  int selC;
  int duration;
  float sx;
  float sy;
} SM_TileScaleParams;

typedef struct {
  int colFromMiddle;
  int mirrorCols;
  int colDelay;
  int rowFromMiddle;
  int mirrorRows;
  int rowDelay;
  int selA;
  int selB;
  int selC;
  int duration;
  /* Three components and no alpha, unlike the four of SM_TimedColorChangeParams. */
  float r;
  float g;
  float b;
} SM_TileColorFadeParams;
