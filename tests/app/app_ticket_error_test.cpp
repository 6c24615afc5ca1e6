// The red ticket-error line over the attract: with a store seeded with a ticket error, 12 tickets
// owed and the payout switched off (so the start keeps the debt), the built binary shows
// "TIX_ERR_OWE" in opaque red at the top of its window; an unseeded store shows no such line.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/audits.h"
#include "process_fixture.h"
// After the fixture: Xutil's macros need Xlib's types.
#include <X11/Xutil.h>

namespace {

using namespace apptest;

// The store as the previous run left it: a ticket error with 12 tickets owed, payout off.
void SeedTicketError() {
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  AdjSet(ADJ_TICK_USE, 0, 1);
  AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = 12;
  AudCoinWords()[AUD_COIN_TICKET_ERROR] = 1;
  ASSERT_EQ(AudSaveAll(), 0);
  AudResetState();
}

// Pure red pixels (the text's colour and its smoothed edges) in the strip of the window that
// holds the top of the game's screen: the screen is turned a quarter, so its top is the
// window's left edge.
int TopRed(Display* dpy, Window w, int width, int height) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return -1;
  int n = 0;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width / 10; x++) {
      unsigned long p = XGetPixel(img, x, y);
      int r = int((p & img->red_mask) >> 16), g = int((p & img->green_mask) >> 8), b = int(p & img->blue_mask);
      if (r > 120 && g < 40 && b < 40) n++;
    }
  XDestroyImage(img);
  return n;
}

// Runs the binary on the root until the attract has played a while; the red count then.
int RunAndCount(qtest::TempRoot& root, std::string* log) {
  Xvfb x;
  if (!x.Start()) return -2;
  Display* dpy = x.Watch();
  if (!dpy) return -3;
  pid_t pid = Spawn(root.path(), x.display, {"-ws", "-r640x480"});
  int width = 0, height = 0;
  Window w = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &w);
  int red = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (mapped && std::chrono::steady_clock::now() < until) {
    int now = TopRed(dpy, w, width, height);
    if (now > red) red = now;
    usleep(200 * 1000);
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  WaitExit(pid);
  *log = root.read(kLog);
  return mapped ? red : -1;
}

TEST(AppProcess, ASeededTicketErrorShowsTheRedOwedLineOnTop) {
  std::string log;
  qtest::TempRoot plain;
  LinkData(plain);
  int unseeded = RunAndCount(plain, &log);
  ASSERT_GE(unseeded, 0) << log;
  EXPECT_EQ(unseeded, 0) << "a red line without a ticket error";

  qtest::TempRoot seeded;
  LinkData(seeded);
  SeedTicketError();
  int red = RunAndCount(seeded, &log);
  EXPECT_GT(red, 150) << log;
}

}  // namespace
