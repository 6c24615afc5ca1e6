// The joystick device "/dev/js0": raw axis values (the driver's correction is switched off while
// it is open and restored at close) feed input event 73.
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "core/core.h"
#include "core/wnd_local.h"

#define JOY_DEVICE "/dev/js0"
#define JOY_MAX_AXES 64

static int g_joyFd = -1;
static float g_axes[3];
static int g_corrAxes;  // how many saved correction records are to be restored
static js_corr g_savedCorr[JOY_MAX_AXES];

static int JoyIoctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }
static WndJoyIoctlFn g_ioctl = JoyIoctl;

void WndJoySetIoctl(WndJoyIoctlFn fn) { g_ioctl = fn ? fn : JoyIoctl; }

void WndJoyReset() { memset(g_axes, 0, sizeof(g_axes)); }

int WndJoyDevice() { return g_joyFd; }
const float* WndJoyAxes() { return g_axes; }

int WndJoyOpen() {
  if (g_joyFd >= 0) return 0;
  char path[1024];
  if (SysRootPath(JOY_DEVICE, path, sizeof(path)) < 0) return 0;
  g_joyFd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  g_corrAxes = 0;
  if (g_joyFd < 0) return 0;
  unsigned char axes = 0;
  if (g_ioctl(g_joyFd, JSIOCGAXES, &axes) != 0 || axes == 0 || axes > JOY_MAX_AXES) return 0;
  if (g_ioctl(g_joyFd, JSIOCGCORR, g_savedCorr) != 0) return 0;
  js_corr raw[JOY_MAX_AXES];
  memcpy(raw, g_savedCorr, sizeof(raw));
  for (int i = 0; i < axes; i++) raw[i].type = JS_CORR_NONE;
  if (g_ioctl(g_joyFd, JSIOCSCORR, raw) == 0) g_corrAxes = axes;
  return 0;
}

int WndJoyClose() {
  if (g_joyFd < 0) return 0;
  // The correction is the device's setting for every program: give it back as it was found.
  if (g_corrAxes > 0) g_ioctl(g_joyFd, JSIOCSCORR, g_savedCorr);
  close(g_joyFd);
  g_joyFd = -1;
  g_corrAxes = 0;
  return 0;
}

int WndJoyPoll() {
  if (WndGetState()->stop) return -1;
  if (g_joyFd < 0) return 0;
  bool changed = false;
  for (int i = 0; i < 3; i++) {
    js_event ev;
    if (read(g_joyFd, &ev, sizeof(ev)) != ssize_t(sizeof(ev))) break;
    if ((ev.type & ~JS_EVENT_INIT) != JS_EVENT_AXIS || ev.number > 2) continue;
    float v = float(ev.value);
    if (g_axes[ev.number] != v) changed = true;
    g_axes[ev.number] = v;
  }
  if (changed) WndPostEvent(INP_EV_JOY, g_axes);
  return 0;
}

int WndJoyPoll2() { return WndJoyPoll(); }
