// The controller calibration: the operator holds the handle at the two ends and the centre of
// each axis and confirms each with a start button; the six raw readings become the stored
// three-point calibration, and the calibrated handle is then shown live. Reached from MAIN_MENU,
// or from the attract loop on a cabinet that was never calibrated (then without the menus).
#include <cstdio>

#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/adj.h"
#include "cabinet/cab.h"
#include "cabinet/inp.h"
#include "cabinet/jamma.h"
#include "cabinet/joystick.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/gcon.h"
#include "objects/dispres.h"
#include "objects/obj.h"
#include "objects/util.h"
#include "operator/diag_local.h"

namespace {

enum {
  kStepPosLeft = 0,
  kStepPosRight = 1,
  kStepPosCentre = 2,
  kStepRotOne = 3,
  kStepRotOther = 4,
  kStepRotCentre = 5,
  kReadingsPos = 0,  // readings 0..2 the position axis, 3..5 the rotation axis
  kReadingsRot = 3,
  kPercent = 100,
};
// The stored calibration's order: the rotation axis's two ends and centre, then the position's.
enum { kCalRotMin, kCalRotMax, kCalRotMid, kCalPosMin, kCalPosMax, kCalPosMid };
// Display options of the two pieces: drawn blended and unfogged, as the game's screen pieces.
enum : uint32_t { kPieceOptions = 960 };

const char* const kMarker = "calibrate";
const char* const kCross = "diagcross";
const char* const kPieceMark = "camf2";
const char* const kPieceShader = "shader0";
// What the screen needs when it comes up without the menus: their fonts and its own pieces.
const char* const kAttractLoads[] = {"load(fntsans16)", "load(fntsans20)", "load(fntsansfx16)",
                                     "load(calib)"};

// Places in screen units (76.8 x 136.6) and in screen fractions.
constexpr float kScreenW = 76.8f, kCentreX = 38.4f, kCentreY = 68.3f;
constexpr float kLeftX = 11.52f, kRightX = 65.28f;
constexpr float kCrossScale = 0.9f, kMarkerScale = 0.5f;
constexpr float kTurn = 0.4363323f;  // 25 degrees
constexpr float kResultSpan = 0.7f, kResultMargin = 0.15f;
constexpr float kResultTurnSpan = -50.0f, kResultTurnBase = 25.0f, kRadPerDeg = 0.017453293f;
constexpr float kTextX = 0.5f, kHeadY = 0.916667f, kStepTextY = 0.166667f, kReadingY = 0.770833f;
constexpr float kMinX = 0.2f, kMaxX = 0.8f, kRotRowY = 0.791667f, kRotMidY = 0.854167f;
constexpr float kPosRowY = 0.25f, kPosMidY = 0.208333f, kPosCurY = 0.291667f;
constexpr float kClockY = 4.0f;
constexpr uint32_t kHeadColour = 0xFF00FF00;

const char* const kStepKeys[DIAG_CAL_STEP_RESULT + 1] = {"CONTR_CAL1", "CONTR_CAL2", "CONTR_CAL3",
                                                         "CONTR_CAL4", "CONTR_CAL5", "CONTR_CAL6",
                                                         "CONTR_CAL7"};

struct Calib {
  int step;
  float readings[DIAG_CAL_READINGS];
  int fromAttract;
  // A switch word set to 0 while the switch was held: its release is no press.
  int heldAtZero[INP_SW_COUNT];
};
Calib gCal;

void Zero(int sw) {
  int* w = &InpGetState()->sw[sw];
  gCal.heldAtZero[sw] = *w & 1;
  *w = 0;
}

// Presses of the switch since its word was set to 0; the word is set to 0 again when it moved
// (both start buttons' words are so taken each frame).
int TakePresses(int sw) {
  int w = InpGetState()->sw[sw];
  if (w == 0) return 0;
  int counted = w - (gCal.heldAtZero[sw] ? 2 : 0);
  int presses = counted > 0 ? (counted + 1) / 2 : 0;
  if (presses > 0 || counted <= 0) Zero(sw);
  return presses;
}

void KillPieces() {
  ObjKillDispByName(kMarker);
  ObjKillDispByName(kCross);
}

// A piece after the mark of the front 2-D layer, scaled, placed and turned about the view axis.
void MakePiece(const char* name, float scale, float x, float y, float turn) {
  Obj* mark = ObjFindMark(kPieceMark);
  if (!mark) return;
  ObjDisp* disp = nullptr;
  ObjVel* vel = nullptr;
  if (ObjCreateDispRes(DISPRES_GEOMETRY, name, name, nullptr, kPieceOptions, 0, &mark->lnk, 1,
                       kPieceShader, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 1, &disp, nullptr,
                       &vel, nullptr, nullptr, nullptr) < 0 ||
      !disp || !vel)
    return;
  vel->velFlags |= VELF_SCALE;
  vel->scale[0] = vel->scale[1] = scale;
  vel->scale[2] = 1.0f;
  vel->translation[0] = x, vel->translation[1] = y, vel->translation[2] = 0.0f;
  vel->angles[2] = turn;
}

void PlaceMarker() {
  float x = kCentreX, turn = 0.0f;
  switch (gCal.step) {
    case kStepPosLeft: x = kLeftX; break;
    case kStepPosRight: x = kRightX; break;
    case kStepRotOne: turn = kTurn; break;
    case kStepRotOther: turn = -kTurn; break;
    case DIAG_CAL_STEP_RESULT: {
      float rotation = 0, position = 0;
      JoystickGetPosition(&rotation, &position, nullptr);
      x = (position / kPercent * kResultSpan + kResultMargin) * kScreenW;
      turn = (rotation / kPercent * kResultTurnSpan + kResultTurnBase) * kRadPerDeg;
      break;
    }
    default: break;
  }
  MakePiece(kMarker, kMarkerScale, x, kCentreY, turn);
}

void DrawResult() {
  const float* c = AudCalibration();
  DiagKey(DIAG_WHITE, "CAL_ROT_MIN", DIAG_ALIGN_CENTRE, kMinX, kRotRowY, int(c[kCalRotMin]));
  DiagKey(DIAG_WHITE, "CAL_ROT_MAX", DIAG_ALIGN_CENTRE, kMaxX, kRotRowY, int(c[kCalRotMax]));
  DiagKey(DIAG_WHITE, "CAL_ROT_MID", DIAG_ALIGN_CENTRE, kTextX, kRotMidY, int(c[kCalRotMid]));
  DiagKey(DIAG_WHITE, "CAL_POS_MIN", DIAG_ALIGN_CENTRE, kMinX, kPosRowY, int(c[kCalPosMin]));
  DiagKey(DIAG_WHITE, "CAL_POS_MAX", DIAG_ALIGN_CENTRE, kMaxX, kPosRowY, int(c[kCalPosMax]));
  DiagKey(DIAG_WHITE, "CAL_POS_MID", DIAG_ALIGN_CENTRE, kTextX, kPosMidY, int(c[kCalPosMid]));
  int rawRot = 0, rawPos = 0;
  JoystickReadRaw(&rawRot, &rawPos);
  float position = 0;
  JoystickGetPosition(nullptr, &position, nullptr);
  DiagKey(DIAG_WHITE, "CAL_POS_CUR", DIAG_ALIGN_CENTRE, kTextX, kPosCurY, rawPos, int(position));
}

void Finish() {
  KillPieces();
  gCal.step = DIAG_CAL_STEP_DONE;
  if (!gCal.fromAttract) {
    DiagBackToPage(DIAG_PG_MAIN_MENU);
    return;
  }
  DiagKillMenuTexts();
  DiagSetDrawFunction(nullptr);
  DiagSetUpdateFunction(nullptr);
  DiagKillMenuObjects();
  GConSetLatch(1);
  DiagRestoreWideFont();
  gCal.fromAttract = 0;
  SysLog("DiagCalibrationPoll(): the calibration is stored, the attract loop goes on\n");
}

void TakeReading() {
  int rotation = 0, position = 0;
  JoystickReadRaw(&rotation, &position);
  int s = gCal.step;
  gCal.readings[s] = float(s < kReadingsRot ? position : rotation);
  SysLog("DiagCalibrationPoll(): step %d reads %d\n", s, int(gCal.readings[s]));
  if (s != kStepRotCentre) return;
  const float* r = gCal.readings;
  JoystickSetCalibration(r[kStepRotOne], r[kStepRotOther], r[kStepRotCentre], r[kStepPosLeft],
                         r[kStepPosRight], r[kStepPosCentre]);
  AudSetDirty(AUD_BLK_CALIBRATION);
  AudSaveAll();
  SysLog("DiagCalibrationPoll(): calibration %d %d %d, %d %d %d\n", int(r[kStepRotOne]), int(r[kStepRotOther]),
         int(r[kStepRotCentre]), int(r[kStepPosLeft]), int(r[kStepPosRight]), int(r[kStepPosCentre]));
}

}  // namespace

int DiagCalibrationItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagClearInputCallbacks();
  for (int sw : {INP_SW_START1, INP_SW_START2, INP_SW_TEST}) Zero(sw);
  DiagSetDrawFunction(DiagCalibrationDraw);
  gCal.step = kStepPosLeft;
  DiagSetUpdateFunction(DiagCalibrationPoll);
  return 0;
}

void DiagCalibrationPoll() {
  if (gCal.step >= DIAG_CAL_STEP_DONE) return;
  int starts = TakePresses(INP_SW_START1) + TakePresses(INP_SW_START2);
  if (starts > 0) {
    if (gCal.step == DIAG_CAL_STEP_RESULT) {
      Finish();
      return;
    }
    TakeReading();
    gCal.step++;
    return;
  }
  if (TakePresses(INP_SW_TEST) == 0) return;
  // The axis is read again from its first end.
  if (gCal.step == kStepPosCentre) gCal.step = kStepPosLeft;
  else if (gCal.step == kStepRotCentre) gCal.step = kStepRotOne;
}

void DiagCalibrationDraw() {
  DiagKillMenuTexts();
  DiagUseLabelFont();
  KillPieces();
  MakePiece(kCross, kCrossScale, kCentreX, kCentreY, 0.0f);
  PlaceMarker();
  int step = gCal.step <= DIAG_CAL_STEP_RESULT ? gCal.step : DIAG_CAL_STEP_RESULT;
  DiagKey(kHeadColour, "CONTR_CAL_HEAD", DIAG_ALIGN_CENTRE, kTextX, kHeadY);
  DiagKey(DIAG_WHITE, kStepKeys[step], DIAG_ALIGN_CENTRE, kTextX, kStepTextY);
  if (step == DIAG_CAL_STEP_RESULT) {
    DrawResult();
  } else {
    int rotation = 0, position = 0;
    JoystickReadRaw(&rotation, &position);
    DiagKey(DIAG_WHITE, "CURR_READING", DIAG_ALIGN_CENTRE, kTextX, kReadingY,
            step < kReadingsRot ? position : rotation);
  }
  DiagDrawClock(kClockY);
}

