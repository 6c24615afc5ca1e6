// The GLUT window: plain or full screen, the reshape callback and the swap at the end of a frame.
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "core/wnd_local.h"

static WndState g_wnd;
static WndEventFn g_eventHook;
// The keyboard's keys as the window has passed them on, and the connection that names them.
static WndKeysDown g_keys;
static Display* g_keyDisplay;

WndState* WndGetState() { return &g_wnd; }
void WndSetEventHook(WndEventFn fn) { g_eventHook = fn; }

int WndPostEvent(int code, const void* data) { return g_eventHook ? g_eventHook(code, data) : 0; }

// Mesa's software rasterizer starts a thread per processor and wakes every one of them each time
// a frame's work changes target (a bloom pass, the composite, the swap), whatever the size of the
// target: past this many the main thread spends more on the wake-ups than the threads save it at
// the cabinet's resolutions. Set at the window layer's start, before the driver starts and before
// the process's threads run (setenv beside a getenv in another thread is unsafe), and only where
// nobody chose a count.
static constexpr long kDriverThreadsMax = 6;

static void WndLimitDriverThreads() {
  if (getenv("LP_NUM_THREADS")) return;
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  if (cpus <= kDriverThreadsMax) return;
  char count[16];
  snprintf(count, sizeof(count), "%ld", kDriverThreadsMax);
  setenv("LP_NUM_THREADS", count, 0);
}

// The library Mesa's software rasterizer builds its shaders with. Its static constructors, run as
// the driver loads, are spread over all of its code, and each page touched maps the 64 KB around
// it: most of the library stays resident, and every shader build maps in another 25 MB or so,
// for the life of the process, although only a build runs that code. Its code pages are handed
// back after each frame and each console line, and after texture uploads, which a long loading
// frame holds many of (MemReleaseRanges). Where nothing is resident that costs a microsecond.
// Its read-only data (the instruction tables a build walks, its symbols) goes with the code: it
// stayed resident at rest, 8 MB of it.
static constexpr char kDriverCompilerLibrary[] = "libLLVM";
static constexpr int kDriverCodeRanges = 8;
static MemRange g_driverCode[kDriverCodeRanges];
static int g_driverCodeCount = -1;  // -1 until looked for with a driver loaded

void WndReleaseDriverCode() {
  if (g_driverCodeCount < 0) {
    if (!glXGetCurrentContext()) return;
    int text = MemFindLibraryText(kDriverCompilerLibrary, g_driverCode, kDriverCodeRanges);
    if (text < 0) text = 0;
    int data = MemFindLibraryReadOnly(kDriverCompilerLibrary, g_driverCode + text, kDriverCodeRanges - text);
    g_driverCodeCount = text + (data > 0 ? data : 0);
  }
  MemReleaseRanges(g_driverCode, g_driverCodeCount);
}

// Every library's code and read-only data: what the start-up's static constructors and one-time work touched (the
// cipher, XML, image and physics libraries, the driver's own set-up) stays resident otherwise.
// Looked up each time (libraries may load later); a frame's own code faults back in at once.
static constexpr char kLibraryMark[] = ".so";
static constexpr int kLibraryRanges = 512;
static constexpr unsigned kLibraryReleaseFrames = 300;  // 5 s at 60 frames a second

void WndReleaseLibraryCode() {
  static MemRange ranges[kLibraryRanges];
  int n = MemFindLibraryText(kLibraryMark, ranges, kLibraryRanges);
  if (n > 0) MemReleaseRanges(ranges, n);
  n = MemFindLibraryReadOnly(kLibraryMark, ranges, kLibraryRanges);
  if (n > 0) MemReleaseRanges(ranges, n);
}

int WndInit() {
  WndLimitDriverThreads();
  memset(&g_wnd, 0, sizeof(g_wnd));
  WndVsyncReset();
  WndJoyReset();
  WndJoyOpen();
  return 0;
}

int WndReset(int) {
  g_wnd.heldKey = 0;
  g_keys = {};
  return 0;
}

void WndStop() { g_wnd.ready = 0; }

void WndPostHeldKey() {
  if (g_wnd.heldKey) WndPostEvent(g_wnd.heldKey | INP_EV_RELEASE, nullptr);
}

static void WndReshape(int width, int height) { glViewport(0, 0, width, height); }

// Shift, control and alt ride on the event code as 0x100, 0x200 and 0x400.
static int WndModifierBits() {
  int m = glutGetModifiers();
  return ((m & GLUT_ACTIVE_SHIFT) ? INP_MOD_SHIFT : 0) | ((m & GLUT_ACTIVE_CTRL) ? INP_MOD_CTRL : 0) |
         ((m & GLUT_ACTIVE_ALT) ? INP_MOD_ALT : 0);
}

// A key's press and release go to the input layer as the key's text, the server's repeats of a
// held key left out: a coin key held down inserts one coin.
static void WndKey(unsigned char key, int code) {
  if (!WndKeyTake(&g_keys, WndKeySlot(g_keyDisplay, key), code == INP_EV_KEY_DOWN)) return;
  char text[2] = {char(key), 0};
  WndPostEvent(code | WndModifierBits(), text);
}
static void WndKeyDown(unsigned char key, int, int) { WndKey(key, INP_EV_KEY_DOWN); }
static void WndKeyUp(unsigned char key, int, int) { WndKey(key, INP_EV_KEY_UP); }

