// Look-up and control words: find, ran and sound.
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"

using cmdtest::CmdTest;
using cmdtest::TextRun;

namespace {

Obj* MakeObj(int kind, const char* name) {
  Obj* o = nullptr;
  EXPECT_EQ(ObjAlloc(&o, kind, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
  snprintf(reinterpret_cast<ObjHead*>(o)->name, 32, "%s", name);
  return o;
}

Res* MakeRes(int type, const char* name, int flags = 0) {
  Res* r = nullptr;
  EXPECT_EQ(ResAlloc(&r, type, sizeof(Res) + 16, flags, name), 0);
  return r;
}

std::string Hex(const void* p) {
  char b[32];
  snprintf(b, sizeof(b), "0x%lx ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return b;
}

TEST_F(CmdTest, FindItems) {
  Obj* a = MakeObj(OBJ_DISP, "alpha");
  Obj* b = MakeObj(OBJ_GRP, "beta");
  Res* kan = MakeRes(RES_KAN, "Walk");
  Res* grp = MakeRes(RES_GROUP, "pack", RESA_KIDS);
  Res* kid = nullptr;
  ASSERT_EQ(ResAlloc(&kid, RES_KAN, sizeof(Res), RESA_NO_LINK, "inner"), 0);
  NodeListAppend(ResKids(grp), &kid->lnk);
  *respRegister(1) = reinterpret_cast<RespCell>(b);
  char idText[48];
  snprintf(idText, sizeof(idText), "find(i %u)", a->oid);
  struct {
    std::string text;
    void* want;
  } cases[] = {
      {idText, a},
      {"find(i 99999)", nullptr},
      {"find(o disp alp*)", a},
      {"find(o grp beta)", b},
      {"find(o disp beta)", nullptr},
      {"find(o nokind x)", nullptr},
      {"find(r kan walk)", kan},
      {"find(r g pack sk kan in*)", kid},
      {"find(r g pack s kan walk)", nullptr},
      {"find(o disp alpha s grp beta)", b},
      {"find(ob=$-2)", b},
      {"find(ob=$-3)", nullptr},
      {"find(sk kan x)", nullptr},
      // With nothing found the name is still read: "robot" is no "r" item of its own.
      {"find(s disp robot kan walk)", nullptr},
  };
  for (auto& c : cases) {
    TextRun run;
    run.results[2] = 12345;
    EXPECT_EQ(run(c.text.c_str()), -10993) << c.text;
    EXPECT_EQ(run.results[2], reinterpret_cast<RespCell>(c.want)) << c.text;
    EXPECT_EQ(run.msg, c.want ? Hex(c.want) : std::string()) << c.text;
  }
  EXPECT_TRUE(Locked(1094));
  EXPECT_TRUE(Locked(1098));
  EXPECT_TRUE(Locked(1099));
}

TEST_F(CmdTest, FindByOwner) {
  Obj* parent = MakeObj(OBJ_DISP, "p");
  Obj* seq = nullptr;
  ASSERT_EQ(ObjAlloc(&seq, OBJ_SEQ, sizeof(ObjSeq), OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(parent), &seq->lnk);
  Obj* ani = nullptr;
  ASSERT_EQ(ObjAlloc(&ani, OBJ_ANI, sizeof(ObjDisp), OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(parent), &ani->lnk);
  TextRun run;
  run.params.owner = seq;
  run("find(l prime)");
  EXPECT_EQ(run.results[2], reinterpret_cast<RespCell>(parent));
  run("find(l ran)");
  EXPECT_EQ(run.results[2], 0);
  ani->lnk.flags |= 0x80;  // "permanent" on the link is not the root mark
  run("find(l ran)");
  EXPECT_EQ(run.results[2], 0);
  reinterpret_cast<ObjAniRes*>(ani)->aniFlags |= ANIF_APPLIED;
  run("find(l ran) find(r kan x)");
  EXPECT_EQ(run.results[2], 0);  // the second find cleared it
  run("find(l ran)");
  EXPECT_EQ(run.results[2], reinterpret_cast<RespCell>(ani));
}

TEST_F(CmdTest, HexAddressesMustNameLiveNodes) {
  Obj* a = MakeObj(OBJ_DISP, "alpha");
  static Obj* gotObj;
  static int gotOp, gotValue;
  gotObj = nullptr;
  RespHooks h{};
  h.aniControl = [](Obj* o, Res*, int op, int value, Obj** out) {
    gotObj = o, gotOp = op, gotValue = value;
    *out = o;
    return 0;
  };
  respSetHooks(&h);
  char text[64];
  snprintf(text, sizeof(text), "ran(0x%lx -hold)",
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a)));
  TextRun run;
  run(text);
  EXPECT_EQ(gotObj, a);
  EXPECT_EQ(gotOp, 3);
  EXPECT_EQ(run.results[2], reinterpret_cast<RespCell>(a));
  // An address that names nothing live is never handed on.
  gotObj = nullptr;
  int local = 0;
  snprintf(text, sizeof(text), "ran(0x%lx -hold)",
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&local)));
  run(text);
  EXPECT_EQ(gotObj, nullptr);
  EXPECT_EQ(run.results[2], 0);
  ObjKill(a);
  snprintf(text, sizeof(text), "ran(0x%lx -hold)",
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a)));
  run(text);
  EXPECT_EQ(gotObj, nullptr);
  EXPECT_TRUE(Locked(-1));
}

