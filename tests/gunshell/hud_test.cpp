// The HUD over recording doubles of the command strings and texts: the object and its record, the
// per-player states, the health bar's steps, the frame, the ammunition and number texts, the
// pieces (ammunition bar, secondary row, mounted frames, tug meter) and the mends of bad input.
#include "cmdlang/res_load.h"
#include "game/game.h"
#include "gunshell/hud.h"
#include "objects/strgrp.h"
#include "hud_object.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// Texts handed to the font double, in call order. The double appends before it makes the object,
// so a text counts here even if the allocation then fails.
std::vector<std::string> gTexts;

class Hud : public ShellTest {
 protected:
  HUDData* data = nullptr;
  void SetUp() override {
    ShellTest::SetUp();
    gTexts.clear();
    // Copies the hooks that stand after the base SetUp and replaces only the text creation, so the
    // other hooks stay as they were. The lambda needs no capture, because gTexts has static
    // storage, and can therefore convert to a plain function pointer.
    ObjHooks h = *ObjGetHooks();
    h.fontCreateTextEx = [](const char* text, const char*, uint32_t, float, float, float, float, ObjStr** out) {
      gTexts.push_back(text);
      ObjStr* s = nullptr;
      // The text is made unlinked, so whoever asked for it has to attach it; the ammunition test
      // later checks that its parent is the group "hud". On failure *out is left unwritten and -1
      // is returned.
      if (ObjAllocT(&s, OBJ_STR, OBJA_UNLINKED | OBJA_KIDS) < 0) return -1;
      *out = s;
      return 0;
    };
    ObjSetHooks(&h);
    GameHooks g = {};
    // With these two hooks a join or leave made through the game reaches the HUD. The pop-in state
    // that a Join leaves behind, and the panel rebuilt on a leave, depend on them.
    g.gunPlayerJoin = HUDPlayerJoined;
    g.gunPlayerLeave = HUDPlayerLeft;
    GameSetHooks(&g);
    GameSetHudActive(1);
    GameSetMountedWeapon(0);
    HudSetHold(0);
    ObjSetFrameClock(16, 1000);
    data = MakeHud();
  }
  void TearDown() override {
    GameSetHooks(nullptr);
    GameSetHudActive(0);
    ShellTest::TearDown();
  }
  static HUDData* MakeHud() { return MakeHudObject(); }
  static Obj* HudObject() { return ObjFindByName("HUDFunc", OBJ_FUNC); }
  // Looks the object up on each call, so a test may kill and remake it. With no such object the
  // update is handed whatever the lookup returns.
  static void Update() { HUDUpdate(HudObject()); }
  // Commands since mark.
  static std::vector<std::string> Since(size_t mark) {
    // Returns a copy, so commands recorded later don't change a result already taken. A mark equal
    // to the current size gives an empty list.
    return {gCalls.commands.begin() + long(mark), gCalls.commands.end()};
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) { return Count(v, s) > 0; }
  static Obj* Live(const char* name) { return ObjFindDispByName("%s", name); }
  // A joined player whose HUD is in a state, with its health shown as it is.
  void Ready(int p, int state) {
    // The join comes first because it sets the state to pop-in, which would overwrite the state
    // asked for. Shown health is then made equal to the real one so the bar has nowhere to move,
    // and the report flag is what lets the ammunition text be drawn.
    Join(p);
    HUDPlayerFields f = HUDFields(data, p);
    *f.state = state;
    *f.shownHealth = GamePlayerSlot(p)->health;
    CabGetPlayer(p)->flags |= CAB_PLAYER_REPORT;
  }
};

// The tail shared by the plain pieces' create commands; %s takes the sequence name.
// Piece("p1_cord", "lcrdsPopSeq") gives "create(p1_cord .f=d2 .s=lcrdsPopSeq .v ...". The order of
// the options matters, since commands are compared as whole strings.
constexpr char kPiece[] = " .f=d2 .s=%s .v .shader=shader1 .nsr .blend .lb)";
std::string Piece(const std::string& name, const std::string& seq) {
  char t[160];
  snprintf(t, sizeof t, kPiece, seq.c_str());
  return "create(" + name + t;
}

TEST_F(Hud, TheRecordsWordsAndTheObjectsLookUp) {
  ASSERT_NE(data, nullptr);
  HUDPlayerFields p1 = HUDFields(data, 0), p2 = HUDFields(data, 1);
  // Turns a field pointer into its 1-based word position in the record: the difference of two
  // int32_t pointers counts words, so the field at offset 0 gives 1.
  auto word = [&](int32_t* w) { return int(w - reinterpret_cast<int32_t*>(data)) + 1; };
  EXPECT_EQ(word(p1.ammoText), 1);
  EXPECT_EQ(word(p1.extraText), 6);
  EXPECT_EQ(word(p1.state), 11);
  EXPECT_EQ(word(p1.spare), 15);
  EXPECT_EQ(word(&data->tugRange), 17);
  EXPECT_EQ(word(&data->tugMeter), 36);
  EXPECT_EQ(word(p2.ammoText), 37);
  EXPECT_EQ(word(p2.numberSeen), 43);
  // Within its own part of the record player 2's state is word 46 - 37 + 1 = 10, while player 1's
  // is word 11. The two parts differ in layout, so one player's offsets can't be reused for the
  // other; HUDFields gives null for the extra text player 2 lacks.
  EXPECT_EQ(word(p2.state), 46);
  EXPECT_EQ(word(p2.spare), 50);
  EXPECT_EQ(p2.extraText, nullptr);
  EXPECT_EQ(HUDFields(data, 2).state, nullptr);
  // The compiled image's routine carries the record's block.
  ASSERT_EQ(HUDInstallRoutine(), 0);
  Res* group = nullptr;
  ASSERT_EQ(ResLoadCompiled(&group, "compiled"), 0);
  Res* r = ResFind(nullptr, "HUDFunc", RES_F2, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ResCompiledBlockSize(r), sizeof(HUDData));
  EXPECT_EQ(ResCompiledBlockSize(ResFind(nullptr, "nub", RES_F3, nullptr)), 0u);
}

