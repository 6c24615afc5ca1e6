// The draw routines of the program table under Xvfb and Mesa, in the fixed pipeline: a square
// drawn by each routine and read back, GL state changes counted through the shim (blend, culling
// and textures switched once for a run of like objects, a listed object replayed without array
// calls, its constant colour set at every replay), fog in the overlay passes, and skinned groups.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "core/core.h"
#include "gl_window.h"
#include "objects/obj.h"
#include "objects/xform.h"
#include "render/draw.h"
#include "render/draw_mesh.h"
#include "render/render.h"
#include "render/gl_shim.h"
#include "render/shader.h"
#include "support/testroot.h"

namespace {

using qtest::Rgba;
typedef int (*Routine)(Res*, Obj*, DrawState*, intptr_t);

constexpr int kSize = 64;
// A square over the left half of the window: two triangles, positions and texture coordinates.
const float kPositions[] = {0, 0, 0, 32, 0, 0, 32, 32, 0, 0, 0, 0, 32, 32, 0, 0, 32, 0};
const float kUv[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
const float kFours[6 * 4] = {};  // extra vectors, joints and weights

class DrawMesh : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    QTEST_NEED_GL(kSize, kSize);
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const uint8_t orange[4] = {200, 100, 50, 255};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, orange);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    memset(&ds, 0, sizeof(ds));
    ds.pass = 1;
    DrawEnableArrays(DRAW_ARRAY_VERTEX | DRAW_ARRAY_TEXCOORD0, &ds);
  }
  void TearDown() override {
    DrawDisableArrays(0, &ds);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    if (texture) glDeleteTextures(1, &texture);
    ObjClose();
  }
  ObjDisp* Square(float dx = 0) {
    ObjDisp* d = nullptr;
    EXPECT_EQ(ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS), 0);
    ObjRenderData& rd = d->rd;
    rd.built = 1;
    rd.drawMode = GL_TRIANGLES;
    rd.drawCount = rd.vertexCount = 6;
    rd.positions = {3, 0, kPositions};
    rd.texCoords[0] = {2, 0, kUv};
    rd.texCoords[1] = {2, 0, kUv};
    rd.textures[0] = rd.textures[1] = texture;
    rd.colourPtr = white;
    rd.shininess = 32;
    rd.attribs[0] = rd.jointIndices = rd.jointWeights = {4, 0, kFours};
    if (dx) {
      float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, dx, 0, 0, 1};
      memcpy(rd.glModel, m, sizeof(m));
      rd.matrixValid = 1;
    }
    return d;
  }
  DrawState ds;
  uint32_t texture = 0;
  float white[4] = {1, 1, 1, 1};
};

