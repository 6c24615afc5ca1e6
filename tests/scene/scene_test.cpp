// Scenes in a temporary root: their states, load names and program lists, the look-ups of their
// objects, a deferred piece that comes with its create trigger after the start and goes with its
// kill trigger, and the actors.
#include <cstring>
#include <string>

#include "objects/smact.h"
#include "q7write.h"
#include "scene_fixture.h"

namespace {

using scenetest::SceneTest;

// The scene in s_ is made current because some callers, such as the action hooks, pass no scene
// and search the current one. TearDown destroys it before the base class takes down what SceneTest
// set up, the reverse of the order in SetUp.
class SceneLife : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(SceneCreate(&s_), 0);
    SceneSetCurrent(s_);
  }
  void TearDown() override {
    SceneDestroy(s_);
    SceneTest::TearDown();
  }
  // The text is parsed and written back out as a binary .q7 file, so the tests load through the
  // real reader. A failed ASSERT leaves only this helper, not the test that called it.
  void WriteQ7(const std::string& name, const std::string& description) {
    q7::File file;
    std::string error;
    ASSERT_TRUE(q7::Parse(description, &file, &error)) << error;
    std::vector<uint8_t> bytes = q7::Write(file);
    root_->write("q7/ordwyndata/hd_pc/" + name + ".q7", std::string(bytes.begin(), bytes.end()));
  }
  // Loads the scene's description and files to the started state.
  void Play(const char* name) {
    ASSERT_EQ(SceneLoad(s_, name, 0), 0);
    SceneLoadPrograms(s_);
    // Loading is driven by hand: the pending file reads are drained before each step of the scene.
    // The bound of 1000 rounds turns a load that never finishes into a failure at the assert below
    // instead of a hang.
    for (int i = 0; i < 1000 && s_->state == SCENE_LOADING; i++) {
      while (NBLoadStep()) {
      }
      SceneLoadStep(s_, 10);
    }
    ASSERT_EQ(s_->state, SCENE_LOADED);
    ASSERT_EQ(SceneStart(s_), 0);
  }
  Scene* s_ = nullptr;
};

TEST_F(SceneLife, LoadNames) {
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {{"data/level1.q7", "level1"}, {"level1.q7.bak", "level1"}, {"level1", ""},
               {"a/b.q7/c", ""}, {"", ""}};
  // Only the last part of the path counts, up to ".q7", whatever follows it: "level1.q7.bak" gives
  // "level1". In "a/b.q7/c" the ".q7" belongs to a directory, so the name is empty.
  for (const Case& c : cases) {
    char out[SCENE_FILE_SIZE];
    SceneLoadName(c.file, out);
    EXPECT_STREQ(out, c.name) << c.file;
  }
}

TEST_F(SceneLife, AnEmptySceneLoadsAtTheFirstStepStartsOnceAndEnds) {
  WriteCipher("/q7/ordwyndata/etool2/scenes/empty/empty.xml", "<body></body>");
  root_->write("q7/ordwyndata/eprograms/empty/intro.txt", "x");
  root_->write("q7/ordwyndata/eprograms/empty/intro.sv.txt", "x");
  root_->write("q7/ordwyndata/eprograms/empty/notes.doc", "x");
  ASSERT_EQ(SceneLoad(s_, "empty", 0), 0);
  // A start is accepted only in the loaded state, so it is refused here while loading, and refused
  // again below once the scene has started.
  EXPECT_EQ(SceneStart(s_), SCENE_ERR_ARGS);
  SceneLoadPrograms(s_);
  EXPECT_EQ(s_->state, SCENE_LOADING);
  // Of the three files in the directory one is listed, without its extension: the ".sv.txt"
  // variant and the ".doc" are passed over.
  ASSERT_EQ(s_->pendingPrograms.count, 1);
  EXPECT_STREQ(static_cast<char*>(DListGetData(&s_->pendingPrograms, 0)), "intro");
  SceneLoadStep(s_, 10);
  EXPECT_EQ(s_->state, SCENE_LOADED);
  EXPECT_LT(s_->loadTime, 60000u);  // the duration now, not the clock
  EXPECT_EQ(SceneStart(s_), 0);
  EXPECT_EQ(SceneStart(s_), SCENE_ERR_ARGS);
  EXPECT_EQ(SceneEnd(s_, 0, 0, 0, 0), 0);
  EXPECT_EQ(s_->state, SCENE_ENDED);
  EXPECT_EQ(SceneEnd(nullptr, 1, 1, 1, 1), SCENE_ERR_ARGS);
}

