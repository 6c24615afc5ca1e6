// The red ticket-error line over the attract: with a store seeded with a ticket error, 12 tickets
// owed and the payout switched off (so the start keeps the debt), the built binary shows
// "TIX_ERR_OWE" in opaque red at the top of its window; an unseeded store shows no such line.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
void SeedTicketError(const qtest::TempRoot& root) {
  for (const char* dir : {"/ordwynuser/aud", "/ordwynuser/adj"})
    std::filesystem::create_directories(root.path() + dir);
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  AdjSet(ADJ_TICK_USE, 0, 1);
  AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = 12;
  AudCoinWords()[AUD_COIN_TICKET_ERROR] = 1;
  ASSERT_EQ(AudSaveBlock(AudBlockByName("coin")), 0);
  ASSERT_EQ(AudSaveAdjustments(), 0);
  if (const char* keep = getenv("QUENDLE_TEST_KEEP_SEED")) {
    std::string cmd = std::string("cp -r ") + getenv("QUENDLE_ROOT") + "/ordwynuser " + keep;
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  AudResetState();
}

// Pure red pixels: the text's colour and its smoothed edges (the attract's red sign carries some
// green and blue, the red axis arrow is there in both runs).
int TopRed(Display* dpy, Window w, int width, int height) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return -1;
  int n = 0;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      int r = int((p & img->red_mask) >> 16), g = int((p & img->green_mask) >> 8), b = int(p & img->blue_mask);
      if (r > 100 && g < 16 && b < 16) n++;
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
  pid_t pid = Spawn(root.path(), x.display, {"-ws", kAttractSceneOnly, "-r640x480"});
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

  qtest::TempRoot seeded;
  LinkData(seeded);
  SeedTicketError(seeded);
  int red = RunAndCount(seeded, &log);
  EXPECT_GT(red - unseeded, 60) << unseeded << " before; " << log;
}

}  // namespace