TEST_F(Hud, WithoutTheObjectOrWithTheBlockGameEveryCallDoesNothing) {
  Join(0);
  for (int mode = 0; mode < 2; mode++) {
    if (mode == 0) {
      ObjKill(HudObject());
      // The swept object is really gone, not just flagged, before the lookup is expected to find
      // nothing.
      ObjSweep();
      EXPECT_EQ(HUDGetData(), nullptr);
    } else {
      // The first pass killed the object, so it is made again here. Otherwise the second pass
      // would succeed because the object is absent and would prove nothing about the inactive HUD.
      data = MakeHud();
      GameSetHudActive(0);
    }
    size_t mark = gCalls.commands.size();
    EXPECT_EQ(HUDMarkPlayerDirty(0), nullptr);
    EXPECT_EQ(HUDPlayerState(0), 0);
    HUDClearPlayerIcons(0);
    HUDRemovePlayerGUI(0);
    HUDBuildFrame(0);
    HUDDrawAmmoBar(0, GUN_WEAPON_GUN, HUD_AMMO_SETUP | HUD_AMMO_SHOT);
    HUDDrawSecondary(0, 4, nullptr, HUD_AMMO_SETUP);
    HUDRemoveSecondary(0);
    HUDRemovePrimary(0);
    HUDBuildTug();
    HUDMountedFrame1();
    HUDBlinkNumber1();
    GamePlayerLeave(0);
    // The streamed message is evaluated only when the expectation fails, so front() isn't called
    // on an empty list.
    EXPECT_TRUE(Since(mark).empty()) << mode << " " << Since(mark).front();
    EXPECT_TRUE(gTexts.empty());
    // The leave above emptied the slot. This join gives the second pass a player, and on the last
    // pass it is the join whose effect on the record is checked after the loop.
    Join(0);
  }
  // The block game's join leaves a real record untouched.
  EXPECT_EQ(data->p1State, 0);
}

TEST_F(Hud, TheHealthBarStepsByTheFrameTimeAndPulsesOnArrival) {
  struct Case {
    int shown, health, ms, next;
    bool pulse;
  } cases[] = {
      {1000, 400, 16, 904, false},  // 1000 - 0.16 x 600
      {400, 1000, 16, 497, false},  // 400 + 1 + 0.16 x 600
      {1000, 400, 200, 400, true},  // a long frame stops at the health
      {401, 400, 16, 400, true},
      {0, 300, 16, 49, false},      // c below 1: the bar is parked
  };
  Ready(0, HUD_STATE_GUN);
  GamePlayerSlotRec* s = GamePlayerSlot(0);
  // The pending word must be nonzero for the bar to move; player 2 below, with 0, keeps its shown
  // 1000 although its health is 500.
  s->healthPending = -1;
  for (const Case& c : cases) {
    // The frame time sets the size of the step: 16 ms covers 0.16 of the gap, while 200 ms would
    // cover twice the gap and so has to stop at the health. The clock advances by the same amount.
    ObjSetFrameClock(c.ms, GameClockMs + uint32_t(c.ms));
    data->p1ShownHealth = c.shown;
    s->health = c.health;
    size_t mark = gCalls.commands.size();
    Update();
    EXPECT_EQ(data->p1ShownHealth, c.next) << c.shown << "->" << c.health;
    std::vector<std::string> cmds = Since(mark);
    EXPECT_TRUE(Has(cmds, "create(p1_healthBar2 .f=d2 .v .shader=shader1 .nsr .blend .lb)"));
    EXPECT_EQ(Has(cmds, "create(p1_healthBar .f=d2 .v .s=pulseSeq .shader=shader1 .nsr .blend .lb)"), c.pulse);
    Obj* bar = Live("p1_healthBar2");
    ASSERT_NE(bar, nullptr);
    // Placed from the step's value before it is cut to a whole number.
    float x = c.shown < 1 ? -150.0f : 19.248f - 28.01f * (1000 - float(c.next)) / 1000;
    // The tolerance covers the fraction lost in the whole-number value. From 401 towards 400 the
    // step gives 401 - 0.16 = 400.84, stored as 400; the bar then stands 0.84 x 28.01 / 1000,
    // about 0.024, away from the x worked out here.
    EXPECT_NEAR(VelOf(bar)->translation[0], x, 0.03f);
    EXPECT_FLOAT_EQ(VelOf(bar)->translation[1], 73.685f);
    // Each redraw makes a new bar and kills the former one. The sweep takes the killed one out
    // before the count.
    ObjSweep();
    EXPECT_EQ(ObjCountByName("p1_healthBar2", OBJ_DISP), 1);  // the old bar went
  }
  // Player 2's bar grows the other way; without a pending word it stays.
  Ready(1, HUD_STATE_GUN);
  GamePlayerSlotRec* s2 = GamePlayerSlot(1);
  s2->health = 500;
  s2->healthPending = 0;
  Update();
  EXPECT_EQ(data->p2ShownHealth, 1000);
  s2->healthPending = -1;
  ObjSetFrameClock(200, GameClockMs + 200);
  Update();
  // At half health player 2's bar shifts right by 14.005, to about 131.23. Player 1's bar at the
  // same health would shift left by that amount, to about 5.24.
  EXPECT_NEAR(VelOf(Live("p2_healthBar2"))->translation[0], 117.224f + 28.01f * 0.5f, 0.01f);
}

