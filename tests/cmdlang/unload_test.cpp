// Unloading: marking by record, tag, group, level and type, the users of marked records killed
// first, the flush that frees marked records at any depth, and the words "restag" and "kill".
#include <cstdio>
#include <cstring>
#include <string>

#include "cmd_fixture.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "objects/sm.h"

using cmdtest::CmdTest;
using cmdtest::TextRun;

namespace {

int gReleased;
void CountRelease(Res*) { gReleased++; }

class Unload : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    gReleased = 0;
    ResSetReleaseHook(RES_KAN, CountRelease);
  }
  void TearDown() override {
    ResSetReleaseHook(RES_KAN, nullptr);
    CmdTest::TearDown();
  }
  Res* Top(int type, const char* name, int flags = 0) {
    Res* r = nullptr;
    EXPECT_EQ(ResAlloc(&r, type, sizeof(Res), flags, name), 0);
    return r;
  }
  Res* Kid(Res* parent, int type, const char* name, int flags = 0) {
    Res* r = nullptr;
    EXPECT_EQ(ResAlloc(&r, type, sizeof(Res), flags | RESA_NO_LINK, name), 0);
    NodeListAppend(ResKids(parent), &r->lnk);
    return r;
  }
  template <typename T>
  T* Object(int kind, Res* res) {
    T* o = nullptr;
    EXPECT_EQ(ObjAllocT(&o, kind, OBJA_ROOT), 0);
    o->h.res = res;
    return o;
  }
  bool Killed(void* o) { return reinterpret_cast<Obj*>(o)->lnk.flags & OBJF_KILLED; }
};

TEST_F(Unload, MarkResults) {
  Res* r = Top(RES_KAN, "k");
  EXPECT_EQ(ResMarkUnload(r), 0);
  EXPECT_EQ(ResMarkUnload(r), RES_ALREADY_MARKED);
  EXPECT_EQ(ResFind(nullptr, "k", RES_KAN, nullptr), nullptr);
  N2 plain = {};
  plain.type = N2_PLAIN;
  EXPECT_EQ(ResMarkUnload(reinterpret_cast<Res*>(&plain)), RES_ERR_NOT_FOUND);
  EXPECT_EQ(ResMarkUnload(nullptr), RES_ERR_NOT_FOUND);
  ResFlushUnloaded();
  EXPECT_EQ(gReleased, 1);  // marked twice, freed once
}

TEST_F(Unload, AMarkedRecordAtAnyDepthIsFreedWithItsSubtree) {
  Res* a = Top(RES_GROUP, "a", RESA_KIDS);
  Res* b = Kid(a, RES_GROUP, "b", RESA_KIDS);
  Res* c = Kid(b, RES_GROUP, "c", RESA_KIDS);
  Kid(c, RES_KAN, "deep1");
  Kid(c, RES_KAN, "deep2");
  Res* stay = Kid(b, RES_KAN, "stay");
  EXPECT_EQ(ResMarkUnload(c), 0);
  EXPECT_EQ(ResFlushUnloaded(), 1);
  EXPECT_EQ(gReleased, 2);  // the sanitizer sees c's subtree freed, not leaked
  EXPECT_EQ(ResKids(b)->next, &stay->lnk);
  EXPECT_EQ(ResFind(nullptr, "stay", RES_KAN, nullptr), stay);
}

TEST_F(Unload, UsersAreKilledBeforeTheRecordsGo) {
  Res* g = Top(RES_GROUP, "Scene", RESA_KIDS);
  Res* mesh = Kid(g, RES_D2, "mesh");
  Res* cam = Kid(g, RES_CAMERA, "view");
  Res* walk = Kid(g, RES_KAN, "walk");
  ObjDisp* disp = Object<ObjDisp>(OBJ_DISP, mesh);
  ObjCam* camera = Object<ObjCam>(OBJ_CAM, cam);
  ObjAniRes* ani = Object<ObjAniRes>(OBJ_ANI, nullptr);
  ani->playRes = walk;
  ObjDisp* other = Object<ObjDisp>(OBJ_DISP, Top(RES_D2, "elsewhere"));
  EXPECT_EQ(ResUnloadGroup("scene"), 0);  // names compare case-sensitively
  EXPECT_FALSE(g->lnk.flags & RESF_UNLOAD);
  EXPECT_EQ(ResUnloadGroup("Scene"), 0);
  EXPECT_TRUE(Killed(disp) && Killed(ani));
  EXPECT_FALSE(Killed(camera));  // the camera stays, without its resource
  EXPECT_EQ(camera->h.res, nullptr);
  EXPECT_FALSE(Killed(other));
  EXPECT_TRUE(mesh->lnk.flags & RESF_UNLOAD);
  // The killed users still hold the records until they are swept: the flush keeps them.
  EXPECT_EQ(ResFlushUnloaded(), 0);
  EXPECT_EQ(gReleased, 0);
  ObjSweep();
  EXPECT_EQ(ResFlushUnloaded(), 1);
  EXPECT_EQ(gReleased, 1);
}

