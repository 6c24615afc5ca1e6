// The create word: its option words, the display path through the object builder, the plain path
// by kind and by resource type, placement, light groups, children and physics (through a fake that
// records its calls).
#include <string>
#include <vector>

#include "cmdlang/resp_create_local.h"
#include "objects/dispres.h"
#include "objects/payload.h"
#include "objword_fixture.h"

using cmdtest::WordTest;

namespace {

std::vector<std::string>* gPhys;
int FakeStatic(Obj*) {
  gPhys->push_back("static");
  return 0;
}
int FakeDynamic(Obj*, float density) {
  gPhys->push_back("dynamic " + std::to_string(int(density)));
  return 0;
}
int FakeParts(Obj*, int mode, float value) {
  gPhys->push_back("parts " + std::to_string(mode) + " " + std::to_string(int(value)));
  return 0;
}

class Create : public WordTest {
 protected:
  void SetUp() override {
    WordTest::SetUp();
    gPhys = &phys;
    RespHooks h = {};
    h.physAddStatic = FakeStatic;
    h.physAddDynamic = FakeDynamic;
    h.physAddStaticParts = FakeParts;
    respSetHooks(&h);
    MakeRes(RES_SHADERPROGRAM, "shader1", this);
  }
  Obj* Made() { return reinterpret_cast<Obj*>(results[2]); }
  Obj* Mark() { return ObjGetMark(); }
  bool IsMark(const char* name) { return ObjGetMark() == ObjFindMark(name); }

  std::vector<std::string> phys;
  D2Data d2 = {};
  D3Data d3 = {};
  LightData light = {};
};

TEST_F(Create, ABareMarkerGoesBeforeTheMarkWithARootAnimation) {
  ASSERT_EQ(ObjSetMark("3da"), 0);
  EXPECT_EQ(Word(RW_CREATE, "(p1BarMk .t=mrk .lb)"), 0);
  Obj* m = Made();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lnk.sub, OBJ_MRK);
  EXPECT_STREQ(reinterpret_cast<ObjHead*>(m)->name, "p1BarMk");
  EXPECT_EQ(ObjFindMark("3da")->lnk.prev, &m->lnk);
  EXPECT_TRUE(IsMark("3da"));  // .lb does not move the mark
  std::vector<Obj*> kids = Kids(m);
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_EQ(kids[0]->lnk.sub, OBJ_ANI);
  EXPECT_STREQ(reinterpret_cast<ObjHead*>(kids[0])->name, "root");
  EXPECT_EQ(results[6], Cell(kids[0]));
  EXPECT_EQ(results[7], RespCell(m->oid));
  EXPECT_EQ(results[3], 0);  // cleared
  // Without .lb or .la the mark becomes "3dz".
  EXPECT_EQ(Word(RW_CREATE, "(other .t=mrk)"), 0);
  EXPECT_TRUE(IsMark("3dz"));
  EXPECT_EQ(ObjFindMark("3dz")->lnk.prev, &Made()->lnk);
}

TEST_F(Create, EveryKindCanBeMadeBare) {
  for (int kind = 1; kind < OBJ_KIND_COUNT; kind++) {
    std::string args = std::string("(bare .t=") + ResObjKindName(kind) + " .ms)";
    int r = Word(RW_CREATE, args.c_str());
    if (!respObjKindSize(kind)) {
      // A kind without a record of its own here leaves .t= unset: a resource "bare" is sought.
      EXPECT_EQ(r, RESP_NOT_FOUND) << args;
      continue;
    }
    ASSERT_EQ(r, 0) << args;
    EXPECT_EQ(Made()->lnk.sub, kind) << args;
    if (kind == OBJ_VEL) {
      EXPECT_EQ(reinterpret_cast<ObjVel*>(Made())->velFlags & 0x8, 0x8u);
    }
  }
  EXPECT_EQ(respObjKindSize(OBJ_CAM), sizeof(ObjCam));
  EXPECT_EQ(respObjKindSize(OBJ_ANI), sizeof(ObjAniRes));
  EXPECT_EQ(Word(RW_CREATE, "(x .t=nosuch)"), RESP_NOT_FOUND);  // ignored .t=: a missing resource
  EXPECT_TRUE(Locked(RESP_LOCKUP_CREATE_MISSING));
}

