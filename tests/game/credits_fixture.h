// A fresh audit store under a temporary root, the game's hook tables recording what the credits,
// screens and award ask of the cabinet and the sound layer, and the game's actions by id.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audits/audits.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "game/game_money.h"
#include "game/game_screens.h"
#include "game/game_sm_types.h"
#include "game/game_slots.h"
#include "game/game_text.h"
#include "objects/objects.h"
#include "support/testroot.h"

namespace credtest {

// What one submitPayInfo call is kept as; the hook drops the name, the currency record and the
// last number, so tests can check only the kind and the money.
struct Pay {
  int kind;
  float money;
};
// The defaults answer as a working cabinet would: connected, volume 100, switch words 0 and a flow
// start that returns 0. A test changes a field to steer the next hook call.
struct Record {
  std::vector<std::string> sounds, texts, kills, objects;
  std::vector<int> queue, tickets, volumes;
  std::vector<Pay> pays;
  int flowResult = 0, flowStarts = 0, restarts = 0, volume = 100;
  uint32_t words[32] = {};
  int connected = 1;
};
// The hook lambdas below capture nothing, so this one global is how they reach the running test;
// SetUp replaces it, so no count carries over to the next test.
inline Record gRec;

class CreditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRec = Record{};
    AudResetState();
    ASSERT_EQ(AudInit(), 0);
    AudLoadAllData();
    ASSERT_EQ(ObjWorldReset(0), 0);
    GameHooks g{};
    g.sndPlayVol = [](const char* n, int) { return gRec.sounds.emplace_back(n), 0; };
    // The comma expression stores the volume before returning it, so sndGetVolume answers the last
    // volume set.
    g.sndSetVolume = [](int v) { return gRec.volumes.push_back(v), gRec.volume = v; };
    g.switchWord = [](int sw) { return sw >= 0 && sw < 32 ? gRec.words[sw] : 0u; };
    g.ioIsConnected = [] { return gRec.connected; };
    GameSetHooks(nullptr);
    GameSetHooks(&g);
    GameCreditHooks c{};
    c.coinQueueAdd = [](int, int coins) { gRec.queue.push_back(coins); };
    c.submitPayInfo = [](const char*, int kind, float money, const CurrencyRecord*, int) {
      return gRec.pays.push_back({kind, money}), 0;
    };
    c.ioAddTickets = [](int, int n) { return gRec.tickets.push_back(n), 0; };
    c.sndGetVolume = [] { return gRec.volume; };
    c.flowStart = [] { return gRec.flowStarts++, gRec.flowResult; };
    c.atRestartCoinPage = [] { gRec.restarts++; };
    GameCreditSetHooks(nullptr);
    GameCreditSetHooks(&c);
    GameScreenTrace t{};
    t.text = [](const char* key, const GameTextAt&) { gRec.texts.emplace_back(key); };
    t.kill = [](const char* g) { gRec.kills.emplace_back(g); };
    t.object = [](const char* n, const char*, float, float) { gRec.objects.emplace_back(n); };
    GameScreenSetTrace(&t);
    ASSERT_EQ(GameCreditsRegisterActions(), 0);
    GameSetGameStartBusy(0);
    GameSetState(GAME_STATE_NONE);
    GameVolumeReset();
  }
  void TearDown() override {
    GameScreenSetTrace(nullptr);
    GameCreditSetHooks(nullptr);
    GameSetHooks(nullptr);
    AudSetHooks(nullptr);
    ObjClose();
    AudResetState();
  }

  static uint32_t Credits() { return uint32_t(AudCoinWord(AUD_COIN_COINS_IN)); }
  static bool Has(const std::vector<std::string>& v, const char* s) {
    for (const std::string& x : v)
      if (x == s) return true;
    return false;
  }
  // Runs the action of that id as the runtime does: calls counted, time in the instruction.
  int Act(uns32 id, uns32 ms, uns32 frame = 16, void* arg = nullptr) {
    // The handler runs before instrCalls goes up, so the first Act of an instruction sees 0. An id
    // without a row fails the test and returns -1 but does not stop it.
    int n = 0;
    const SM_ActionDef* rows = GameActionRows(GAME_TABLE_SCENE, &n);
    for (int i = 0; i < n; i++)
      if (rows[i].id == id) {
        inst_.instrMs = ms;
        int rc = rows[i].handler(&inst_, &params_, arg, &frame);
        inst_.instrCalls++;
        return rc;
      }
    ADD_FAILURE() << "no action " << id;
    return -1;
  }
  // Makes the next Act count as a first call; the rest of inst_, and params_, stay as they were.
  void NewInstruction() { inst_.instrCalls = 0; }

  // A member, so the temporary root exists before SetUp opens the audits and lasts until after
  // TearDown.
  qtest::TempRoot root_;
  SM_Instance inst_{};
  SM_Block_Params params_{};
};

}  // namespace credtest
