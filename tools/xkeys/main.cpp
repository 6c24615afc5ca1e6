// xkeys [+MS | KEYS]...: waits for the first top-level window on $DISPLAY (at most 60 s), gives it
// the keyboard, then works through the arguments in turn: "+MS" waits MS milliseconds, any other
// argument taps each of its characters as a key (held 80 ms, 150 ms apart), with Shift held for a
// character that needs it ('D', 'V', ':') so the game sees it as typed. Example, a paid game:
//   xkeys +6000 1111 s
// A character that no key of the display types is named on standard error and skipped; the exit
// status is then 1.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A key is held over a few frames: the game reads some switches (the test switch) as held, not
// as pressed, once a frame.
enum { kHoldMs = 80, kTapGapMs = 150, kPollMs = 100, kPolls = 600 };

static Window FirstWindow(Display* dpy) {
  Window root = DefaultRootWindow(dpy), parent = 0, *kids = nullptr, found = 0;
  unsigned n = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; i++) {
    XWindowAttributes wa;
    if (XGetWindowAttributes(dpy, kids[i], &wa) && wa.map_state == IsViewable && wa.c_class == InputOutput)
      found = kids[i];
  }
  if (kids) XFree(kids);
  return found;
}

// The key that types c, and whether it needs Shift: the character is on the key's second level.
// Printable ASCII characters are their own keysyms.
static bool KeyFor(Display* dpy, char c, KeyCode* code, bool* shift) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x20 || u > 0x7E) return false;
  KeySym sym = KeySym(u);
  *code = XKeysymToKeycode(dpy, sym);
  if (!*code) return false;
  *shift = XkbKeycodeToKeysym(dpy, *code, 0, 0) != sym && XkbKeycodeToKeysym(dpy, *code, 0, 1) == sym;
  return true;
}

static void Key(Display* dpy, KeyCode code, bool down) { XTestFakeKeyEvent(dpy, code, down ? True : False, 0); }

// False when no key types c.
static bool Tap(Display* dpy, char c) {
  KeyCode code = 0, shiftKey = XKeysymToKeycode(dpy, XK_Shift_L);
  bool shift = false;
  if (!KeyFor(dpy, c, &code, &shift) || (shift && !shiftKey)) {
    if (c >= 0x20 && c <= 0x7E) fprintf(stderr, "xkeys: no key for '%c'\n", c);
    else fprintf(stderr, "xkeys: no key for byte 0x%02X\n", unsigned(static_cast<unsigned char>(c)));
    return false;
  }
  if (shift) Key(dpy, shiftKey, true);
  Key(dpy, code, true);
  XFlush(dpy);
  usleep(kHoldMs * 1000);
  Key(dpy, code, false);
  if (shift) Key(dpy, shiftKey, false);
  XFlush(dpy);
  usleep(kTapGapMs * 1000);
  return true;
}

int main(int argc, char** argv) {
  Display* dpy = nullptr;
  for (int i = 0; i < kPolls && !dpy; i++)
    if (!(dpy = XOpenDisplay(nullptr))) usleep(kPollMs * 1000);
  if (!dpy) {
    fprintf(stderr, "xkeys: no display\n");
    return 1;
  }
  Window w = 0;
  for (int i = 0; i < kPolls && !(w = FirstWindow(dpy)); i++) usleep(kPollMs * 1000);
  if (!w) {
    fprintf(stderr, "xkeys: no window\n");
    return 1;
  }
  XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
  XFlush(dpy);
  int status = 0;
  for (int a = 1; a < argc; a++) {
    if (argv[a][0] == '+') usleep(useconds_t(atoi(argv[a] + 1)) * 1000);
    else
      for (const char* p = argv[a]; *p; p++)
        if (!Tap(dpy, *p)) status = 1;
  }
  XCloseDisplay(dpy);
  return status;
}
