// The group, part, attachment, trigger, load-queue, mark, send, flag and str words, over object
// fixtures, with fakes that record what reaches the triggers, the timed events and the fonts.
#include <string>
#include <vector>

#include "cmdlang/nbload.h"
#include "objword_fixture.h"

using cmdtest::WordTest;

namespace {

// What the fakes saw.
struct Calls {
  std::vector<std::string> log;
  int eventId = 7;
};
Calls* gCalls;

void Note(const std::string& s) { gCalls->log.push_back(s); }
int FakeSignal(const char* t, Obj*, int n, int repeat) {
  Note(std::string("signal ") + t + " " + std::to_string(n) + (repeat ? " repeat" : ""));
  return gCalls->eventId;
}
int FakeCancelSignal(const char* t, Obj*, int n) {
  Note(std::string("cancel signal ") + t + " " + std::to_string(n));
  return 0;
}
int FakeStartSeq(const char* t, const char* seq, int repeat) {
  Note(std::string("seq ") + t + " " + seq + (repeat ? " repeat" : ""));
  return gCalls->eventId;
}
int FakeCancelSeq(const char* t, const char* seq) {
  Note(std::string("cancel seq ") + t + " " + seq);
  return 0;
}
int FakeFire(uint32_t, const char* name) {
  Note(std::string("fire ") + name);
  return 0;
}
int FakeDone(uint32_t, const char* name) {
  Note(std::string("done ") + name);
  return 0;
}

class GroupWords : public WordTest {
 protected:
  void SetUp() override {
    WordTest::SetUp();
    gCalls = &calls;
    RespHooks h = {};
    h.teventObjSignal = FakeSignal;
    h.teventCancelObjSignal = FakeCancelSignal;
    h.teventStartSeq = FakeStartSeq;
    h.teventCancelStartSeq = FakeCancelSeq;
    respSetHooks(&h);
    ObjHooks o = {};
    o.trigFire = FakeFire;
    o.trigMarkDone = FakeDone;
    ObjSetHooks(&o);
  }
  Calls calls;
};

TEST_F(GroupWords, GroupSubWordsAreExact) {
  ObjDisp* a = Display("a");
  ObjDisp* b = Display("b");
  strcpy(a->groupName, "enemies");
  strcpy(b->groupName, "friends");
  EXPECT_EQ(Word(RW_GROUP, "(enemies hide)"), 0);
  EXPECT_TRUE(a->dispFlags & DISPF_HIDDEN);
  EXPECT_FALSE(b->dispFlags & DISPF_HIDDEN);
  EXPECT_EQ(Word(RW_GROUP, "(enemies HIDE)"), 0);  // no such sub-word: nothing
  EXPECT_TRUE(a->dispFlags & DISPF_HIDDEN);
  EXPECT_EQ(Word(RW_GROUP, "(enemies show)"), 0);
  EXPECT_FALSE(a->dispFlags & DISPF_HIDDEN);
  EXPECT_EQ(Word(RW_GROUP, "(enemies kill)"), 0);
  EXPECT_TRUE(a->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(b->h.o.lnk.flags & OBJF_KILLED);
  for (const char* bad : {"enemies hide)", "(enemies hide", "(enemies"}) {
    EXPECT_EQ(Word(RW_GROUP, bad), Q7_ERR_SYNTAX) << bad;
  }
  EXPECT_TRUE(Locked(Q7_ERR_SYNTAX));
}

TEST_F(GroupWords, DispGroupSelectsByVariableIdOrOwner) {
  ObjDisp* d = Display("body");
  params[2 + 2] = RespCell(d->h.o.oid);
  // Neither a selected object nor a sequence owner: -1, and nothing after the selectors is read.
  EXPECT_EQ(Word(RW_DISPGROUP, "(oi=$5 addpart arm -)"), RESP_ERR_NO_DISPLAY);
  EXPECT_EQ(Word(RW_DISPGROUP, "(delpart arm)"), RESP_ERR_NO_DISPLAY);
  // A parts group is not there, so the edits fail inside; the word still reads its whole list.
  EXPECT_EQ(Word(RW_DISPGROUP, "(oi=$2 addpart arm -)"), 0);
  EXPECT_STREQ(rest, "");
  EXPECT_EQ(Word(RW_DISPGROUP, "(oi=$2 x=1 addpart arm ) tail"), 0);  // ")" as the argument
  EXPECT_STREQ(rest, " tail");
  params[2 + 1] = Cell(d);
  EXPECT_EQ(Word(RW_DISPGROUP, "(ob=$1 splitpart arm) tail"), 0);
  EXPECT_STREQ(rest, " tail");
  EXPECT_EQ(Word(RW_DISPGROUP, "(ob=$1 delpart arm"), Q7_ERR_SYNTAX);
  // A literal that names no live object selects nothing (the memory is not read).
  EXPECT_EQ(Word(RW_DISPGROUP, "(ob=0x1000 delpart arm)"), RESP_ERR_NO_DISPLAY);
}

TEST_F(GroupWords, AttachReadsItsJointAndMode) {
  ObjDisp* who = Display("who");
  ObjDisp* to = Display("to");
  params[2] = Cell(who);
  params[3] = Cell(to);
  struct Case {
    const char* args;
    int mode, joint;
  } cases[] = {
      {"($0 $1 sk=hand)", ATTACH_JOINT_MODEL, 0},  // the target has no joint "hand"
      {"($0 $1 sk=3 bm)", ATTACH_JOINT_SKIN, 3},
      {"($0 $1 bm sk=12)", ATTACH_JOINT_MODEL, 12},  // the last mode word wins
      {"($0 $1 other)", ATTACH_JOINT_NONE, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Word(RW_ATTACH, c.args), 0) << c.args;
    auto* att = reinterpret_cast<ObjAttachment*>(results[2]);
    ASSERT_NE(att, nullptr);
    EXPECT_EQ(Kids(&who->h.o).back(), &att->h.o) << c.args;  // the object's last child
    EXPECT_EQ(att->targetId, to->h.o.oid);
    EXPECT_EQ(att->jointMode, c.mode) << c.args;
    EXPECT_EQ(att->jointIndex, c.joint) << c.args;
    EXPECT_EQ(results[7], RespCell(att->h.o.oid));
    EXPECT_EQ(results[3], 0);  // cleared, and not written
  }
  EXPECT_EQ(Word(RW_ATTACH, "($0 $7)"), RESP_ERR_NO_OBJECTS);
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(Word(RW_ATTACH, "($0 0x1234)"), RESP_ERR_NO_OBJECTS);  // no live object there
  EXPECT_EQ(Word(RW_ATTACH, "$0 $1)"), Q7_ERR_SYNTAX);
}

TEST_F(GroupWords, TriggerWordsReachTheTimedEventsAndTriggers) {
  struct Case {
    const char* args;
    const char* call;
    RespCell slot2;
  } cases[] = {
      {"(go signal 3 repeat)", "signal go 3 repeat", 7},
      {"(go signal 2 repeat clear)", "cancel signal go 2", 0},  // clear wins over repeat
      {"(go signal 2  repeat)", "signal go 2", 7},   // a second blank ends the options
      {"(go signal 2\nrepeat)", "signal go 2", 7},   // so does a line break
      {"(go seq intro repeat)", "seq go intro repeat", 7},
      {"(go seq intro clear)", "cancel seq go intro", 0},
      {"(go set)", "fire go", 0},
      {"(go clear)", "done go", 0},
  };
  for (const Case& c : cases) {
    calls.log.clear();
    int r = Word(RW_TRIGGER, c.args);
    // An option list cut short leaves the rest of it to the ")" check.
    bool cut = strstr(c.args, "  ") || strchr(c.args, '\n');
    EXPECT_EQ(r, cut ? int(Q7_ERR_SYNTAX) : 0) << c.args;
    ASSERT_EQ(calls.log.size(), 1u) << c.args;
    EXPECT_EQ(calls.log[0], c.call);
    EXPECT_EQ(results[2], c.slot2) << c.args;
  }
  calls.log.clear();
  calls.eventId = 0;  // no event made: slot 2 stays clear
  EXPECT_EQ(Word(RW_TRIGGER, "(go signal 1)"), 0);
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(Word(RW_TRIGGER, "(go SET)"), 0);
  EXPECT_EQ(calls.log.size(), 1u);
}

TEST_F(GroupWords, TheLeastTimedEventsDoNothing) {
  respSetHooks(nullptr);
  EXPECT_EQ(Word(RW_TRIGGER, "(go signal 3 repeat)"), 0);
  EXPECT_EQ(results[2], 0);
}

TEST_F(GroupWords, NBLoadCheckFillsTheSlotsTheBlockHas) {
  EXPECT_EQ(Word(RW_NBLOAD, "(check level1)"), 0);
  EXPECT_EQ(results[2], NBLOAD_NO_REQUEST);
  EXPECT_EQ(results[3], 0);
  // A request over bytes that never arrive stays loading; its progress is cut toward zero.
  static const uint8_t nothing[1] = {};
  uint32_t id = 0;
  ASSERT_EQ(NBLoadRequestBytes("level1", nothing, 0, nullptr, &id), NBLOAD_QUEUED);
  NBLoadReq* q = NBLoadFindById(id);
  ASSERT_NE(q, nullptr);
  q->progress = 57.9f;
  int status = NBLoadStatusByName("level1", nullptr);
  EXPECT_EQ(Word(RW_NBLOAD, "(check level1)", 4), 0);
  EXPECT_EQ(results[2], status);
  EXPECT_EQ(results[3], 57);
  EXPECT_EQ(Word(RW_NBLOAD, "(check level1)", 3), 0);
  EXPECT_EQ(results[2], status);
  EXPECT_EQ(results[3], kUnset);  // no slot 3 in a block of 3
  EXPECT_EQ(Word(RW_NBLOAD, "(req other) "), 0);
  EXPECT_GT(results[2], RespCell(id));
  EXPECT_EQ(Word(RW_NBLOAD, "(close nosuch)"), 0);
  EXPECT_EQ(results[2], NBLOAD_NO_REQUEST);
  EXPECT_EQ(Word(RW_NBLOAD, "(check level1"), Q7_ERR_SYNTAX);
  NBLoadFlush(1);
}

TEST_F(GroupWords, MarkMakesTheMarkerTheInsertionPoint) {
  EXPECT_EQ(Word(RW_MARK, "(3da)"), 0);
  EXPECT_STREQ(reinterpret_cast<ObjHead*>(ObjGetMark())->name, "3da");
  EXPECT_EQ(Word(RW_MARK, "(nosuch)"), 0);  // a missing marker changes nothing
  EXPECT_STREQ(reinterpret_cast<ObjHead*>(ObjGetMark())->name, "3da");
  EXPECT_EQ(Word(RW_MARK, "(3dz extra)"), Q7_ERR_SYNTAX);
}

TEST_F(GroupWords, SendFindsItsTarget) {
  params[0] = 4;  // parameters $0 and $1
  ObjDisp* d = Display("d");
  params[2] = Cell(d);
  params[3] = RespCell(d->h.o.oid);
  struct Case {
    const char* args;
    int result;
  } cases[] = {
      {"($0 5)", 0},   {"(i1 5)", 0},  // "i1": the object whose id is parameter 1
      {"($2 5)", RESP_ERR_PARAM},      {"(- 5)", RESP_SEND_NO_TARGET},  // no owner
      {"(^=3 5)", 0},  {"(^= 3 5)", 0}, {"(^3 5)", Q7_ERR_SYNTAX}, {"(x 5)", RESP_SEND_NO_TARGET},
  };
  for (const Case& c : cases) EXPECT_EQ(Word(RW_SEND, c.args), c.result) << c.args << " " << (rest ? rest : "");
  EXPECT_EQ(Word(RW_SENDORKILL, "($0 5 and more) tail"), 0);
  EXPECT_STREQ(rest, " tail");
  noParams = true;
  EXPECT_EQ(Word(RW_SEND, "($0 5)"), RESP_ERR_NO_PARAMS);
}

TEST_F(GroupWords, FlagSwitchesOptionBitsOfItsKind) {
  ObjDisp* d = Display("d");
  auto* ani = Kid<ObjAniRes>(&d->h.o, OBJ_ANI);
  auto* vel = Kid<ObjVel>(&d->h.o, OBJ_VEL);
  params[2] = Cell(ani);
  params[3] = Cell(vel);
  params[4] = Cell(d);
  ani->aniFlags = 0x4;
  EXPECT_EQ(Word(RW_FLAG, "($0 loop -freeze)"), 0);
  EXPECT_EQ(ani->aniFlags, 0x1u);
  EXPECT_EQ(Word(RW_FLAG, "($1 scale gcol)"), 0);
  EXPECT_EQ(vel->velFlags, 0x22u);
  EXPECT_EQ(Word(RW_FLAG, "($1 -scale - ) tail"), 0);
  EXPECT_EQ(vel->velFlags, 0x20u);
  EXPECT_EQ(Word(RW_FLAG, "($0 spin loop) tail"), 0);
  EXPECT_TRUE(Locked(RESP_LOCKUP_FLAG_WORD));
  EXPECT_STREQ(rest, " tail");
  EXPECT_EQ(Word(RW_FLAG, "($2 loop)"), RESP_NOT_FOUND);  // a display object has no such word
  EXPECT_EQ(Word(RW_FLAG, "($5 loop)"), RESP_NOT_FOUND);  // the cell holds no object
  EXPECT_EQ(Word(RW_FLAG, "(nosuch loop)"), RESP_NOTHING_MADE);
  EXPECT_EQ(Word(RW_FLAG, "$0 loop)"), Q7_ERR_SYNTAX);
}

Obj* gText;
int FakeText(const char* s, const char* e, int flags, float, float, Obj** out) {
  Note("text " + std::string(s, e) + " " + std::to_string(flags));
  ObjAllocT(reinterpret_cast<ObjStr**>(out), OBJ_STR, OBJA_UNLINKED);
  gText = *out;
  return 0;
}

TEST_F(GroupWords, StrLinksTheTextWhereItsPlaceSays) {
  // Without fonts no text is laid out.
  EXPECT_EQ(Word(RW_STR, "(-m \"hi\")"), RESP_ERR_STR_PLACE);
  RespHooks h = {};
  h.fontCreateText = FakeText;
  respSetHooks(&h);
  ObjDisp* d = Display("d");
  params[2] = Cell(d);
  ASSERT_EQ(ObjSetMark("3da"), 0);
  Obj* mark = ObjGetMark();
  EXPECT_EQ(Word(RW_STR, "($0 \"hello there\" more) tail"), 0);
  EXPECT_EQ(calls.log.back(), "text hello there 1");
  EXPECT_EQ(Kids(&d->h.o).back(), gText);
  EXPECT_STREQ(rest, " tail");
  EXPECT_EQ(Word(RW_STR, "(-m hi)"), 0);
  EXPECT_EQ(mark->lnk.next, &gText->lnk);  // right after the mark
  EXPECT_EQ(Word(RW_STR, "(-mb hi)"), 0);
  EXPECT_EQ(mark->lnk.prev, &gText->lnk);  // just before it
  for (const char* bad : {"(-x hi)", "(- hi)", "(x hi)", "($5 hi)"})  // no "cam2d" marker here
    EXPECT_EQ(Word(RW_STR, bad), RESP_ERR_STR_PLACE) << bad;
}

}  // namespace
