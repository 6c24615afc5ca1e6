// The scene player over scenes written into a temporary root: its states from play to end, a
// scene that cannot be read, the background load's per-frame limit, the leftovers of the last
// scene, and the emitter definitions shared into every scene and never freed by its resets.
#include <cstring>
#include <string>
#include <vector>

#include "cmdlang/cmdlang.h"

#include "game/scene_player.h"
#include "objects/smact.h"
#include "scene/scene_fixture.h"

namespace {

using scenetest::SceneTest;

const char kEmitters[] =
    "<body><partemitters_list><partemitter><name>spark</name><trigger>go</trigger></partemitter>"
    "</partemitters_list></body>";

struct Speeds {
  std::vector<float> game, gun;
};
Speeds gSpeeds;
void GameSpeed(float f) { gSpeeds.game.push_back(f); }
void GunSpeed(float f) { gSpeeds.gun.push_back(f); }

class ScenePlayer : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    gSpeeds = {};
    SmActionHooks h = {};
    h.setGameSpeed = GameSpeed;
    h.setGunSpeed = GunSpeed;
    SmSetActionHooks(&h);
    WriteCipher("/q7/ordwyndata/etool2/pemitters/pemitters.xml", kEmitters);
    Scene("one");
    Scene("two");
    GameScenePlayerInit();
    s_ = GameScenePlayerScene();
    ASSERT_NE(s_, nullptr);
  }
  void TearDown() override {
    GameScenePlayerClose();
    SmSetActionHooks(nullptr);
    SceneTest::TearDown();
  }
  void Scene(const std::string& name, int programs = 0) {
    WriteCipher("/q7/ordwyndata/etool2/scenes/" + name + "/" + name + ".xml", "<body></body>");
    for (int i = 0; i < programs; i++)
      root_->write("q7/ordwyndata/eprograms/" + name + "/p" + std::to_string(i) + ".txt", "x");
  }
  // The frame's share: the triggers' listeners, then the player's step.
  void Frame() {
    TrigFrameUpdate();
    GameScenePlayerStep();
  }
  ::Scene* s_ = nullptr;
};

TEST_F(ScenePlayer, AScenePlaysRunsEndsAtItsEndTriggerAndTheNextEndsIt) {
  EXPECT_EQ(GameScenePlay(nullptr), -1);
  ASSERT_EQ(GameScenePlay("one"), 0);
  EXPECT_EQ(s_->state, SCENE_STARTED);
  EXPECT_EQ(SceneGetCurrent(), s_);
  EXPECT_EQ(memcmp(s_->loadTag, "gs", 2), 0);
  EXPECT_FALSE(s_->autoStart);
  EXPECT_EQ(GameSceneIsRunning(), 1);
  EXPECT_EQ(GameSceneIsLoading(), 0);
  EXPECT_NE(TrigFindListenerKey("SCENE_END", "sceneEvent.SCENE_END"), 0u);
  // Both speed factors back to 1 around the load and again before the start.
  EXPECT_EQ(gSpeeds.game, std::vector<float>({1.0f, 1.0f}));
  EXPECT_EQ(gSpeeds.gun, std::vector<float>({1.0f, 1.0f}));

  // An object the scene made, at its level.
  ObjSetCreateLevel(2);
  Obj* piece = nullptr;
  ASSERT_EQ(ObjAlloc(&piece, OBJ_MRK, sizeof(ObjMrk), OBJA_ROOT), 0);
  ObjSetCreateLevel(0);
  uint32_t pieceId = piece->oid;

  struct Step {
    const char* what;
    int state, running;
  };
  TrigFire(0, "SCENE_END");
  TrigFrameUpdate();
  Step s4 = {"the end trigger's frame", s_->state, GameSceneIsRunning()};
  GameScenePlayerStep();
  Step s5 = {"the next step", s_->state, GameSceneIsRunning()};
  EXPECT_EQ(s4.state, SCENE_END_REQUESTED);
  EXPECT_EQ(s4.running, 0);
  EXPECT_EQ(s5.state, SCENE_ENDED);
  EXPECT_EQ(s5.running, 0);
  ObjSweep();
  EXPECT_EQ(ObjFindById(pieceId), nullptr) << "the ended scene's objects are killed";
  Frame();
  EXPECT_EQ(s_->state, SCENE_ENDED) << "an ended scene stays ended";
}

