// The render-state words (fog, mip, loadshader, op), the shader load with its shader object,
// the display-flag groups of option texts, and the texture binding and animation set-up of
// display objects, with the renderer's services stood in by the test.
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"
#include "cmdlang/obj_bind.h"
#include "cmdlang/resp_render.h"
#include "objects/anim.h"
#include "support/payload_fixture.h"

namespace {

using cmdtest::CmdTest;
using cmdtest::TextRun;

float gFog[6];
int gFogSets;
std::vector<std::string> gLoaded;
Res* gProgram;
int gDeleted;
std::vector<std::string> gTriggers;

void FogSet(const float* v) {
  memcpy(gFog, v, sizeof(gFog));
  gFogSets++;
}
void FogGet(float* v) { memcpy(v, gFog, sizeof(gFog)); }
int LoadProgram(Res** out, const char* name) {
  gLoaded.push_back(name);
  if (std::string(name) == "broken") return -9596;
  *out = gProgram;
  return 0;
}
void DeleteLists(Obj*) { gDeleted++; }
int Spline(const char* trigger, Obj*, float) {
  gTriggers.push_back(trigger);
  return 0;
}

class RenderWords : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    memset(gFog, 0, sizeof(gFog));
    gFogSets = gDeleted = 0;
    gLoaded.clear();
    gTriggers.clear();
    ASSERT_EQ(ResAlloc(&gProgram, RES_SHADERPROGRAM, sizeof(Res), RESA_NO_LINK, "shader9"), 0);
    RespHooks h = {};
    h.fogSet = FogSet;
    h.fogGet = FogGet;
    h.shaderLoadProgram = LoadProgram;
    h.teventSetSplineSpeed = Spline;
    respSetHooks(&h);
    ObjHooks o = {};
    o.deleteDisplayLists = DeleteLists;
    ObjSetHooks(&o);
  }
  // The program record is in no list: each test gives its own back.
  void TearDown() override {
    ResFree(gProgram);
    gProgram = nullptr;
    CmdTest::TearDown();
  }
  Obj* Marker(const char* name) {
    ObjHead* m = nullptr;
    EXPECT_EQ(ObjAllocT(&m, OBJ_MRK, OBJA_ROOT), 0);
    strcpy(m->name, name);
    return &m->o;
  }
  qtest::PayloadFixture pay;
};

TEST_F(RenderWords, FogAndMip) {
  TextRun run;
  EXPECT_EQ(run("fog(10 250.5 0.25 1 0.5 0)"), Q7_END_OF_TEXT);
  EXPECT_EQ(gFogSets, 1);
  const float expect[6] = {10, 250.5f, 0.25f, 1, 0.5f, 0};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(gFog[i], expect[i]) << i;
  run.msg[0] = 0;
  EXPECT_EQ(run("fog ?"), Q7_END_OF_TEXT);
  EXPECT_STREQ(run.msg, "fog(10 250.50 0.25 1 0.50 0)");  // the engine's own %f

  // Without an output text the query changes nothing.
  EXPECT_EQ(respExecString("fog ?"), 0);
  EXPECT_EQ(gFogSets, 1);

  EXPECT_EQ(run("mip(1.5 2)"), Q7_END_OF_TEXT);
  float mip[2];
  respGetMip(mip);
  EXPECT_FLOAT_EQ(mip[0], 1.5f);
  EXPECT_EQ(run("mip ?"), Q7_END_OF_TEXT);
  EXPECT_STREQ(run.msg, "mip(1.50 2)");
}