TEST_F(Hud, PopInThenTheFullFrameByPlayerAndMountedMode) {
  struct Case {
    int player, mounted;
    std::vector<std::string> pieces;
  } cases[] = {
      {0, 0, {Piece("p1_driveBar", "drvBarPopSeq"), Piece("p1_healthInlay", "hInlayPopSeq"),
              Piece("p1_ammoBar1", "aBarPopSeq"), Piece("p1_cord", "lcrdsPopSeq"), Piece("p1_secGlow", "sGlwPopSeq")}},
      {1, 0, {Piece("p2_driveBar", "drvBar2PopSeq"), Piece("p2_cord", "ucrds2PopSeq"),
              Piece("p2_weaponInlay", "wInlay2PopSeq")}},
      {0, 1, {Piece("p1_mtd_weapon", "mowpPopSeq"), Piece("p1_mounted_gun", "moguPopSeq")}},
      {1, 2, {Piece("p2_htsk_weapon", "mowp2PopSeq"), Piece("p2_htsk_gun", "mogu2PopSeq")}},
  };
  for (const Case& c : cases) {
    // Both players leave and the leftovers are swept, so each case starts with a single joiner.
    // The mounted mode is set before the join and stays set through both updates, since it decides
    // which pieces the frame gets.
    GamePlayerLeave(0);
    GamePlayerLeave(1);
    HUDRemovePlayerGUI(c.player);
    ObjSweep();
    GameSetMountedWeapon(c.mounted);
    Join(c.player);  // the join asks for the pop-in
    HUDPlayerFields f = HUDFields(data, c.player);
    ASSERT_EQ(*f.state, HUD_STATE_POP_IN);
    GamePlayerSlotRec* s = GamePlayerSlot(c.player);
    s->health = 700;
    size_t mark = gCalls.commands.size();
    Update();
    std::string tag = c.player == 0 ? "p1" : "p2";
    std::vector<std::string> cmds = Since(mark);
    EXPECT_TRUE(Has(cmds, "ani(- " + tag + "GUICreate)"));
    EXPECT_EQ(*f.state, HUD_STATE_POPPED);
    // The pop-in takes over the health as the shown value, so nothing moves yet. That is why the
    // frame waits for the change to 600 further down.
    EXPECT_EQ(*f.shownHealth, 700);
    // Alone, the player's own side panel of the meter.
    std::string side = c.player == 0 ? "L" : "R";
    EXPECT_TRUE(Has(cmds, Piece("tug_scoreBk" + side, "tugSBPopSeq"))) << c.player;
    EXPECT_FALSE(Has(cmds, Piece("tug_blue", "tugBlPopSeq")));
    EXPECT_FALSE(Has(cmds, "create(" + tag + "BarMk .t=mrk .lb)"));
    // The first health movement builds the frame, the marker first.
    s->health = 600;
    s->healthPending = -1;
    mark = gCalls.commands.size();
    Update();
    cmds = Since(mark);
    // Stops the test before the fixed indexes 0 and 2 are read from a list that might be too
    // short.
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0], "create(" + tag + "BarMk .t=mrk .lb)");
    EXPECT_EQ(cmds[2], "mark(" + tag + "BarMk)");
    for (const std::string& p : c.pieces) EXPECT_TRUE(Has(cmds, p)) << p;
    EXPECT_EQ(Has(cmds, Piece(tag + "_ammoBar1", "aBarPopSeq")), c.mounted == 0 && c.player == 0);
    EXPECT_EQ(*f.state, HUD_STATE_GUN);
    // The partner's side panel joins it.
    std::string partner = c.player == 0 ? "R" : "L";
    EXPECT_TRUE(Has(cmds, Piece("tug_scoreBk" + partner, "tugSBPopSeq"))) << c.player;
    // Removing the GUI signals every "pN_" display away and clears the state.
    HUDRemovePlayerGUI(c.player);
    EXPECT_EQ(*f.state, 0);
    EXPECT_EQ(Live((tag + "_healthBar2").c_str()), nullptr);
    // The panels of the meter have names starting with "tug_", not with the player's prefix, so
    // removing one player's GUI leaves them standing.
    EXPECT_NE(Live(("tug_scoreBk" + side).c_str()), nullptr);
  }
  GameSetMountedWeapon(0);
}