TEST_F(Create, TheDisplayPathHandsTheRequestOn) {
  d2.optionText = "lgroup=1";
  MakeRes(RES_D2, "diabox", &d2);
  ASSERT_EQ(ObjSetMark("3da"), 0);
  EXPECT_EQ(Word(RW_CREATE, "(diabox .f=d2 .v .lb .blend .nsc .lg=7 .pxd)"), 0);
  auto* d = reinterpret_cast<ObjDisp*>(Made());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->h.o.lnk.sub, OBJ_DISP);
  EXPECT_EQ(ObjFindMark("3da")->lnk.prev, &d->h.o.lnk);
  auto* vel = reinterpret_cast<Obj*>(results[4]);
  ASSERT_NE(vel, nullptr);
  EXPECT_EQ(vel->lnk.sub, OBJ_VEL);
  EXPECT_EQ(d->dispFlags & 0x140, 0x140u);
  EXPECT_EQ(d->lightGroup, 7);
  EXPECT_EQ(results[7], RespCell(d->h.o.oid));
  EXPECT_EQ(phys, std::vector<std::string>{"dynamic 100"});
  EXPECT_EQ(Word(RW_CREATE, "(nosuch .f=d2)"), DISPRES_ERR_NO_RESOURCE);
}

TEST_F(Create, LightGroupsOutsideTheTableGiveZero) {
  d3.optionText = "";
  MakeRes(RES_D3, "mesh", &d3);
  struct Case {
    const char* lg;
    int group;
  } cases[] = {{"250", 0}, {"201", 201}, {"-1", 255}, {"-2", 0}, {"5", 5}};
  for (const Case& c : cases) {
    std::string args = std::string("(mesh .f=d3 .lg=") + c.lg + ")";
    ASSERT_EQ(Word(RW_CREATE, args.c_str()), 0) << args;
    EXPECT_EQ(reinterpret_cast<ObjDisp*>(Made())->lightGroup, c.group) << args;
  }
}

TEST_F(Create, ALightGoesToTheFrontOfItsGroup) {
  MakeRes(RES_LIGHT, "lamp", &light);
  N2* group = ObjGetWorldRecord()->lightGroup[1 + 4];
  EXPECT_EQ(Word(RW_CREATE, "(lamp .lg=4 .lb)"), 0);
  EXPECT_EQ(group->next, &Made()->lnk);
  Obj* first = Made();
  EXPECT_EQ(Word(RW_CREATE, "(lamp .lg=4)"), 0);
  EXPECT_EQ(group->next, &Made()->lnk);
  EXPECT_EQ(Made()->lnk.next, &first->lnk);
  EXPECT_EQ(Word(RW_CREATE, "(lamp .lg=-1)"), 0);
  EXPECT_EQ(ObjGetWorldRecord()->lightGroup[0]->next, &Made()->lnk);
  // A bare light carries a light record of its own, named after it.
  EXPECT_EQ(Word(RW_CREATE, "(own .t=lit)"), 0);
  Res* res = reinterpret_cast<ObjLit*>(Made())->h.res;
  ASSERT_NE(res, nullptr);
  EXPECT_STREQ(res->name, "own");
  EXPECT_NE(res->data, nullptr);
}