TEST_F(Unload, TheFlushKillsUsersThatMarkingLeftAlive) {
  Res* mesh = Top(RES_KAN, "mesh");
  ObjDisp* disp = Object<ObjDisp>(OBJ_DISP, mesh);
  ResMarkUnload(mesh);  // marking alone kills nobody
  EXPECT_FALSE(Killed(disp));
  EXPECT_EQ(ResFlushUnloaded(), 0);
  EXPECT_TRUE(Killed(disp));
  EXPECT_EQ(gReleased, 0);
  ObjSweep();
  ResFlushUnloaded();
  EXPECT_EQ(gReleased, 1);
}

TEST_F(Unload, RestagKillReachesFourLevelsAndTheTaggedUsers) {
  ResPushLoadTag('o', 't');
  Res* deep = Top(RES_GROUP, "l0", RESA_KIDS);
  Res* l1 = Kid(deep, RES_GROUP, "l1", RESA_KIDS);
  Res* l2 = Kid(l1, RES_GROUP, "l2", RESA_KIDS);
  Res* l3 = Kid(l2, RES_GROUP, "l3", RESA_KIDS);
  Res* l4 = Kid(l3, RES_GROUP, "l4", RESA_KIDS);
  ResPushLoadTag('x', 'y');
  Res* at4 = Kid(l3, RES_KAN, "four");
  Res* at5 = Kid(l4, RES_KAN, "five");
  Res* mine = Top(RES_D2, "mine");
  ResPushLoadTag('d', 'f');
  ObjDisp* user = Object<ObjDisp>(OBJ_DISP, mine);
  TextRun run;
  EXPECT_EQ(run("restag(kill xy)"), Q7_END_OF_TEXT);
  EXPECT_FALSE(deep->lnk.flags & RESF_UNLOAD);
  EXPECT_TRUE(at4->lnk.flags & RESF_UNLOAD);  // four levels below the top
  EXPECT_FALSE(at5->lnk.flags & RESF_UNLOAD);  // five levels down
  EXPECT_TRUE(Killed(user));
}

TEST_F(Unload, RestagSetsClearsAndRestoresTheTag) {
  TextRun run;
  ResTagState t;
  EXPECT_EQ(run("restag(set ab)"), Q7_END_OF_TEXT);
  ResGetTagState(&t);
  EXPECT_EQ(std::string(t.tag, 2), "ab");
  EXPECT_EQ(std::string(t.saved, 2), "df");
  EXPECT_EQ(run("restag(clear)"), Q7_END_OF_TEXT);
  ResGetTagState(&t);
  EXPECT_EQ(std::string(t.tag, 2), std::string(2, '\0'));
  EXPECT_EQ(std::string(t.saved, 2), "ab");
  EXPECT_EQ(run("restag(restore)"), Q7_END_OF_TEXT);
  ResGetTagState(&t);
  EXPECT_EQ(std::string(t.tag, 2), "ab");
  EXPECT_EQ(run("restag(SET cd)"), Q7_END_OF_TEXT);  // sub-words are exact: nothing
  ResGetTagState(&t);
  EXPECT_EQ(std::string(t.tag, 2), "ab");
  EXPECT_EQ(run("restag()"), Q7_ERR_SYNTAX);
  EXPECT_EQ(run("restag(set a b)"), Q7_ERR_SYNTAX);
  // hide and show by the display resource's tag.
  Res* mesh = Top(RES_D2, "m");  // tagged "ab"
  ObjDisp* d = Object<ObjDisp>(OBJ_DISP, mesh);
  EXPECT_EQ(run("restag(hide ab)"), Q7_END_OF_TEXT);
  EXPECT_TRUE(d->dispFlags & DISPF_HIDDEN);
  EXPECT_EQ(run("restag(show ab)"), Q7_END_OF_TEXT);
  EXPECT_FALSE(d->dispFlags & DISPF_HIDDEN);
}

TEST_F(Unload, KillAtALevelFreesItsResourcesInTheSameFrame) {
  ObjSetCreateLevel(1);
  Res* level1 = Top(RES_KAN, "lv1");
  Res* kept = Top(RES_KAN, "lv1keep");
  kept->lnk.flags |= RESF_KEEP;
  uint32_t user = Object<ObjDisp>(OBJ_DISP, level1)->h.o.oid;
  ObjSetCreateLevel(0);
  Res* level0 = Top(RES_KAN, "lv0");
  TextRun run;
  EXPECT_EQ(run("kill(*=1)"), Q7_END_OF_TEXT);
  EXPECT_EQ(gReleased, 1);  // its user was a level-1 object, swept before the flush
  EXPECT_EQ(ObjFindById(user), nullptr);
  EXPECT_FALSE(kept->lnk.flags & RESF_UNLOAD);
  EXPECT_FALSE(level0->lnk.flags & RESF_UNLOAD);
}