TEST_F(SceneLife, NamedObjectsAreFoundThroughLiveIds) {
  Obj* a = nullptr;
  Obj* b = nullptr;
  ASSERT_EQ(ObjAlloc(&a, OBJ_MRK, sizeof(ObjMrk), OBJA_ROOT), 0);
  ASSERT_EQ(ObjAlloc(&b, OBJ_MRK, sizeof(ObjMrk), OBJA_ROOT), 0);
  SceneAddObject(s_, a->oid, "twin", nullptr);
  SceneAddObject(s_, b->oid, "twin", nullptr);
  SceneAddObject(s_, b->oid, "(null)", nullptr);
  uint32_t id = 99;
  SceneFindNamedObj(s_, "twin", &id);
  // Both objects answer to "twin" and the one added first wins. Once it is killed its entry is
  // skipped, and the same look-up goes on to b.
  EXPECT_EQ(id, a->oid);
  ObjKill(a);
  SceneFindNamedObj(s_, "twin", &id);
  EXPECT_EQ(id, b->oid);
  // The id still holds b's value from the look-up before, so 0 shows that a miss is written out
  // and not just left alone. An object added under "(null)" counts as having no name.
  SceneFindNamedObj(s_, "(null)", &id);
  EXPECT_EQ(id, 0u);
  SceneFindNamedObj(nullptr, "twin", &id);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(SmGetActionHooks()->sceneObjIdByName("twin"), b->oid);
}

// Only the second piece names triggers, so "floor" is placed at the start while "flag" waits for
// "raise".
const char kPieces[] =
    "chunk wave\n"
    "d2 floor\n  quad\n  positions -1 -1 0  1 -1 0  1 1 0  -1 1 0\n  text sgroup=base\n"
    "d2 flag\n  quad\n  positions -1 -1 0  1 -1 0  1 1 0  -1 1 0\n"
    "  text create_trigger=raise kill_trigger=lower\n";

TEST_F(SceneLife, ADeferredPieceComesWithItsTriggerAfterTheStartAndGoesWithItsKillTrigger) {
  WriteQ7("stage", kPieces);
  // The second resource has no file in the root. That must cost no more than a line in the log:
  // Play still expects the scene to reach the loaded state.
  WriteCipher("/q7/ordwyndata/etool2/scenes/stage/stage.xml",
              "<body><resource_list><resource add=\"1\">hd_pc/stage.q7</resource>"
              "<resource add=\"0\">hd_pc/nosuch.q7</resource></resource_list></body>");
  Play("stage");
  EXPECT_EQ(scenetest::CountDisp("floor"), 1);
  EXPECT_EQ(scenetest::CountDisp("flag"), 0);
  uint32_t id = 0;
  SceneFindNamedObj(s_, "stage", &id);  // the placed file's group object
  EXPECT_NE(id, 0u);
  EXPECT_NE(Log().find("could not load hd_pc/nosuch.q7"), std::string::npos);
  // Listeners run inside TrigFire, so the counts can be checked at once, with no frame pass
  // between.
  TrigFire(0, "raise");
  ASSERT_EQ(scenetest::CountDisp("flag"), 1);
  TrigFire(0, "lower");
  EXPECT_EQ(scenetest::CountDisp("flag"), 0);
  EXPECT_EQ(SceneMatchObjs(s_, "floor", nullptr, 0, nullptr), 0);  // inside the group, not listed
  SceneEnd(s_, 1, 1, 1, 1);
  EXPECT_EQ(scenetest::CountDisp("floor"), 0);
}

