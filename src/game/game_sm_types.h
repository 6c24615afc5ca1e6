// The parameter structures of the game's state-machine classes and actions.
//
// data/ordwyndata/eheaders/game_statemachines_datatypes.h declares every structure here with the
// same members in the same order; static_asserts in game_sm.cpp and a test of the parsed header
// tie the two. An action that reads no argument has a structure of one reserved word; a change to
// what an action reads changes its header text and its structure together.
#pragma once
#include <cstdint>

#include "objects/sm.h"

enum { GAME_TOUCHED_IDS = 27 };

// SceneDispatch: a block's program and the scene programs. Begins with the scene-dispatch
// structure, so the engine's actions read their members where they expect them.
struct SM_Block_Params {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  uns32 timerStart;
  uns32 elapsed;       // ms in the current block action
  int lastHeight;      // WAIT_FOR_STACK_GROW
  int lastZone;        // WAIT_FOR_ZONE_CHANGE
  int runningGame;     // GAME_RUNNING_CHECK
  int lastCredits;
  float selfStartX;    // HANDLE_SELFPLAY_LOOK
  float selfTargetX;
  uns32 selfStartTime;
  int nodeFlag;        // landing data
  int nodeHeight;      // the node's depth: 1 on the base
  uns32 settleStart;
  int landed;
  uns32 touched[GAME_TOUCHED_IDS];
  int highBlock;
  float startPos[3];
  float endPos[3];
  float startColor[4];
  float endColor[4];
};

// The four tile classes.
struct SM_TileParams {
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
  int phase;           // 0 waiting for the wave, 1 running, 2 waiting for the return wave
  uns32 elapsed;       // ms in the phase
};

// Actions built with the utilities.
struct SM_SetLinkNameParams { char name[32]; };
struct SM_PhysxAddParams { int dynamic; float density; int flags; int kinematic; };
struct SM_AddCamParams { char cam[32]; };
struct SM_LoadAddQ7Params { char mark[32]; char name[32]; };
struct SM_PhysxRemoveParams { int zeroVelocity; };
struct SM_ProgDoEventParams { char machine[32]; char event[32]; };
struct SM_HandleCreateParams { char program[32]; };
struct SM_TimedScaleParams { float duration; float target[3]; float start[3]; };
struct SM_TimedTransParams {
  float duration;
  float target[3];
  int relative;
  float start[3];
};
struct SM_TimedColorChangeParams {
  float duration;
  float target[4];  // red, green, blue, alpha
  int use[4];       // which of them change
  float start[4];
};

// Actions of the tower, the tiles, the instructions, the credits and the awards: the members each
// reads (one reserved word for an action that reads none).
struct SM_BlockCreateParams { char program[32]; };
struct SM_BlockDropIntervalParams { int interval; };  // set by the first call
struct SM_TileCreateParams { char name[32]; int flag; };
struct SM_GameplayInitParams { int zone; int keepPrev; };
struct SM_SetZoneParams { int zone; };
struct SM_CreateHowToPlayXParams { char program[32]; float y; int crossed; };
struct SM_CreateHTPArrowsParams { float y; };
struct SM_CreateInfoFrameParams {
  float x, y;
  int scaled;
  char frameProgram[32];
  char fillProgram[32];
  int jitter;
};
struct SM_InitParams { float r, g, b; };
struct SM_BlockDropParams { int maxWait; int prompted; };
struct SM_ChangeColorParams { float r, g, b, a; int duration; float start[4]; };
struct SM_BlockCheckLandedParams { int reserved; };
struct SM_ExplodeParams {
  int tMin, tMax;
  float spinMin, spinMax;
  float dest[3], start[3];  // drawn by the first call
  int duration;
};
struct SM_TileCascadeParams {
  int reverse;
  int colFromMiddle, mirrorCols, colDelay, rowFromMiddle, mirrorRows, rowDelay;
};
struct SM_TileLaunchGameProgsParams { char program[32]; int onlyHigh, onlyLow, always; };
struct SM_TileMotionParams {
  int colFromMiddle, mirrorCols, colDelay, rowFromMiddle, mirrorRows, rowDelay;
  int selA, selB, selC;
  int duration;
  int move, dRow, dCol;
  float heightOffset;
  int rotate;
  float rx, ry, rz;
};
struct SM_TileScaleParams {
  int colFromMiddle, mirrorCols, colDelay, rowFromMiddle, mirrorRows, rowDelay;
  int selA, selB, selC;
  int duration;
  float sx, sy;
};
struct SM_TileColorFadeParams {
  int colFromMiddle, mirrorCols, colDelay, rowFromMiddle, mirrorRows, rowDelay;
  int selA, selB, selC;
  int duration;
  float r, g, b;
};