TEST_F(Hud, ASecondPlayersPopInBuildsTheMeterAndALeaveRebuildsTheOthersPanel) {
  Ready(0, HUD_STATE_GUN);
  Join(1);
  size_t mark = gCalls.commands.size();
  Update();
  std::vector<std::string> cmds = Since(mark);
  EXPECT_TRUE(Has(cmds, Piece("tug_blue", "tugBlPopSeq")));
  EXPECT_TRUE(Has(cmds, Piece("tug_killsR", "Kill2PopSeq")));
  EXPECT_NE(data->tugBlue, 0);
  // The record keeps object ids rather than pointers, so a stored value has to go through
  // ObjFindById, which can tell when the object has died.
  EXPECT_EQ(ObjFindById(uint32_t(data->tugMeter)), Live("tug_meter"));
  // A value that a reset would destroy: after player 2 leaves, only the leaver's seen number goes
  // back to -1 and this 12 must survive.
  data->p1NumberSeen = 12;
  mark = gCalls.commands.size();
  GamePlayerLeave(1);
  cmds = Since(mark);
  EXPECT_EQ(Live("tug_blue"), nullptr);
  EXPECT_TRUE(Has(cmds, Piece("tug_killsL", "KillPopSeq")));
  EXPECT_FALSE(Has(cmds, Piece("tug_killsR", "Kill2PopSeq")));
  EXPECT_EQ(data->p2NumberSeen, -1);
  EXPECT_EQ(data->p1NumberSeen, 12);
}

TEST_F(Hud, TheAmmunitionTextFollowsTheCountAndEndlessShowsADash) {
  Ready(0, HUD_STATE_GUN);
  GunPlayerState& gun = GunPlayerStates[0];
  struct Case {
    int rounds, mounted;
    bool live;
    const char* text;
    int after;
  } cases[] = {
      {10, 0, true, "<f num_ammo><c 0xFFFFFF>10", 10},
      {250, 0, true, "<f num_ammo><c 0xFFFFFF>-", 255},
      {200, 0, true, "<f num_ammo><c 0xFFFFFF>-", 255},
      {199, 0, true, "<f num_ammo><c 0xFFFFFF>199", 199},
      {7, 0, false, nullptr, 7},  // the weapon HUD is not live
      {8, 1, true, nullptr, 8},   // a mounted weapon shows none
  };
  for (const Case& c : cases) {
    gTexts.clear();
    gun.rounds = c.rounds;
    GameSetMountedWeapon(c.mounted);
    CabPlayer* rec = CabGetPlayer(0);
    rec->flags = c.live ? CAB_PLAYER_REPORT : 0;
    // The id of the text shown before this case, kept to check that a new text replaces the old
    // one and doesn't pile up on it.
    int32_t old = data->p1AmmoText;
    Update();
    // The update writes to the weapon state itself, not just to the display: from 200 rounds up
    // the count becomes 255, so 250 is stored as 255 while 199 stays as it is.
    EXPECT_EQ(gun.rounds, c.after);
    if (!c.text) {
      EXPECT_TRUE(gTexts.empty()) << c.rounds;
      continue;
    }
    ASSERT_EQ(gTexts.size(), 1u) << c.rounds;
    EXPECT_EQ(gTexts[0], c.text);
    EXPECT_NE(data->p1AmmoText, old);
    EXPECT_EQ(data->p1ShownAmmo, c.after);
    Obj* text = ObjFindById(uint32_t(data->p1AmmoText));
    ASSERT_NE(text, nullptr);
    Obj* group = reinterpret_cast<Obj*>(ObjGetParent(&text->lnk));
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(ObjGetName(group), "hud");
    if (old) {
      Obj* gone = ObjFindById(uint32_t(old));
      // No sweep runs in this loop, so the old text may still be found by its id. Being flagged as
      // killed is as good as being gone.
      EXPECT_TRUE(!gone || (gone->lnk.flags & OBJF_KILLED));
    }
  }
  // Shown as it is: nothing new.
  gTexts.clear();
  GameSetMountedWeapon(0);
  CabGetPlayer(0)->flags = CAB_PLAYER_REPORT;
  Update();
  EXPECT_EQ(gTexts.size(), 1u);  // the count changed back to 8 from the 199 shown
  gTexts.clear();
  Update();
  EXPECT_TRUE(gTexts.empty());
}

TEST_F(Hud, AChangedNumberWaitsForTheIconsToClearThenBlinksOnce) {
  Ready(1, HUD_STATE_GUN);
  GamePlayerSlotRec* s = GamePlayerSlot(1);
  // Rounds and shown ammunition are made equal so that no ammunition text is drawn, and every
  // entry in gTexts below comes from the number.
  GunPlayerStates[1].rounds = data->p2ShownAmmo = 0;
  s->hudNumber = 42;
  Update();
  EXPECT_TRUE(gTexts.empty());
  EXPECT_EQ(data->p2NumberSeen, 42);
  EXPECT_EQ(data->p2NumberText, 0);
  // Clearing sets the seen number to -1, which makes the next update draw. Without it a change is
  // merely noted: after 43 arrives, the seen number is 43 but the value on display remains 42.
  HUDClearPlayerIcons(1);
  EXPECT_EQ(data->p2NumberSeen, -1);
  Update();
  ASSERT_EQ(gTexts.size(), 1u);
  EXPECT_EQ(gTexts[0], "<f num_ammo><c 0xFFFFFF>042");
  EXPECT_EQ(data->p2NumberValue, 42);
  EXPECT_NE(ObjFindById(uint32_t(data->p2NumberText)), nullptr);
  Update();
  s->hudNumber = 43;
  Update();
  EXPECT_EQ(gTexts.size(), 1u);
  EXPECT_EQ(data->p2NumberSeen, 43);
  EXPECT_EQ(data->p2NumberValue, 42);
  // Player 1's icons are the number and its extra text.
  Ready(0, HUD_STATE_GUN);
  Obj* extra = MakeDisp("extra", {0, 0, 0});
  data->p1ExtraText = int32_t(extra->oid);
  HUDClearPlayerIcons(0);
  EXPECT_EQ(data->p1ExtraText, 0);
  EXPECT_TRUE(extra->lnk.flags & OBJF_KILLED);
}