TEST_F(Unload, KillNeverFreesTheTextThatIsRunning) {
  // A level-1 record whose own text unloads level 1.
  ObjSetCreateLevel(1);
  Res* r = nullptr;
  ASSERT_EQ(ResAlloc(&r, RES_KAN, sizeof(Res) + 32, 0, "self"), 0);
  ObjSetCreateLevel(0);
  char* text = reinterpret_cast<char*>(r + 1);
  strcpy(text, "kill(*=1) vers()");
  r->dataFlags |= RESD_COMMAND;
  EXPECT_EQ(respRunText(r, text), Q7_END_OF_TEXT);  // read to its end: it was not freed
  EXPECT_TRUE(r->lnk.flags & RESF_UNLOAD);
  EXPECT_EQ(gReleased, 0);
  ResFlushUnloaded();  // the next flush
  EXPECT_EQ(gReleased, 1);
}

// The state machines' folders: a level unload leaves them, and when they are freed after all
// (here by their tag) neither the tree nor the state machines name them any more, so a later
// unload of every level and a class registration touch no freed record.
TEST_F(Unload, TheEnginesFoldersOutliveALevelAndAreForgottenOnceFreed) {
  std::string header = qtest::ReadFile(std::string(QUENDLE_TEST_SOURCE_DIR) +
                                       "/data/ordwyndata/eheaders/core_statemachines_datatypes.h");
  root_->make("q7/ordwyndata/eheaders/x");
  ASSERT_EQ(FsWriteCipherFile(SM_HEADER_PATH, header.data(), int(header.size())), 0);
  ASSERT_EQ(SmInit(), 0);
  ASSERT_NE(ResGetState()->programsFolder, nullptr);
  TextRun run;
  EXPECT_EQ(run("kill(*=0)"), Q7_END_OF_TEXT);
  EXPECT_EQ(ResGetState()->programsFolder, SmGetFolder(1));
  EXPECT_NE(SmFindMachine("GeneralPurpose"), nullptr);
  EXPECT_EQ(run("restag(kill df)"), Q7_END_OF_TEXT);
  ResFlushUnloaded();
  EXPECT_EQ(ResGetState()->programsFolder, nullptr);
  EXPECT_EQ(ResGetState()->smFolder, nullptr);
  EXPECT_EQ(SmGetFolder(0), nullptr);
  EXPECT_EQ(SmGetFolder(1), nullptr);
  EXPECT_EQ(ResUnloadLevel(-1), 0);
  SM_Machine machine = {};
  EXPECT_EQ(SmRegisterMachine(&machine), SM_ERR_FAILED);
  SmClose();
}

// A sequence whose text unloads its own level (the record with the text, and the object running
// it) reads on to its end: both stay until the run is over, and go with the next sweep and flush.
TEST_F(Unload, ASequenceThatUnloadsItsOwnLevelRunsToItsEnd) {
  const char* const sources[] = {
      "seq fz( start() kill(*=0) kill(*=0) set(str1 done) )",             // the body
      "seq fz( before( kill(*=0) kill(*=0) set(str1 done) ) frame(1) )",  // the before text
      "seq fz( signals(1) signal(0 go - -) start() hold(9) go: kill(*=0) kill(*=0) set(str1 done) )",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    ASSERT_EQ(respExecString(source), 0);
    respVarsReset();
    TextRun run;
    ASSERT_EQ(run("ani(- fz)"), Q7_END_OF_TEXT);
    auto* seq = reinterpret_cast<ObjSeq*>(run.results[3]);
    ASSERT_NE(seq, nullptr);
    if (strstr(source, "signal(")) EXPECT_EQ(ObjSeqSignal(seq, 0, 0), 1);  // its handler runs
    EXPECT_STREQ(respStrVar(1), "done");
    EXPECT_EQ(ResFind(nullptr, "fz", RES_SEQUENCE, nullptr), nullptr);  // unloaded, unfindable
    for (int frame = 0; frame < 2; frame++) {
      ObjSweep();
      ResFlushUnloaded();
    }
    EXPECT_TRUE(NodeListIsEmpty(&ObjGetWorldRecord()->root));
    EXPECT_TRUE(NodeListIsEmpty(&ResGetState()->root));
  }
}

