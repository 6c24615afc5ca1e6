// The zones: ticket values raised to the multiplier, the zone set, the zone check after each
// landing with its lamps and end of game, and the zone actions (ZONE_SET, the 2200 ms camera
// blend, GAMEPLAY_INIT).
#include "cmdlang/resp.h"
#include "objects/smact.h"
#include "play_fixture.h"
#include "render/draw.h"
#include "scene/scene.h"

namespace playtest {
namespace {

// Drives the zone rules through the global play state and checks both that state and the effects
// noted in gRec. Tests set gRec's state, cab and level to choose the situation, then read its
// lamps, states, screens and sounds to see what the code asked for. Setting a zone updates the
// current and previous zone and may count a prize, and the height check and the state machine
// actions are tested for the zone they leave behind. The action handlers are called directly, with
// the elapsed time passed in where it matters.
class ZoneTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    AudLoadAllData();
  }
};

// The prize is rounded up to a whole number of multiples: 25 by 10 gives 30 and 41 by 7 gives 42,
// while 100 by 10 stays. Zones above 3 use the third prize; zone 0 and negative zones pay 0
// whatever is set.
TEST_F(ZoneTest, TicketValueRisesToTheMultiplier) {
  struct Case {
    int zone, prize, multiple;
    uint32_t want;
  };
  const Case cases[] = {
      {1, 25, 10, 30}, {1, 25, 1, 25}, {1, 0, 10, 0}, {2, 41, 7, 42}, {3, 100, 10, 100},
      {5, 99, 2, 100}, {0, 50, 1, 0},  {-1, 50, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    int id = c.zone == 1 ? ADJ_ZONEONE_PRIZE : c.zone == 2 ? ADJ_ZONETWO_PRIZE : ADJ_ZONETHREE_PRIZE;
    ASSERT_EQ(AdjSet(id, c.prize, 0), 0);
    ASSERT_EQ(AdjSet(ADJ_TICKET_MULTIPLIER, c.multiple, 0), 0);
    EXPECT_EQ(GameZoneTicketValue(c.zone), c.want);
  }
  GameInstallHooks();
  EXPECT_EQ(AudGetHooks()->gameZoneTicketValue(5), 50u);  // the last prize set
  // The hooks are global, so they are taken out again here; otherwise later tests would run with
  // them installed.
  AudSetHooks(nullptr);
  respSetHooks(nullptr);
  SmSetActionHooks(nullptr);
  DrawSetHooks(nullptr);
  SceneSetHooks(nullptr);
}

TEST_F(ZoneTest, SetZoneKeepsThePreviousAndCountsThePrize) {
  AdjSet(ADJ_ZONEONE_PRIZE, 20, 0);
  AdjSet(ADJ_TICKET_MULTIPLIER, 1, 0);
  // A zone out of range becomes 2. With a second argument of 0 the previous zone is set to the new
  // one as well, so no change of zone is left to see.
  EXPECT_EQ(GameSetZone(7, 0), 2);
  EXPECT_EQ(GameGetPlay()->prevZone, 2u);
  EXPECT_EQ(GameGetPlay()->ticketsWon, 0u);  // no game running
  gRec.state = 1;
  // With a second argument of 1 the zone being left, 2, is kept as the previous one.
  EXPECT_EQ(GameSetZone(1, 1), 1);
  EXPECT_EQ(GameGetPlay()->prevZone, 2u);
  EXPECT_EQ(GameGetPlay()->ticketsWon, 20u);
  gRec.cab = 2;
  GameGetPlay()->ticketsWon = 0;
  GameSetZone(1, 0);
  EXPECT_EQ(GameGetPlay()->ticketsWon, 0u);  // attract pays nothing
  // Written past the setter, so that loading the row has to correct the bad zone itself, both in
  // the play state and in the row it picks.
  GameGetPlay()->zone = 9;
  GameLoadZoneRow();
  EXPECT_EQ(GameGetPlay()->zone, 2u);
  EXPECT_EQ(GameZone.zoneRow.tileRow, 15);
}

TEST_F(ZoneTest, ZoneCheckRaisesZonesAndEndsAtTheTop) {
  gRec.state = 1;
  struct Step {
    uint32_t height;
    int rose;
    uint32_t zone;
    int lamp;  // 0: none
  };
  // The steps build on each other, so their order matters. Zones rise at 3, 7 and 9 here, and a
  // lower height afterwards (4 after 5, 6 after 7) neither lowers the zone nor lights a lamp.
  const Step steps[] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 1, 1, 8}, {5, 0, 1, 0}, {4, 0, 1, 0},
                        {7, 1, 2, 8}, {6, 0, 2, 0}, {9, 1, 3, -1}, {10, 0, 3, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.height);
    size_t lamps = gRec.lamps.size();
    EXPECT_EQ(GameZoneCheck(s.height), s.rose);
    EXPECT_EQ(GameGetPlay()->zone, s.zone);
    if (s.lamp) {
      ASSERT_EQ(gRec.lamps.size(), lamps + 1);
      EXPECT_EQ(gRec.lamps.back(), s.lamp);
      EXPECT_EQ(GameGetPlay()->prevZone, s.zone - 1);
    } else {
      EXPECT_EQ(gRec.lamps.size(), lamps);
    }
  }
  // State 3 is requested once, on reaching zone 3; the landing at height 10 does not ask for it
  // again.
  EXPECT_EQ(gRec.states, std::vector<int>{3});
  EXPECT_EQ(GameGetPlay()->maxHeight, 10u);
}

