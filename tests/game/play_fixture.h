// A fresh object world and playfield per test, with the playfield's hooks recording what it
// asks of the game (sounds, states, lamps, screens) and actions called as the runtime calls
// them: once a frame, with the frame time and the time and calls of the instruction.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audits/adj.h"
#include "core/mem.h"
#include "audits/audits.h"
#include "game/play_params.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "support/testroot.h"

namespace playtest {

struct Record {
  std::vector<std::string> sounds;
  std::vector<int> states;
  std::vector<int> lamps;
  std::vector<std::string> screens;
  int state = 0;
  int cab = 1;
  int pass = 0;
  int level = 0;
};
inline Record gRec;

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjSetHooks(nullptr);
    ObjSetIdCounter(0);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ObjSetFrameClock(0, 0);
    gRec = Record{};
    GameFieldHooks h = {};
    h.gameState = [] { return gRec.state; };
    h.setState = [](int s) { gRec.state = s, gRec.states.push_back(s); };
    h.cabMode = [] { return gRec.cab; };
    h.attractPass = [] { return gRec.pass; };
    h.payoutLevel = [] { return gRec.level; };
    h.sndPlayVol = [](const char* n, int) { return gRec.sounds.emplace_back(n), 0; };
    h.lampZoneFlash = [](int r) { return gRec.lamps.push_back(r), 0; };
    h.showZonePrize = [](int f) { gRec.screens.push_back("prize" + std::to_string(f)); };
    h.showTicketValue = [](uint32_t z) { gRec.screens.push_back("value" + std::to_string(z)); };
    h.showZoneFrame = [] { gRec.screens.push_back("frame"); };
    h.killTextGroup = [](const char* n) { gRec.screens.push_back(std::string("kill ") + n); };
    h.clockMs = [] { return GameClockMs; };
    GameFieldSetHooks(nullptr);
    GameFieldSetHooks(&h);
    GameStackClear();
    // The tile grid outlives a test: a colour left by one would be the next fade's start.
    for (int i = 0; i < TILE_ROWS; i++)
      for (int j = 0; j < TILE_COLS; j++) *TileAt(i, j) = GameTile{};
    GameZone = GameZoneState{};
    *GameGetPlay() = GamePlay{};
    GameLoadZoneRow();
    GameLandingSoundsClear();
    clock_ = 0;
  }
  void TearDown() override {
    GameStackClear();
    GameFieldSetHooks(nullptr);
    ObjClose();
    ObjSetHooks(nullptr);
  }

  // A display object with a vel child at (x, y, z).
  Obj* Thing(const char* name, float x = 0, float y = 0, float z = 0) {
    Obj* o = nullptr;
    EXPECT_EQ(ObjAlloc(&o, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
    snprintf(reinterpret_cast<ObjDisp*>(o)->h.name, 32, "%s", name);
    Obj* v = nullptr;
    EXPECT_EQ(ObjAlloc(&v, OBJ_VEL, sizeof(ObjVel), OBJA_UNLINKED), 0);
    NodeListAppend(ObjKids(o), &v->lnk);
    auto* vel = reinterpret_cast<ObjVel*>(v);
    vel->translation[0] = x, vel->translation[1] = y, vel->translation[2] = z;
    for (float& s : vel->scale) s = 1;
    return o;
  }
  static ObjVel* VelOf(Obj* o) { return reinterpret_cast<ObjVel*>(ObjFindVel(o)); }

  // One frame of the game clock, then one call of the action as the runtime makes it.
  int Call(SM_Handler h, void* params, void* arg, int ms = 16) {
    clock_ += (uint32_t)ms;
    ObjSetFrameClock(ms, clock_);
    uns32 frame = (uns32)ms;
    inst_.instrMs += (uns32)ms;
    int r = h(&inst_, params, arg, &frame);
    inst_.instrCalls++;
    if (r != SM_WAIT) inst_.instrMs = 0, inst_.instrCalls = 0;
    return r;
  }
  // Calls until the action leaves its instruction; the number of calls, or -1 past limit.
  int CallsUntilDone(SM_Handler h, void* params, void* arg, int ms = 16, int limit = 10000) {
    for (int n = 1; n <= limit; n++)
      if (Call(h, params, arg, ms) != SM_WAIT) return n;
    return -1;
  }
  void NewInstruction() { inst_.instrMs = inst_.instrCalls = 0; }

  static SM_Handler Handler(uns32 id) {
    for (auto rows : {GameBlockActionRows, GameTileActionRows, GameZoneActionRows}) {
      int n = 0;
      const GameActionRow* r = rows(&n);
      for (int k = 0; k < n; k++)
        if (r[k].id == id) return r[k].handler;
    }
    return nullptr;
  }

  SM_Instance inst_ = {};
  uint32_t clock_ = 0;
  qtest::TempRoot root_;
};

}  // namespace playtest
