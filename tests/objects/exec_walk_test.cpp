// The executor's walk: the order of children first and after, the four levels, what is passed
// over, the passes that run objects made during a walk, and the render slots of the cameras.
#include "exec_fixture.h"

namespace {

using namespace objtest;

TEST_F(ExecTest, ChildrenRunAfterOrBeforeTheirOwnerAndSkippedSubtreesDoNotRun) {
  ObjFunc* a = Owner("A");
  Rec("a1", &a->h.o);
  Rec("a2", &a->h.o);
  ObjFunc* b = Owner("B", nullptr, true);
  Rec("b1", &b->h.o);
  ObjFunc* b2 = Owner("b2", &b->h.o, true);  // children first inside children first
  Rec("b21", &b2->h.o);
  ObjFunc* off = Owner("off");
  off->h.o.lnk.flags |= OBJF_INACTIVE;
  Rec("off1", &off->h.o);
  ObjFunc* dead = Owner("dead");
  Rec("dead1", &dead->h.o);
  ObjKill(&dead->h.o);
  ObjFunc* c = Owner("C");
  Rec("c1", &c->h.o)->h.o.lnk.flags |= OBJF_INACTIVE;
  Rec("c2", &c->h.o);
  Frame();
  EXPECT_EQ(RunsOf(0), (Runs{"A", "a1", "a2", "b1", "b21", "b2", "B", "C", "c2"}));
  EXPECT_TRUE(a->h.o.lnk.flags & OBJF_EXECUTED);
  EXPECT_FALSE(off->h.o.lnk.flags & OBJF_EXECUTED);
}

// The root list and four levels of child lists below it: the fifth level never runs.
TEST_F(ExecTest, ObjectsAtTheFourthLevelRunButTheirChildListsDoNot) {
  for (bool first : {false, true}) {
    ObjWorldReset(0);
    gExec.runs.clear();
    Obj* parent = nullptr;
    for (int level = 0; level <= 5; level++) {
      std::string name = "L" + std::to_string(level);
      parent = &Owner(name.c_str(), parent, first)->h.o;
    }
    Frame();
    Runs expect = {"L0", "L1", "L2", "L3", "L4"};
    if (first) expect = {"L4", "L3", "L2", "L1", "L0"};
    EXPECT_EQ(RunsOf(0), expect) << (first ? "children first" : "children after");
  }
}

// A new object runs in the same frame when a later pass reaches it: pass 1 runs what pass 0
// made, pass 2 what pass 1 made, and what pass 2 makes waits for the next frame.
TEST_F(ExecTest, ObjectsMadeDuringAWalkRunInTheNextPassAtMostTwice) {
  // Rec appends to the root list; moving the object to the front puts it behind the walk.
  auto front = [](const char* name) {
    ObjFunc* f = Rec(name);
    NodeListUnlink(&f->h.o.lnk);
    NodeListInsertAfter(&ObjGetWorldRecord()->root, &f->h.o.lnk);
  };
  gExec.firstRun["maker"] = [front](Obj*) { front("n1"); };
  gExec.firstRun["n1"] = [front](Obj*) { front("n2"); };
  gExec.firstRun["n2"] = [front](Obj*) { front("n3"); };
  Rec("maker");
  Frame();
  Frame();
  EXPECT_EQ(RunsOf(0), (Runs{"maker", "n1", "n2"}));
  EXPECT_EQ(RunsOf(1), (Runs{"n3", "n2", "n1", "maker"}));
}

// An owner that has run and walks its children after itself is passed over by the later passes
// with its child list; one that walks its children first has them walked again.
TEST_F(ExecTest, ANewChildOfAnOwnerThatHasRunWaitsUnlessItsOwnerRunsChildrenFirst) {
  for (bool first : {false, true}) {
    ObjWorldReset(0);
    gExec.runs.clear();
    ObjFunc* p = Owner("P", nullptr, first);
    Rec("Q");
    gExec.firstRun["Q"] = [p](Obj*) { Rec("k", &p->h.o); };
    Frame();
    Frame();
    if (first) {
      EXPECT_EQ(RunsOf(0), (Runs{"P", "Q", "k"}));
      EXPECT_EQ(RunsOf(1), (Runs{"k", "P", "Q"}));
    } else {
      EXPECT_EQ(RunsOf(0), (Runs{"P", "Q"}));
      EXPECT_EQ(RunsOf(1), (Runs{"P", "k", "Q"}));
    }
  }
}

// The created counter is cleared at the start of each pass: what was made before the frame asks
// for no second pass.
TEST_F(ExecTest, ObjectsMadeBeforeTheFrameAskForNoSecondPass) {
  Rec("a");
  Frame();
  EXPECT_EQ(RunsOf(0), (Runs{"a"}));
  EXPECT_EQ(ObjGetWorldRecord()->created, 0u);
}

struct SlotCase {
  const char* name;
  std::vector<const char*> world;  // "cam..." cameras, "e..." emitters, "t..." texts, else drawn
  Entries copies;
  Entries added;
};

// The n-th camera of the walk fills slot n (the first also slot 1); what follows it goes to its
// list, emitters after the first camera to the particle list.
TEST_F(ExecTest, CamerasFillTheRenderSlotsAndWhatFollowsThemGoesToTheirLists) {
  const SlotCase cases[] = {
      {"no camera", {"a", "e0", "t0"}, {}, {{0, "a"}, {0, "e0"}, {0, "t0"}}},
      {"three cameras",
       {"x", "cam1", "a", "e1", "t1", "cam2", "b", "e2", "cam3", "c"},
       {{0, "cam1"}, {1, "cam1"}, {2, "cam2"}, {3, "cam3"}},
       {{0, "x"}, {0, "a"}, {1, "e1"}, {0, "t1"}, {2, "b"}, {2, "e2"}, {3, "c"}}},
  };
  for (const SlotCase& c : cases) {
    ObjWorldReset(0);
    gExec = ExecCalls{};
    for (const char* n : c.world) {
      if (n[0] == 'c' && n[1] == 'a') NamedCam(n);
      else if (n[0] == 'e') Emitter(n);
      else if (n[0] == 't') snprintf(Kid<ObjStr>(nullptr, OBJ_STR)->h.name, 32, "%s", n);
      else Drawn(n);
    }
    Frame();
    EXPECT_EQ(gExec.copies, c.copies) << c.name;
    EXPECT_EQ(gExec.added, c.added) << c.name;
    Frame();  // listed once: the objects stay in their lists
    EXPECT_EQ(gExec.added, c.added) << c.name;
  }
}

// Later passes count the cameras again, so a new object behind the second camera joins its list.
TEST_F(ExecTest, LaterPassesCountTheCamerasAgain) {
  NamedCam("cam1");
  ObjCam* second = NamedCam("cam2");
  Rec("maker");
  gExec.firstRun["maker"] = [second](Obj*) {
    ObjFunc* late = Drawn("late");
    NodeListUnlink(&late->h.o.lnk);
    NodeListInsertAfter(&second->h.o.lnk, &late->h.o.lnk);
  };
  Frame();
  EXPECT_EQ(gExec.added, (Entries{{2, "late"}}));
  EXPECT_EQ(gExec.copies, (Entries{{0, "cam1"}, {1, "cam1"}, {2, "cam2"}}));
}

// A run that kills its level and asks for a sweep at once (as "kill(*=n)" does) must not free what
// the walk stands on: itself, its owner and the next object. They go with the frame's sweep.
TEST_F(ExecTest, ASweepAskedForDuringTheWalkWaitsForTheFrame) {
  ObjFunc* p = Owner("P");
  Rec("k", &p->h.o);
  Rec("next");
  gExec.firstRun["k"] = [](Obj*) {
    ObjKillLevel(0);
    ObjSweep();
  };
  Frame();
  EXPECT_EQ(RunsOf(0), (Runs{"P", "k"}));  // the rest was killed, not freed
  EXPECT_TRUE(p->h.o.lnk.flags & OBJF_KILLED);
  ObjSweep();
  EXPECT_TRUE(NodeListIsEmpty(&ObjGetWorldRecord()->root));
}

// Slots end at 6: a seventh camera is not copied (said once) and what follows it is not listed.
TEST_F(ExecTest, ASeventhCameraIsNotCopiedAndLoggedOnce) {
  for (int i = 1; i <= 7; i++) {
    std::string cam = "cam" + std::to_string(i), obj = "o" + std::to_string(i);
    NamedCam(cam.c_str());
    Drawn(obj.c_str());
  }
  Frame();
  Frame();
  Entries copies = {{0, "cam1"}, {1, "cam1"}, {2, "cam2"}, {3, "cam3"}, {4, "cam4"}, {5, "cam5"},
                    {6, "cam6"}};
  Entries twice = copies;
  twice.insert(twice.end(), copies.begin(), copies.end());
  EXPECT_EQ(gExec.copies, twice);
  Entries added = {{0, "o1"}, {2, "o2"}, {3, "o3"}, {4, "o4"}, {5, "o5"}, {6, "o6"}};
  EXPECT_EQ(gExec.added, added);
  std::string log = Log();
  const std::string line = "ObjExecAll: camera 7 of a walk has no render slot and is not drawn\n";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line));
}

}  // namespace