TEST_F(DrawMesh, EachRoutineDrawsItsSquare) {
  struct Case {
    const char* name;
    Routine fn;
    bool textured;
  };
  const Case cases[] = {
      {"S", DrawMeshShaderS, false},        {"S_sk", DrawMeshShaderSSk, false},
      {"C", DrawMeshShaderC, false},        {"C_sk", DrawMeshShaderCSk, false},
      {"0", DrawMeshShader0, true},         {"0_sk", DrawMeshShader0Sk, true},
      {"2", DrawMeshShader2, true},         {"2_sk", DrawMeshShader2Sk, true},
      {"3", DrawMeshShader3, true},         {"3_sk", DrawMeshShader3Sk, true},
      {"5", DrawMeshShader5, true},         {"5_sk", DrawMeshShader5Sk, true},
      {"100", DrawMeshShader100, true},     {"textured arrays", DrawMeshTexturedArrays, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glClear(GL_COLOR_BUFFER_BIT);
    ObjDisp* d = Square();
    d->rd.colourPtr = white;
    glColor4f(0, 1, 0, 1);  // what the routines without a colour step draw in
    if (c.textured) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(c.fn(nullptr, &d->h.o, &ds, 0), 0);
    glFinish();
    Rgba inside = qtest::GlPixel(10, 20);
    // The constant colour (white) where the routine sets it, else the green set before; the
    // texture modulated by it.
    bool colourStep = c.fn != DrawMeshShaderS && c.fn != DrawMeshShaderSSk && c.fn != DrawMeshTexturedArrays;
    Rgba colour = colourStep ? Rgba{255, 255, 255, 255} : Rgba{0, 255, 0, 255};
    Rgba expect = colour;
    if (c.textured)
      for (int i = 0; i < 3; i++) expect[i] = (Rgba{200, 100, 50, 255}[i] * colour[i] + 127) / 255;
    EXPECT_TRUE(qtest::Near(inside, expect, 3, 3)) << inside[0] << " " << inside[1] << " " << inside[2];
    EXPECT_TRUE(qtest::Near(qtest::GlPixel(50, 20), {0, 0, 0, 255}, 0, 3));
    d->rd.built = 0;  // not ready: nothing drawn, -1
    EXPECT_EQ(c.fn(nullptr, &d->h.o, &ds, 0), -1);
    ObjKill(&d->h.o);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawMesh, LikeObjectsSwitchStateOnce) {
  glEnable(GL_TEXTURE_2D);
  ObjDisp* a = Square();
  ObjDisp* b = Square();
  ObjDisp* opaque = Square();
  a->dispFlags = b->dispFlags = 0x40;  // blend
  a->rd.copyFlag20000 = b->rd.copyFlag20000 = 1;  // double-sided
  glshim::Reset();
  DrawMeshShader0(nullptr, &a->h.o, &ds, 0);
  DrawMeshShader0(nullptr, &b->h.o, &ds, 0);
  EXPECT_EQ(glshim::Calls().blend, 1);        // blending on once for both
  EXPECT_EQ(glshim::Calls().bindTexture, 1);  // one texture for the run
  EXPECT_EQ(ds.blendOn, 1);
  // Culling off for each double-sided object and on again after it.
  EXPECT_EQ(glshim::Calls().cull, 4);
  EXPECT_FALSE(ds.flags & DRAWF_CULL_OFF);
  DrawMeshShader0(nullptr, &opaque->h.o, &ds, 0);
  EXPECT_EQ(glshim::Calls().blend, 2);  // and off once for the opaque one
  EXPECT_EQ(ds.blendOn, 0);
  EXPECT_EQ(glshim::Calls().draws, 3);
}

TEST_F(DrawMesh, ListedObjectReplaysWithItsCurrentColour) {
  ObjDisp* d = Square();
  d->rd.compile = 1;
  float red[4] = {1, 0, 0, 1};
  d->rd.colourPtr = red;
  glDisable(GL_TEXTURE_2D);
  glshim::Reset();
  DrawMeshShader0(nullptr, &d->h.o, &ds, 0);
  ASSERT_NE(d->rd.displayList, 0u);
  EXPECT_EQ(glshim::Calls().vertexPointer, 1);
  EXPECT_EQ(glshim::Calls().draws, 1);
  // A fade: the colour changes, the list is replayed without array calls and shows it.
  red[0] = 0.5f;
  glClear(GL_COLOR_BUFFER_BIT);
  DrawMeshShader0(nullptr, &d->h.o, &ds, 0);
  glFinish();
  EXPECT_EQ(glshim::Calls().vertexPointer, 1);
  EXPECT_EQ(glshim::Calls().draws, 1);
  EXPECT_EQ(glshim::Calls().callList, 1);
  EXPECT_EQ(glshim::Calls().colour, 2);
  EXPECT_TRUE(qtest::Near(qtest::GlPixel(10, 20), {128, 0, 0, 255}, 2, 3));
  ObjDeleteDisplayLists(&d->h.o);
  EXPECT_EQ(d->rd.displayList, 0u);
}

TEST_F(DrawMesh, FogOnlyInTheWorldPass) {
  ObjDisp* d = Square();
  d->rd.fog = 1;
  ds.pass = 2;  // an overlay list
  glEnable(GL_FOG);
  DrawMeshShader0(nullptr, &d->h.o, &ds, 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_EQ(ds.fogState, 1);
  ds.pass = 1;
  ds.fogState = 0;
  DrawMeshShader0(nullptr, &d->h.o, &ds, 0);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
}

TEST_F(DrawMesh, WorldMatrixMovesTheSquare) {
  glDisable(GL_TEXTURE_2D);
  ObjDisp* d = Square(32);
  DrawMeshShaderC(nullptr, &d->h.o, &ds, 0);
  glFinish();
  EXPECT_TRUE(qtest::Near(qtest::GlPixel(10, 20), {0, 0, 0, 255}, 0, 3));
  EXPECT_TRUE(qtest::Near(qtest::GlPixel(50, 20), {255, 255, 255, 255}, 0, 3));
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
}

// A UV animation's offset reaches the texture coordinates as a plain move: half the texture
// along u puts the right texel where the left one was.
TEST_F(DrawMesh, TheTextureMatrixMovesTheTextureCoordinates) {
  const uint8_t redGreen[8] = {255, 0, 0, 255, 0, 255, 0, 255};
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, redGreen);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  ObjDisp* d = Square();
  const float move[12] = {0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  XformToRows(move, d->rd.texMatrix);
  d->rd.texMatrixValid = 1;
  glEnable(GL_TEXTURE_2D);
  DrawMeshShader0(nullptr, &d->h.o, &ds, 0);
  glFinish();
  EXPECT_TRUE(qtest::Near(qtest::GlPixel(8, 16), {0, 255, 0, 255}, 0, 3));
  EXPECT_TRUE(qtest::Near(qtest::GlPixel(24, 16), {255, 0, 0, 255}, 0, 3));
  GLint depth = 0;
  glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_TEXTURE);
  glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
  glMatrixMode(GL_MODELVIEW);
  EXPECT_EQ(depth, 1);
}

int gDraws;
std::vector<Obj*> gDrawn;
int CountDraw(Res*, Obj* o, DrawState*, intptr_t) {
  gDraws++;
  gDrawn.push_back(o);
  return 0;
}
int gUniforms, gAfter;
int CountUniforms(Res*, Obj*, DrawState*, intptr_t) { return ++gUniforms, 0; }
int CountAfter(Res*, Obj*, DrawState*, intptr_t) { return ++gAfter, 0; }

TEST_F(DrawMesh, SkinnedGroupDrawsItsPartsWithTheCurrentProgram) {
  struct {
    Res r;
    ShaderProgram p;
  } prog{};
  prog.r.lnk.type = N2_RES;
  prog.r.lnk.sub = RES_SHADERPROGRAM;
  prog.r.data = &prog.p;
  prog.p.draw = CountDraw;
  prog.p.setUniforms = CountUniforms;
  prog.p.afterDraw = CountAfter;
  ShaderUse(&prog.r, nullptr, &ds, 0);
  ObjDisp* owner = Square();
  ObjHead* group = nullptr;
  ASSERT_EQ(ObjAllocT(&group, OBJ_GRP, OBJA_UNLINKED | OBJA_KIDS), 0);
  NodeListAppend(ObjKids(&owner->h.o), &group->o.lnk);
  ObjDisp* parts[2];
  for (ObjDisp*& p : parts) {
    ASSERT_EQ(ObjAllocT(&p, OBJ_DISP, OBJA_UNLINKED), 0);
    NodeListAppend(ObjKids(&group->o), &p->h.o.lnk);
  }
  parts[1]->dispFlags = DRAW_PART_SELECTED;
  gDraws = gUniforms = gAfter = 0;
  gDrawn.clear();
  DrawSkinnedGroup(&ds, &owner->h.o, 0, 0);
  EXPECT_EQ(gDrawn, (std::vector<Obj*>{&parts[0]->h.o, &parts[1]->h.o}));
  EXPECT_EQ(gUniforms, 1);  // on the group object only
  EXPECT_EQ(gAfter, 1);
  gDrawn.clear();
  DrawSkinnedGroupParts(&ds, &owner->h.o, 0);
  EXPECT_EQ(gDrawn, (std::vector<Obj*>{&parts[1]->h.o}));
  EXPECT_EQ(gUniforms, 2);
  ShaderUse(nullptr, nullptr, &ds, 0);
  DrawEnableArrays(DRAW_ARRAY_VERTEX | DRAW_ARRAY_TEXCOORD0, &ds);
}

}  // namespace
