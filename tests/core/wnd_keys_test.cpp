// The window's key states: repeats of a held key and releases of keys never pressed are dropped,
// every real tap passes, and a key is one slot whatever Shift did between its press and release.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

#include "core/wnd_local.h"

namespace {

struct KeyStep {
  int slot;
  bool down;
  bool passed;
};

TEST(WndKeys, RepeatsAndStrayReleasesAreDroppedAndEveryTapPasses) {
  constexpr int a = 38, b = 56;
  const struct {
    const char* what;
    std::vector<KeyStep> steps;
  } kCases[] = {
      {"taps in a row", {{a, true, true}, {a, false, true}, {a, true, true}, {a, false, true}}},
      {"a held key's repeats", {{a, true, true}, {a, true, false}, {a, true, false}, {a, false, true}}},
      {"a release never pressed", {{a, false, false}, {a, true, true}, {a, false, true}}},
      {"two keys across each other", {{a, true, true}, {b, true, true}, {a, false, true}, {b, true, false},
                                      {b, false, true}, {a, false, false}}},
      {"the last slot", {{WND_KEY_SLOTS - 1, true, true}, {WND_KEY_SLOTS - 1, true, false}}},
      {"slots out of range pass as they come", {{-1, false, true}, {WND_KEY_SLOTS, true, true},
                                                {WND_KEY_SLOTS, true, true}}},
  };
  for (const auto& c : kCases) {
    WndKeysDown keys = {};
    for (size_t i = 0; i < c.steps.size(); i++)
      EXPECT_EQ(WndKeyTake(&keys, c.steps[i].slot, c.steps[i].down), c.steps[i].passed) << c.what << ", step " << i;
  }
  EXPECT_TRUE(WndKeyTake(nullptr, a, true));
}

TEST(WndKeys, AKeyIsOneSlotWithAndWithoutShift) {
  const char* name = getenv("DISPLAY");
  Display* dpy = name && name[0] ? XOpenDisplay(name) : nullptr;
  if (!dpy) GTEST_SKIP() << "no X display (run the tests under Xvfb)";
  const struct {
    unsigned char text, shifted;
  } kPairs[] = {{'s', 'S'}, {'1', '!'}, {';', ':'}, {'v', 'V'}};
  for (const auto& p : kPairs) {
    int slot = WndKeySlot(dpy, p.text);
    EXPECT_GT(slot, 0) << p.text;
    EXPECT_LT(slot, WND_KEY_CODES) << p.text << " has a key";
    EXPECT_EQ(WndKeySlot(dpy, p.shifted), slot) << p.text << " and " << p.shifted;
  }
  EXPECT_NE(WndKeySlot(dpy, 's'), WndKeySlot(dpy, '1'));
  EXPECT_EQ(WndKeySlot(dpy, 13), int(XKeysymToKeycode(dpy, 0xff0d))) << "Return";
  EXPECT_EQ(WndKeySlot(dpy, 19), WndKeySlot(dpy, 's')) << "control with s";
  // A text no key types has its own slot past the codes, and so has every text without a display.
  EXPECT_EQ(WndKeySlot(nullptr, 's'), WND_KEY_CODES + 's');
  XCloseDisplay(dpy);
}

}  // namespace
