// Texts of sequence objects: locals as parameters, the sequence's labels, the object hooks.
#include <cstring>

#include "cmd_fixture.h"

using cmdtest::CmdTest;

namespace {

// A compiled sequence in one block: header, text, one label "go".
struct SeqData {
  uint8_t head[16];
  char text[48];
  RespLabel label;
};

TEST_F(CmdTest, ObjStringSeesLocalsAndLabels) {
  static SeqData data{};
  uint16_t local = 16, textSize = sizeof(data.text), labels = 1;
  memcpy(data.head + 2, &local, 2);
  memcpy(data.head + 4, &textSize, 2);
  memcpy(data.head + 12, &labels, 2);
  strcpy(data.text, "go: set(str1 jumped)");
  strcpy(data.label.name, "go");
  data.label.target = int32_t(data.text + 4 - reinterpret_cast<char*>(&data.label.target));
  Res* res = nullptr;
  ASSERT_EQ(ResAlloc(&res, RES_SEQUENCE, sizeof(Res), 0, "sq"), 0);
  res->data = &data;
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjAllocT(&seq, OBJ_SEQ, OBJA_ROOT, 4 * sizeof(intptr_t)), 0);
  seq->h.res = res;
  seq->locals = reinterpret_cast<intptr_t*>(seq + 1);
  seq->locals[0] = 4;
  seq->locals[1] = 2;
  seq->locals[2] = 5;
  EXPECT_EQ(respExecObjString(&seq->h.o, res, "if($0 br(go)) set(str1 fell)"), 0);
  EXPECT_STREQ(respStrVar(1), "jumped");
  seq->locals[2] = 0;
  EXPECT_EQ(respExecObjString(&seq->h.o, res, "if($0 br(go)) set(str1 fell)"), 0);
  EXPECT_STREQ(respStrVar(1), "fell");
  EXPECT_EQ(respExecObjString(&seq->h.o, res, "if($2 x)"), -10996);  // locals $0 and $1 only
  // The object layer runs its texts through the installed hooks.
  EXPECT_EQ(ObjGetHooks()->execObjString(seq, nullptr, "sub(go) set(str2 back) return()"), 0);
  EXPECT_STREQ(respStrVar(2), "");  // the label's text ends the run before the return
  intptr_t run[16] = {8, 2};
  EXPECT_EQ(ObjGetHooks()->execStringEx(nullptr, run, nullptr, "set(str3 kill)"), 0);
  EXPECT_STREQ(respStrVar(3), "kill");
  EXPECT_EQ(ObjGetHooks()->resFind("SQ", RES_SEQUENCE), res);
  res->data = nullptr;
}

// The sequence's header as the resource stores it: the locals size in bytes at offset 2.
struct SeqHead {
  uint8_t head[16];
  char text[8];
};

int SeqInfoFromHead(Res* res, ObjSeqInfo* out) {
  *out = ObjSeqInfo{};
  uint16_t bytes;
  memcpy(&bytes, static_cast<const uint8_t*>(res->data) + 2, 2);
  out->localsSize = bytes;
  out->program = res->data;
  out->text = static_cast<SeqHead*>(res->data)->text;
  return 0;
}

// An object's address kept in a sequence local, and one returned through the run record, stays
// whole: a cut address would name nothing live.
TEST_F(CmdTest, LocalsAndRunRecordHoldWholeAddresses) {
  static SeqHead data{};
  uint16_t bytes = 16;  // four 4-byte words in the file
  memcpy(data.head + 2, &bytes, 2);
  Res* res = nullptr;
  ASSERT_EQ(ResAlloc(&res, RES_SEQUENCE, sizeof(Res), 0, "held"), 0);
  res->data = &data;
  ObjHooks hooks = {};
  hooks.seqInfo = SeqInfoFromHead;
  ObjSetHooks(&hooks);
  Obj* target = nullptr;
  ASSERT_EQ(ObjAlloc(&target, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
  snprintf(reinterpret_cast<ObjHead*>(target)->name, 32, "target");
  const auto address = reinterpret_cast<intptr_t>(target);
  ASSERT_GT(uintptr_t(address), uintptr_t(UINT32_MAX));  // else the test proves nothing
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjCreateSeq(nullptr, res, &seq), 0);
  intptr_t* locals = nullptr;
  ASSERT_EQ(ObjSeqGetLocals(seq, &locals), 4);
  for (int i = 0; i < 4; i++) locals[i] = address;  // every cell the object owns
  EXPECT_EQ(seq->locals[0], 4);
  static Obj* handed;
  handed = nullptr;
  RespHooks rh{};
  rh.aniControl = [](Obj* o, Res*, int, int, Obj** out) {
    handed = o;
    *out = o;
    return 0;
  };
  respSetHooks(&rh);
  EXPECT_EQ(respExecObjString(&seq->h.o, res, "ran($0 -hold)"), 0);
  EXPECT_EQ(handed, target);
  EXPECT_EQ(ObjGetHooks()->execObjString(seq, nullptr, "find(ob=$1)"), 0);
  EXPECT_EQ(locals[0], address);
  EXPECT_EQ(locals[3], address);
  EXPECT_FALSE(Locked(-1));
  intptr_t run[16] = {8, 2};
  EXPECT_EQ(ObjGetHooks()->execStringEx(nullptr, run, nullptr, "find(o disp target)"), 0);
  EXPECT_EQ(run[2], address);
  ObjKill(&seq->h.o);
  res->data = nullptr;
}

}  // namespace
