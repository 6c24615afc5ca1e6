// The render data drawn with plain GL vertex arrays under Xvfb and Mesa: a d2 mesh with its
// colour array at its world matrix, and a skinned d3 mesh drawn from memory after the refill,
// read back pixel by pixel. Only the render data's own descriptors, counts, modes and matrices
// are handed to GL.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "objects/anim.h"
#include "objects/disp.h"
#include "objects/objects.h"
#include "support/payload_fixture.h"
#include "gl_window.h"
#include "support/testroot.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

using Rgb = std::array<int, 3>;

Rgb Pixel(int x, int y) {
  unsigned char p[4] = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

void Pointer(GLenum array, const ObjArray& a) {
  glEnableClientState(array);
  switch (array) {
    case GL_VERTEX_ARRAY: glVertexPointer(a.components, GL_FLOAT, a.stride, a.data); break;
    case GL_COLOR_ARRAY: glColorPointer(a.components, GL_FLOAT, a.stride, a.data); break;
    case GL_NORMAL_ARRAY: glNormalPointer(GL_FLOAT, a.stride, a.data); break;
    case GL_TEXTURE_COORD_ARRAY: glTexCoordPointer(a.components, GL_FLOAT, a.stride, a.data); break;
    default: break;
  }
}

// What a renderer does with a display object drawn from memory, in the fixed pipeline.
void Draw(const ObjDisp* d) {
  const ObjRenderData& rd = d->rd;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (rd.matrixValid) glMultMatrixf(rd.glModel);
  Pointer(GL_VERTEX_ARRAY, rd.positions);
  Pointer(GL_NORMAL_ARRAY, rd.normals);
  Pointer(GL_TEXTURE_COORD_ARRAY, rd.texCoords[0]);
  if (rd.colours.data) Pointer(GL_COLOR_ARRAY, rd.colours);
  else glColor4fv(rd.colourPtr);
  glDrawArrays(GLenum(rd.drawMode), 0, rd.drawCount);
  for (GLenum a : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
    glDisableClientState(a);
  glPopMatrix();
}

class GlDraw : public ::testing::Test {
 protected:
  qtest::XLock xlock;
  qtest::TempRoot root;
  qtest::PayloadFixture pay;
  void SetUp() override {
    if (!qtest::GlDisplayUp()) GTEST_SKIP() << "no X display (run the tests under Xvfb)";
    qtest::GlPinDriver();
    memset(SysGetState(), 0, sizeof(SysState));
    FbInit();
    WndInit();
    ASSERT_EQ(WndOpen(kWidth, kHeight, 0), 0);
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ObjSetFrameClock(16, 16);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    ObjClose();
    ObjSetHooks(nullptr);
  }
  template <typename T>
  static T* Make(int kind, Obj* owner, uint32_t flags = 0) {
    T* t = nullptr;
    EXPECT_EQ(ObjAllocT(&t, kind, flags | (owner ? 0u : uint32_t(OBJA_ROOT))), 0);
    if (owner) NodeListAppend(ObjKids(owner), &t->h.o.lnk);
    return t;
  }
  // Two triangles covering the square [x, x + size] x [y, y + size].
  static std::vector<qtest::V3> Square(float x, float y, float size) {
    return {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0},
            {x, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
  }
};

TEST_F(GlDraw, D2AndSkinnedD3FromTheirRenderData) {
  // A red d2 square at (0, 0) to (40, 40), moved by its vel to (20, 30).
  qtest::PayloadFixture::D2Mesh mesh;
  mesh.positions = Square(0, 0, 40);
  for (size_t i = 0; i < mesh.positions.size(); i++) {
    mesh.colours.push_back({1, 0, 0, 1});
    mesh.normals.push_back({0, 0, 1});
    mesh.uvs.push_back({0, 0});
  }
  auto* card = Make<ObjDisp>(OBJ_DISP, nullptr, OBJA_KIDS);
  card->h.res = pay.D2Res("card", pay.D2Tris(mesh));
  auto* v = Make<ObjVel>(OBJ_VEL, &card->h.o);
  v->translation[0] = 20, v->translation[1] = 30;
  ASSERT_EQ(ObjBuildRenderData(card), 0);
  ObjRenderDataStep(card);
  ASSERT_EQ(card->rd.matrixValid, 1);

  // A skinned d3 square bound at (120, 100) to (160, 140); its one joint's skin transform moves
  // it 100 to the right, so it shows at (220, 100) to (260, 140), drawn in its constant colour.
  std::vector<qtest::V3> normals(6, {0, 0, 1});
  auto* body = Make<ObjDisp>(OBJ_DISP, nullptr, OBJA_KIDS);
  body->h.res = pay.D3Res("body", pay.D3(Square(120, 100, 40), normals));
  body->dispFlags = DISPF_SKINNED;
  body->rd.colour[1] = 1, body->rd.colour[3] = 1;
  ObjSk* sk = nullptr;
  ASSERT_EQ(ObjSkAlloc(&sk, 1, 0), 0);
  NodeListAppend(ObjKids(&body->h.o), &sk->h.o.lnk);
  sk->h.res = pay.SkRes("body", {{"hip", "", {}, {}}});
  sk->skw = pay.SkwRes("body", std::vector<qtest::PayloadFixture::Influences>(6, {{0, 1.0f}}));
  const float shift[12] = {100, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  memcpy(sk->skin[0], shift, sizeof(shift));
  ASSERT_EQ(ObjBuildRenderData(body), 0);
  ObjRenderDataStep(body);
  EXPECT_EQ(body->rd.compile, 0);
  EXPECT_EQ(body->rd.colours.data, nullptr);

  Draw(card);
  Draw(body);
  glFinish();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_EQ(Pixel(40, 50), (Rgb{255, 0, 0}));     // inside the moved card
  EXPECT_EQ(Pixel(10, 10), (Rgb{0, 0, 0}));       // where the card lies unmoved
  EXPECT_EQ(Pixel(240, 120), (Rgb{0, 255, 0}));   // the skinned square
  EXPECT_EQ(Pixel(140, 120), (Rgb{0, 0, 0}));     // its bind place
  EXPECT_EQ(Pixel(270, 120), (Rgb{0, 0, 0}));
}

}  // namespace
