// The tracker system: start and stop, the library settings, the log, and one tracking thread per
// player that turns each new camera frame into an aim sample.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

#include "gunshell/tracker/irt_record.h"

namespace {

enum {
  VERSION_MAJOR = 2,
  VERSION_MINOR = 3,
  VERSION_PATCH = 0,
  VERSION_TEXT = 16,
  LOG_TEXT = 1024,
  SETTLE_MS = 2000,     // start and stop leave the cameras and threads this long
  TICK_MS = 1,
  SILENCE_TICKS = 1000,  // about one second without a new frame
  W1_DELAY_MS = 1000,
  RESEND_FRAMES = 900,
  RESEND_CHANNELS = 2,  // channels 0 and 1 get their setting again
  JUMP_IGNORED = 4,     // jumps ignored in a row before a new place is believed
  NO_FRAME = -1,
};

constexpr float JUMP_STEP = 200;

std::mutex g_threadLock;  // start and stop
std::thread g_threads[IRT_PLAYERS];

void TrackingThread(int p) {
  IrtSystem& s = IrtGlobal();
  IrtPlayerState* r = IrtPlayer(p);
  int lastFrame = NO_FRAME, idle = 0, tick = 0, typeRead = 0;
  while (!s.stop.load()) {
    int frame = cmgr_get_frame_counter(p);
    if (frame != lastFrame) {
      lastFrame = frame;
      IrtRunAimFrame(p);
      idle = 0;
      if (r->w1Sent.load() == 0) {
        r->w1Sent = 1;
        TrkSleep(W1_DELAY_MS);
        cmgr_send_command(p, CMGR_CMD_W1, nullptr);
      }
      if (++tick >= RESEND_FRAMES) {
        for (int c = 0; c < RESEND_CHANNELS; c++) irt_sendGunOutput(p, c);
        tick = 0;
      }
      if (!typeRead) {
        int type = 0;
        cmgr_get_camera_type(p, &type);
        r->cameraType = type;
        if (type != 0) typeRead = 1;
      }
    }
    TrkSleep(TICK_MS);
    // Once per silence: the camera may have restarted and needs W1 and a fresh 'Z' check.
    if (++idle == SILENCE_TICKS) {
      r->w1Sent = 0;
      r->zReportMatch = 0;
      typeRead = 0;
    }
  }
}

}  // namespace

void IrtRecordAimSample(int p, int mode, int hasPoint, float x, float y) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return;
  if (!hasPoint || !std::isfinite(x) || !std::isfinite(y)) {
    r->aimStep = 0;
    r->aimInvalid = 1;
    r->aimLost = 1;
    r->lostFrames++;
    return;
  }
  IrtAimSample* h = r->history;
  int32_t keptFlag = h[0].flag.load();
  for (int i = IRT_HISTORY - 1; i > 0; i--) {
    h[i].xy.word.store(h[i - 1].xy.word.load());
    h[i].flag = h[i - 1].flag.load();
  }
  h[0].xy.Store(x, y);
  h[0].flag = mode == IRT_AIM_MODE_0 ? r->trackedOnly.load() : keptFlag;
  IrtPoint s1 = h[1].xy.Load();
  float step = std::hypot(x - s1.x, y - s1.y);
  r->aimStep = step;
  if (mode == IRT_AIM_MODE_0) {
    if (step > JUMP_STEP) {
      // A single far sample is more likely a mismatch than a move: believe it from the fifth.
      if (++r->jumpCount <= JUMP_IGNORED) h[0].xy.word.store(h[1].xy.word.load());
    } else {
      r->jumpCount = 0;
    }
  }
  r->aimLost = 0;
  r->lostFrames = 0;
  r->aimInvalid = 0;
}

// ---- System -------------------------------------------------------------------------------------

int irt_systemStart() {
  std::lock_guard<std::mutex> t(g_threadLock);
  IrtSystem& s = IrtGlobal();
  if (s.started.load()) return 1;  // one tracker at a time
  irdecide_start();
  irt_statusClear();
  cmgr_init(CMGR_FLAG_GUN_TABLE);
  for (int p = 0; p < IRT_PLAYERS; p++) IrtPlayerStart(p);
  TrkSleep(SETTLE_MS);
  s.stop = 0;
  s.started = 1;
  if (s.threadsEnabled.load())
    for (int p = 0; p < IRT_PLAYERS; p++) g_threads[p] = std::thread(TrackingThread, p);
  mo_mode_start();
  return 1;
}

int irt_systemStop() {
  std::lock_guard<std::mutex> t(g_threadLock);
  IrtSystem& s = IrtGlobal();
  s.stop = 1;
  if (!s.started.exchange(0)) return 0;
  TrkSleep(SETTLE_MS);
  // Joined rather than left running: no thread may touch the records past the stop.
  for (auto& th : g_threads)
    if (th.joinable()) th.join();
  mo_mode_stop();
  cmgr_quit();
  // Each frame frees its own spot records and saves its groups, so none are held here.
  irdecide_stop();
  return 0;
}

int irt_setThreadsEnabled(int flag) {
  IrtGlobal().threadsEnabled = flag;
  return flag;
}

int irt_systemSetCabinetType(int type) {
  if (type < 0 || type >= IRT_CABINET_TYPES) {
    TrkPrintf("irt_systemSetCabinetType error: bad cabinet type %i\n", type);
    return -1;
  }
  IrtGlobal().cabinetType = type;
  return 0;
}

int irt_getLedTable(const double (**out)[2]) {
  if (!out) return -1;
  *out = IrtLedTable(IrtGlobal().cabinetType.load());
  return 0;
}

const char* irt_getVersion() {
  static char text[VERSION_TEXT];
  static std::once_flag once;
  std::call_once(once, [] { snprintf(text, sizeof text, "%02i.%02i.%02i", VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH); });
  return text;
}

int irt_setLogCallback(IrtLogFn fn) {
  IrtGlobal().logCallback = fn;
  return 0;
}

int irt_log(const char* format, ...) {
  IrtLogFn fn = IrtGlobal().logCallback.load();
  if (!fn || !format) return 0;
  char text[LOG_TEXT];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  fn(text);
  return 0;
}
