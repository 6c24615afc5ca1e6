// The frame under Xvfb and Mesa: gizmo colours read back pixel by pixel, DrawFrame with empty and
// full lists (the world stays on the screen while the main target is not valid), the order and
// the callbacks of list drawing, the overlay passes, clears and fog through the GL shim, the GL
// error report's limit, the camera gizmos, the billboard, and the video start.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/core.h"
#include "core/qmath.h"
#include "objects/objects.h"
#include "objects/partemitter.h"
#include "objects/xform.h"
#include "objects/util.h"
#include "render/gl_shim.h"
#include "render/render.h"
#include "render/shader.h"
#include "gl_window.h"
#include "support/testroot.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
const char* const kLog = "ordwynuser/log/syslog_tz5.txt";

using Rgb = std::array<int, 3>;
const Rgb kBlack = {0, 0, 0}, kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255};

Rgb Pixel(int x, int y) {
  unsigned char p[4] = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// Pixels of exactly that colour in [x0, x1) x [y0, y1) (GL window coordinates).
int Count(const Rgb& c, int x0 = 0, int y0 = 0, int x1 = kWidth, int y1 = kHeight) {
  int w = x1 - x0, h = y1 - y0;
  std::vector<unsigned char> p(size_t(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  int n = 0;
  for (size_t i = 0; i < p.size(); i += 4)
    if (p[i] == c[0] && p[i + 1] == c[1] && p[i + 2] == c[2]) n++;
  return n;
}

std::array<float, 4> CurrentColour() {
  std::array<float, 4> c{};
  glGetFloatv(GL_CURRENT_COLOR, c.data());
  return c;
}

// A shader program record as the resource tree holds one, whose draw routine records its calls
// and paints the object's bounding square in the object's colour.
struct Program {
  Res res;
  ShaderProgram sp;
};
std::vector<std::string> gCalls;
std::string Tag(const char* what, Obj* o) { return std::string(what) + std::to_string(o->oid); }
int RecordUniforms(Res*, Obj* o, DrawState*, intptr_t) {
  gCalls.push_back(Tag("u", o));
  return 0;
}
int RecordAfter(Res*, Obj* o, DrawState*, intptr_t) {
  gCalls.push_back(Tag("a", o));
  return 0;
}
int PaintSquare(Res*, Obj* o, DrawState*, intptr_t) {
  gCalls.push_back(Tag("d", o));
  auto* d = reinterpret_cast<ObjDisp*>(o);
  const float* c = d->rd.boundCentre;
  float r = d->rd.boundRadius;
  glDisable(GL_TEXTURE_2D);
  glColor3fv(d->rd.colour);
  glBegin(GL_QUADS);
  glVertex3f(c[0] - r, c[1] - r, c[2]);
  glVertex3f(c[0] + r, c[1] - r, c[2]);
  glVertex3f(c[0] + r, c[1] + r, c[2]);
  glVertex3f(c[0] - r, c[1] + r, c[2]);
  glEnd();
  return 0;
}

// The pass a drawing callback object saw, and a green square it paints over the middle.
int gSeenPass;
void GreenSquare(Obj*, DrawState* ds) {
  gSeenPass = ds ? ds->pass : -1;
  glColor3ub(0, 255, 0);
  glBegin(GL_QUADS);
  glVertex3f(-0.5f, -0.5f, -5);
  glVertex3f(0.5f, -0.5f, -5);
  glVertex3f(0.5f, 0.5f, -5);
  glVertex3f(-0.5f, 0.5f, -5);
  glEnd();
}

// A far green quad over the left half of a straight camera's view.
void GreenLeftHalf() {
  glColor3ub(0, 255, 0);
  glBegin(GL_QUADS);
  glVertex3f(-100, -100, -50);
  glVertex3f(0, -100, -50);
  glVertex3f(0, 100, -50);
  glVertex3f(-100, 100, -50);
  glEnd();
}

class DrawFrameGl : public ::testing::Test {
 protected:
  qtest::XLock xlock;
  qtest::TempRoot root;
  Program programs[2] = {};
  void SetUp() override {
    if (!qtest::GlDisplayUp()) GTEST_SKIP() << "no X display (run the tests under Xvfb)";
    qtest::GlPinDriver();
    memset(SysGetState(), 0, sizeof(SysState));
    glshim::Reset();
    gCalls.clear();
    ObjSetHooks(nullptr);
    DrawSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(ResInit(), 0);  // the sphere table
    ASSERT_EQ(DrawInit(), 0);
    ASSERT_EQ(VidInit(), 0);
    FbInit();
    WndInit();
    ASSERT_EQ(FbSetMode(FbModeByName("640x480")), 0);
    ASSERT_EQ(WndOpen(kWidth, kHeight, 0), 0);
    VidSetViewport(0, 0, kWidth, kHeight);
    ASSERT_EQ(VidStart(), 0);
    ASSERT_EQ(ObjWorldSetup(), 0);
    // Frames are read back from the back buffer: no swap.
    VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_NO_SWAP);
    for (int i = 0; i < 2; i++) {
      Program& p = programs[i];
      p.res.lnk.type = N2_RES;
      p.res.lnk.sub = RES_SHADERPROGRAM;
      p.res.data = &p.sp;
      p.sp.sortKey = uint8_t(100 + i);
      p.sp.setUniforms = RecordUniforms;
      p.sp.draw = PaintSquare;
      p.sp.afterDraw = RecordAfter;
    }
  }
  void TearDown() override {
    ShaderResetCurrent();
    DrawTargetsRelease();
    ObjClose();
    ObjSetHooks(nullptr);
    DrawSetHooks(nullptr);
    DrawListsFree();
    respWordsReset();
  }
  // The world's first camera, fixed at eye and looking at the origin; updated like the
  // executor does.
  static ObjCam* WorldCamera(float x, float y, float z) {
    ObjCam* cam = ObjGetWorldRecord()->camera;
    cam->camFlags |= CAMF_FIXED;
    cam->position[0] = x, cam->position[1] = y, cam->position[2] = z;
    float to[3] = {-x, -y, -z};
    Vec3DirToAngles(to, cam->angles);
    cam->tanHalfFov = std::tan(cam->fov / 2);
    return cam;
  }
  // A perspective camera at the origin looking down -z, as a list's copy.
  static void StraightCamera(RenderList* l, uint16_t flags = 0) {
    ObjCam c = {};
    c.camFlags = uint16_t(CAMF_FIXED | flags);
    c.fov = 1.0471976f;
    c.aspect = float(kWidth) / kHeight;
    c.nearClip = 1;
    c.farClip = 100;
    c.tanHalfFov = std::tan(c.fov / 2);
    c.orthoHalfWidth = 4;
    c.orthoHalfHeight = 3;
    ObjCamUpdate(&c);
    CamCopy(l, &c);
  }
  ObjDisp* Square(Program* p, float x, float y, float z, float r, const float* rgb, uint32_t flags = 0) {
    ObjDisp* d = nullptr;
    EXPECT_EQ(ObjAllocT(&d, OBJ_DISP, OBJA_ROOT), 0);
    d->shader = p ? &p->res : nullptr;
    d->dispFlags = flags;
    d->rd.boundCentre[0] = x, d->rd.boundCentre[1] = y, d->rd.boundCentre[2] = z;
    d->rd.boundRadius = r;
    memcpy(d->rd.colour, rgb, 3 * sizeof(float));
    return d;
  }
  static ObjFunc* Routine(void (*fn)(), uint8_t callKind) {
    ObjFunc* f = nullptr;
    EXPECT_EQ(ObjAllocT(&f, OBJ_FUNC, OBJA_ROOT), 0);
    f->fn = fn;
    f->callKind = callKind;
    f->drawFlags = FUNCF_DRAWS;
    return f;
  }
  static void Fill(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

// ---- Gizmos ------------------------------------------------------------------------------------------

// An orthographic view of 4 x 3 units over the window: 160 pixels a unit, the origin in the middle.
void FrontView() {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -1.5, 1.5, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
}

TEST_F(DrawFrameGl, GizmoColoursAndShapes) {
  struct Case {
    int kind;
    float size;
    Rgb colour;
    int x0, y0, x1, y1;  // where that colour must show
    int none0, none1;    // a column range it must not reach (x from the middle)
  };
  const Case cases[] = {
      {GIZMO_AXES, 1, kRed, 330, 230, 470, 250, 490, 640},     // x axis: 160 px long
      {GIZMO_AXES, 1, kGreen, 310, 250, 330, 390, 0, 300},     // y axis
      {GIZMO_DIM_AXES, 4, {190, 50, 50}, 330, 230, 470, 250, 490, 640},
      {GIZMO_ARROWS, 1, kRed, 435, 245, 445, 275, 490, 640},   // the head at x 0.75, y up to 0.25
      {GIZMO_ARROWS, 1, kGreen, 300, 350, 340, 400, 0, 270},
      {GIZMO_SPHERE, 0.5f, {255, 255, 255}, 300, 220, 340, 260, 410, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FrontView();
    Fill(0, 0, 0);
    glColor3ub(255, 255, 255);
    DrawGizmo(c.kind, c.size);
    glFinish();
    EXPECT_GT(Count(c.colour, c.x0, c.y0, c.x1, c.y1), 0);
    EXPECT_EQ(Count(c.colour, c.none0, 0, c.none1, kHeight), 0);
    auto colour = CurrentColour();
    EXPECT_EQ(colour, (std::array<float, 4>{1, 1, 0, 1}));  // every call ends yellow
  }
  // Unknown kinds draw nothing, and still end yellow.
  for (int kind : {0, 9}) {
    FrontView();
    Fill(0, 0, 0);
    glColor3ub(255, 255, 255);
    DrawGizmo(kind, 1);
    glFinish();
    EXPECT_EQ(Count(kBlack), kWidth * kHeight);
    EXPECT_EQ(CurrentColour(), (std::array<float, 4>{1, 1, 0, 1}));
  }
  // The grid lies in the ground plane: seen from above, grey lines and the white cross.
  FrontView();
  glRotatef(90, 1, 0, 0);
  Fill(0, 0, 0);
  DrawGizmo(GIZMO_GRID, 0.2f);
  glFinish();
  EXPECT_GT(Count({190, 190, 190}, 150, 80, 490, 400), 100);
  EXPECT_EQ(Count({190, 190, 190}, 500, 0, 640, 480), 0);  // 10 cells of 0.2: 1 unit each way
  EXPECT_GT(Count({255, 255, 255}, 310, 230, 330, 250), 0);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawFrameGl, NubMarkersByKind) {
  ObjFunc* nub = Routine(reinterpret_cast<void (*)()>(GizmoNub), FUNC_CALL_OBJECT_STATE);
  struct Case {
    uint16_t kind;
    Rgb colour;
  };
  const Case cases[] = {{0, {190, 50, 50}}, {3, kRed}, {4, kRed}, {6, {0, 115, 28}}, {7, {255, 114, 0}}, {9, {190, 50, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    nub->number = c.kind;
    FrontView();
    Fill(0, 0, 0);
    DrawState ds = {};
    ds.boundTexture = ds.texture0 = 7;
    GizmoNub(&nub->h.o, &ds);
    glFinish();
    EXPECT_GT(Count(c.colour, 300, 220, 560, 260), 0);
    bool ball = c.kind == 4 || c.kind == 6 || c.kind == 7;
    EXPECT_EQ(ds.boundTexture, ball ? 0u : 7u);  // a ball forgets the bound texture
  }
  // Kind 2 moves the arrows onto the first position child.
  ObjVel* v = nullptr;
  ObjFunc* placed = nullptr;
  ASSERT_EQ(ObjAllocT(&placed, OBJ_FUNC, OBJA_ROOT | OBJA_KIDS), 0);
  placed->number = 2;
  ASSERT_EQ(ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(&placed->h.o), &v->h.o.lnk);
  v->translation[0] = -1.5f;
  FrontView();
  Fill(0, 0, 0);
  GizmoNub(&placed->h.o, nullptr);
  glFinish();
  EXPECT_GT(Count(kRed, 80, 230, 230, 250), 0);  // from x -1.5 to -0.5
  EXPECT_EQ(Count(kRed, 250, 0, 640, 480), 0);
}

TEST_F(DrawFrameGl, CamApplyLoadsTheCameraAndItsGizmos) {
  RenderList* l = DrawGetList(2);
  StraightCamera(l, CAMF_ORTHO);
  DrawState ds = {};
  glViewport(0, 0, kWidth, kHeight);
  Fill(0, 0, 0);
  CamApply(&l->camera, &ds);
  EXPECT_EQ(ds.pass, 1);
  EXPECT_EQ(ds.camera, &l->camera);
  EXPECT_TRUE(ds.flags & DRAWF_ORTHO);
  float m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(m[i], l->camera.projection[i]) << i;  // -0 loads as 0
  glFinish();
  EXPECT_EQ(Count(kRed) + Count(kGreen), 0);  // no gizmos without the grid flag

  StraightCamera(l);
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_GRID);
  l->camera.view[2] = -8;  // the world origin 8 units in front
  glDisable(GL_DEPTH_TEST);
  CamApply(&l->camera, &ds);
  glFinish();
  EXPECT_EQ(ds.pass, 2);
  EXPECT_FALSE(ds.flags & DRAWF_ORTHO);
  EXPECT_GT(Count(kRed), 0);    // the arrows at the origin
  EXPECT_GT(Count(kGreen), 0);
}

TEST_F(DrawFrameGl, ABillboardFacesTheScreenWhereTheObjectIs) {
  auto draw = [](bool billboard) {
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_TEXTURE_2D}) glDisable(cap);
    Fill(0, 0, 0);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -3, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 0, 0, 1);   // the camera rolled by 90 degrees
    glTranslatef(1, 0, 0);    // the object one unit along x: up on the screen
    if (billboard) DrawPushBillboard();
    glColor3ub(255, 0, 0);
    glBegin(GL_QUADS);        // wide and flat
    glVertex3f(-1, -0.25f, 0);
    glVertex3f(1, -0.25f, 0);
    glVertex3f(1, 0.25f, 0);
    glVertex3f(-1, 0.25f, 0);
    glEnd();
    if (billboard) glPopMatrix();
    glFinish();
  };
  // The object's place: one unit up (80 pixels a unit).
  draw(false);
  EXPECT_EQ(Pixel(320, 320), kRed);
  EXPECT_EQ(Pixel(380, 320), kBlack);  // turned with the camera: tall and narrow
  draw(true);
  EXPECT_EQ(Pixel(320, 320), kRed);
  EXPECT_EQ(Pixel(380, 320), kRed);    // facing the screen: wide
  EXPECT_EQ(Pixel(320, 360), kBlack);
}

// ---- Clears, fog and errors ----------------------------------------------------------------------------

TEST_F(DrawFrameGl, ClearsResetTheStateAndClearOnlyWhatTheyName) {
  DrawState ds = {};
  ds.pass = 3, ds.flags = 0x40, ds.textTexture = 5, ds.blendOn = 1;
  Fill(1, 1, 1);
  glshim::Reset();
  DrawClear(0, &ds);
  glFinish();
  EXPECT_EQ(glshim::Calls().clear, 0);
  EXPECT_EQ(Pixel(10, 10), (Rgb{255, 255, 255}));
  EXPECT_EQ(ds.pass, 0);
  EXPECT_EQ(ds.flags, 0);
  EXPECT_EQ(ds.textTexture, 0);
  EXPECT_EQ(ds.blendOn, 0);
  EXPECT_EQ(ds.shininess, 32);
  EXPECT_EQ(ds.lightGroup, -1);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

  // Depth and stencil, not colour; the stencil is cleared although the defaults mask it.
  glEnable(GL_STENCIL_TEST);
  glStencilMask(~0u);
  glClearStencil(5);
  glClear(GL_STENCIL_BUFFER_BIT);
  glClearStencil(0);
  glshim::Reset();
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_NO_CULL);
  DrawClear(DRAW_CLEAR_DEPTH | DRAW_CLEAR_STENCIL, &ds);
  glFinish();
  EXPECT_EQ(glshim::Calls().clear, 1);
  EXPECT_EQ(glshim::Calls().lastClearMask, uint32_t(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
  EXPECT_EQ(Pixel(10, 10), (Rgb{255, 255, 255}));
  GLint stencil = -1;
  glReadPixels(10, 10, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
  EXPECT_EQ(stencil, 0);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  GLint mask = -1;
  glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
  EXPECT_EQ(mask, 0);
}

TEST_F(DrawFrameGl, FogIsLoadedOnlyAfterAChangeMadeWhileItIsOn) {
  RenderList* l = DrawGetList(0);
  StraightCamera(l);
  DrawState ds = {};
  ds.camera = &l->camera;
  VidState* v = VidGetState();
  // Off, with a change pending: the change is dropped, nothing is loaded.
  VidSetDisplayFlags((VidGetDisplayFlags() & ~VID_DISPLAY_FOG) | VID_DISPLAY_FOG_CHANGED);
  v->fogMode = GL_EXP;
  glshim::Reset();
  DrawFogBegin(&ds);
  EXPECT_EQ(glshim::Calls().fog, 0);
  EXPECT_FALSE(VidGetDisplayFlags() & VID_DISPLAY_FOG_CHANGED);
  GLfloat start = 0, end = 0;
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  EXPECT_FLOAT_EQ(start, 100);  // beyond the far plane
  EXPECT_FLOAT_EQ(end, 110);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  // Switched on later: still nothing until the next change.
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_FOG);
  DrawFogBegin(&ds);
  EXPECT_EQ(glshim::Calls().fog, 0);
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_FOG_CHANGED);
  DrawFogBegin(&ds);
  EXPECT_EQ(glshim::Calls().fog, 3);
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(mode, GL_EXP);
  DrawFogBegin(&ds);
  EXPECT_EQ(glshim::Calls().fog, 3);
}

TEST_F(DrawFrameGl, AtMostAHundredErrorLinesACall) {
  while (glGetError() != GL_NO_ERROR) {
  }
  root.write(kLog, "");
  glshim::InjectErrors(150, GL_INVALID_ENUM);
  EXPECT_EQ(DrawCheckGLError("Before ImgLoad"), 0);
  auto count = [&](const std::string& line) {
    std::string text = root.read(kLog);
    int n = 0;
    for (size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size()) n++;
    return n;
  };
  const std::string line = ": Before ImgLoad - glError(1280): invalid enumerant\r\n";
  EXPECT_EQ(count(line), 100);
  EXPECT_EQ(glshim::PendingInjected(), 50);
  DrawCheckGLError("Before ImgLoad");
  EXPECT_EQ(count(line), 150);
  DrawCheckGLError(nullptr);
  EXPECT_EQ(count("glError"), 150);  // nothing pending: nothing logged
  glshim::InjectErrors(1, GL_OUT_OF_MEMORY);
  DrawCheckGLError(nullptr);
  EXPECT_EQ(count(": glError(1285): out of memory\r\n"), 1);
}

// ---- Lists and the frame --------------------------------------------------------------------------------

TEST_F(DrawFrameGl, ListsDrawEachProgramOnceARunWithItsCallbacksInOrder) {
  const float red[3] = {1, 0, 0};
  ObjDisp* a = Square(&programs[1], 0, 0, -5, 0.5f, red);
  ObjDisp* b = Square(&programs[0], 0, 0, -5, 0.5f, red);
  ObjDisp* c = Square(&programs[1], 0, 0, -6, 0.5f, red);
  ObjDisp* d = Square(&programs[0], 0, 0, -7, 0.5f, red);
  ObjFunc* f = Routine(reinterpret_cast<void (*)()>(GreenSquare), FUNC_CALL_OBJECT_STATE);
  ObjDisp* gone = Square(&programs[0], 0, 0, -5, 0.5f, red, DISPF_HIDDEN);
  RenderList* l = DrawGetList(0);
  StraightCamera(l);
  for (Obj* o : {&a->h.o, &f->h.o, &b->h.o, &gone->h.o, &c->h.o, &d->h.o}) ASSERT_EQ(DrawListAdd(0, o), 0);
  ASSERT_EQ(DrawListCull(l), 0);
  ASSERT_EQ(DrawListSort(l), 0);
  DrawState ds = {};
  ShaderUse(nullptr, nullptr, &ds, 0);
  glshim::Reset();
  ASSERT_EQ(DrawListRender(l, &ds), 0);
  // Program 0 (the smaller sort key) front to back, then program 1, then the routine in the
  // fixed pipeline; the hidden one not at all.
  const std::vector<std::string> expected = {
      Tag("u", &b->h.o), Tag("d", &b->h.o), Tag("a", &b->h.o), Tag("u", &d->h.o), Tag("d", &d->h.o), Tag("a", &d->h.o),
      Tag("u", &a->h.o), Tag("d", &a->h.o), Tag("a", &a->h.o), Tag("u", &c->h.o), Tag("d", &c->h.o), Tag("a", &c->h.o)};
  EXPECT_EQ(gCalls, expected);
  EXPECT_EQ(glshim::Calls().useProgram, 3);  // program 0, program 1, the fixed pipeline
  EXPECT_EQ(ShaderCurrent(), nullptr);
  EXPECT_EQ(gSeenPass, 0);
}

// A depth-only pass draws every display object with shaderS, or shaderS_sk when it is skinned,
// handing the pass argument to the program's callbacks.
int RecordDepth(Res* p, Obj* o, DrawState*, intptr_t arg) {
  gCalls.push_back(std::string(p->name) + " " + std::to_string(o->oid) + " " + std::to_string(arg));
  return 0;
}

TEST_F(DrawFrameGl, ADepthOnlyPassDrawsWithTheDepthPrograms) {
  ASSERT_EQ(ResTreeInit(0), 0);
  for (const char* name : {"shaderS", "shaderS_sk"}) {
    Res* r = nullptr;
    ASSERT_EQ(ResAlloc(&r, RES_SHADERPROGRAM, sizeof(Res) + sizeof(ShaderProgram), 0, name), 0);
    auto* sp = reinterpret_cast<ShaderProgram*>(r + 1);  // the payload after the record
    *sp = ShaderProgram{};
    sp->draw = RecordDepth;
    r->data = sp;
  }
  const float red[3] = {1, 0, 0};
  ObjDisp* plain = Square(&programs[0], 0, 0, -5, 0.5f, red);
  ObjDisp* skinned = Square(&programs[1], 0, 0, -6, 0.5f, red, DISPF_SKINNED);
  RenderList* l = DrawGetList(0);
  StraightCamera(l);
  ASSERT_EQ(DrawListAdd(0, &plain->h.o), 0);
  ASSERT_EQ(DrawListAdd(0, &skinned->h.o), 0);
  DrawState ds = {};
  ASSERT_EQ(DrawListRenderPass(l, &ds, 77, DRAW_PASS_DEPTH_ONLY), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"shaderS " + std::to_string(plain->h.o.oid) + " 77",
                                              "shaderS_sk " + std::to_string(skinned->h.o.oid) + " 77"}));
  ShaderUse(nullptr, nullptr, &ds, 0);
  ResTreeClose();
}

TEST_F(DrawFrameGl, AFrameOfEmptyWorldListsClearsAndDrawsTheOverlays) {
  Fill(1, 1, 1);
  // List 2 is empty; list 3 holds a routine under a camera of its own.
  StraightCamera(DrawGetList(3));
  ObjFunc* f = Routine(reinterpret_cast<void (*)()>(GreenSquare), FUNC_CALL_OBJECT_STATE);
  ASSERT_EQ(DrawListAdd(3, &f->h.o), 0);
  gSeenPass = -1;
  ASSERT_EQ(DrawFrame(), 0);
  glFinish();
  EXPECT_EQ(gSeenPass, 3);  // an empty layer still counts
  EXPECT_EQ(Pixel(320, 240), kGreen);
  EXPECT_EQ(Pixel(10, 10), kBlack);  // the world's clear
  EXPECT_EQ(Count(kGreen) + Count(kBlack), kWidth * kHeight);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawFrameGl, TheWorldStaysOnTheScreenWhileTheMainTargetIsNotValid) {
  DrawTargetsRelease();
  ASSERT_FALSE(DrawGetTarget(DRAW_TARGET_MAIN)->ready);
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  ObjDisp* left = Square(&programs[0], -1, 0, -6, 0.5f, red);
  ObjDisp* right = Square(&programs[1], 1, 0, -6, 0.5f, blue);
  StraightCamera(DrawGetList(0));
  StraightCamera(DrawGetList(1));
  ASSERT_EQ(DrawListAdd(0, &left->h.o), 0);
  ASSERT_EQ(DrawListAdd(0, &right->h.o), 0);
  // An overlay far behind the world's squares over the left half: it covers the red square only
  // when the world's depth was cleared, as the composite does.
  StraightCamera(DrawGetList(2));
  ObjFunc* f = Routine(GreenLeftHalf, FUNC_CALL_PLAIN);
  ASSERT_EQ(DrawListAdd(2, &f->h.o), 0);
  Fill(1, 1, 1);
  glshim::Reset();
  ASSERT_EQ(DrawFrame(), 0);
  glFinish();
  // The world's blue square and black clear stay on the right: no clear and no untextured
  // quad over the world.
  EXPECT_GT(Count(kBlue, 320, 0, 640, 480), 2000);  // about 70 x 70 pixels at this depth
  EXPECT_EQ(Pixel(635, 5), kBlack);
  EXPECT_EQ(Count(kRed), 0);
  EXPECT_EQ(Count(kGreen, 0, 0, 320, 480), 320 * 480);
  EXPECT_EQ(Count(kBlue) + Count(kGreen) + Count(kBlack), kWidth * kHeight);
  // The world was cleared once; then only depth and stencil.
  EXPECT_EQ(glshim::Calls().clear, 2);
  EXPECT_EQ(glshim::Calls().lastClearMask, uint32_t(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
  EXPECT_EQ(gCalls.size(), 6u);  // both squares drawn, each with its three callbacks
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Two small squares at the corners of a pixel camera's view: (0, 0) at the top left, (W - 1,
// H - 1) at the bottom right.
void PixelCorners() {
  glColor3ub(255, 0, 0);
  glBegin(GL_QUADS);
  for (float o : {0.0f, float(kWidth - 3)}) {
    float p = o == 0 ? 0 : float(kHeight - 3);
    glVertex3f(o, p, -0.5f);  // counter-clockwise on the screen, where y grows downwards
    glVertex3f(o, p + 2, -0.5f);
    glVertex3f(o + 2, p + 2, -0.5f);
    glVertex3f(o + 2, p, -0.5f);
  }
  glEnd();
}

TEST_F(DrawFrameGl, APixelCameraLayerWithoutDepthAndTheFullScreenProjection) {
  StraightCamera(DrawGetList(2), CAMF_ORTHO | CAMF_PIXELS | CAMF_NO_DEPTH);
  ObjFunc* f = Routine(PixelCorners, FUNC_CALL_PLAIN);
  ASSERT_EQ(DrawListAdd(2, &f->h.o), 0);
  ASSERT_EQ(DrawFrame(), 0);
  glFinish();
  EXPECT_EQ(Pixel(0, kHeight - 1), kRed);  // GL counts rows from the bottom
  EXPECT_EQ(Pixel(kWidth - 1, 0), kRed);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kBlack);
  EXPECT_EQ(Count(kRed), 2 * 4);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));  // the camera's layer has no depth
  GLboolean writes = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_EQ(writes, GL_FALSE);
  // A unit quad under the full-screen projection covers the viewport.
  DrawSetFullscreenOrtho();
  glDisable(GL_TEXTURE_2D);
  glColor3ub(0, 0, 255);
  DrawFullscreenQuad();
  glFinish();
  EXPECT_EQ(Count(kBlue), kWidth * kHeight);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Particle batches through the hooks: emitters of one render state share a batch, object
// particles are passed over, and an emitter that does not fit is not drawn.
std::vector<int> gBuilt;
std::vector<int> gDrawn;
int BuildQuads(PartEmitter* e, void*, int freeQuads) {
  gBuilt.push_back(e->lastEmit);
  return e->lastEmit <= freeQuads ? e->lastEmit : -1;
}
int DrawBatch(PartBatch* b, DrawState*) {
  gDrawn.push_back(b->count);
  return 0;
}

TEST_F(DrawFrameGl, ParticleEmittersFillBatchesByRenderState) {
  const DrawHooks hooks = {.particleBuild = BuildQuads, .particleDrawBatch = DrawBatch};
  DrawSetHooks(&hooks);
  gBuilt.clear();
  gDrawn.clear();
  RenderList* l = DrawGetList(1);
  auto emitter = [&](int type, uint32_t texture, int quads) {
    ObjPartEmitter* e = nullptr;
    EXPECT_EQ(ObjAllocT(&e, OBJ_PARTEMITTER, OBJA_ROOT), 0);
    e->e.type = type;
    e->e.textureId = texture;
    e->e.lastEmit = quads;  // a field the test's builder reads: the quads it writes
    EXPECT_EQ(DrawListAdd(1, &e->h.o), 0);
    return e;
  };
  emitter(0, 1, 10);
  emitter(3, 1, 5);       // object particles: not in a batch
  emitter(0, 1, 20);
  emitter(1, 2, 30);      // another texture: a new batch
  emitter(0, 2, 20000);   // no room: not drawn
  DrawState ds = {};
  ASSERT_EQ(DrawListRender(l, &ds), 0);
  EXPECT_EQ(gBuilt, (std::vector<int>{10, 20, 30, 20000}));
  // The first switch draws the (empty) batch of the state before, then each batch once.
  EXPECT_EQ(gDrawn, (std::vector<int>{0, 30, 30}));
  EXPECT_EQ(ObjGetEffectPool()->count, 0);
}

// ---- The first picture: the "axis" routine through the world camera --------------------------------------

TEST_F(DrawFrameGl, TheAxisRoutineThroughTheWorldCamera) {
  WorldCamera(2.2f, 1.8f, 4.5f);
  ObjFunc* axis = Routine(GizmoAxis, FUNC_CALL_PLAIN);
  ASSERT_EQ(ObjExecAll(), 0);
  ASSERT_EQ(DrawGetList(0)->count, 1);
  ASSERT_EQ(DrawGetList(0)->entries[0].object, &axis->h.o);
  ASSERT_EQ(DrawFrame(), 0);
  glFinish();
  // The origin in the middle of the window; the arrows point right (x), up (y) and towards the
  // viewer and down the screen (z).
  float origin[3] = {0, 0, 0}, screen[3];
  ASSERT_EQ(VidProject(origin, screen), 0);
  EXPECT_NEAR(screen[0], kWidth / 2, 1);
  EXPECT_NEAR(screen[1], kHeight / 2, 1);
  EXPECT_GT(Count(kRed), 40);
  EXPECT_GT(Count(kGreen, 0, kHeight / 2, kWidth, kHeight), 40);  // y up
  EXPECT_GT(Count(kBlue), 40);
  EXPECT_EQ(Count(kRed) + Count(kGreen) + Count(kBlue) + Count(kBlack), kWidth * kHeight);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // QUENDLE_SHOW_MS keeps the picture on the screen, swapped every frame, for a screenshot.
  const char* show = getenv("QUENDLE_SHOW_MS");
  if (!show) return;
  VidSetDisplayFlags(VidGetDisplayFlags() & ~VID_DISPLAY_NO_SWAP);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(atoi(show));
  while (std::chrono::steady_clock::now() < until) {
    ObjExecAll();
    DrawFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
}

// ---- Video start ---------------------------------------------------------------------------------------

TEST_F(DrawFrameGl, VideoStartReadsTheDriverAndSetsTheBaseState) {
  const VidState* v = VidGetState();
  EXPECT_EQ(v->screenWidth, kWidth);
  EXPECT_EQ(v->halfHeight, kHeight / 2);
  EXPECT_GT(strlen(v->glRenderer), 0u);
  EXPECT_EQ(VidHasExtension("GL_ARB_vertex_buffer_object"), 1);
  EXPECT_GT(v->maxTextureSize, 0);
  EXPECT_EQ(v->vsync, WndGetVsync());
  GLfloat aniso = 0;
  glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY_EXT */, &aniso);
  EXPECT_FLOAT_EQ(aniso, v->anisotropy);
  EXPECT_LE(v->anisotropy, 2);
  GLint front = 0;
  glGetIntegerv(GL_FRONT_FACE, &front);
  EXPECT_EQ(front, GL_CCW);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(memcmp(viewport, v->viewport, sizeof(viewport)), 0);
  // The driver-sync mark follows the environment, read by the window module's probe.
  for (const char* value : {"0", "1"}) {
    setenv("__GL_SYNC_TO_VBLANK", value, 1);
    ASSERT_EQ(VidStart(), 0);
    EXPECT_EQ(v->vsync->driverSyncs, value[0] == '1' ? 1 : 0) << value;
  }
  unsetenv("__GL_SYNC_TO_VBLANK");
  FbInit();  // no screen mode
  EXPECT_EQ(VidStart(), VID_ERR_NO_MODE);
}

}  // namespace