TEST_F(CmdTest, RanOperations) {
  Obj* a = MakeObj(OBJ_DISP, "alpha");
  Res* kan = MakeRes(RES_KAN, "walk");
  *respRegister(0) = reinterpret_cast<RespCell>(a);
  static int gotOp, gotValue;
  static Res* gotKan;
  RespHooks h{};
  h.aniControl = [](Obj*, Res* k, int op, int value, Obj** out) {
    gotKan = k, gotOp = op, gotValue = value;
    *out = nullptr;
    return 0;
  };
  respSetHooks(&h);
  struct {
    const char* text;
    int op;
    int value;
  } cases[] = {
      {"ran($-1 -)", 2, 0},         {"ran($-1 -nul)", 2, 0},
      {"ran($-1 -step)", 4, 0},     {"ran($-1 -run)", 5, 0},
      {"ran($-1 -skipto 2)", 9, 32}, {"ran($-1 -skip 0.5)", 10, 8},
      {"ran($-1 -what)", 0, 0},     {"ran($-1 walk)", 0x101, 0},
  };
  for (auto& c : cases) {
    gotOp = -7;
    EXPECT_EQ(respExecString(c.text), 0) << c.text;
    EXPECT_EQ(gotOp, c.op) << c.text;
    EXPECT_EQ(gotValue, c.value) << c.text;
  }
  EXPECT_EQ(gotKan, kan);
  EXPECT_TRUE(Locked(1072));
  respExecString("set(str2 walk)");
  gotKan = nullptr;
  respExecString("ran($-1 $str2)");
  EXPECT_EQ(gotKan, kan);
  gotOp = -7;
  respExecString("ran($-1 nothing) ran(alpha -hold)");
  EXPECT_EQ(gotOp, -7);
  EXPECT_TRUE(Locked(-10998));
}

TEST_F(CmdTest, SoundItems) {
  static std::vector<std::string> calls;
  calls.clear();
  RespHooks h{};
  h.sndPlayNum = [](int n) { return calls.push_back("play " + std::to_string(n)), 0; };
  h.sndPlayNumVol = [](int n, int v) {
    return calls.push_back("play " + std::to_string(n) + " at " + std::to_string(v)), 0;
  };
  h.sndLoadBank = [](const char* n) { return calls.push_back(std::string("load ") + n), 0; };
  h.sndUnloadBank = [](const char* n) { return calls.push_back(std::string("unload ") + n), 0; };
  h.sndSetVolume = [](int v) { return calls.push_back("volume " + std::to_string(v)), 0; };
  respSetHooks(&h);
  struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"sound(-v 100)", {"volume 100"}},
      {"sound(-v 100 7)", {"play 7 at 100"}},
      {"sound(3 4)", {"play 3", "play 4"}},
      {"sound(-l bank1 -u bank2)", {"load bank1", "unload bank2"}},
      {"sound(-l ../etc/x -l a/b 5)", {"play 5"}},
  };
  for (auto& c : cases) {
    calls.clear();
    EXPECT_EQ(respExecString(c.text), 0) << c.text;
    EXPECT_EQ(calls, c.want) << c.text;
  }
}

}  // namespace
