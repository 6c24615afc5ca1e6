// The keyboard's presses and releases as the window passes them on: each key's down state, so
// that the server's repeat of a held key (a press with no release before it, once the server is
// asked to mark its repeats so) is dropped, and a release with no press before it too.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "core/wnd_local.h"

// The texts GLUT gives for keys that type no printable character.
struct WndControlKey {
  unsigned char text;
  KeySym sym;
};
static constexpr WndControlKey kControlKeys[] = {
    {8, XK_BackSpace}, {9, XK_Tab}, {13, XK_Return}, {27, XK_Escape}, {127, XK_Delete},
};
// Control with a letter types the letter's place in the alphabet, from 1.
static constexpr unsigned char kControlLetterLast = 26;

static KeySym WndTextSym(unsigned char text) {
  for (const WndControlKey& k : kControlKeys)
    if (k.text == text) return k.sym;
  if (text >= 1 && text <= kControlLetterLast) return KeySym(XK_a + text - 1);
  // Latin-1's printable characters are their own key symbols.
  return KeySym(text);
}

int WndKeySlot(Display* dpy, unsigned char text) {
  KeyCode code = dpy ? XKeysymToKeycode(dpy, WndTextSym(text)) : 0;
  return code ? int(code) : WND_KEY_CODES + text;
}

bool WndKeyTake(WndKeysDown* keys, int slot, bool down) {
  if (!keys || slot < 0 || slot >= WND_KEY_SLOTS) return true;
  unsigned char& held = keys->down[slot];
  if (down == (held != 0)) return false;
  held = down ? 1 : 0;
  return true;
}
