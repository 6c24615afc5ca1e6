// The resource image compiled into the program and the resources' part of the game start.
#include <cstring>
#include <string>
#include <vector>

#include "objects/objects.h"
#include "objects/sm.h"
#include "render/render.h"
#include "q7_fixture.h"

using q7test::Q7Test;

namespace {

int gJumps;
Res* gJumped;
int Jump(Res* r) {
  gJumps++;
  gJumped = r;
  return 0;
}

TEST_F(Q7Test, TheCompiledImageLoadsUnderItsOwnTag) {
  ResPushLoadTag('g', 'm');
  gJumps = 0;
  ResSetCompiledRoutine("rcInit", reinterpret_cast<ResRoutineFn>(Jump));
  EXPECT_EQ(ResSetCompiledRoutine("nosuch", nullptr), -1);
  Res* g = nullptr;
  ASSERT_EQ(ResLoadGroup(&g, "COMP*"), 0);  // '*' ends the comparison with "compiled"
  ASSERT_TRUE(g);
  EXPECT_STREQ(g->name, "COMP*");
  const char* const names[] = {"axis",    "quads",       "nub",     "HUDFunc", "box", "node",
                               "checker-img", "2x2-img", "cam2d", "sys",     "shdef", "rcInit"};
  auto kids = Kids(g);
  ASSERT_EQ(kids.size(), 12u);
  for (size_t i = 0; i < kids.size(); i++) {
    EXPECT_STREQ(kids[i]->name, names[i]);
    EXPECT_EQ(std::string(kids[i]->tag, 2), "cm");
    EXPECT_EQ(kids[i]->dataFlags & (RESD_ABSOLUTE | RESD_IN_BLOCK), RESD_ABSOLUTE | RESD_IN_BLOCK);
  }
  char tag[2];
  ResGetLoadTag(tag);
  EXPECT_EQ(std::string(tag, 2), "gm");  // restored
  EXPECT_EQ(gJumps, 1);
  EXPECT_STREQ(gJumped->name, "rcInit");
  auto* sys = static_cast<FtData*>(ResFind(nullptr, "sys", RES_FUNCTABLE, nullptr)->data);
  EXPECT_EQ(sys->count, RES_SYS_FUNCTIONS);
  EXPECT_STREQ(sys->entries[0].name, "fcAtStart");
  EXPECT_STREQ(sys->entries[26].name, "fcCreateLightRes");
  auto* checker = static_cast<ImageData*>(ResFind(nullptr, "checker-img", RES_IMAGE, nullptr)->data);
  EXPECT_EQ(checker->width, 8);
  Res* byId = nullptr;
  EXPECT_EQ(ResFindById(int(checker->imageId), &byId, nullptr), 0);

  // A second load makes a second group whose records are not registered again (its two images,
  // whose ids are taken, are unloaded at once); unloading the first leaves the second's other
  // records whole.
  Res* second = nullptr;
  ASSERT_EQ(ResLoadGroup(&second, "compiled"), 0);
  ASSERT_NE(second, g);
  EXPECT_EQ(gJumps, 2);
  Res* box = ResFind(nullptr, "box", RES_D1, nullptr);
  EXPECT_EQ(ObjGetParent(&box->lnk), &g->lnk);
  ResMarkUnload(g);
  ResFlushUnloaded();
  ASSERT_EQ(Kids(second).size(), 10u);
  EXPECT_STREQ(Kids(second)[4]->name, "box");
  EXPECT_STREQ(Kids(second)[6]->name, "cam2d");
  ResSetCompiledRoutine("rcInit", nullptr);
}

TEST_F(Q7Test, ARecordOfTheImageIsUnlinkedButItsMemoryGoesWithTheBlock) {
  Res* g = nullptr;
  ASSERT_EQ(ResLoadGroup(&g, "compiled"), 0);
  Res* node = ResFind(nullptr, "node", RES_D2, nullptr);
  ASSERT_TRUE(node);
  EXPECT_EQ(ResMarkUnload(node), 0);
  EXPECT_EQ(ResFlushUnloaded(), 1);
  EXPECT_EQ(Kids(g).size(), 11u);  // unlinked; the sanitizer would see a free of the block's middle
  EXPECT_EQ(ResFind(nullptr, "node", RES_D2, nullptr), nullptr);
}

TEST_F(Q7Test, TheScriptFunctionsComeFromTheGame) {
  auto fn = [](Obj*, RespCtx*) { return 7; };
  ASSERT_EQ(ResSetCompiledRoutine("fcCredits", reinterpret_cast<ResRoutineFn>(+fn)), 0);
  ASSERT_EQ(ResLoad("compiled"), 0);
  auto* sys = static_cast<FtData*>(ResFind(nullptr, "sys", RES_FUNCTABLE, nullptr)->data);
  ResFtEntry* e = nullptr;
  for (int i = 0; i < sys->count; i++)
    if (strcmp(sys->entries[i].name, "fcCredits") == 0) e = &sys->entries[i];
  ASSERT_TRUE(e && e->fn);
  EXPECT_EQ(e->fn(nullptr, nullptr), 7);
  ResSetCompiledRoutine("fcCredits", nullptr);
}

// The renderer hands the image its gizmo routines; "add" places them as func objects drawn from
// the render lists, and "cam" sets the first camera from a camera resource.
TEST_F(Q7Test, TheGizmoRoutinesArePlacedByAddAndTheCameraSetByCam) {
  ASSERT_EQ(ResLoad("compiled"), 0);
  ASSERT_EQ(ObjWorldSetup(), 0);
  ASSERT_EQ(respExecString("cam(cam2d) add(compiled.axis) add(compiled.nub) add(compiled.box) add(nosuch)"), 0);
  std::vector<ObjFunc*> funcs;
  for (N2* n = ObjGetWorldRecord()->root.next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_FUNC) funcs.push_back(reinterpret_cast<ObjFunc*>(n));
  ASSERT_EQ(funcs.size(), 2u);
  EXPECT_EQ(funcs[0]->fn, reinterpret_cast<ObjCallbackFn>(GizmoAxis));
  EXPECT_EQ(funcs[0]->callKind, FUNC_CALL_PLAIN);
  EXPECT_STREQ(funcs[0]->h.name, "axis");
  EXPECT_EQ(funcs[1]->fn, reinterpret_cast<ObjCallbackFn>(GizmoNub));
  EXPECT_EQ(funcs[1]->callKind, FUNC_CALL_OBJECT_STATE);
  EXPECT_TRUE(funcs[1]->drawFlags & FUNCF_DRAWS);
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  ASSERT_TRUE(cam);
  EXPECT_TRUE(cam->camFlags & CAMF_ORTHO);  // cam2d is orthographic
  std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
  // A plain name places whatever it matches, nothing for no match, and is never an error.
  EXPECT_EQ(log.find("Couldn't add"), std::string::npos);
  EXPECT_NE(ObjFindByName("nosuch", OBJ_GRP), nullptr);
}

int gShaders;
TEST_F(Q7Test, TheStartLoadsTheImageSetsUpTheStateMachinesAndLoadsTheShaders) {
  root_->write(SM_HEADER_PATH + 1, "");  // an empty class header: the state machines fail
  EXPECT_LT(ResStartup(), 0);
  EXPECT_TRUE(ResFind(nullptr, "compiled", RES_GROUP, nullptr));
  ResTreeInit(0);
  const ResHooks shaders = {.shaderInitAll = [] { return gShaders++ ? -5 : 0; }};
  ResSetHooks(&shaders);
  // The data tree's own class header.
  std::string header = qtest::ReadFile(std::string(QUENDLE_TEST_DATA_ROOT) + SM_HEADER_PATH);
  root_->write(SM_HEADER_PATH + 1, header);
  gShaders = 0;
  EXPECT_EQ(ResStartup(), 0);
  EXPECT_TRUE(SmGetFolder(1));
  ResTreeInit(0);
  EXPECT_EQ(ResStartup(), -1);  // of the shaders only the sign
  ResSetHooks(nullptr);
  SmClose();
}

}  // namespace
