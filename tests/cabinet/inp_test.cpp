// The input module: switch words, the pointer mirrors and the lock, key texts, board reports and
// the per-switch callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/inp.h"
#include "cabinet/jamma.h"
#include "core/sys.h"
#include "support/testroot.h"

namespace {

class InpTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override { InpReset(0); }
  void TearDown() override { CabSetHooks(nullptr); }
  static InpState* S() { return InpGetState(); }
  static void Key(const char* text) {
    InpPostEvent(INP_EV_KEY_DOWN, text);
    InpPostEvent(INP_EV_KEY_UP, text);
  }
};

std::vector<int> g_marks;
void RecordMark(int activity) { g_marks.push_back(activity); }

TEST_F(InpTest, SwitchWordsCountTransitions) {
  InpPostEvent(48, nullptr);  // coin 1 press
  InpPostEvent(48, nullptr);  // a second press without a release: +2, still down
  EXPECT_EQ(S()->sw[INP_SW_COIN1], 3);
  EXPECT_EQ(InpSwitchDown(INP_SW_COIN1), 1);
  InpPostEvent(49, nullptr);
  EXPECT_EQ(S()->sw[INP_SW_COIN1], 4);
  EXPECT_EQ(InpSwitchDown(INP_SW_COIN1), 0);
  EXPECT_EQ(InpSwitchDown(40), 0);
  // A press with a held bit sets it in held and the frame's events; the release clears held only.
  InpPostEvent(26, nullptr);
  EXPECT_EQ(S()->held & 0x20u, 0x20u);
  InpPostEvent(27, nullptr);
  EXPECT_EQ(S()->held & 0x20u, 0u);
  EXPECT_EQ(S()->frameEvents & 0x20u, 0x20u);
  InpEndFrame();
  EXPECT_EQ(S()->frameEvents, 0u);
}

TEST_F(InpTest, PointerButtonsPressPlayerSwitchesUnlessLocked) {
  g_marks.clear();
  const CabHooks hooks = {.hwDataMarkEvent = RecordMark};
  CabSetHooks(&hooks);
  int xy[2] = {120, 80};
  InpPostEvent(INP_EV_POINTER, xy);
  InpPostEvent(2, nullptr);  // pointer switch 9
  EXPECT_EQ(S()->sw[9], 1);
  EXPECT_EQ(S()->sw[17], 1);
  EXPECT_EQ(S()->sw[23], 1);
  EXPECT_FLOAT_EQ(S()->aim[0][0][0], 120.0f);
  EXPECT_FLOAT_EQ(S()->aim[0][0][1], 80.0f);
  InpPostEvent(3, nullptr);
  InpPostEvent(INP_EV_LOCK, nullptr);
  xy[0] = 300;
  InpPostEvent(INP_EV_POINTER, xy);
  InpPostEvent(2, nullptr);
  EXPECT_EQ(S()->sw[9], 3);
  EXPECT_EQ(S()->sw[17], 2);
  EXPECT_EQ(S()->sw[23], 2);
  EXPECT_FLOAT_EQ(S()->aim[0][0][0], 120.0f);
  // Both presses are stamped with the pointer's activity id, the releases are not.
  EXPECT_EQ(g_marks, (std::vector<int>{17, 17}));
  InpOp(nullptr, INP_OP_LOCK_OFF, 0, 0);
  EXPECT_EQ(S()->mode & INP_MODE_LOCK, 0);
}

struct KeyCase {
  const char* text;
  int sw;
};

TEST_F(InpTest, KeysPressTheCabinetSwitches) {
  const KeyCase cases[] = {{"1", INP_SW_COIN1}, {"2", INP_SW_COIN2}, {"S", INP_SW_START1},
                           {"s", INP_SW_START1}, {";", INP_SW_START2}, {"3", INP_SW_BILL},
                           {"6", INP_SW_SERVICE}, {"D", INP_SW_TEST}, {"V", INP_SW_VOL_UP},
                           {"v", INP_SW_VOL_DOWN}, {"q", 12}, {"W", 14}, {"e", 13}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.text);
    InpReset(0);
    InpPostEvent(INP_EV_KEY_DOWN, c.text);
    EXPECT_EQ(S()->sw[c.sw], 1);
    EXPECT_EQ(S()->held & INP_HELD_KEY, INP_HELD_KEY);
    InpPostEvent(INP_EV_KEY_UP, c.text);
    EXPECT_EQ(S()->sw[c.sw], 2);  // released
    EXPECT_EQ(S()->held & INP_HELD_KEY, 0u);
  }
  // Raw text keeps the characters and presses nothing.
  InpReset(0);
  InpOp(nullptr, INP_OP_RAW_ON, 0, 0);
  Key("1");
  Key("S");
  EXPECT_EQ(S()->sw[INP_SW_COIN1], 0);
  EXPECT_EQ(S()->sw[INP_SW_START1], 0);
  char text[8];
  InpOp(nullptr, INP_OP_GET_TEXT, reinterpret_cast<intptr_t>(text), sizeof(text));
  EXPECT_STREQ(text, "1S");
  // A buffer of one takes only the terminator; bit 0x100 empties the text.
  char one[1] = {'x'};
  InpOp(nullptr, INP_OP_GET_TEXT | INP_OP_CLEAR_TEXT, reinterpret_cast<intptr_t>(one), 1);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(S()->textLen, 0);
}