TEST_F(ZoneTest, ZoneEventsAndTheirLamps) {
  // Zones 4 and 5 take the name of zone two, yet their lamp is the -1 of zone 3 and above, so name
  // and lamp do not follow the same rule.
  const char* names[] = {"zone_zero", "zone_one", "zone_two", "zone_win", "zone_two", "zone_two"};
  for (int z = 0; z < 6; z++) {
    EXPECT_STREQ(GameZoneEventName(z), names[z]);
    GameZoneChange(z);
    EXPECT_EQ(gRec.lamps.back(), z >= 3 ? -1 : 8) << z;
  }
}

TEST_F(ZoneTest, ZoneSetGoesOnForEveryZone) {
  SM_Handler h = Handler(ACT_ZONE_SET);
  for (int z : {0, 1, 2, 3, 4, 7}) {
    SM_SetZoneParams p = {z};
    EXPECT_EQ(Call(h, nullptr, &p), SM_NEXT);
    // Zone 4 is kept as it is; only the 7 falls back to 2.
    EXPECT_EQ(GameGetPlay()->zone, z > 4 ? 2u : (uint32_t)z);
  }
  EXPECT_EQ(Call(h, nullptr, nullptr), SM_ERROR);
}

TEST_F(ZoneTest, CameraBlendsOverExactly2200Ms) {
  SM_Handler h = Handler(ACT_BLOCKS_CAM_CHANGE);
  SM_Block_Params p = {};
  // Both the block parameters and a camera object are needed: this call lacks the camera and the
  // next one the parameters.
  EXPECT_EQ(Call(h, &p, nullptr), SM_ERROR);  // no camera
  Obj* cam = nullptr;
  ASSERT_EQ(ObjAlloc(&cam, OBJ_CAM, sizeof(ObjCam), OBJA_ROOT | OBJA_KIDS), 0);
  auto* c = reinterpret_cast<ObjCam*>(cam);
  EXPECT_EQ(Call(h, nullptr, nullptr), SM_ERROR);
  NewInstruction();
  gRec.state = 1;
  GameGetPlay()->ticketsWon = 5;
  GameSetZone(1, 1);  // from zone 0
  int calls = 0, r;
  do {
    // Each call passes 20 ms, so the blend must take 2200 / 20 = 110 calls, with call 55 exactly
    // at its middle. The limit of 1000 only stops a blend that never ends.
    r = Call(h, &p, nullptr, 20);
    calls++;
    if (calls == 55) {  // half way: 1100 ms
      EXPECT_FLOAT_EQ(c->position[1], (4.5f + 9.0f) / 2);
      EXPECT_FLOAT_EQ(GameZone.zoneRow.camZ, 24.0f);
      EXPECT_EQ(GameZone.zoneRow.tileRow, 10);
      EXPECT_FLOAT_EQ(GameZone.zoneRow.handleRight, 3.5f);
      // Drops are held back while the camera moves and let go when the blend is done.
      EXPECT_EQ(GameGetPlay()->dropStop, 1);
    }
  } while (r == SM_WAIT && calls < 1000);
  EXPECT_EQ(calls, 110);
  EXPECT_EQ(r, SM_NEXT);
  EXPECT_EQ(GameGetPlay()->dropStop, 0);
  EXPECT_FLOAT_EQ(c->position[2], 30.0f);
  EXPECT_EQ(GameZone.zoneRow.tileRow, 12);
  EXPECT_EQ(gRec.screens, (std::vector<std::string>{"kill txtNumTickets", "prize1", "prize2", "value1"}));
}

