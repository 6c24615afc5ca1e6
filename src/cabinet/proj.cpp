// The projector front: detection (Epson first, then Mitsubishi), dispatch to the attached one,
// the link closed after any failure, and one lock around each call.
#include <cmath>
#include <cstdio>
#include <mutex>

#include "cabinet/proj_local.h"
#include "core/base/thread.h"

namespace {

// Not recursive: Detect and CloseLocked expect the caller to hold it and must not take it
// themselves.
std::mutex g_lock;
int g_type = PROJ_NONE;
ProjSleepFn g_sleep = SleepMs;

int Detect() {
  g_type = PROJ_NONE;
  printf("qndn_projector: Looking for an Epson USB projector...\n");
  if (EpsonOpen() == 0) {
    g_type = PROJ_EPSON;
    return 0;
  }
  printf("qndn_projector: Looking for a Mitsubishi RS232 projector...\n");
  if (MitsubishiOpen() == 0) {
    g_type = PROJ_MITSUBISHI;
    return 0;
  }
  return PROJ_FAIL;
}

int CloseLocked() {
  if (g_type == PROJ_EPSON) EpsonClose();
  else if (g_type == PROJ_MITSUBISHI) MitsubishiClose();
  g_type = PROJ_NONE;
  return 0;
}

// Runs one operation under the lock, detecting a projector first if none is attached. The lock is
// held for the whole exchange, pauses included, so other callers wait.
int Call(int op, int value = 0) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_type == PROJ_NONE && Detect() < 0) {
    CloseLocked();
    return PROJ_FAIL;
  }
  int r = g_type == PROJ_EPSON ? EpsonOp(op, value) : MitsubishiOp(op, value);
  // Compares with PROJ_FAIL and not with zero, because negative results such as a brightness of
  // -24 are valid. A value the driver refuses also returns PROJ_FAIL, so it closes the link too.
  if (r == PROJ_FAIL) CloseLocked();
  return r;
}

// Adding or subtracting a half before truncating sends 2.5 to 3 and -2.5 to -3.
int Nearest(float x) { return int(x > 0 ? std::floor(x + 0.5f) : std::ceil(x - 0.5f)); }

}  // namespace

// Runs inside Call with g_lock held, so taking that lock here would deadlock.
int ProjSleep(int ms) { return g_sleep(ms); }
void ProjSetSleep(ProjSleepFn fn) { g_sleep = fn ? fn : SleepMs; }

// The ends -24 and 24 become 0 and 250, and 0 becomes 125. ProjEpsonValue turns these back into
// -24, 24 and 0.
int ProjEpsonRaw(int v) { return Nearest(float(v) * 5.222f + 124.905f); }
int ProjEpsonValue(int r) { return Nearest(float(r) / 5.222f - 23.928f); }
int ProjEpsonKeystoneRaw(int v) {
  int r = Nearest(float(v) * 2.12f + 126.62f);
  // The clamp matters at both ends: 60 rounds to 254 and is cut to 253, while -60 rounds to -1 and
  // is raised to 0.
  return r < 0 ? 0 : r > 253 ? 253 : r;
}
int ProjEpsonKeystoneValue(int r) {
  int v = Nearest(float(r) / 2.113f - 59.8135f);
  // Raw values above 253 can land outside the scale: 255 gives 61, which is cut to 60.
  return v < -60 ? -60 : v > 60 ? 60 : v;
}

// Searches afresh even when a projector is already known, unlike Call, which keeps the one it has.
int qndn_projector() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (Detect() == 0) return 0;
  CloseLocked();
  return PROJ_FAIL;
}
int qndn_projector_close() {
  std::lock_guard<std::mutex> hold(g_lock);
  return CloseLocked();
}
int qndn_projector_reset() {
  std::lock_guard<std::mutex> hold(g_lock);
  // A Mitsubishi is left alone and reported as a success. With no projector attached the Epson
  // reset is still tried, since EpsonReset opens the link itself.
  if (g_type == PROJ_MITSUBISHI) return 0;
  int r = EpsonReset();
  // EpsonReset leaves its link closed, so the type is cleared to make the next call detect again.
  g_type = PROJ_NONE;
  return r;
}
int qndn_projector_type() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_type;
}
int qndn_projector_probe() { return Call(PO_PROBE); }
int qndn_projector_power_on() { return Call(PO_POWER_ON); }
int qndn_projector_power_off() { return Call(PO_POWER_OFF); }
int qndn_projector_get_power() { return Call(PO_GET_POWER); }
int qndn_projector_get_brightness() { return Call(PO_GET_BRIGHT); }
int qndn_projector_set_brightness(int v) { return Call(PO_SET_BRIGHT, v); }
int qndn_projector_brightness_up() { return Call(PO_BRIGHT_UP); }
int qndn_projector_brightness_down() { return Call(PO_BRIGHT_DOWN); }
// The limits go through Call like everything else, so asking for one can start a detection.
int qndn_projector_brightness_min() { return Call(PO_BRIGHT_MIN); }
int qndn_projector_brightness_max() { return Call(PO_BRIGHT_MAX); }
int qndn_projector_get_contrast() { return Call(PO_GET_CONTRAST); }
int qndn_projector_set_contrast(int v) { return Call(PO_SET_CONTRAST, v); }
int qndn_projector_contrast_up() { return Call(PO_CONTRAST_UP); }
int qndn_projector_contrast_down() { return Call(PO_CONTRAST_DOWN); }
int qndn_projector_contrast_min() { return Call(PO_CONTRAST_MIN); }
int qndn_projector_contrast_max() { return Call(PO_CONTRAST_MAX); }
int qndn_projector_get_keystone() { return Call(PO_GET_KEY); }
int qndn_projector_set_keystone(int v) { return Call(PO_SET_KEY, v); }
int qndn_projector_keystone_up() { return Call(PO_KEY_UP); }
int qndn_projector_keystone_down() { return Call(PO_KEY_DOWN); }
int qndn_projector_keystone_min() { return Call(PO_KEY_MIN); }
int qndn_projector_keystone_max() { return Call(PO_KEY_MAX); }
int qndn_projector_lamp_normal() { return Call(PO_LAMP_NORMAL); }
int qndn_projector_lamp_low() { return Call(PO_LAMP_LOW); }
int qndn_projector_get_lamp_mode() { return Call(PO_GET_LAMP_MODE); }
int qndn_projector_get_lamp_hours() { return Call(PO_GET_LAMP_HOURS); }
int qndn_projector_get_autokeystone() { return Call(PO_GET_AUTOKEY); }
int qndn_projector_autokeystone_on() { return Call(PO_AUTOKEY_ON); }
int qndn_projector_autokeystone_off() { return Call(PO_AUTOKEY_OFF); }
int qndn_projector_set_colour_mode(int m) { return Call(PO_SET_CMODE, m); }
int qndn_projector_get_colour_mode() { return Call(PO_GET_CMODE); }
int qndn_projector_get_error() { return Call(PO_GET_ERROR); }

// Does not detect: the text depends on the projector attached now. Once a failure has closed the
// link, every code reads as unknown.
const char* qndn_projector_error_text(int code) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_type == PROJ_EPSON) return EpsonErrorText(code);
  if (g_type == PROJ_MITSUBISHI) return "No Error";
  return "UNKNOWN ERROR";
}
