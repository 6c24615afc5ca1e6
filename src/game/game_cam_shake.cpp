// The camera shake of the script command fcCamShake: a process that moves the first camera's 2-D
// offset in eight steps a repeat and puts it back when it ends.
#include "core/proc.h"
#include "game/gcon.h"
#include "objects/cam.h"
#include "objects/obj.h"

namespace {

// The shake settings; this game leaves both at 0 (strength 0.2, one repeat).
int gShakeLevel;
int gShakeCount;
constexpr float kShakeStrength[] = {0.5f, 1.0f, 3.0f, 5.0f};  // levels 1 to 4
constexpr float kShakeOther = 0.2f;
constexpr float kShakeMoves[8][2] = {{0.5f, 0.2f}, {-0.3f, -0.3f}, {0.2f, 0.4f}, {-0.3f, -0.3f},
                                     {0.3f, 0.5f}, {-0.3f, -0.3f}, {0.2f, 0.1f}, {-0.3f, -0.3f}};
enum { SHAKE_SLEEP_PASSES = 2, SHAKE_BOOST_EVERY = 4 };

float* CamOffset() {
  Obj* cam = ObjFindFirstCam();
  return cam ? reinterpret_cast<ObjCam*>(cam)->eyeOffset[0] : nullptr;
}

}  // namespace

void mCamShakeProc(Proc* self) {
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(GameCamShakeEnd));
  float b = gShakeLevel >= 1 && gShakeLevel <= 4 ? kShakeStrength[gShakeLevel - 1] : kShakeOther;
  int repeats = gShakeCount < 1 ? 1 : gShakeCount;
  for (int i = 0; i < repeats; i++) {
    if (i % SHAKE_BOOST_EVERY == 0) b += 1.0f;
    for (const auto& m : kShakeMoves) {
      ProcControl(self, PROC_OP_SLEEP_PASSES, SHAKE_SLEEP_PASSES);
      if (float* off = CamOffset()) {
        off[0] += m[0] * b;
        off[1] += m[1] * b;
      }
    }
  }
}

void GameCamShakeEnd(Proc*) {
  if (float* off = CamOffset()) off[0] = off[1] = 0.0f;
}

// A shake already running goes on alone: a second process of the id would be refused as a fault.
int GameCamShakeStart() {
  if (ProcFindById(GAME_CAM_SHAKE_ID)) return 0;
  return ProcCreate(nullptr, "mCamShakeProc", GAME_CAM_SHAKE_STACK, 0, GAME_CAM_SHAKE_ID,
                    mCamShakeProc);
}