TEST_F(ZoneTest, GameplayInitStartsAGame) {
  SM_Handler h = Handler(ACT_GAMEPLAY_INIT);
  // Everything the action must reset is first given a value other than its reset value, so a field
  // it forgot would show.
  GameGetPlay()->strikes = 2, GameGetPlay()->blocksCreated = 7, GameGetPlay()->maxHeight = 4, GameGetPlay()->dropStop = 1;
  GameGetPlay()->ticketsWon = 9;
  gRec.level = 4;
  gRec.cab = 2, gRec.pass = 12;  // the demo pass shows the zone texts
  GameLandingSound(1);
  SM_GameplayInitParams p = {1, 0};
  EXPECT_EQ(Call(h, nullptr, &p), SM_NEXT);
  EXPECT_EQ(GameGetPlay()->strikes, 0);
  EXPECT_EQ(GameGetPlay()->blocksCreated, 0);
  EXPECT_EQ(GameGetPlay()->maxHeight, 0u);
  EXPECT_EQ(GameGetPlay()->dropStop, 0);
  EXPECT_EQ(GameGetPlay()->ticketsWon, 0u);
  EXPECT_EQ(GameZone.payoutLevel, 4);
  EXPECT_EQ(GameGetPlay()->zone, 1u);
  EXPECT_EQ(GameZone.zoneRow.tileRow, 12);
  EXPECT_EQ(gRec.states, std::vector<int>{1});
  EXPECT_EQ(gRec.screens, std::vector<std::string>{"frame"});
  // Landing sounds need a paying game, so the demo setting is undone before the sound is tried.
  gRec.cab = 1;
  gRec.sounds.clear();
  GameLandingSound(1);  // the once-a-game flags were cleared
  EXPECT_EQ(gRec.sounds, std::vector<std::string>{"RAND_land_1"});
}

TEST_F(ZoneTest, LandingSoundsOnceAGameAndNotAtZoneHeights) {
  // Heights 0, 3, 6, 9 and 10 stay silent. The second pass adds nothing because each height has
  // already sounded once.
  for (int h = 0; h <= 10; h++) GameLandingSound(h);
  for (int h = 1; h <= 9; h++) GameLandingSound(h);
  EXPECT_EQ(gRec.sounds, (std::vector<std::string>{"RAND_land_1", "RAND_land_2", "RAND_land_4", "RAND_land_5",
                                                   "RAND_land_7", "RAND_land_8"}));
  // The flags are cleared first, so the silence that follows comes from the cab setting and not
  // from height 1 having sounded before.
  GameLandingSoundsClear();
  gRec.cab = 2;
  GameLandingSound(1);
  EXPECT_EQ(gRec.sounds.size(), 6u);  // only a paying game speaks
}

}  // namespace
}  // namespace playtest