TEST_F(Hud, TheMeterRestsAtATieHoldsItsEndsAndStepsTowardsTheLead) {
  struct Case {
    int s1, s2, range;
    float t;
  } cases[] = {
      {50, 50, 100, 0.5f}, {100, 0, 100, 1.0f}, {0, 100, 100, 0.0f}, {500, 0, 100, 1.0f},
      {0, 500, 100, 0.0f}, {-1, 30, 100, 0.5f}, {40, 0, 10, 1.0f},  // a range below 40 counts 40
      {20, 0, 0, float(0.5 + 0.5 * std::log(16.0) / std::log(31.0))},
  };
  // A result of 0.5 is the middle, 1 is full for player 1 and 0 full for player 2. A lead beyond
  // the range is held at the end (500 against 0 gives 1), a negative score gives the middle, and
  // 20 against 0 gives about 0.904, so the curve is steeper near a tie than a straight line, which
  // would give 0.75.
  for (const Case& c : cases) EXPECT_NEAR(HUDTugTarget(c.s1, c.s2, c.range), c.t, 1e-5f) << c.s1 << " " << c.s2;
  Ready(0, HUD_STATE_GUN);
  Ready(1, HUD_STATE_GUN);
  // Without its bars the step builds the meter.
  EXPECT_EQ(HUDTugStep(), 0);
  ASSERT_NE(Live("tug_blue"), nullptr);
  ObjVel* blue = VelOf(Live("tug_blue"));
  ObjVel* yellow = VelOf(Live("tug_yellow"));
  ObjVel* meter = VelOf(Live("tug_meter"));
  GamePlayerSlot(0)->hudNumber = GamePlayerSlot(1)->hudNumber = 5;
  EXPECT_EQ(HUDTugStep(), 1);  // from scale 1, a jump to the middle
  EXPECT_FLOAT_EQ(blue->scale[0], 0.5f);
  EXPECT_FLOAT_EQ(yellow->scale[0], 0.5f);
  // At the middle the marker stands at 22.7115 - 22.849 - 1.55 = -1.6875. It follows the blue
  // bar's scale over a track of 45.423.
  EXPECT_NEAR(meter->translation[0], 45.423f * 0.5f - 22.849f - 1.55f, 1e-4f);
  float x = meter->translation[0];
  data->tugRange = 100;
  GamePlayerSlot(0)->hudNumber = 15;
  EXPECT_EQ(HUDTugStep(), 0);
  EXPECT_FLOAT_EQ(blue->scale[0], 0.502f);
  EXPECT_FLOAT_EQ(yellow->scale[0], 0.498f);
  // One step changes the scale by 0.002, which moves the marker by 45.423 x 0.002 = 0.090846. The
  // two bars change by opposite amounts, so their scales still add up to 1.
  EXPECT_NEAR(meter->translation[0], x + 0.090846f, 1e-4f);
  // The gap closes to a settled jump.
  int steps = 0;
  while (HUDTugStep() == 0 && steps < 1000) steps++;
  // From the middle, steps of 0.002 would cross the whole remaining half in 250, so 1000 is merely
  // a bound that keeps a meter that never settles from hanging the test.
  EXPECT_LT(steps, 1000);
  EXPECT_NEAR(blue->scale[0], HUDTugTarget(15, 5, 100), 1e-6f);
  // A dead id is looked up again by name.
  ObjKill(Live("tug_blue"));
  // After this sweep the pointer blue no longer refers to a live object, so the check below finds
  // the bar by name instead.
  ObjSweep();
  EXPECT_EQ(HUDTugStep(), 0);
  EXPECT_NE(Live("tug_blue"), nullptr);
}