// The server is asked to send a held key's repeats as presses alone, which the key states drop;
// then every release is a real one and GLUT is to pass them all on. GLUT's own way of leaving
// repeats out looks at the keyboard when it reads a release and drops the release and the next
// press when the key is down by then: on a slow frame, a second tap of the key, which is lost.
// A server that cannot mark its repeats keeps GLUT's way.
static void WndKeyRepeats() {
  g_keys = {};
  g_keyDisplay = glXGetCurrentDisplay();
  Bool marked = False;
  if (g_keyDisplay) XkbSetDetectableAutoRepeat(g_keyDisplay, True, &marked);
  glutIgnoreKeyRepeat(marked ? 0 : 1);
  if (!marked) SysLog("WndOpen(): the server does not mark its key repeats\n");
}

// The mouse is player 1's pointer: its place in window pixels, its left, middle and right
// buttons the pointer buttons 1, 2 and 3 (press codes 2, 6 and 4), which the input layer mirrors
// onto player 1's buttons with the pointer's place as their aim.
enum { WND_MOUSE_LEFT = 2, WND_MOUSE_RIGHT = 4, WND_MOUSE_MIDDLE = 6 };
static void WndPointer(int x, int y) {
  const int at[2] = {x, y};
  WndPostEvent(INP_EV_POINTER, at);
}
static void WndMouse(int button, int state, int x, int y) {
  WndPointer(x, y);
  int code = button == GLUT_LEFT_BUTTON     ? WND_MOUSE_LEFT
             : button == GLUT_MIDDLE_BUTTON ? WND_MOUSE_MIDDLE
             : button == GLUT_RIGHT_BUTTON  ? WND_MOUSE_RIGHT
                                            : 0;  // the wheel's steps press nothing
  if (code) WndPostEvent((state == GLUT_UP ? code + INP_EV_RELEASE : code) | WndModifierBits(), nullptr);
}

// The display GLUT will use: DISPLAY when set, else display 0.0 of this machine. It is opened
// once here because freeglut ends the process inside glutInit when it cannot reach it.
static const char* WndDisplayName() {
  const char* d = getenv("DISPLAY");
  return (d && d[0]) ? d : ":0.0";
}

// 1 when the display opens and offers GLX, 0 when it does not open, -1 without GLX: freeglut
// ends the process inside glutInit in both failing cases.
int WndDisplayReachable(const char* name) {
  Display* dpy = XOpenDisplay(name);
  if (!dpy) return 0;
  int errorBase = 0, eventBase = 0;
  int glx = glXQueryExtension(dpy, &errorBase, &eventBase);
  XCloseDisplay(dpy);
  return glx ? 1 : -1;
}

static bool g_glutUp;


static int WndCreate(int width, int height, int fullScreen) {
  if (fullScreen) {
    char mode[64];
    snprintf(mode, sizeof(mode), "%dx%d:32@60", width, height);
    glutGameModeString(mode);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) {
      int id = glutEnterGameMode();
      if (id > 0 && glutGameModeGet(GLUT_GAME_MODE_ACTIVE)) return id;
    }
    // No mode switch on this display (Xvfb among them): a window that covers the screen instead.
    int id = glutCreateWindow("Velquar");
    if (id > 0) glutFullScreen();
    return id;
  }
  return glutCreateWindow("Velquar");
}

int WndOpen(int width, int height, int fullScreen) {
  if (g_wnd.ready) return 0;
  const char* display = WndDisplayName();
  int reach = WndDisplayReachable(display);
  if (reach <= 0) {
    if (reach == 0) SysLog("WndOpen(): cannot open display %s\n", display);
    else SysLog("WndOpen(): display %s has no GLX\n", display);
    return -1;
  }
  g_wnd.fullScreen = fullScreen ? 1 : 0;
  if (!g_glutUp) {
    static char name[] = "quendle";
    static char opt[] = "-display";
    static char disp[256];
    snprintf(disp, sizeof(disp), "%s", display);
    char* argv[] = {name, opt, disp, nullptr};
    int argc = 3;
    glutInit(&argc, argv);
    g_glutUp = true;
  }
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH | GLUT_STENCIL);
  glutInitWindowSize(width, height);
  glutInitWindowPosition(0, 0);
  int id = WndCreate(width, height, g_wnd.fullScreen);
  if (id <= 0) {
    SysLog("WndOpen(): cannot create the window\n");
    return -2;
  }
  g_wnd.windowId = id;
  g_wnd.width = width;
  g_wnd.height = height;
  glutSetWindow(id);
  glutSetCursor(GLUT_CURSOR_NONE);
  glutReshapeFunc(WndReshape);
  WndKeyRepeats();
  glutKeyboardFunc(WndKeyDown);
  glutKeyboardUpFunc(WndKeyUp);
  glutMouseFunc(WndMouse);
  glutMotionFunc(WndPointer);
  glutPassiveMotionFunc(WndPointer);
  g_wnd.ready = 1;
  return 0;
}

void WndSwapBuffers() {
  glFlush();
  WndVsyncWait();
  WndGetVsync()->lastSwapUs = SysTimeUs();
  glutSwapBuffers();
  static unsigned frames;
  if (++frames % kLibraryReleaseFrames == 0) WndReleaseLibraryCode();
  else WndReleaseDriverCode();
}