TEST_F(InpTest, ModifierBitsFollowTheEventCode) {
  InpPostEvent(INP_EV_KEY_DOWN | 0x100, "S");
  EXPECT_EQ(S()->held & INP_HELD_MOD1, INP_HELD_MOD1);
  InpPostEvent(INP_EV_MODIFIERS | 0x600, nullptr);
  EXPECT_EQ(S()->held & (INP_HELD_MOD1 | INP_HELD_MOD2 | INP_HELD_MOD3),
            INP_HELD_MOD2 | INP_HELD_MOD3);
}

TEST_F(InpTest, AimSpotsAndResets) {
  int report[5] = {0x21, 10, 20, 30, 40};  // player 1, button 2
  InpPostEvent(INP_EV_AIM, report);
  EXPECT_FLOAT_EQ(S()->aim[1][2][3], 40.0f);
  int bad[5] = {0x03, 1, 2, 3, 4};  // player 3: ignored
  InpPostEvent(INP_EV_AIM, bad);
  static InpSpotList big;
  big.count = 100;
  for (int i = 0; i < 64; i++) big.xy[i][0] = i, big.xy[i][1] = -i;
  InpPostSpots(0, &big, nullptr);
  EXPECT_EQ(S()->spotsA[0].count, 100);
  EXPECT_EQ(S()->spotsA[0].xy[63][1], -63);
  int player = 0;
  InpPostEvent(INP_EV_AIM_RESET, &player);
  EXPECT_EQ(S()->spotsA[0].count, 0);
  EXPECT_FLOAT_EQ(S()->aim[0][1][0], -1.0f);
  // A gun report with a trigger pull for player 1 presses its button 1 (switch 20).
  InpJammaCallback(0x101, 5, 6, 7, 8, 0, 0);
  EXPECT_EQ(S()->sw[INP_SW_P2_BUTTON1], 1);
  EXPECT_FLOAT_EQ(S()->aim[1][0][0], 5.0f);
}

int g_calls;
int g_lastSwitch;
int Watch(int sw, InpState*) {
  g_calls++;
  g_lastSwitch = sw;
  return 0;
}

TEST_F(InpTest, CallbacksRunWhenTheirSwitchWordChanged) {
  g_calls = 0;
  InpInit();
  InpPostEvent(38, nullptr);
  ASSERT_EQ(InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(&Watch), INP_SW_START1), 0);
  InpLoop();
  EXPECT_EQ(g_calls, 0);  // installing takes the current word as seen
  Key("S");
  InpLoop();
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_lastSwitch, INP_SW_START1);
  InpLoop();
  EXPECT_EQ(g_calls, 1);
  // Consuming the board's transitions marks every enabled switch as seen.
  InpPostEvent(39, nullptr);
  InpOp(nullptr, INP_OP_CONSUME_BOARD, 0, 0);
  InpLoop();
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(&Watch), 32), -1);
  InpClose();
}

TEST_F(InpTest, LampsMapOntoTheBoard) {
  EXPECT_EQ(InpSetLamp(4, 4095), 0);
  EXPECT_EQ(InpSetLamp(2, 4095), 0);
  EXPECT_EQ(InpSetLamp(16, 1), -1);
}

TEST_F(InpTest, EndOfFrameLatchesSwitch16) {
  SysGetState()->flags = 0;
  InpPostEvent(62, nullptr);
  InpEndFrame();
  EXPECT_EQ(SysGetState()->flags & INP_SYS_SWITCH16, INP_SYS_SWITCH16);
}

}  // namespace
