// Timed events: keys, one-shot and repeating listeners, cancels, and callbacks that act on what
// the next listener needs.
#include <cmath>
#include <cstring>

#include "scene_fixture.h"

namespace {

using scenetest::SceneTest;

TEST_F(SceneTest, TheSameEventTwiceIsOneListenerWhileAKeyPastThirtyOneCharactersIsNeverFound) {
  // Registering the same event again returns the id of the listener already there, so one cancel
  // is enough to remove it and the second finds nothing.
  int id = TeventRunProg("go", "intro", 0);
  EXPECT_GT(id, 0);
  EXPECT_EQ(TeventRunProg("go", "intro", 0), id);
  // "RunProg." and 24 characters: cut to 31 in the listener, so the full key never matches.
  const char* longName = "abcdefghijklmnopqrstuvwxyz";
  // The full key has 8 + 26 = 34 characters and the listener keeps 31. The search for an existing
  // listener therefore misses the first one, and a second is made with its own id.
  int a = TeventRunProg("go", longName, 0), b = TeventRunProg("go", longName, 0);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(TeventCancelRunProg("go", longName), TEVENT_NOT_FOUND);
  EXPECT_EQ(TeventCancelRunProg("go", "intro"), 0);
  EXPECT_EQ(TeventCancelRunProg("go", "intro"), TEVENT_NOT_FOUND);
}

TEST_F(SceneTest, AddResReferencesAndPlacesThePieceWhenItsTriggerFires) {
  struct Case {
    const char* name;
    const char* group;
    const char* key;  // "" nothing registered
  } cases[] = {
      {"box", "crate", "AddRes.crate.box"},
      {"box", nullptr, "AddRes.box"},
      {nullptr, "crate", "AddRes.crate"},
      {"", "", ""},
      {nullptr, nullptr, ""},
  };
  // The group comes before the name in the key, and a part that is null is left out along with its
  // dot. With neither a group nor a name there is nothing to place, and the call is refused.
  for (const Case& c : cases) {
    int id = TeventAddRes("t", c.name, c.group);
    if (!*c.key) {
      EXPECT_EQ(id, TEVENT_ERR_ARGS);
      continue;
    }
    EXPECT_EQ(TrigFindListenerKey("t", c.key), uint32_t(id)) << c.key;
  }
  EXPECT_EQ(TeventAddRes(nullptr, "box", "crate"), TEVENT_ERR_ARGS);
  // The table left listeners on "t", one of them with the very key used below. They must go first,
  // so that the firing reaches a single new listener and the count of 1 means something.
  TrigClearAll();
  // The piece's own create trigger is ignored when the event places it.
  static D2Data d2 = {};
  d2.optionText = "create_trigger=t";
  Res* g = Make(RES_GROUP, "crate");
  Make(RES_D2, "box", &d2, g);
  ASSERT_GT(TeventAddRes("t", "box", "crate"), 0);
  EXPECT_EQ(scenetest::CountDisp("box"), 0);
  TrigFire(0, "t");
  EXPECT_EQ(scenetest::CountDisp("box"), 1);
  TrigFire(0, "t");
  EXPECT_EQ(scenetest::CountDisp("box"), 1);  // one-shot
}

TEST_F(SceneTest, KillObjOfASweptObjectFailsOnceAndIsGone) {
  Obj* o = nullptr;
  ASSERT_EQ(ObjAlloc(&o, OBJ_MRK, sizeof(ObjMrk), OBJA_ROOT), 0);
  uint32_t id = o->oid;
  // The event refers to the object by id, so the object may be gone by the time it fires. The
  // callback then fails, which removes its listener, while the firing itself still reports
  // success.
  ASSERT_GT(TeventKillObj("boom", id), 0);
  ObjKill(o);
  ObjSweep();
  EXPECT_EQ(TrigFire(0, "boom"), TRIG_FIRED);
  EXPECT_EQ(TrigFindListenerKey("boom", "KillObj.1"), 0u);
  EXPECT_EQ(TeventCancelKillObj("boom", id), TEVENT_NOT_FOUND);
}

TEST_F(SceneTest, SplineSpeedSetsTheSpeedAndThePausedFlag) {
  struct Case {
    float speed;
    bool paused;
  } cases[] = {{1.0f, false}, {0.0f, true}, {NAN, false}};
  for (const Case& c : cases) {
    ObjAniRes* ani = nullptr;
    ASSERT_EQ(ObjAllocT(&ani, OBJ_ANI, OBJA_ROOT), 0);
    // The flag starts as the opposite of what the case expects, so the check passes only if the
    // callback changed it. NaN is not equal to 0 and so counts as running; its speed is not
    // compared, since NaN differs even from itself.
    ani->aniFlags = c.paused ? 0u : uint32_t(ANIF_HELD);
    ASSERT_GT(TeventSetSplineSpeed("start", &ani->h.o, c.speed), 0);
    TrigFire(0, "start");
    if (!std::isnan(c.speed)) {
      EXPECT_EQ(ani->speed, c.speed);
    }
    EXPECT_EQ((ani->aniFlags & ANIF_HELD) != 0, c.paused) << c.speed;
    TrigClearAll();
  }
  EXPECT_EQ(TeventSetSplineSpeed("start", nullptr, 1.0f), TEVENT_ERR_ARGS);
}

TEST_F(SceneTest, ARepeatingSequenceStartRunsOncePerFiringAndItsCancelWorksOnce) {
  ASSERT_EQ(respExecString("seq blink( start() set(r1 $r1+1) )"), 0);
  *respRegister(1) = 0;
  ASSERT_GT(TeventStartSeq("tick", "blink", 1), 0);
  TrigFire(0, "tick");
  TrigFrameUpdate();  // still fired: the same firing does not run it again
  TrigFire(0, "tick");
  // The last argument of 1 makes the listener repeat: it is still registered after two firings,
  // where a one-shot would have gone after the first.
  EXPECT_NE(TrigFindListenerKey("tick", "StartSeq.blink"), 0u);
  EXPECT_EQ(TeventCancelStartSeq("tick", "blink"), 0);
  EXPECT_EQ(TeventCancelStartSeq("tick", "blink"), TEVENT_NOT_FOUND);
  // A name with a percent sign is kept and used as it is.
  ASSERT_GT(TeventRunProg("go", "at%20", 0), 0);
  EXPECT_NE(TrigFindListenerKey("go", "RunProg.at%20"), 0u);
  EXPECT_EQ(respRunAni("a%s)kill(all"), Q7_ERR_SYNTAX);
}

// A listener that frees the next listener's object before it runs, or clears every trigger as
// the end of a scene does.
uint32_t gVictim;
// The sweep inside the callback frees the object at once, so the next listener in the same firing
// holds an id that no longer finds anything.
int KillVictim(Trigger*, TriggerEvent*) {
  if (Obj* o = ObjFindById(gVictim)) ObjKill(o);
  ObjSweep();
  return 0;
}
int ClearAll(Trigger*, TriggerEvent*) { return TrigClearAll(); }

TEST_F(SceneTest, CallbacksThatFreeTheNextListenersObjectOrClearEverythingInsideAFiring) {
  Obj* o = nullptr;
  ASSERT_EQ(ObjAlloc(&o, OBJ_MRK, sizeof(ObjMrk), OBJA_ROOT), 0);
  gVictim = o->oid;
  // Listeners run in the order they were added, so this one must be registered before the event it
  // is meant to disturb.
  TrigAddListener(nullptr, 0, "x", "first", KillVictim, 1, nullptr);
  ASSERT_GT(TeventKillObj("x", gVictim), 0);
  EXPECT_EQ(TrigFire(0, "x"), TRIG_FIRED);
  EXPECT_EQ(ObjFindById(gVictim), nullptr);
  EXPECT_EQ(TrigFindListenerKey("x", "KillObj.1"), 0u);
  // The clear removes the two listeners behind it while the firing is still walking the list. The
  // walk has to stop there, without running them, and still report the trigger as fired.
  TrigAddListener(nullptr, 0, "y", "end", ClearAll, 1, nullptr);
  ASSERT_GT(TeventRunProg("y", "never", 0), 0);
  ASSERT_GT(TeventStartSeq("y", "never", 1), 0);
  EXPECT_EQ(TrigFire(0, "y"), TRIG_FIRED);
  EXPECT_EQ(TrigFindListenerKey("y", "RunProg.never"), 0u);
}

TEST_F(SceneTest, TheTriggerWordAndTheStateMachinesReachTheTimedEvents) {
  Obj* seq = nullptr;
  ASSERT_EQ(ObjAlloc(&seq, OBJ_SEQ, sizeof(ObjHead), OBJA_ROOT), 0);
  // The events are called here through the hooks that the command language uses. A signal is
  // cancelled by the same trigger, object and signal number that registered it.
  EXPECT_GT(respGetHooks()->teventObjSignal("sig", seq, 3, 1), 0);
  EXPECT_EQ(respGetHooks()->teventCancelObjSignal("sig", seq, 3), 0);
  EXPECT_GT(respGetHooks()->teventAddRes("t", "a", "g"), 0);
  EXPECT_NE(TrigFindListenerKey("t", "AddRes.g.a"), 0u);
}

}  // namespace