TEST_F(Create, ThePlainPathByResourceType) {
  Res* f = MakeRes(RES_F2, "fn", this);
  MakeRes(RES_F1, "nofn", nullptr);
  d3.optionText = "";
  MakeRes(RES_D1, "flat", &d3);
  MakeRes(RES_CAMERA, "view", this);
  Res* g = MakeRes(RES_GROUP, "kit", nullptr, nullptr, RESA_KIDS);
  MakeRes(RES_LIGHT, "inner", &light, g);
  strcpy(respStrVar(3), "fn");
  struct Case {
    const char* args;
    int result;
    int kind;  // of the object made, 0 none
  } cases[] = {
      {"($str3 .pn=70000)", 0, OBJ_FUNC},  // the name of the fourth string variable
      {"(nofn)", RESP_NOTHING_MADE, 0},    // a function without data
      {"(flat .pxs)", 0, OBJ_DISP},
      {"(view)", RESP_LOCKUP_CREATE_KIND, 0},  // a camera makes no object
      {"(nosuch .v)", RESP_NOT_FOUND, 0},
      {"(kit.inner)", 0, OBJ_LIT},
      {"(kit.none)", RESP_NOT_FOUND, 0},
      {"(gone.inner)", RESP_NOTHING_MADE, 0},  // no such group: no report
      {"(fn .f=nosuch)", Q7_ERR_SYNTAX, 0},
      {"(fn .t)", Q7_ERR_SYNTAX, 0},
      {"(fn .dx)", Q7_ERR_SYNTAX, 0},
      {"(fn .sx=1)", Q7_ERR_SYNTAX, 0},
      {"(fn .nx)", Q7_ERR_SYNTAX, 0},
      {"(fn .dsav .h .q .wobble)", 0, OBJ_FUNC},  // accepted and ignored
      {"(fn .f=f2", 0, OBJ_FUNC},                 // an unclosed list still makes it
      {"fn)", Q7_ERR_SYNTAX, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Word(RW_CREATE, c.args), c.result) << c.args;
    if (c.kind) {
      ASSERT_NE(results[2], 0) << c.args;
      EXPECT_EQ(Made()->lnk.sub, c.kind) << c.args;
    } else {
      EXPECT_TRUE(results[2] == 0 || results[2] == kUnset) << c.args;
    }
  }
  EXPECT_EQ(Word(RW_CREATE, "(fn .pn=70000)"), 0);
  auto* fo = reinterpret_cast<ObjFunc*>(Made());
  EXPECT_EQ(fo->number, uint16_t(70000));
  EXPECT_EQ(fo->callKind, FUNC_CALL_OBJECT);
  EXPECT_EQ(reinterpret_cast<void*>(fo->fn), f->data);
  EXPECT_EQ(phys, std::vector<std::string>{"static"});
}

