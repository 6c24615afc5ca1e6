// The playfield's programs of the data tree, compiled against the game's classes as the game
// builds them: every word is an action of its class, the events the playfield sends take their
// programs where they must go ("quit" ends the block cycle, "explode" sends a block out), and
// the game scene's play-again offer plays the next game.
#include <fstream>
#include <sstream>
#include <string>

#include "core/cryptstream.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_screens.h"
#include "game/game_local.h"
#include "game/game_sm_types.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "play_fixture.h"

namespace {

using namespace playtest;

std::string Source(const std::string& rel) {
  std::ifstream in(std::string(QUENDLE_TEST_SOURCE_DIR) + "/data/ordwyndata/" + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GamePrograms : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    root_.make("q7/ordwyndata/eheaders/x");
    SmSetResHooks(nullptr);
    SmInstallEngineActions();
    std::string core = Source("eheaders/core_statemachines_datatypes.h");
    ASSERT_EQ(FsWriteCipherFile(SM_HEADER_PATH, core.data(), int(core.size())), 0);
    ASSERT_EQ(SmInit(), 0);
    std::string game = Source("eheaders/game_statemachines_datatypes.h");
    ASSERT_EQ(FsWriteCipherFile(GAME_HEADER_PATH, game.data(), int(game.size())), 0);
    ASSERT_GT(GamePlayfieldRegister(GameActionSetHandler), 0);
    // The money and screen actions of the game scene's offer, before the classes take them.
    ASSERT_EQ(GameCreditsRegisterActions(), 0);
    ASSERT_EQ(GameScreensRegister(), 0);
    ASSERT_EQ(GameStateMachinesInit(), 0);
  }
  void TearDown() override {
    GameStateMachinesClose();
    PlayTest::TearDown();
  }

  // The program's text with its class line; the class it names.
  SM_Machine* Compile(SM_Program* p, const std::string& rel) {
    std::string text = Source("eprograms/" + rel);
    EXPECT_FALSE(text.empty()) << rel;
    std::string cls = text.substr(13, text.find('\n') - 13);  // "STATEMACHINE " and the class
    SM_Machine* m = SmFindMachine(cls.c_str());
    EXPECT_NE(m, nullptr) << rel << ": " << cls;
    EXPECT_EQ(sm_program_init(p, rel.c_str(), nullptr, nullptr, nullptr), 0);
    if (m) EXPECT_EQ(sm_compile(p, m, text.c_str()), 0) << rel;
    return m;
  }
};

TEST_F(GamePrograms, EveryWordOfThePlayfieldsProgramsIsAnActionOfItsClass) {
  for (const char* folder : {"game/", "atautoplay/"})
    for (const char* name : {"cubefirst.txt", "cubeprog.txt", "gamecubedrop.txt", "tileprog.txt", "handleprog.txt",
                             "gamecamprog.txt", "gamestack.txt", "particleprog.txt", "tilespew.txt",
                             "gameplay.txt"}) {
      std::string rel = std::string(folder) + name;
      if (!std::ifstream(std::string(QUENDLE_TEST_SOURCE_DIR) + "/data/ordwyndata/eprograms/" + rel)) continue;
      SM_Program p;
      SM_Machine* m = Compile(&p, rel);
      for (int i = 0; m && i < p.instructions.count; i++) {
        SM_Instruction* in = sm_program_get_instruction(&p, i);
        if (in->name[0] && strcmp(in->name, "LABEL") != 0)
          EXPECT_NE(sm_find_instruction(m, in->name), nullptr) << rel << ": " << in->name;
      }
      sm_program_clear(&p);
    }
}

TEST_F(GamePrograms, QuitEndsTheBlockCycleWhereverItWaits) {
  SM_Program p;
  SM_Machine* m = Compile(&p, "atautoplay/gamecubedrop.txt");
  ASSERT_NE(m, nullptr);
  SM_Block_Params params = {};
  SM_Instance inst;
  ASSERT_EQ(sm_context_init(&inst, m, &params, &p, nullptr, nullptr), 0);
  uns32 ms = 16;
  for (int k = 0; k < 3; k++, ms = 16) ASSERT_NE(sm_step(&inst, &ms), SM_STEP_ENDED);
  EXPECT_EQ(sm_send_event(&inst, "quit", nullptr), 0);
  EXPECT_EQ(sm_step(&inst, &ms), SM_STEP_ENDED);
  sm_context_free(&inst);
  sm_program_clear(&p);
}

TEST_F(GamePrograms, ExplodeSendsAWatchedBlockOutPastTheCameraOverFrames) {
  SM_Program p;
  SM_Machine* m = Compile(&p, "atautoplay/cubeprog.txt");
  ASSERT_NE(m, nullptr);
  Obj* block = Thing("cube1", 0.5f, 1.0f, 0.0f);
  SM_Block_Params params = {};
  params.owner = block;
  params.vel = VelOf(block);
  ObjCam* cam = nullptr;
  ASSERT_EQ(ObjAllocT(&cam, OBJ_CAM, OBJA_ROOT | OBJA_KIDS), 0);
  cam->position[2] = 10;
  SM_Instance inst;
  ASSERT_EQ(sm_context_init(&inst, m, &params, &p, nullptr, nullptr), 0);
  ASSERT_EQ(sm_send_event(&inst, "explode", nullptr), 0);
  uns32 ms = 16;
  int r = sm_step(&inst, &ms);
  EXPECT_EQ(r, SM_WAIT) << "the flight takes frames";
  int frames = 1;
  while (r == SM_WAIT && frames < 200) {
    ms = 16;
    r = sm_step(&inst, &ms), frames++;
  }
  EXPECT_EQ(r, SM_STEP_ENDED);
  EXPECT_LE(frames * 16, 1400 + 32) << "at most the longest flight";
  // Out past the camera in front of the tower: as far beyond it as the block stood before it.
  EXPECT_FLOAT_EQ(VelOf(block)->translation[2], 20.0f);
  sm_context_free(&inst);
  sm_program_clear(&p);
}

// The game scene's play-again offer: a paid start plays the next game in the same scene (back
// to the game's start, then waiting for it to end), money that does not start one keeps the
// offer, and the offer's end closes the scene.
TEST_F(GamePrograms, APaidStartDuringTheOfferPlaysTheNextGameInTheScene) {
  struct Case {
    const char* what;
    int stateAfter;
    uint32_t creditsAfter;
    const char* waitsAt;
  };
  const Case cases[] = {
      {"paid start", GAME_STATE_RUNNING, 0, "WAIT_FOR_GAME_FINISH"},
      {"a coin, no start", GAME_STATE_PLAY_AGAIN, 8, "PLAYAGAIN_WAIT_FOR_CRED"},
      {"countdown over", GAME_STATE_OVER, 4, "GAME_OVER_TEXT"},  // its 3.2 s before the scene ends
  };
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  AdjSet(ADJ_FREEPLAY_DIAG, 0, 0);
  AdjSet(ADJ_START_COST, 4, 0);
  SM_Program p;
  SM_Machine* m = Compile(&p, "game/gameplay.txt");
  ASSERT_NE(m, nullptr);
  int offer = sm_find_label(&p, "offer");
  ASSERT_GE(offer, 0);
  for (const Case& c : cases) {
    GameSetCabMode(CAB_MODE_GAME);
    GameSetState(GAME_STATE_PLAY_AGAIN);
    AudSetCoinsIn(4);
    SM_Block_Params params = {};
    SM_Instance inst;
    ASSERT_EQ(sm_context_init(&inst, m, &params, &p, nullptr, nullptr), 0);
    sm_set_jump_limit(&inst, SM_JUMP_LIMIT);  // as the object's program runs it
    inst.ip = offer;
    sm_load_current(&inst);
    uns32 ms = 16;
    sm_step(&inst, &ms);  // the offer remembers the credits
    ASSERT_STREQ(inst.curDef->name, "PLAYAGAIN_WAIT_FOR_CRED") << c.what;
    AudSetCoinsIn(c.creditsAfter);
    GameSetState(c.stateAfter);
    for (int frame = 0; frame < 4; frame++) {
      ms = 16;
      sm_step(&inst, &ms);
    }
    ASSERT_NE(inst.curDef, nullptr) << c.what;
    EXPECT_STREQ(inst.curDef->name, c.waitsAt) << c.what;
    sm_context_free(&inst);
  }
  sm_program_clear(&p);
  GameSetState(GAME_STATE_NONE);
  AudResetState();
}

}  // namespace
