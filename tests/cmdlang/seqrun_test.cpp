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
  ASSERT_EQ(ObjAllocT(&seq, OBJ_SEQ, OBJA_ROOT, 16), 0);
  seq->h.res = res;
  seq->locals = reinterpret_cast<uint32_t*>(seq + 1);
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
  int32_t run[16] = {8, 2};
  EXPECT_EQ(ObjGetHooks()->execStringEx(nullptr, run, nullptr, "set(str3 kill)"), 0);
  EXPECT_STREQ(respStrVar(3), "kill");
  EXPECT_EQ(ObjGetHooks()->resFind("SQ", RES_SEQUENCE), res);
  res->data = nullptr;
}

}  // namespace
