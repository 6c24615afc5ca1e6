// xkeys [+MS | KEYS]...: waits for the first top-level window on $DISPLAY (at most 60 s), gives it
// the keyboard, then works through the arguments in turn: "+MS" waits MS milliseconds, any other
// argument taps each of its characters as a key (held 80 ms, 150 ms apart), a capital with Shift
// held so the game sees it as typed. Example, a paid game:
//   xkeys +6000 1111 s
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// A key is held over a few frames: the game reads some switches (the test switch) as held, not
// as pressed, once a frame.
constexpr useconds_t kHoldUs = 80 * 1000;
constexpr useconds_t kGapUs = 150 * 1000;

static void Tap(Display* dpy, char c) {
  char name[2] = {c, 0};
  KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(name));
  if (!code) {
    fprintf(stderr, "xkeys: no key for '%c'\n", c);
    return;
  }
  // The keysym of a letter names its key, not its case: a capital needs Shift down around it.
  KeyCode shift = c >= 'A' && c <= 'Z' ? XKeysymToKeycode(dpy, XK_Shift_L) : 0;
  if (shift) XTestFakeKeyEvent(dpy, shift, True, 0);
  XTestFakeKeyEvent(dpy, code, True, 0);
  XFlush(dpy);
  usleep(kHoldUs);
  XTestFakeKeyEvent(dpy, code, False, 0);
  if (shift) XTestFakeKeyEvent(dpy, shift, False, 0);
  XFlush(dpy);
  usleep(kGapUs);
}

int main(int argc, char** argv) {
  Display* dpy = nullptr;
  for (int i = 0; i < 600 && !dpy; i++)
    if (!(dpy = XOpenDisplay(nullptr))) usleep(100 * 1000);
  if (!dpy) {
    fprintf(stderr, "xkeys: no display\n");
    return 1;
  }
  Window w = 0;
  for (int i = 0; i < 600 && !(w = FirstWindow(dpy)); i++) usleep(100 * 1000);
  if (!w) {
    fprintf(stderr, "xkeys: no window\n");
    return 1;
  }
  XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
  XFlush(dpy);
  for (int a = 1; a < argc; a++) {
    if (argv[a][0] == '+') usleep(useconds_t(atoi(argv[a] + 1)) * 1000);
    else
      for (const char* p = argv[a]; *p; p++) Tap(dpy, *p);
  }
  XCloseDisplay(dpy);
  return 0;
}