TEST_F(Hud, TheAmmunitionBarsCoverStripAndLiveBullet) {
  // 10 of 30 rounds: two thirds of the strip hidden.
  float u = (0.19f + 0.87f) / 14.49f;
  // Here u is 1.06 / 14.49, about 0.073: the part covered even when the clip is full. With 20 of
  // 30 rounds gone the cover is 0.073 + 0.927 x 2/3, about 0.691; with none left it reaches 1.
  EXPECT_NEAR(HUDCoverScale(GUN_WEAPON_GUN, 0, 10, 30), u + (1 - u) * 2 / 3, 1e-6f);
  EXPECT_NEAR(HUDCoverScale(GUN_WEAPON_GUN, 0, 255, 30), u, 1e-6f);  // a full strip, not negative
  EXPECT_NEAR(HUDCoverScale(GUN_WEAPON_GUN, 0, 30, 30), u, 1e-6f);
  EXPECT_NEAR(HUDCoverScale(GUN_WEAPON_SHOTGUN, 1, 0, 19), 1.0f, 1e-6f);
  // A capacity of 0 must not be divided by; the result is this row's smallest cover, as for a full
  // clip.
  EXPECT_NEAR(HUDCoverScale(GUN_WEAPON_GRENADE, 0, 3, 0), (0.1f + 0.87f) / 14.49f, 1e-6f);
  EXPECT_NEAR(HUDCoverScale(9, 0, 15, 30), u + (1 - u) / 2, 1e-6f);  // other kinds: the gun's row

  Ready(0, HUD_STATE_GUN);
  GunWeaponTable.rounds[GUN_WEAPON_GUN] = 30;
  GunSetupWeapon(0, GUN_WEAPON_GUN);
  GunPlayerStates[0].rounds = 10;
  size_t mark = gCalls.commands.size();
  // Fixes the random sequence so that the bullet's throw repeats from run to run. The velocities
  // are still checked as ranges, so the test doesn't depend on exact random values.
  RandSeed(3);
  HUDDrawAmmoBar(0, GUN_WEAPON_GUN, HUD_AMMO_SHOT);
  std::vector<std::string> cmds = Since(mark);
  EXPECT_TRUE(Has(cmds, "create(p1_LvBull_AR .shader=shader1 .nsr .blend .s=liveBulletSeq .f=d2 .v .lb)"));
  ObjVel* live = VelOf(Live("p1_LvBull_AR"));
  ASSERT_NE(live, nullptr);
  EXPECT_FLOAT_EQ(live->translation[0], 19.8f);
  EXPECT_GE(live->velocity[0], -0.01f);
  EXPECT_LT(live->velocity[0], -0.006f);
  EXPECT_GE(live->velocity[1], 0.045f);
  EXPECT_FLOAT_EQ(live->acceleration[1], -0.0002f);
  ObjVel* strip = VelOf(Live("p1_Bullets_AR"));
  ASSERT_NE(strip, nullptr);
  EXPECT_NEAR(strip->translation[0], 19.8f + 0.453f / 2 - 6.81f + 0.1f, 1e-4f);
  EXPECT_FLOAT_EQ(strip->translation[2], 13.0f);
  ObjVel* cover = VelOf(Live("p1_BulletCovR"));
  ASSERT_NE(cover, nullptr);
  EXPECT_NEAR(cover->scale[0], u + (1 - u) * 2 / 3, 1e-6f);
  // The cover lies at depth 14 and the strip at 13, so the two never share a depth and the one can
  // hide part of the other.
  EXPECT_FLOAT_EQ(cover->translation[2], 14.0f);
  // A reload redraws the same pieces full; an empty clip removes them.
  GunPlayerStates[0].rounds = 30;
  HUDDrawAmmoBar(0, GUN_WEAPON_GUN, HUD_AMMO_REFILL);
  // Equal pointers show that a redraw changes the existing cover in place; a second cover would
  // leave the first one on screen.
  EXPECT_EQ(cover, VelOf(Live("p1_BulletCovR")));
  EXPECT_NEAR(cover->scale[0], u, 1e-6f);
  GunPlayerStates[0].rounds = 0;
  HUDDrawAmmoBar(0, GUN_WEAPON_GUN, HUD_AMMO_REFILL);
  EXPECT_EQ(Live("p1_BulletCovR"), nullptr);
  EXPECT_EQ(Live("p1_Bullets_AR"), nullptr);
  // The shotgun's strip carries its name plate; player 2's is mirrored.
  Ready(1, HUD_STATE_GUN);
  CabGetPlayer(1)->weapon = GUN_WEAPON_SHOTGUN;
  GunPlayerStates[1].rounds = 19;
  mark = gCalls.commands.size();
  HUDDrawAmmoBar(1, GUN_WEAPON_SHOTGUN, HUD_AMMO_REFILL);
  cmds = Since(mark);
  EXPECT_TRUE(Has(cmds, "create(p2_shotgun .shader=shader1 .nsr .blend .s=gunName2Seq .f=d2 .v .lb)"));
  // Player 2's offsets carry the opposite signs: the strip's half width is subtracted and 6.81
  // added, giving about 123.36.
  EXPECT_NEAR(VelOf(Live("p2_Bullets_SG"))->translation[0], 117.1f - 0.705f / 2 + 6.81f - 0.2f, 1e-4f);
  // In state 4, and before the frame without a redraw bit, nothing.
  data->p2State = HUD_STATE_MOUNTED;
  mark = gCalls.commands.size();
  HUDDrawAmmoBar(1, GUN_WEAPON_SHOTGUN, HUD_AMMO_SETUP | HUD_AMMO_SHOT);
  HUDDrawSecondary(1, 4, nullptr, HUD_AMMO_SETUP);
  data->p2State = HUD_STATE_POPPED;
  HUDDrawAmmoBar(1, GUN_WEAPON_SHOTGUN, HUD_AMMO_REFILL);
  EXPECT_TRUE(Since(mark).empty());
}

