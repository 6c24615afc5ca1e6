// The screen: the table of screen modes, the GLUT window or full-screen game mode, the swap that
// waits for the vertical blank, the video-sync state, and the joystick device "/dev/js0".
#pragma once
#include <cstdint>

#include "core/cabinet_codes.h"

#define FB_MODE_COUNT 16
#define FB_MODE_DEFAULT 4

struct FbMode {
  const char* name;
  int width;
  int height;
};

// Screen modes.
int FbInit();
int FbReset(int arg);
int FbClose();
const FbMode* FbModeAt(int index);   // null outside 0..15
int FbModeByName(const char* name);  // index, or -1 when the name is not in the table
// Fault reported by the frame-buffer modes.
enum { FB_FAULT_BAD_MODE = 1017 };  // a screen-mode index outside the table
int FbSetMode(int index);            // index above 15: SysLockup FB_FAULT_BAD_MODE and -1
int FbGetMode();                     // -1 until a mode is selected
void FbGetSize(int* width, int* height);

// Window state; WndGetState hands it to the renderer and the camera matrices.
struct WndState {
  uint8_t ready;       // 1 while the window is open and may be drawn to
  uint8_t stop;        // the joystick polls return -1 while set
  uint8_t fullScreen;  // game mode (or its full-screen fallback) vs plain window
  int width;
  int height;
  int windowId;
  int heldKey;         // input event code of a held key, 0 = none
};

// Video-sync state: the renderer's start-up probe fills the flags, the swap keeps the counters.
struct WndVsyncState {
  uint8_t working;      // the sync counter was seen to advance
  uint8_t enabled;      // the display's vsync flag
  uint8_t frameCap;     // the display's frame-cap flag
  uint8_t driverSyncs;  // "__GL_SYNC_TO_VBLANK" set to something other than "0"
  uint8_t swapInterval; // the swap interval of 1 was accepted
  uint32_t syncs;
  uint32_t lastCounter;
  uint32_t timeouts;
  uint64_t lastSwapUs;
  uint64_t firstSyncUs; // SysTimeUs when the probe first saw the counter move; 0 never
};

int WndInit();
int WndReset(int arg);      // clears the held key
// Opens the window; negative when it cannot be made (no display among them), else 0.
int WndOpen(int width, int height, int fullScreen);
void WndStop();
WndState* WndGetState();
WndVsyncState* WndGetVsync();
// The swap, then WndReleaseDriverCode, and every 300th frame WndReleaseLibraryCode.
void WndSwapBuffers();
// Hands back the resident code pages of the software driver's shader compiler (nothing with a
// driver that has none, or before a context is current): call after work that may build shaders.
void WndReleaseDriverCode();
// Hands back the resident code pages of every loaded library (the compiler's among them): after
// one-time work such as the driver's start and the first loads.
void WndReleaseLibraryCode();
void WndPostHeldKey();

// Video sync: tests the GLX sync counter (it must move within 64 ms) and sets the swap interval,
// each guarded so that a driver without them (Mesa under Xvfb) falls back to timed frames.
// Returns 1 when the counter works, else 0.
int WndVsyncProbe();
int WndSetSwapInterval(int interval);  // 0 accepted, negative when refused or missing

// Input events leave the core through this hook; the input layer installs its poster at init.
typedef int (*WndEventFn)(int code, const void* data);
void WndSetEventHook(WndEventFn fn);
// The keyboard posts INP_EV_KEY_DOWN and INP_EV_KEY_UP with the key's text and its modifier
// bits, the joystick INP_EV_JOY with its three axes (core/cabinet_codes.h).

// Joystick device.
int WndJoyOpen();
int WndJoyClose();
int WndJoyPoll();
int WndJoyPoll2();          // the cabinet's entry; identical
int WndJoyDevice();         // descriptor, -1 when none
const float* WndJoyAxes();  // the last values of axes 0, 1 and 2
