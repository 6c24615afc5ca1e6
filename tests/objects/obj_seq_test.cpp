// Sequence objects and signals through a scripted command layer; buffers, the link check and
// the hidden group.
#include <map>

#include "core/clock.h"
#include "obj_fixture.h"

namespace objtest {
namespace {

using ObjSeqTest = ObjTest;
using ObjMiscTest = ObjTest;

// A scripted program: per signal number, the 'b', 'a' and 's' texts (null: unset).
struct Program {
  std::map<int, std::map<char, const char*>> entries;
  int signalCount = 4;
};
std::vector<std::string> gRan;
Program gProgram;
Program gSilent;  // has signal entries, but none for the signals the tests send

int Entry(void* program, int signal, int kind, const char** out) {
  auto* p = static_cast<Program*>(program);
  if (signal < 0 || signal >= p->signalCount) return -1;
  auto e = p->entries[signal].find(char(kind));
  if (e == p->entries[signal].end() || !e->second) return 1;
  *out = e->second;
  return 0;
}

int RunText(ObjSeq* seq, void*, const char* text) {
  gRan.push_back(std::string(seq->h.name) + ":" + text);
  return std::string(text) == "fail" ? -5 : 0;
}

int Info(Res* res, ObjSeqInfo* out) {
  *out = ObjSeqInfo{};
  out->text = "body";
  out->program = res->data;
  out->programFlags = 1;
  out->localsSize = 12;
  out->signalCount = res->data ? static_cast<Program*>(res->data)->signalCount : 0;
  return 0;
}

int gSteps;
uint64_t gElapsed;
int Step(ObjSeq*, void*, uint64_t elapsedMs) {
  gElapsed = elapsedMs;
  return ++gSteps >= 3 ? 1 : 0;
}

class SeqFixture : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    gRan.clear();
    gSteps = 0;
    gProgram = Program{};
    gSilent = Program{};
    gSilent.signalCount = 1;  // the tests' signal 2 is beyond its entries
    ObjHooks hooks = {};
    hooks.seqSignalEntry = Entry;
    hooks.execObjString = RunText;
    hooks.seqInfo = Info;
    hooks.seqRun = Step;
    ObjSetHooks(&hooks);
  }
  static Res SeqRes(const char* name, Program* program) {
    Res r = {};
    r.lnk.type = N2_RES;
    r.lnk.sub = RES_SEQUENCE;
    snprintf(r.name, sizeof(r.name), "%s", name);
    r.data = program;
    return r;
  }
};

TEST_F(SeqFixture, CreationStepsAndEndsByKillingItself) {
  Res res = SeqRes("walk", &gProgram);
  Obj* owner = Make(OBJ_DISP, "owner");
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjCreateSeq(ObjKids(owner), &res, &seq), 0);
  EXPECT_STREQ(seq->h.name, "walk");
  EXPECT_STREQ(seq->pos, "body");  // the first step ran at creation
  EXPECT_EQ(gSteps, 1);
  intptr_t* locals = nullptr;
  EXPECT_EQ(ObjSeqGetLocals(seq, &locals), 3);
  EXPECT_EQ(locals[2], 0);
  EXPECT_EQ(seq->locals[0], 3);  // counted in words of the file, one cell each
  locals[2] = reinterpret_cast<intptr_t>(owner);  // the last cell is the object's own
  EXPECT_EQ(locals[2], reinterpret_cast<intptr_t>(owner));
  EXPECT_EQ(ObjSeqGetOwner(&seq->h.o), owner);
  ObjRefresh(&seq->h.o);
  EXPECT_FALSE(seq->h.o.lnk.flags & OBJF_KILLED);
  ObjRefresh(&seq->h.o);  // the runner reports the end: the default kills the sequence
  EXPECT_TRUE(seq->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(owner->lnk.flags & OBJF_KILLED);
  Res notSeq = SeqRes("x", nullptr);
  notSeq.lnk.sub = RES_LIGHT;
  EXPECT_EQ(ObjCreateSeq(nullptr, &notSeq, &seq), -1);
  EXPECT_EQ(seq, nullptr);
}

// The program step runs the runner once with the time since the sequence started and hands back
// its result; the end it reports is the sequence step's business, not the program step's.
TEST_F(SeqFixture, TheProgramStepRunsTheRunnerOnceFromTheStart) {
  Res res = SeqRes("walk", &gProgram);
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjCreateSeq(nullptr, &res, &seq), 0);
  seq->startMs = SysTimeMs() - 500;
  EXPECT_EQ(ObjProgramStep(&seq->h.o), 0);
  EXPECT_EQ(gSteps, 2);
  EXPECT_GE(gElapsed, 500u);
  EXPECT_EQ(ObjProgramStep(&seq->h.o), 1);
  EXPECT_FALSE(seq->seqFlags & SEQF_FINISHED);
  EXPECT_FALSE(seq->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_EQ(ObjProgramStep(Make(OBJ_DISP, "other")), OBJ_ERR_NOT_FOUND);
  EXPECT_EQ(ObjProgramStep(nullptr), OBJ_ERR_NOT_FOUND);
}