// ---- Actors ----------------------------------------------------------------------------------

int gPlayers, gViolence;
int Players() { return gPlayers; }
// Any id other than the violence setting gets -1.
int Adj(int id) { return id == SCENE_ADJ_VIOLENCE ? gViolence : -1; }

class ActorTest : public SceneLife {
 protected:
  void SetUp() override {
    SceneLife::SetUp();
    const SceneHooks h = {.playerCount = Players, .adjGet = Adj};
    SceneSetHooks(&h);
    gPlayers = gViolence = 0;
    // The geometry data is static because the resources made here are used by the test body, after
    // SetUp has returned.
    static D2Data d2 = {};
    Make(RES_D2, "panel", &d2);
    Res* g = Make(RES_GROUP, "twins");
    static D3Data d3 = {};
    Make(RES_D3, "left", &d3, g);
    Make(RES_D3, "right", &d3, g);
  }
  // Returns the record held by the scene's list, so a test can still change its fields before
  // firing it. The names are copied without a length check and must fit the record's arrays.
  SceneActor* Add(const char* name, int type, const char* obj, const char* group = "") {
    SceneActor a = {};
    strcpy(a.name, name);
    strcpy(a.trigger, "show");
    strcpy(a.obj_name, obj);
    strcpy(a.group_name, group);
    a.obj_type = type;
    a.flag_fog = a.flag_shadow_cast = a.flag_shadow_recieve = 1;
    a.scene = s_;
    return static_cast<SceneActor*>(DListPushBack(&s_->actors, &a, sizeof a)->data);
  }
  // Calls the actor's callback directly with an event that carries nothing but the actor, so
  // neither a started scene nor a registered listener is needed. The callback's own result comes
  // back.
  int Fire(SceneActor* a) {
    TriggerEvent ev = {};
    ev.data = a;
    return ActorOnTrigger(nullptr, &ev);
  }
};

TEST_F(ActorTest, PlayerAndViolenceFilters) {
  struct Case {
    int playermode, violencemode, players, violence;
    bool appears;
  } cases[] = {
      {1, 0, 2, 0, false}, {1, 0, 1, 0, true}, {1, 0, 0, 0, true}, {2, 0, 1, 0, false},
      {2, 0, 2, 0, true},  {0, 2, 0, 0, false}, {0, 2, 0, 1, true}, {0, 1, 0, 1, false},
  };
  // Player mode 1 shows the actor for up to one player and mode 2 for two; violence mode 2 needs
  // the setting on, and mode 1 hides the actor when it is on. Mode 0 does not filter. A filtered
  // actor is no error: the callback still returns 0.
  for (const Case& c : cases) {
    SceneActor* a = Add("p", ACTOR_DISP2, "panel");
    a->playermode = c.playermode;
    a->violencemode = c.violencemode;
    gPlayers = c.players;
    gViolence = c.violence;
    // Displays from earlier cases stay under the same name, so the difference is tested: the third
    // case starts with one "p" already there and must add a second.
    int before = scenetest::CountDisp("p");
    EXPECT_EQ(Fire(a), 0);
    EXPECT_EQ(scenetest::CountDisp("p") - before, c.appears ? 1 : 0)
        << c.playermode << c.violencemode << c.players << c.violence;
  }
}