TEST_F(Unload, KillTargets) {
  TextRun run;
  Res* k = Top(RES_KAN, "target");
  ObjDisp* d = Object<ObjDisp>(OBJ_DISP, nullptr);
  char text[64];
  snprintf(text, sizeof(text), "kill(0x%lx)", (unsigned long)reinterpret_cast<uintptr_t>(k));
  EXPECT_EQ(run(text), Q7_END_OF_TEXT);
  EXPECT_TRUE(k->lnk.flags & RESF_UNLOAD);
  snprintf(text, sizeof(text), "kill(0x%lx)", (unsigned long)reinterpret_cast<uintptr_t>(d));
  EXPECT_EQ(run(text), Q7_END_OF_TEXT);
  EXPECT_TRUE(Killed(d));
  // An address that names nothing live is no target.
  int local = 0;
  snprintf(text, sizeof(text), "kill(0x%lx)", (unsigned long)reinterpret_cast<uintptr_t>(&local));
  EXPECT_EQ(run(text), Q7_END_OF_TEXT);
  // Parameters.
  run.paramBlock[2] = reinterpret_cast<RespCell>(Object<ObjDisp>(OBJ_DISP, nullptr));
  RespBlockAppend(run.paramBlock, run.paramBlock[2]);
  EXPECT_EQ(run("kill($0)"), Q7_END_OF_TEXT);
  EXPECT_TRUE(Killed(reinterpret_cast<void*>(run.paramBlock[2])));
  EXPECT_EQ(run("kill($6)"), RESP_ERR_PARAM);  // a block of 8 cells holds $0 to $5
  run.params.params = nullptr;
  EXPECT_EQ(run("kill($0)"), RESP_ERR_NO_PARAMS);
}

TEST_F(Unload, KillByKindAndNameOverTheTopLevel) {
  TextRun run;
  Res* g = Top(RES_GROUP, "grp", RESA_KIDS);
  Res* inner = Kid(g, RES_KAN, "walk_in");
  Res* walk = Top(RES_KAN, "walk_a");
  Res* jump = Top(RES_KAN, "jump");
  EXPECT_EQ(run("kill(.T=res .t=kan walk*)"), Q7_END_OF_TEXT);
  EXPECT_TRUE(walk->lnk.flags & RESF_UNLOAD);
  EXPECT_FALSE(jump->lnk.flags & RESF_UNLOAD);
  EXPECT_FALSE(inner->lnk.flags & RESF_UNLOAD);  // the top level only
  ObjDisp* a = Object<ObjDisp>(OBJ_DISP, nullptr);
  snprintf(a->h.name, sizeof(a->h.name), "boxA");
  ObjDisp* b = Object<ObjDisp>(OBJ_DISP, nullptr);
  snprintf(b->h.name, sizeof(b->h.name), "ball");
  EXPECT_EQ(run("kill(box*)"), Q7_END_OF_TEXT);  // the object tree and display objects by default
  EXPECT_TRUE(Killed(a));
  EXPECT_FALSE(Killed(b));
  EXPECT_EQ(run("kill(.T=proc x)"), RES_LOCKUP_KILL_BAD_TREE);
  EXPECT_EQ(run("kill(.T=unknown x)"), Q7_END_OF_TEXT);  // tree 0: nothing (1, no error)
  EXPECT_EQ(run("kill(.T res)"), Q7_ERR_SYNTAX);
  EXPECT_EQ(run("kill x"), Q7_ERR_SYNTAX);
}

TEST_F(Unload, LevelAndTypeMarking) {
  ObjSetCreateLevel(2);
  Res* two = Top(RES_KAN, "two");
  ObjSetCreateLevel(0);
  Res* zero = Top(RES_KAN, "zero");
  EXPECT_EQ(ResUnloadLevel(-2), 0);
  EXPECT_FALSE(two->lnk.flags & RESF_UNLOAD);
  EXPECT_EQ(ResUnloadLevel(-1), 0);  // any level
  EXPECT_TRUE(two->lnk.flags & RESF_UNLOAD);
  EXPECT_FALSE(zero->lnk.flags & RESF_UNLOAD);
  Res* g = Top(RES_GROUP, "g", RESA_KIDS);
  Res* sub = Kid(g, RES_GROUP, "sub", RESA_KIDS);
  Res* d2 = Kid(sub, RES_D2, "d2");
  Res* other = Kid(sub, RES_KAN, "other");
  EXPECT_EQ(ResUnloadByType(nullptr, RES_D2, 0), 0);
  EXPECT_FALSE(d2->lnk.flags & RESF_UNLOAD);
  EXPECT_EQ(ResUnloadByType(nullptr, RES_D2, 1), 0);
  EXPECT_TRUE(d2->lnk.flags & RESF_UNLOAD);
  EXPECT_FALSE(other->lnk.flags & RESF_UNLOAD);
}

}  // namespace