TEST_F(SeqFixture, AfterTextRunsWhenTheNextSignalArrives) {
  gProgram.entries[1] = {{'b', "b1"}, {'a', "a1"}, {'s', "s1"}};
  gProgram.entries[2] = {{'b', "b2"}, {'s', "s2"}};
  Res res = SeqRes("seq", &gProgram);
  ObjSeq* seq = nullptr;
  ObjCreateSeq(nullptr, &res, &seq);
  EXPECT_EQ(ObjSeqSignal(seq, 1, 42), 1);
  EXPECT_STREQ(seq->pos, "s1");
  EXPECT_EQ(seq->signalData, 42);
  EXPECT_EQ(ObjSeqSignal(seq, 2, 0), 1);
  EXPECT_EQ(gRan, (std::vector<std::string>{"seq:b1", "seq:b2", "seq:a1"}));
  EXPECT_STREQ(seq->pos, "s2");
  // Immediate: the 's' text runs now and the position stays.
  gRan.clear();
  EXPECT_EQ(ObjSeqSignal(seq, 1 | 0x1000, 0), 1);
  EXPECT_EQ(gRan, (std::vector<std::string>{"seq:b1", "seq:s1"}));
  EXPECT_STREQ(seq->pos, "s2");
  EXPECT_EQ(ObjSeqSignal(seq, 3, 0), 1);  // in range, 's' unset
  EXPECT_EQ(ObjSeqSignal(seq, 9, 0), 0);  // out of range
}

TEST_F(SeqFixture, ObjectSignalsGoToTheFirstSeqThatTakesThem) {
  gProgram.entries[2] = {{'s', "here"}};
  Res silent = SeqRes("silent", &gSilent);
  Res taker = SeqRes("taker", &gProgram);
  Obj* owner = Make(OBJ_DISP, "owner");
  reinterpret_cast<ObjDisp*>(owner)->tag = 3;
  ObjSeq* a = nullptr;
  ObjSeq* b = nullptr;
  ObjCreateSeq(ObjKids(owner), &silent, &a);
  ObjCreateSeq(ObjKids(owner), &taker, &b);
  EXPECT_EQ(ObjSignal(owner, 2, 0), 0);
  EXPECT_STREQ(b->pos, "here");
  Obj* bare = Make(OBJ_GRP, "bare", nullptr, OBJA_ROOT);
  EXPECT_EQ(ObjSignal(bare, 2, 0), 1);
  b->pos = nullptr;
  EXPECT_EQ(ObjSignalByTag(3, 2, 0), 0);
  EXPECT_STREQ(b->pos, "here");
  // A handler without an entry for the signal still spares its owner.
  Obj* quiet = Make(OBJ_DISP, "quiet");
  ObjCreateSeq(ObjKids(quiet), &silent, &a);
  EXPECT_EQ(ObjSignalOrKill(quiet, 2, 0), 0);
  EXPECT_FALSE(quiet->lnk.flags & OBJF_KILLED);
  Obj* none = Make(OBJ_DISP, "none");
  EXPECT_EQ(ObjSignalOrKill(none, 2, 0), 2);
  EXPECT_TRUE(none->lnk.flags & OBJF_KILLED);
  EXPECT_EQ(ObjSignalOrKill(nullptr, 2, 0), 0);
}

TEST_F(ObjMiscTest, BufferEntriesFillToCapacity) {
  EXPECT_EQ(ObjBufAlloc(8, 1, nullptr), nullptr);  // no buffer record yet
  ObjBuf* buf = nullptr;
  ASSERT_EQ(ObjBufCreate(32, 0, &buf), 0);
  ObjBuf* got = nullptr;
  auto* e = static_cast<uint8_t*>(ObjBufAlloc(20, 5, &got));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(got, buf);
  EXPECT_EQ(e[0], 5);
  EXPECT_EQ(e[2] | (e[3] << 8), 20);
  EXPECT_EQ(ObjBufAlloc(13, 1, nullptr), nullptr);  // one byte more than is left
  EXPECT_NE(ObjBufAlloc(12, 1, nullptr), nullptr);  // exactly fills it
  EXPECT_EQ(buf->used, 32);
  ObjPreFrame();
  EXPECT_EQ(buf->used, 0);
  buf->bufFlags = 1;
  ObjBufAlloc(8, 1, nullptr);
  ObjPreFrame();
  EXPECT_EQ(buf->used, 8);  // persistent
}

TEST_F(ObjMiscTest, ValidateReportsEachBrokenLink) {
  Obj* a = Make(OBJ_GRP, "a");
  Obj* b = Make(OBJ_GRP, "b");
  EXPECT_EQ(ObjValidate(a, OBJ_GRP), 0);
  EXPECT_EQ(ObjValidate(a, OBJ_MRK), -2);
  EXPECT_EQ(ObjValidate(nullptr, 0), -1);
  N2 plain = {};
  plain.type = N2_PLAIN;
  N2* saved = a->lnk.next;
  a->lnk.next = nullptr;
  EXPECT_EQ(ObjValidate(a, 0), -3);
  plain.prev = &a->lnk;
  a->lnk.next = &plain;
  EXPECT_EQ(ObjValidate(a, 0), -4);
  a->lnk.next = saved;
  N2* savedPrev = b->lnk.prev;
  b->lnk.prev = &plain;
  EXPECT_EQ(ObjValidate(b, 0), -5);
  plain.next = &b->lnk;
  EXPECT_EQ(ObjValidate(b, 0), -6);
  b->lnk.prev = savedPrev;
  EXPECT_EQ(ObjValidate(b, 0), 0);
}

TEST_F(ObjMiscTest, HiddenGroupTakesTheFollowingSiblingsReversed) {
  Obj* a = Make(OBJ_GRP, "a");
  Make(OBJ_GRP, "b");
  Make(OBJ_GRP, "c");
  Obj* d = Make(OBJ_GRP, "d");
  Obj* hidden = nullptr;
  ASSERT_EQ(ObjMakeHidden(a, d, &hidden), 0);
  EXPECT_EQ(Names(Root()), (std::vector<std::string>{"a", "hidden", "d"}));
  EXPECT_EQ(Names(ObjKids(hidden)), (std::vector<std::string>{"c", "b"}));
  EXPECT_TRUE(hidden->lnk.flags & OBJF_INACTIVE);
}

}  // namespace
}  // namespace objtest