TEST_F(Create, ChildrenInTheirOrderAndTheirFaults) {
  d3.optionText = "";
  MakeRes(RES_D3, "body", &d3);
  static uint8_t seqless[1];
  MakeRes(RES_COL, "hull", seqless);
  ASSERT_EQ(respExecString("seq walker( alloc(1) frame(0) hold(1) )"), 0);
  MakeRes(RES_SHADERPROGRAM, "shader7", this);
  // A plain d3 (.f= not given) takes the plain path.
  EXPECT_EQ(Word(RW_CREATE, "(body .v .c=hull .s=walker .a .px3)"), 0);
  Obj* o = Made();
  std::vector<Obj*> kids = Kids(o);
  ASSERT_EQ(kids.size(), 5u);
  EXPECT_EQ(kids[0]->lnk.sub, OBJ_ANI);
  EXPECT_EQ(kids[1]->lnk.sub, OBJ_VEL);
  EXPECT_EQ(kids[2]->lnk.sub, OBJ_COLR);
  EXPECT_EQ(kids[3]->lnk.sub, OBJ_SEQ);
  EXPECT_EQ(kids[4]->lnk.sub, OBJ_ANI);
  EXPECT_EQ(results[4], Cell(kids[1]));
  EXPECT_EQ(results[5], Cell(kids[2]));
  EXPECT_EQ(results[3], Cell(kids[3]));
  EXPECT_EQ(results[6], Cell(kids[4]));  // the second "root" animation
  EXPECT_EQ(phys, std::vector<std::string>{"parts 3 50"});
  // A named collision that is missing: no sequence and no second animation.
  EXPECT_EQ(Word(RW_CREATE, "(body .c=nohull .s=walker .a)"), 0);
  EXPECT_EQ(Kids(Made()).size(), 1u);
  EXPECT_TRUE(Locked(RESP_LOCKUP_CREATE_COL));
  // The reported children that go missing leave the object and a result of 0.
  EXPECT_EQ(Word(RW_CREATE, "(body .c .s=nosuch .a=nokan .lod1=none .e=noprog)"), 0);
  for (int code : {RESP_LOCKUP_CREATE_COL_NAME, RESP_LOCKUP_CREATE_SEQ, RESP_LOCKUP_CREATE_KAN,
                   RESP_LOCKUP_CREATE_LOD1, RESP_LOCKUP_CREATE_LOD2})
    EXPECT_TRUE(Locked(code)) << code;
  // A .shader= request on a display object chooses its program; on another kind it is a child.
  EXPECT_EQ(Word(RW_CREATE, "(body .shader=shader7)"), 0);
  EXPECT_EQ(reinterpret_cast<ObjDisp*>(Made())->shader, ResFind(nullptr, "shader7", RES_SHADERPROGRAM, nullptr));
  EXPECT_EQ(Word(RW_CREATE, "(m .t=mrk .shader=shader7)"), 0);
  EXPECT_EQ(Kids(Made()).back()->lnk.sub, OBJ_SHADER);
  // Skeleton and shadow faults.
  EXPECT_EQ(Word(RW_CREATE, "(body .sk=nosk)"), RESP_LOCKUP_CREATE_KIND);
  EXPECT_EQ(Word(RW_CREATE, "(body .sh=-)"), RESP_LOCKUP_CREATE_KIND);
  MakeRes(RES_D4, "shade", nullptr);
  EXPECT_EQ(Word(RW_CREATE, "(body .sh=shade)"), RESP_LOCKUP_CREATE_NO_DATA);
  MakeRes(RES_COL, "empty", nullptr);
  EXPECT_EQ(Word(RW_CREATE, "(body .c=empty)"), RESP_LOCKUP_CREATE_NO_DATA);
}

TEST_F(Create, RegisterAnchors) {
  ObjDisp* host = Display("host");
  Obj* a = nullptr;
  ASSERT_EQ(ObjAlloc(&a, OBJ_MRK, sizeof(ObjMrk), OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(&host->h.o), &a->lnk);
  params[2] = Cell(host);
  params[3] = Cell(a);
  EXPECT_EQ(Word(RW_CREATE, "(x .t=mrk .lk=$0)"), 0);  // the end of the host's children
  EXPECT_EQ(Kids(&host->h.o).back(), Made());
  EXPECT_EQ(Word(RW_CREATE, "(y .t=mrk .lak=$0)"), 0);  // their front
  EXPECT_EQ(Kids(&host->h.o).front(), Made());
  EXPECT_EQ(Word(RW_CREATE, "(z .t=mrk .la=$1)"), 0);
  EXPECT_EQ(a->lnk.next, &Made()->lnk);
  EXPECT_EQ(Word(RW_CREATE, "(w .t=mrk .l=$1)"), 0);
  EXPECT_EQ(a->lnk.prev, &Made()->lnk);
}

TEST_F(Create, TheCollisionProbeCallback) {
  ObjDisp* host = Display("host");
  EXPECT_EQ(respColaCallback(2, &host->h.o, 5), -1);
  EXPECT_EQ(respColaCallback(RESP_COLA_REPORT, nullptr, 5), -2);
  EXPECT_EQ(respColaCallback(RESP_COLA_REPORT, &host->h.o, 0), -2);
  auto* probe = Kid<ObjCola>(&host->h.o, OBJ_COLA);
  EXPECT_EQ(respColaCallback(RESP_COLA_REPORT, &probe->h.o, 5), 0);
}

}  // namespace