TEST_F(RenderWords, SyntaxFaults) {
  struct Case {
    const char* text;
    int lockup;
  };
  const Case cases[] = {
      {"fog 1 2 3 4 5 6", Q7_ERR_SYNTAX}, {"fog(1 2 3 4 5 6 7)", RESP_LOCKUP_EXPECTED},
      {"fog(1 2 3)", RESP_LOCKUP_EXPECTED}, {"mip 1 2", Q7_ERR_SYNTAX},
      {"mip(1 2 3)", RESP_LOCKUP_EXPECTED}, {"loadshader x", RESP_LOCKUP_EXPECTED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(respExecString(c.text), Q7_ERR_SYNTAX) << c.text;
    EXPECT_TRUE(Locked(c.lockup)) << c.text;
  }
  EXPECT_EQ(gFogSets, 0);
}

TEST_F(RenderWords, LoadShaderAndItsObject) {
  // No "3da" marker (a camera does not stand in for it): loaded, no object.
  ObjHead* cam = nullptr;
  ASSERT_EQ(ObjAllocT(&cam, OBJ_CAM, OBJA_ROOT), 0);
  EXPECT_EQ(respExecString("loadshader(shader9)"), 0);
  EXPECT_EQ(gLoaded, (std::vector<std::string>{"shader9"}));
  EXPECT_EQ(ObjCountByName("*", OBJ_SHADER), 0);

  Obj* mark = Marker("3da");
  EXPECT_EQ(respExecString("loadshader(shader9)"), 0);
  auto* next = reinterpret_cast<ObjHead*>(mark->lnk.next);
  ASSERT_EQ(next->o.lnk.sub, OBJ_SHADER);
  EXPECT_EQ(next->res, gProgram);

  // A load that fails is logged, and the word still succeeds; a name that would leave the
  // shader folder is never handed on.
  EXPECT_EQ(respExecString("loadshader(broken) loadshader(../x) loadshader(a/b)"), 0);
  EXPECT_EQ(gLoaded.size(), 3u);
  std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find("Couldn't load broken"), std::string::npos);
  EXPECT_NE(log.find("Couldn't load ../x"), std::string::npos);

  Res* out = nullptr;
  EXPECT_EQ(ShaderLoad(&out, ""), 1);
  EXPECT_EQ(ShaderLoad(&out, "broken"), -9596);
  EXPECT_EQ(ShaderLoad(&out, "shader9"), 0);
  EXPECT_EQ(out, gProgram);
}

TEST_F(RenderWords, OpIsSkipped) {
  EXPECT_EQ(respExecString("op(ab cd (ef gh) ij) set(str1 after)"), 0);
  EXPECT_STREQ(respStrVar(1), "after");
  EXPECT_EQ(respExecString("op ab) set(str2 x)"), 0);
  EXPECT_TRUE(Locked(Q7_ERR_SYNTAX));
}

TEST(ParseDcFlags, Groups) {
  struct Case {
    const char* text;
    uint32_t bits;
  };
  const Case cases[] = {
      {nullptr, 0},
      {"shader=shader1", 0},
      {"x .dc(", 0},
      {".dc(blend nofog) other text .dc(sortlast)", 0x40 | 0x80 | 0x4000},
      {".dc(shadgeo)", 0x100200},
      {".dc(BLEND unknown)", 0x40},
      {".dc( naani  nacol)trail", 0x8 | 0x10},
      {".dc(dcol", 0x1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDcFlags(c.text), c.bits) << (c.text ? c.text : "null");
  const char* const names[] = {"", "a", "b", nullptr};
  const uint32_t values[] = {0, 2, 4};
  EXPECT_EQ(ParseDcFlagsTable(".dc(a b c)", names, values), 6u);
}

// ---- Texture binding and animation set-up -------------------------------------------------------

class BindTextures : public RenderWords {
 protected:
  static int Colds() {
    int n = 0;
    N2* head = &ObjGetWorldRecord()->buffer;
    for (N2* c = head->next; c != head; c = c->next) n += c->sub == OBJ_COLD;
    return n;
  }
  Res* Image(uint32_t id, uint32_t texture, uint16_t flags = 0) {
    auto* d = pay.Keep(std::vector<ImageData>{ImageData{}});
    d->imageId = id;
    d->texture = texture;
    d->flags = flags;
    Res* r = nullptr;
    std::string name = "img" + std::to_string(id);
    EXPECT_EQ(ResAlloc(&r, RES_IMAGE, sizeof(Res), RESA_NO_REGISTER, name.c_str()), 0);
    r->data = d;
    EXPECT_EQ(ResRegister(r, 0), 0);
    return r;
  }
  ObjDisp* Disp(Res* geo, uint32_t flags = 0) {
    ObjDisp* d = nullptr;
    EXPECT_EQ(ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS), 0);
    strcpy(d->h.name, "thing");
    d->h.res = geo;
    d->dispFlags = flags;
    return d;
  }
};

