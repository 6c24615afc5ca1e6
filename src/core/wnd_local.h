// Insides of the window module shared by its files.
#pragma once

void WndVsyncReset();
// Waits for the vertical blank when the sync works, else paces the frame by time.
void WndVsyncWait();
void WndJoyReset();
int WndPostEvent(int code, const void* data);
int WndDisplayReachable(const char* name);
// The joystick's device requests; tests stand in for a joystick driver here (null: ioctl).
typedef int (*WndJoyIoctlFn)(int fd, unsigned long request, void* arg);
void WndJoySetIoctl(WndJoyIoctlFn fn);

// The keys the window holds down, by slot: a key's server code, or past the codes the text of a
// key no code types.
enum { WND_KEY_CODES = 256, WND_KEY_SLOTS = 2 * WND_KEY_CODES };
struct WndKeysDown {
  unsigned char down[WND_KEY_SLOTS];
};
typedef struct _XDisplay Display;
// The slot of a key's text as GLUT gives it: the code of the key that types the text, so that a
// key pressed with Shift and let go without it is still one key.
int WndKeySlot(Display* dpy, unsigned char text);
// Whether a press (down) or release of the key in slot is passed on and changes its state: a
// press of a key already down is the server's repeat of a held key, and a release of one not down
// (pressed before the window had the keyboard) is no key at all.
bool WndKeyTake(WndKeysDown* keys, int slot, bool down);
