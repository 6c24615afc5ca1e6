// The weapons under an injected frame clock: settings and their mends, fire timers, reloads by
// weapon type, the reload prompt, the shotgun's pattern, power-ups and the score-table rank.
#include "shell_fixture.h"

namespace shelltest {
namespace {

using Weapons = ShellTest;

void Frame(int32_t ms) {
  ObjSetFrameClock(ms, GameClockMs + uint32_t(ms));
  GunUpdateFireTimers();
}

TEST_F(Weapons, SettingsTakeTheirKeysDefaultsAndAMendedPeriod) {
  Config("GUN_SHOTS_PER_RELOAD=6\nGUN_REPEAT_RATE_MS=0\nTURRET_SHOTS_PER_RELOAD=9\nTURRET_REPEAT_RATE_MS=-5\n"
         "MINIGUN_REPEAT_RATE_MS=80\nMINIGUN_DAM=7.5\n");
  const GunWeaponTableRec& t = GunWeaponTable;
  EXPECT_EQ(t.rounds[GUN_WEAPON_GUN], 6);
  // A period of 0 or less would keep a held trigger's loop from ending.
  EXPECT_EQ(t.repeatMs[GUN_WEAPON_GUN], GUN_DEFAULT_REPEAT_MS);
  EXPECT_EQ(t.repeatMs[GUN_WEAPON_TURRET], GUN_DEFAULT_REPEAT_MS);
  EXPECT_EQ(t.repeatMs[GUN_WEAPON_MINIGUN], 80);
  // Types 3 and 5 both read the turret's keys; 4 and 6 have none.
  EXPECT_EQ(t.rounds[GUN_WEAPON_SEEKER], 9);
  EXPECT_EQ(t.rounds[GUN_WEAPON_TURRET], 9);
  EXPECT_EQ(t.rounds[GUN_WEAPON_GRENADE], 0);
  EXPECT_EQ(t.repeatMs[GUN_WEAPON_SINGLE], 0);
  EXPECT_EQ(t.rounds[GUN_WEAPON_SHOTGUN], GUN_DEFAULT_ROUNDS);
  EXPECT_FLOAT_EQ(WeaponDamageTable[GUN_DAMAGE_GUN], 1.0f);
  EXPECT_FLOAT_EQ(WeaponDamageTable[GUN_DAMAGE_MINIGUN], 7.5f);
  EXPECT_FLOAT_EQ(WeaponDamageTable[GUN_DAMAGE_TURRET], 4.0f);
  EXPECT_FLOAT_EQ(WeaponDamageTable[GUN_DAMAGE_GRENADE], 0.0f);
  EXPECT_FLOAT_EQ(GunWeaponTable.shotgunSpread, 1.0f);
  EXPECT_EQ(GunWeaponTable.missileLargeDistance, GUN_DEFAULT_MISSILE_LG_DIST);
}

TEST_F(Weapons, AHeldTriggerFiresEveryPeriodOfALongFrameAndAReleasedOneCaps) {
  Config("GUN_SHOTS_PER_RELOAD=10\nGUN_REPEAT_RATE_MS=100\n");
  Join(0);
  GunSetupWeapon(0, GUN_WEAPON_GUN);
  GunPlayerState& s = GunPlayerStates[0];
  CabPlayer* rec = CabGetPlayer(0);
  rec->last[0] = 1;
  Frame(350);
  Event(0, GUN_BUTTON_TRIGGER, true);
  EXPECT_EQ(Shots(), 3);
  EXPECT_EQ(s.fireTimer, 50);
  EXPECT_EQ(s.rounds, 7);
  EXPECT_EQ(GunShotCounters[0], 3);
  EXPECT_EQ(GamePlayerSlot(0)->shotStats[GAME_SHOTS_FIRED], 3);
  EXPECT_EQ(Count(gCalls.sounds, "P0_GunShot"), 3);
  // Up, the timer never passes one period; the next pull fires at once.
  rec->last[0] = 0;
  Frame(1000);
  EXPECT_EQ(s.fireTimer, 100);
  Event(0, GUN_BUTTON_TRIGGER, true);
  EXPECT_EQ(Shots(), 4);
  // Off the screen the trigger does nothing.
  rec->aim[0][0] = rec->aim[0][1] = -1;
  Frame(100);
  Event(0, GUN_BUTTON_TRIGGER, true);
  EXPECT_EQ(Shots(), 4);
}

TEST_F(Weapons, EachKindReloadsByItsOwnRule) {
  Config("GUN_SHOTS_PER_RELOAD=4\nTURRET_SHOTS_PER_RELOAD=2\nTURRET_REPEAT_RATE_MS=10\n");
  Join(0);
  GunPlayerState& s = GunPlayerStates[0];
  CabPlayer* rec = CabGetPlayer(0);
  // The gun refills on the release, even pointing off the screen.
  GunSetupWeapon(0, GUN_WEAPON_GUN);
  s.rounds = 0;
  rec->aim[0][0] = rec->aim[0][1] = -1;
  Event(0, GUN_BUTTON_RELOAD, true);
  EXPECT_EQ(s.rounds, 0);
  EXPECT_EQ(gCalls.sounds.back(), "P0_ReloadIn");
  Event(0, GUN_BUTTON_RELOAD, false);
  EXPECT_EQ(s.rounds, 4);
  EXPECT_EQ(gCalls.sounds.back(), "P0_ReloadOut");
  rec->aim[0][0] = 600;
  rec->aim[0][1] = 300;
  // The single-shot gun (and the grenade launcher) refill on the press.
  GunWeaponTable.rounds[GUN_WEAPON_SINGLE] = 5;
  GunSetupWeapon(0, GUN_WEAPON_SINGLE);
  s.rounds = 0;
  Event(0, GUN_BUTTON_RELOAD, true);
  EXPECT_EQ(s.rounds, 5);
  EXPECT_EQ(gCalls.sounds.back(), "P0_ReloadOut");
  // Player 1's reload sounds the first player's sounds too.
  Join(1);
  GunSetupWeapon(1, GUN_WEAPON_GUN);
  Event(1, GUN_BUTTON_RELOAD, true);
  EXPECT_EQ(gCalls.sounds.back(), "P0_ReloadIn");
  // The turret never runs dry and ignores the reload button.
  GunSetupWeapon(0, GUN_WEAPON_TURRET);
  rec->last[0] = 1;
  for (int i = 0; i < 5; i++) {
    Frame(10);
    Event(0, GUN_BUTTON_TRIGGER, true);
  }
  EXPECT_EQ(Shots(), 5);
  EXPECT_EQ(s.rounds, 2);
  s.fireTimer = 7;
  Event(0, GUN_BUTTON_RELOAD, true);
  EXPECT_EQ(s.fireTimer, 0);
  EXPECT_EQ(s.rounds, 2);
  // An empty minigun or shotgun goes back to the gun on the next pull.
  for (int type : {GUN_WEAPON_MINIGUN, GUN_WEAPON_SHOTGUN}) {
    GunSetupWeapon(0, type);
    EXPECT_EQ(rec->weapon, type);
    s.rounds = 0;
    Event(0, GUN_BUTTON_TRIGGER, true);
    EXPECT_EQ(rec->weapon, GUN_WEAPON_GUN) << type;
    EXPECT_EQ(s.rounds, 4);
  }
}

TEST_F(Weapons, TheReloadPromptsPullsClickGrowAndWrap) {
  Join(0);
  GunSetupWeapon(0, GUN_WEAPON_GUN);
  GunPlayerState& s = GunPlayerStates[0];
  s.rounds = 0;
  std::vector<int> clicks;
  int larges = 0, smalls = 0;
  for (int pull = 1; pull <= 201; pull++) {
    size_t sounds = gCalls.sounds.size(), commands = gCalls.commands.size();
    Event(0, GUN_BUTTON_TRIGGER, true);
    for (size_t i = sounds; i < gCalls.sounds.size(); i++)
      if (gCalls.sounds[i] == "P0_GunClick") clicks.push_back(pull);
    for (size_t i = commands; i < gCalls.commands.size(); i++) {
      larges += gCalls.commands[i].rfind("create(p1_reload2 ", 0) == 0;
      smalls += gCalls.commands[i].rfind("create(p1_reload1 ", 0) == 0;
      if (gCalls.commands[i].rfind("create(p1_reload2 ", 0) == 0) EXPECT_EQ(pull, 101);
    }
  }
  // The counter runs 0, 1, ... 200, 0: pull n sees n - 1, and pull 202 would see 0 again.
  EXPECT_EQ(clicks[0], 2);
  EXPECT_EQ(clicks[1], 8);
  EXPECT_EQ(clicks[2], 14);
  EXPECT_EQ(larges, 1);
  EXPECT_EQ(smalls, 5);  // counts 1, 21, 41, 61 and 81
  EXPECT_EQ(s.prompt, 0);
  EXPECT_EQ(Count(gCalls.sounds, "Speech_Reload"), 2);
  EXPECT_EQ(Shots(), 0);
  // The prompt's pieces sit at the player's place in the 2-D camera's area.
  Obj* piece = ObjFindByName("p1_reload2_gun", OBJ_DISP);
  ASSERT_NE(piece, nullptr);
  EXPECT_FLOAT_EQ(VelOf(piece)->translation[0], 14.4f);
  EXPECT_FLOAT_EQ(VelOf(piece)->translation[1], 79.2279f);
  EXPECT_EQ(Count(gCalls.commands, "mark(cam2dT)"), 6);
  // The reload ends it.
  s.prompt = 40;
  Event(0, GUN_BUTTON_RELOAD, false);
  EXPECT_EQ(s.prompt, 0);
}

TEST_F(Weapons, TheShotgunsRoundIsItsSeededPattern) {
  Config("SHOTGUN_SHOTS_PER_RELOAD=3\nSHOTGUN_REPEAT_RATE_MS=50\nSHOTGUN_SPREAD=8\n");
  Join(0);
  GunSetupWeapon(0, GUN_WEAPON_SHOTGUN);
  CabPlayer* rec = CabGetPlayer(0);
  rec->last[0] = 1;
  Frame(50);
  RandSeed(7);
  std::vector<std::string> first;
  Event(0, GUN_BUTTON_TRIGGER, true);
  first = gCalls.commands;
  // A centre shot, eight pellets, a flash and four tracers, all shots of the player's piece.
  EXPECT_EQ(Shots(), 14);
  int probes = 0;
  for (Obj* o : gCalls.made) probes += ProbeOf(o) != nullptr;
  EXPECT_EQ(probes, 9);
  EXPECT_EQ(ProbeOf(gCalls.made[0])->damageKind, GUN_DAMAGE_SHOTGUN);
  EXPECT_EQ(ProbeOf(gCalls.made[0])->hitHandler, &HitFxShotgunCentre);
  EXPECT_EQ(ProbeOf(gCalls.made[1])->damageKind, GUN_DAMAGE_GUN);
  EXPECT_FLOAT_EQ(VelOf(gCalls.made[9])->scale[0], 2.0f);   // the flash
  EXPECT_FLOAT_EQ(VelOf(gCalls.made[10])->scale[0], 0.75f); // a tracer
  // The same seed gives the same round.
  gCalls = Calls{};
  GunSetupWeapon(0, GUN_WEAPON_SHOTGUN);
  rec->last[0] = 1;
  Frame(50);
  RandSeed(7);
  Event(0, GUN_BUTTON_TRIGGER, true);
  EXPECT_EQ(Shots(), 14);
}

TEST_F(Weapons, SecondariesPowerUpsAndTheMountedLauncher) {
  Config("GRENADES_PER_PU=2\n");
  Join(0);
  GunSetupWeapon(0, GUN_WEAPON_GUN);
  GunPlayerState& s = GunPlayerStates[0];
  CabPlayer* rec = CabGetPlayer(0);
  GunGivePowerUp(0, GUN_SECONDARY_GRENADE);
  EXPECT_EQ(rec->param, GUN_SECONDARY_GRENADE);
  EXPECT_EQ(s.grenades, 2);
  GunGivePowerUp(0, GUN_SECONDARY_GRENADE);
  EXPECT_EQ(s.grenades, 4);
  GunGivePowerUp(0, GUN_SECONDARY_STICKY);  // another kind starts from nothing
  EXPECT_EQ(s.grenades, 2);
  Event(0, GUN_BUTTON_GRENADE, true);
  EXPECT_EQ(s.grenades, 1);
  EXPECT_EQ(Shots("sbombproj"), 1);
  Event(0, GUN_BUTTON_GRENADE, false);  // releases fire nothing
  EXPECT_EQ(Shots("sbombproj"), 1);
  GunGivePowerUp(0, GUN_POWERUP_SHOTGUN);
  EXPECT_EQ(rec->weapon, GUN_WEAPON_SHOTGUN);
  GunGivePowerUp(0, GUN_POWERUP_MINIGUN);
  EXPECT_EQ(rec->weapon, GUN_WEAPON_MINIGUN);
  // The mounted launcher fires with no grenades and uses none; its missile does not home.
  GunSetupWeapon(0, GUN_WEAPON_SEEKER);
  s.grenades = 0;
  EXPECT_EQ(GunFireMissile(rec), 1);
  EXPECT_EQ(Shots("missproj"), 1);
  EXPECT_EQ(s.grenades, 0);
  // Without a camera nothing fires and nothing is used.
  for (int i = 0; i < 4 && ObjFindFirstCam(); i++) {
    ObjKill(ObjFindFirstCam());
    ObjSweep();
  }
  ASSERT_EQ(ObjFindFirstCam(), nullptr);
  s.grenades = 3;
  rec->weapon = GUN_WEAPON_GRENADE;
  EXPECT_EQ(GunFireGrenade(rec), 0);
  EXPECT_EQ(s.grenades, 3);
}

TEST_F(Weapons, TheHandlerAndTheTablesRefuseWhatLiesOutside) {
  Join(0);
  Join(1);
  GunSetupWeapon(0, GUN_WEAPON_GUN);
  CabPlayer bad = *CabGetPlayer(0);
  bad.player = 2;  // would read past both players' states
  GunPlayerStates[0].fireTimer = 5000;
  EXPECT_EQ(GunEventHandler(GUN_BUTTON_TRIGGER | GUN_EVENT_PRESS, &bad, 0, 0), 0);
  EXPECT_EQ(GunEventHandler(GUN_BUTTON_RELOAD, &bad, 0, 0), 0);
  EXPECT_EQ(GunPlayerStates[0].fireTimer, 5000);
  EXPECT_EQ(Shots(), 0);
  EXPECT_EQ(GunSetupWeapon(2, GUN_WEAPON_GUN), 0);
  // The set-up lets go of a seeker's hold.
  GunLockState[0].hold = 1;
  GunSetupWeapon(0, GUN_WEAPON_SEEKER);
  EXPECT_EQ(GunLockState[0].hold, 0);
  struct Row {
    int secondary, grenades;
  };
  for (Row r : {Row{-1, 0}, Row{0, 3}, Row{8, 3}, Row{9, 0}, Row{11, 0}, Row{12, 0}, Row{1000, 0}})
    EXPECT_EQ(GunPowerUpCounts(r.secondary), r.grenades) << r.secondary;
  // A player who is not playing is not heard.
  GamePlayerLeave(1);
  GunPlayerStates[1].fireTimer = 9;
  Event(1, GUN_BUTTON_RELOAD, true);
  EXPECT_EQ(GunPlayerStates[1].fireTimer, 9);
}

TEST_F(Weapons, AValueTakesItsPlaceInAScoreTable) {
  const int32_t high[10] = {900, 800, 700, 600, 500, 400, 300, 200, 100, 50};
  const int32_t times[10] = {10, 20, 30, 40, 0, 0, 0, 0, 0, 0};
  const int32_t timesFull[10] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 99};
  struct Row {
    int value;
    const int32_t* table;
    int ascending, rank;
  };
  for (Row r : {Row{1000, high, 0, 0}, Row{800, high, 0, 1}, Row{750, high, 0, 2}, Row{50, high, 0, 9},
                Row{49, high, 0, -1}, Row{5, times, 1, 0}, Row{25, times, 1, 2}, Row{41, times, 1, 4},
                Row{99, timesFull, 1, 9}, Row{100, timesFull, 1, -1}})
    EXPECT_EQ(HSTableRank(r.value, r.table, 0, 0, 0, r.ascending), r.rank) << r.value;
}

}  // namespace
}  // namespace shelltest