TEST_F(Hud, TheSecondaryRowIsRemovedExactlyForEveryKind) {
  Ready(0, HUD_STATE_GUN);
  Ready(1, HUD_STATE_GUN);
  for (int player = 0; player < 2; player++)
    for (int kind = -1; kind <= 9; kind++) {
      // The removal takes only a player, so it has to learn the kind from this record. The kinds
      // run from -1 to 9, one past the named ends of 0 and 8, to cover values outside them too.
      CabGetPlayer(player)->param = kind;
      GunPlayerStates[player].grenades = 3;
      size_t mark = gCalls.commands.size(), made = gCalls.made.size();
      HUDDrawSecondary(player, kind, nullptr, int(HUD_AMMO_SETUP) | int(HUD_ITEM_USED));
      std::vector<Obj*> row(gCalls.made.begin() + long(made), gCalls.made.end());
      // The icon, three items, the used item and a muzzle flash.
      ASSERT_EQ(row.size(), 6u) << player << " " << kind;
      std::string icon = ObjGetName(row[0]);
      std::string item = ObjGetName(row[1]);
      // The used item shares its name with the waiting ones, so a single wildcard kill on that
      // name removes both.
      EXPECT_EQ(ObjGetName(row[4]), item);
      EXPECT_NEAR(VelOf(row[4])->scale[0], 0.5f, 1e-6f);
      // The three items stand a step apart, centred on five places.
      float step = player == 0 ? 3.02f : -3.02f;
      EXPECT_NEAR(VelOf(row[2])->translation[0] - VelOf(row[1])->translation[0], step, 1e-4f);
      float base = player == 0 ? 31.161f : 105.439f;
      // Three items centred on five places leave (5 - 3) / 2 = 1 place free in front, so the first
      // stands one step in: 34.181 for player 1 and 102.419 for player 2, whose step is negative.
      EXPECT_NEAR(VelOf(row[1])->translation[0], base + step, 1e-4f);
      mark = gCalls.commands.size();
      HUDRemoveSecondary(player);
      std::vector<std::string> cmds = Since(mark);
      EXPECT_EQ(Live(icon.c_str()), nullptr) << icon;
      ASSERT_EQ(cmds.size(), 1u);
      EXPECT_EQ(cmds[0], "kill(\"" + item + "*\")");
      // Commands are merely recorded here, so the items would still be alive when the next kind is
      // drawn. The muzzle flash has a name of its own and needs its own kill.
      ObjKillDispByName((item + "*").c_str());  // what the command does in the game
      ObjKillDispByName("muzflash_ylw*");
    }
  // The names of the table.
  struct Name {
    int player, kind;
    // The names don't follow from the player's prefix alone: kind 0 is "p1_stickybomb" for one
    // player and "p2_stkybomb" for the other.
    const char *icon, *item;
  } names[] = {{0, 0, "p1_Specl_StkyB", "p1_stickybomb"}, {1, 0, "p2_Specl_StkyB", "p2_stkybomb"},
               {0, 8, "p1_Specl_Htskr", "p1_missile"},    {1, 3, "p2_text_nades", "p2_newgrenade"}};
  for (const Name& n : names) {
    GunPlayerStates[n.player].grenades = 1;
    size_t made = gCalls.made.size();
    HUDDrawSecondary(n.player, n.kind, nullptr, HUD_AMMO_SETUP);
    ASSERT_EQ(gCalls.made.size(), made + 2);
    EXPECT_STREQ(ObjGetName(gCalls.made[made]), n.icon);
    EXPECT_STREQ(ObjGetName(gCalls.made[made + 1]), n.item);
    ObjKillDispByName("p*");
  }
  // EMP items alternate between the kind's two angles; none left kills the icon.
  GunPlayerStates[1].grenades = 2;
  size_t made = gCalls.made.size();
  HUDDrawSecondary(1, 1, nullptr, HUD_AMMO_SETUP);
  EXPECT_NEAR(VelOf(gCalls.made[made + 1])->angles[2], 1.0472f, 1e-5f);
  EXPECT_NEAR(VelOf(gCalls.made[made + 2])->angles[2], -0.5236f, 1e-5f);
  GunPlayerStates[1].grenades = 0;
  HUDDrawSecondary(1, 1, nullptr, HUD_AMMO_SETUP);
  EXPECT_EQ(Live("p2_Specl_EMP"), nullptr);
  // The bombs' row slides in from outside the plain one.
  GunPlayerStates[0].grenades = 1;
  CabGetPlayer(0)->param = 4;
  made = gCalls.made.size();
  HUDDrawSecondaryBombs1();
  ASSERT_EQ(gCalls.made.size(), made + 2);
  // A single item is centred two places in, at 31.161 + 6.04 = 37.201, and starts 42 further left,
  // at -4.799.
  EXPECT_NEAR(VelOf(gCalls.made[made + 1])->translation[0], 31.161f + 2 * 3.02f - 42, 1e-4f);
  EXPECT_EQ(gCalls.commands.back(), "create(p1_newgrenade .s=ammoBomb1Seq .shader=shader1 .nsr .blend .f=d2 .v .lb)");
}

TEST_F(Hud, MountedFramesStateFourAndTheLockBar) {
  Ready(0, HUD_STATE_MOUNTED);
  CabPlayer* rec = CabGetPlayer(0);
  struct Case {
    int weapon;
    std::vector<std::string> made;
  } cases[] = {{GUN_WEAPON_TURRET, {Piece("p1_mtd_weapon", "mountwpSeq"), Piece("p1_mounted_gun", "mountgnSeq")}},
               {GUN_WEAPON_SEEKER, {Piece("p1_htsk_weapon", "mountwpSeq"), Piece("p1_htsk_gun", "mountgnSeq")}}};
  for (const Case& c : cases) {
    rec->weapon = c.weapon;
    size_t mark = gCalls.commands.size();
    HUDMountedFrame1();
    std::vector<std::string> cmds = Since(mark);
    for (const std::string& p : c.made) EXPECT_TRUE(Has(cmds, p)) << p;
    // Drawing the mounted pieces must leave the state alone, since the next case relies on it
    // being mounted still.
    EXPECT_EQ(data->p1State, HUD_STATE_MOUNTED);
  }
  // Back to the gun: the cover, state 3 and the bar.
  rec->weapon = GUN_WEAPON_GUN;
  GunPlayerStates[0].rounds = 5;
  HUDMountedFrame1();
  EXPECT_EQ(data->p1State, HUD_STATE_GUN);
  EXPECT_NE(Live("p1_Bullets_AR"), nullptr);
  // The state is now the gun's, so this second call takes another path: it redraws the health bar
  // with its normal sequence instead of leaving the mounted frame again.
  size_t mark = gCalls.commands.size();
  HUDMountedFrame1();
  EXPECT_TRUE(Has(Since(mark), Piece("p1_healthBar2", "hbarSeq")));
  Ready(1, HUD_STATE_GUN);
  CabGetPlayer(1)->weapon = GUN_WEAPON_TURRET;
  mark = gCalls.commands.size();
  HUDMountedFrame2();
  HUDExitMountedPieces(1);
  std::vector<std::string> cmds = Since(mark);
  EXPECT_TRUE(Has(cmds, Piece("p2_mtd_weapon", "mountwp2Seq")));
  EXPECT_TRUE(Has(cmds, Piece("p2_ammoBar", "ammoBarX2Seq")));
  EXPECT_TRUE(Has(cmds, Piece("p2_weaponInlay", "wpnInlayX2Seq")));
}