int DiagStartFromAttract() {
  if (ProcControl(nullptr, PROC_OP_ID_EXISTS, DIAG_PROC_ID)) return 0;
  GameClearWorld(0);
  GameRestartClock();
  gCal.fromAttract = 1;
  // The caller, the attract loop, is the running process: the group kill spares it.
  GameKillProcGroup2();
  GameSetCabMode(CAB_MODE_OPERATOR);
  JammaOp(JAMMAOP_H_AFTER_C);
  DiagRememberWideFont();
  for (const char* text : kAttractLoads) respExecString(text);
  GunOp(GUN_OP_DISABLE_BOTH, 0, 0, 0);
  DiagH().sndSetVolume(AdjGet(ADJ_GAME_VOLUME));
  ObjSetMark("cam2d");
  int rc = DiagMakeMenuObjects();
  if (rc < 0) {
    SysLog("DiagStartFromAttract(): the calibration screen could not be made (%d)\n", rc);
    DiagKillMenuObjects();
    DiagRestoreWideFont();
    gCal.fromAttract = 0;
    AtStart();
    return rc;
  }
  DiagSetDrawFunction(DiagCalibrationDraw);
  DiagSetUpdateFunction(DiagCalibrationPoll);
  SysLog("DiagStartFromAttract(): no calibration is stored, the calibration screen is open\n");
  DiagCalibrationItem(DIAG_EV_SELECT, nullptr);
  return 0;
}

int DiagHandOver() { return gCal.fromAttract; }
int DiagCalibrationStep() { return gCal.step; }
const float* DiagCalibrationReadings() { return gCal.readings; }
void DiagCalibrationReset() { gCal = Calib{}; }
