// Video sync. Every GLX entry point is fetched and checked before use, and the swap-interval call
// runs under an X error handler: Mesa under Xvfb offers neither a sync counter nor a swap control,
// and an X error there must not end the process. Without either, frames are paced by time.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "core/wnd_local.h"

#define WND_FRAME_US 16667u
#define WND_VSYNC_WAIT_MS 17
#define WND_VSYNC_PROBE_MS 64

typedef int (*GetVideoSyncFn)(unsigned int* count);
typedef int (*SwapIntervalFn)(int interval);

static WndVsyncState g_vsync;
static GetVideoSyncFn g_getVideoSync;

WndVsyncState* WndGetVsync() { return &g_vsync; }

void WndVsyncReset() {
  memset(&g_vsync, 0, sizeof(g_vsync));
  g_vsync.enabled = 1;
  g_getVideoSync = nullptr;
}

static bool HasGlxExtension(const char* name) {
  Display* dpy = glXGetCurrentDisplay();
  if (!dpy) return false;
  const char* ext = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
  if (!ext) return false;
  size_t n = strlen(name);
  for (const char* p = ext; (p = strstr(p, name)) != nullptr; p += n)
    if ((p == ext || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
  return false;
}

static void* GlxProc(const char* extension, const char* name) {
  if (!HasGlxExtension(extension)) return nullptr;
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

int WndVsyncProbe() {
  const char* env = getenv("__GL_SYNC_TO_VBLANK");
  g_vsync.driverSyncs = (env && strcmp(env, "0") != 0) ? 1 : 0;
  g_vsync.working = 0;
  GetVideoSyncFn fn =
      reinterpret_cast<GetVideoSyncFn>(GlxProc("GLX_SGI_video_sync", "glXGetVideoSyncSGI"));
  unsigned int first = 0, now = 0;
  if (fn && fn(&first) == 0) {
    uint64_t deadline = SysTimeMsRealtime() + WND_VSYNC_PROBE_MS;
    while (SysTimeMsRealtime() < deadline) {
      if (fn(&now) != 0) break;
      if (now != first) {
        g_vsync.working = 1;
        if (!g_vsync.firstSyncUs) g_vsync.firstSyncUs = SysTimeUs();
        break;
      }
      usleep(500);
    }
  }
  g_getVideoSync = g_vsync.working ? fn : nullptr;
  g_vsync.lastCounter = now;
  if (!g_vsync.working) SysLog("VidStart: glXGetVideoSyncSGI() not working\n");
  return g_vsync.working;
}

static int g_xError;
static int CatchXError(Display*, XErrorEvent*) {
  g_xError = 1;
  return 0;
}

int WndSetSwapInterval(int interval) {
  Display* dpy = glXGetCurrentDisplay();
  SwapIntervalFn fn =
      reinterpret_cast<SwapIntervalFn>(GlxProc("GLX_SGI_swap_control", "glXSwapIntervalSGI"));
  if (!fn) fn = reinterpret_cast<SwapIntervalFn>(GlxProc("GLX_MESA_swap_control", "glXSwapIntervalMESA"));
  g_vsync.swapInterval = 0;
  if (!dpy || !fn) return -1;
  XSync(dpy, False);
  g_xError = 0;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(CatchXError);
  int rc = fn(interval);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  if (rc != 0 || g_xError) return -1;
  g_vsync.swapInterval = 1;
  return 0;
}

// Waits for the counter to move, at most 17 ms; a frame that already took a refresh goes on.
static void WaitForCounter() {
  unsigned int start = 0, now = 0;
  if (g_getVideoSync(&start) != 0) return;
  uint64_t deadline = SysTimeMsRealtime() + WND_VSYNC_WAIT_MS;
  for (;;) {
    if (SysTimeMsRealtime() > deadline) {
      g_vsync.timeouts++;
      return;
    }
    if (g_getVideoSync(&now) != 0) return;
    if (now != start) {
      g_vsync.syncs++;
      g_vsync.lastCounter = now;
      return;
    }
    if (g_vsync.frameCap && SysTimeUs() - g_vsync.lastSwapUs >= 17000) {
      g_vsync.timeouts++;
      return;
    }
  }
}

void WndVsyncWait() {
  if (g_vsync.working && g_vsync.enabled && !g_vsync.driverSyncs && g_getVideoSync) {
    WaitForCounter();
    return;
  }
  if (g_vsync.working || g_vsync.swapInterval || g_vsync.driverSyncs) return;
  // Nothing paces the swap: keep to about 60 frames a second by time.
  uint64_t since = SysTimeUs() - g_vsync.lastSwapUs;
  if (g_vsync.lastSwapUs && since < WND_FRAME_US) usleep(useconds_t(WND_FRAME_US - since));
}