TEST_F(Hud, BadPlayersDeadIdsTheHoldAndALoadingSceneChangeNothing) {
  Ready(0, HUD_STATE_GUN);
  size_t mark = gCalls.commands.size();
  for (int p : {-1, 2, 99}) {
    EXPECT_EQ(HUDMarkPlayerDirty(p), nullptr);
    HUDClearPlayerIcons(p);
    HUDRemovePlayerGUI(p);
    HUDKillPlayerObjects(p);
    HUDBuildFrame(p);
    // The record and the slot are valid here, so the player number is the one thing that can make
    // the call do nothing. The two calls after the loop turn this round, with a good player and
    // one null argument each.
    HUDUpdateHealth(p, data, GamePlayerSlot(0));
    HUDDrawAmmoBar(p, 1, HUD_AMMO_SETUP);
    HUDDrawSecondary(p, 1, nullptr, HUD_AMMO_SETUP);
    HUDRemovePrimary(p);
    HUDRemoveSecondary(p);
    HUDExitMountedPieces(p);
    HUDPlayerJoined(p);
    HUDPlayerLeft(p);
  }
  HUDUpdateHealth(0, nullptr, GamePlayerSlot(0));
  HUDUpdateHealth(0, data, nullptr);
  HUDUpdate(nullptr);
  // The name matches the HUD's object but the type doesn't, so the update has to check the type
  // before it treats what follows the header as a function object's data.
  HUDUpdate(MakeDisp("HUDFunc", {0, 0, 0}));  // not a function object
  EXPECT_TRUE(Since(mark).empty());
  EXPECT_EQ(data->p1State, HUD_STATE_GUN);
  // An id whose object died is cleared without a kill of anything else.
  Obj* text = MakeDisp("old", {0, 0, 0});
  data->p1AmmoText = int32_t(text->oid);
  ObjKill(text);
  ObjSweep();
  // An id that no object carries, next to one whose object has died. Both must end as 0.
  data->p1ItemText = 987654;
  HUDRemovePlayerGUI(0);
  EXPECT_EQ(data->p1AmmoText, 0);
  EXPECT_EQ(data->p1ItemText, 0);
  // The hold stops the update, the health bar and the pieces; the game's reset lifts it.
  Ready(0, HUD_STATE_POP_IN);
  HudSetHold(1);
  mark = gCalls.commands.size();
  Update();
  HUDUpdateHealth(0, data, GamePlayerSlot(0));
  HUDBlinkNumber1();
  HUDBuildTug();
  EXPECT_TRUE(Since(mark).empty());
  EXPECT_EQ(data->p1State, HUD_STATE_POP_IN);
  HUDTotals[0].kills = 4;
  HUDGameReset();
  EXPECT_EQ(HudGetHold(), 0);
  EXPECT_EQ(HUDTotals[0].kills, 0);
  // The same update that did nothing under the hold now takes the waiting pop-in a state further,
  // which shows that the hold delayed it and didn't drop it.
  Update();
  EXPECT_EQ(data->p1State, HUD_STATE_POPPED);
}

TEST_F(Hud, TheBlinkNumbersAreTextGroupsOfTheirOwn) {
  Ready(0, HUD_STATE_GUN);
  Ready(1, HUD_STATE_GUN);
  GamePlayerSlot(0)->hudNumber = 7;
  // A number too large for three digits is held at 999 rather than cut to its first or last
  // digits, and 7 is padded to 007.
  GamePlayerSlot(1)->hudNumber = 1234;  // three digits at most
  HUDBlinkNumber1();
  HUDBlinkNumber2();
  ASSERT_EQ(gTexts.size(), 2u);
  EXPECT_EQ(gTexts[0], "<f suig24><c 0xFFFFFF>007");
  EXPECT_EQ(gTexts[1], "<f suig24><c 0xFFFFFF>999");
  EXPECT_EQ(ObjCountByName("StrBlink", OBJ_GRP), 2);
  // The next number drawn clears them.
  HUDClearPlayerIcons(0);
  // The clear alone sets the seen number back; it is this update that draws the number and kills
  // the blink groups, and the sweep then takes them out of the count.
  Update();
  ObjSweep();
  EXPECT_EQ(ObjCountByName("StrBlink", OBJ_GRP), 0);
}

}  // namespace
}  // namespace shelltest