TEST_F(ActorTest, DisplayFlagsGroupModeAndMissingGeometry) {
  SceneActor* a = Add("p", ACTOR_DISP2, "panel");
  a->flag_shadow_cast = 1;
  a->flag_fog = a->flag_shadow_recieve = 0;
  ASSERT_EQ(Fire(a), 0);
  auto* d = reinterpret_cast<ObjDisp*>(scenetest::FindDisp("p"));
  ASSERT_NE(d, nullptr);
  // The mask covers three bits, 0x200, 0x100 and 0x80. With shadow casting on and the other two
  // flags off, just 0x100 is clear.
  EXPECT_EQ(d->dispFlags & 0x380u, 0x280u);
  uint32_t id = 0;
  SceneFindNamedObj(s_, "p", &id);
  EXPECT_EQ(id, d->h.o.oid);
  // Geometry that cannot be found gives -1, unlike an actor held back by a filter.
  EXPECT_EQ(Fire(Add("gone", ACTOR_DISP3, "nosuch")), -1);
  EXPECT_EQ(Fire(Add("pair", ACTOR_DISP3, "twins")), 0);
  auto* pair = reinterpret_cast<ObjDisp*>(scenetest::FindDisp("pair"));
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->dispKind, 1);  // two skinned children: a display group
}

TEST_F(ActorTest, AnObjectGroupCollectsItsMembersAndAnEffectsGroupLosesItsPrefix) {
  SceneActor* g = Add("rig", ACTOR_OBJGROUP, "", "band");
  Add("m1", ACTOR_DISP2, "panel", "band");
  Add("m2", ACTOR_DISP2, "panel", "band");
  Add("other", ACTOR_DISP2, "panel", "solo");
  // Only the group actor is fired; m1 and m2 are brought in because they share its group name
  // "band", while "other" belongs to "solo" and stays out.
  ASSERT_EQ(Fire(g), 0);
  Obj* rig = ObjFindByName("rig", OBJ_GRP);
  ASSERT_NE(rig, nullptr);
  int members = 0;
  N2* head = ObjKids(rig);
  // The children form a ring closed by the head node, so the walk ends on coming back to it. The
  // group also has animation and velocity children, hence the test for displays before counting.
  for (N2* n = head->next; n != head; n = n->next)
    if (n->sub == OBJ_DISP) {
      members++;
      EXPECT_TRUE(reinterpret_cast<Obj*>(n)->flags & OBJO_INHERIT);
    }
  EXPECT_EQ(members, 2);
  EXPECT_EQ(ObjFindKid(rig, OBJ_ANI) != nullptr && ObjFindKid(rig, OBJ_VEL) != nullptr, true);
  ASSERT_EQ(Fire(Add("fx", ACTOR_FXGROUP, "fxg_sparks")), 0);
  // With nothing after "fxg" there is no prefix to take off, and the actor must still succeed.
  // "fxg_sparks" is listed as "sparks".
  ASSERT_EQ(Fire(Add("fx2", ACTOR_FXGROUP, "fxg")), 0);
  uint32_t id = 0;
  SceneFindNamedObj(s_, "sparks", &id);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(ObjFindById(id)->lnk.sub, OBJ_FXGROUP);
}

TEST_F(ActorTest, ActorsAppearAtTheirTriggerOnceAndTheirListenersGoWithTheRecord) {
  Add("p", ACTOR_DISP2, "panel");
  // No load has run, so the state is set by hand to let SceneStart accept the scene and register
  // the actors' listeners.
  s_->state = SCENE_LOADED;
  ASSERT_EQ(SceneStart(s_), 0);
  TrigFire(0, "show");
  TrigFire(0, "show");
  EXPECT_EQ(scenetest::CountDisp("p"), 1);
  EXPECT_EQ(SmGetActionHooks()->sceneMatchObjs("panel", 0, nullptr), 1);
  Add("q", ACTOR_DISP2, "panel");
  // "q" is at index 1, after "p". Its trigger has to change before the next start, which registers
  // the listener under the name found then.
  strcpy(static_cast<SceneActor*>(DListGetData(&s_->actors, 1))->trigger, "later");
  s_->state = SCENE_LOADED;
  ASSERT_EQ(SceneStart(s_), 0);
  SceneFreeContents(s_);  // the listener of "q" must not outlive its actor
  SceneInitRecord(s_);
  TrigFire(0, "later");
  EXPECT_EQ(scenetest::CountDisp("q"), 0);
}

}  // namespace