TEST_F(BindTextures, MainAndLayers) {
  Image(5, 55, IMGF_MIPMAPS);
  Image(6, 66);
  D2Data* d2 = pay.D2();
  d2->textures.imageId = 5;
  d2->flags = GEO_EXTRA_BLOCK;
  d2->textures.layerCount = 9;  // more than seven: only seven reach the object
  for (int k = 0; k < 7; k++) d2->textures.layerIds[k] = 6;
  d2->textures.layerTextures[3] = 99;  // resolved before: kept
  ObjDisp* o = Disp(pay.D2Res("thing", d2));
  o->rd.displayList = 7;
  EXPECT_EQ(ObjBindTextures(&o->h.o, 0), 0);
  EXPECT_EQ(gDeleted, 1);
  EXPECT_EQ(o->rd.displayList, 0u);
  EXPECT_EQ(o->rd.textures[0], 55u);
  EXPECT_EQ(d2->textures.texture, 55u);
  EXPECT_TRUE(d2->flags & 0x400);  // the image builds mipmaps
  for (int k = 0; k < 7; k++) EXPECT_EQ(o->rd.textures[1 + k], k == 3 ? 99u : 66u) << k;

  // Resolved once: a new image of the id is not looked at again.
  d2->textures.texture = 77;
  EXPECT_EQ(ObjBindTextures(&o->h.o, 0), 0);
  EXPECT_EQ(o->rd.textures[0], 77u);

  // No such image: the object stays without, and the log tells once for the geometry and id,
  // not on the terminal and not again when the piece is placed again.
  D3Data* d3 = pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  d3->textures.imageId = 404;
  Res* lostGeo = pay.D3Res("lost", d3);
  ObjDisp* lost = Disp(lostGeo);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ObjBindTextures(&lost->h.o, 0), 0);
  EXPECT_EQ(ObjBindTextures(&Disp(lostGeo)->h.o, 0), 0);
  D3Data* other = pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  other->textures.imageId = 405;
  EXPECT_EQ(ObjBindTextures(&Disp(pay.D3Res("lost", other))->h.o, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(lost->rd.textures[0], 0u);
  std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
  auto count = [&](const std::string& s) {
    size_t n = 0;
    for (size_t at = log.find(s); at != std::string::npos; at = log.find(s, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("failed to resolve texture for obj 'thing' (image 404)"), 1u) << log;
  EXPECT_EQ(count("failed to resolve texture for obj 'thing' (image 405)"), 1u) << log;
}

TEST_F(BindTextures, AnimationAndCollisionUnlessNaaniNacol) {
  Res* g = pay.Group("grp");
  D3Data* d3 = pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const char text[] = "start_trigger=GO uvxv=0.5";
  d3->optionText = text;
  Res* geo = pay.D3Res("body", d3, g);
  pay.KanRes("body", {qtest::PayloadFixture::Key(100)}, true, g);
  pay.ColRes("body", COL_KIND_RIGID, {}, g);

  ObjDisp* o = Disp(geo);
  EXPECT_EQ(ObjAttachAnimations(&o->h.o), 0);
  auto* ani = reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(&o->h.o));
  ASSERT_NE(ani, nullptr);
  EXPECT_STREQ(ani->h.name, "root");
  EXPECT_TRUE(ani->aniFlags & ANIF_HELD);
  EXPECT_EQ(gTriggers, (std::vector<std::string>{"GO"}));
  EXPECT_EQ(Colds(), 1);
  EXPECT_EQ(gDeleted, 1);  // the textures were bound

  ObjDisp* bare = Disp(geo, 0x8 | 0x10);
  EXPECT_EQ(ObjAttachAnimations(&bare->h.o), 0);
  EXPECT_EQ(ObjFindActiveAni(&bare->h.o), nullptr);
  EXPECT_NE(ObjFindVel(&bare->h.o), nullptr);  // its uv animation all the same
  EXPECT_EQ(Colds(), 1);
  EXPECT_EQ(gDeleted, 2);
}

}  // namespace