#include "game/game.h"

namespace shelltest {
namespace {

struct Armed {
  int player, type;
  bool operator==(const Armed&) const = default;
};
std::vector<Armed> gArmed;
std::vector<int> gReticles;

// The player start arms the joining player by the mounted weapon and the cabinet's mode.
TEST_F(Weapons, TheStartArmsThePlayerByTheMountedWeapon) {
  GameHooks h = {};
  h.gunSetupWeapon = [](int player, int type) {
    gArmed.push_back({player, type});
    return 0;
  };
  h.gunCreateReticles = [](int kind) { gReticles.push_back(kind); };
  GameSetHooks(&h);
  struct Row {
    int mounted, cabMode;
    Armed armed;
    std::vector<int> reticles;
  };
  for (const Row& r : {Row{0, CAB_MODE_GAME, {0, GUN_WEAPON_GUN}, {}},
                       Row{0, CAB_MODE_STARTING, {0, GUN_WEAPON_SINGLE}, {}},
                       Row{0, CAB_MODE_COIN_PAGE, {0, GUN_WEAPON_SINGLE}, {}},
                       Row{1, CAB_MODE_GAME, {0, GUN_WEAPON_TURRET}, {GUN_RETICLES_TURRET}},
                       Row{2, CAB_MODE_GAME, {0, GUN_WEAPON_SEEKER}, {GUN_RETICLES_SEEKER}}}) {
    gArmed.clear();
    gReticles.clear();
    GameSetMountedWeapon(r.mounted);
    GameSetCabMode(r.cabMode);
    Join(0);
    EXPECT_EQ(gArmed, std::vector<Armed>{r.armed}) << r.mounted << " " << r.cabMode;
    EXPECT_EQ(gReticles, r.reticles) << r.mounted;
    EXPECT_EQ(GamePlayerSlot(0)->continueState, -1);
    GamePlayerLeave(0);
  }
  GameSetMountedWeapon(0);
  GameSetCabMode(CAB_MODE_START);
  GameSetHooks(nullptr);
}

}  // namespace
}  // namespace shelltest