TEST_F(ScenePlayer, PlayingWhileAScenePlaysKillsItsObjectsFirst) {
  ASSERT_EQ(GameScenePlay("one"), 0);
  ObjSetCreateLevel(2);
  Obj* piece = nullptr;
  ASSERT_EQ(ObjAlloc(&piece, OBJ_MRK, sizeof(ObjMrk), OBJA_ROOT), 0);
  ObjSetCreateLevel(0);
  uint32_t pieceId = piece->oid;
  ASSERT_EQ(GameScenePlay("two"), 0);
  EXPECT_STREQ(s_->name, "two");
  EXPECT_EQ(s_->state, SCENE_STARTED);
  ObjSweep();
  EXPECT_EQ(ObjFindById(pieceId), nullptr);
  // One end listener, for the new scene.
  TrigFire(0, "SCENE_END");
  Frame();
  EXPECT_EQ(s_->state, SCENE_ENDED);
}

TEST_F(ScenePlayer, ASceneThatCannotBeReadIsLoggedAndEndsAtOnce) {
  ASSERT_EQ(GameScenePlay("one"), 0);
  EXPECT_EQ(GameScenePlay("nosuch"), -1);
  EXPECT_NE(Log().find("GameSceneLoad error: could not load scene nosuch\n"), std::string::npos);
  EXPECT_EQ(s_->state, SCENE_ENDED);
  EXPECT_EQ(GameSceneIsRunning(), 0);
  EXPECT_EQ(TrigFindListenerKey("SCENE_END", "sceneEvent.SCENE_END"), 0u);
  // The background load of one ends as well.
  GameSceneLoad("nosuch");
  EXPECT_EQ(s_->state, SCENE_ENDED);
  EXPECT_EQ(GameSceneIsLoading(), 0);
}

TEST_F(ScenePlayer, ABackgroundLoadTakesTwelveCallsOfTenProgramsAFrameAndIsNotStartedTwice) {
  Scene("big", 125);
  GameSceneLoad("big");
  ASSERT_EQ(s_->state, SCENE_LOADING);
  ASSERT_EQ(s_->pendingPrograms.count, 125);
  GameSceneLoad("one");  // while loading: nothing
  EXPECT_STREQ(s_->name, "big");
  EXPECT_EQ(s_->pendingPrograms.count, 125);
  EXPECT_EQ(GameSceneIsLoading(), 1);
  Frame();
  EXPECT_EQ(s_->pendingPrograms.count, 5);
  EXPECT_EQ(s_->state, SCENE_LOADING);
  Frame();
  EXPECT_EQ(s_->state, SCENE_LOADED);
  GameSceneLoad("one");  // loaded and not started: nothing either
  EXPECT_STREQ(s_->name, "big");
  EXPECT_EQ(s_->state, SCENE_LOADED);
}

TEST_F(ScenePlayer, LeftoversOfItsTagThatTheNewSceneDoesNotNameAreUnloaded) {
  WriteCipher("/q7/ordwyndata/etool2/scenes/keep/keep.xml",
              "<body><resource_list><resource add=\"0\">pieces/Kept.v2.q7</resource></resource_list>"
              "</body>");
  struct Case {
    const char* name;
    char tag[2];
    bool unloaded;
  } cases[] = {{"kept", {'g', 's'}, false}, {"other", {'g', 's'}, true}, {"mine", {'g', 'm'}, false}};
  for (const Case& c : cases) memcpy(Make(RES_GROUP, c.name)->tag, c.tag, 2);
  GameSceneLoad("keep");
  // An unloaded group is out of the look-up tables (and freed by the load's flush).
  for (const Case& c : cases)
    EXPECT_EQ(ResFind(nullptr, c.name, RES_GROUP, nullptr) == nullptr, c.unloaded) << c.name;
}

TEST_F(ScenePlayer, EveryResetSharesTheEmitterDefinitionsWithoutFreeingThem) {
  ASSERT_NE(SceneFindEmitterDef(s_, "spark"), nullptr) << "shared from the start";
  for (const char* name : {"one", "two", "one"}) {
    ASSERT_EQ(GameScenePlay(name), 0);
    const PartEmitterDef* d = SceneFindEmitterDef(s_, "spark");
    ASSERT_NE(d, nullptr) << name;
    EXPECT_STREQ(d->trigger, "go");
    EXPECT_EQ(s_->emitterDefs.count, 1);
  }
  GameSceneStop();
  EXPECT_EQ(s_->state, SCENE_NEW);
  EXPECT_EQ(memcmp(s_->loadTag, "gs", 2), 0);
  EXPECT_NE(SceneFindEmitterDef(s_, "spark"), nullptr);
  // The close frees the scratch record once, after the scene has let go of its lists.
}

}  // namespace
