// The debug drawings under Xvfb and Mesa, read back from GL: hull spheres scaled by the largest
// scale component, the stop at a skinned part whose bone is missing, the test card's bands,
// seven-segment numbers, the graph's bar width and the slider's knob. One test draws every
// drawing on one screen; with QUENDLE_DEBUG_SHOT set to a path it saves that screen as a PNG.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <GL/gl.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cmdlang/res.h"
#include "core/core.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "render/debug.h"
#include "render/render.h"
#include "gl_window.h"
#include "support/testroot.h"

namespace {

constexpr int kW = 320, kH = 240;
using qtest::Rgba;

const Rgba kBlack = {0, 0, 0, 255};
const Rgba kWhite = {255, 255, 255, 255};
const Rgba kYellow = {255, 255, 0, 255};

bool Same(const Rgba& a, const Rgba& b) { return qtest::Near(a, b, 2, 3); }

// Lays w by h units over the current viewport and leaves an identity modelview matrix selected, so
// each caller starts from a known state. With yDown, y = 0 is the top edge, while GlPixel still
// counts rows from the bottom. A test that uses yDown therefore has to flip its rows.
void Ortho(double w, double h, bool yDown = false) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (yDown) glOrtho(0, w, h, 0, -200, 200);
  else glOrtho(0, w, 0, h, -200, 200);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A collision resource in memory: the record, its payload and the object that names it.
struct Collider {
  ColData data = {};
  Res res = {};
  ObjColr colr = {};
  // The cells are borrowed and must outlive the Collider. res and colr point at members of this
  // same object, so a copy would still refer to the original's data.
  Collider(uint8_t kind, const ColCell* cells, int count) {
    data.kind = kind;
    data.cells = cells;
    data.cellCount = count;
    res.data = &data;
    colr.h.res = &res;
  }
};

class DebugGl : public ::testing::Test {
 protected:
  qtest::XLock xlock;
  qtest::TempRoot root;

  void SetUp() override {
    QTEST_NEED_GL(kW, kH);
    ASSERT_EQ(ResInit(), 0);  // the sphere table
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    glViewport(0, 0, kW, kH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // This flag lives in shared video state rather than in the fixture, so it is cleared here and
    // again in TearDown. Otherwise one test's drawing mode would carry over into the next.
    VidGetState()->debugCollision = 0;
  }
  void TearDown() override {
    VidGetState()->debugCollision = 0;
    ObjClose();
  }
  // DrawDebugHull leaves the depth test enabled, so each fresh picture switches it off again as
  // well as clearing both buffers.
  void Clear() {
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Collects the number after each "LOCKUP: " in the log, in the order written. The marker is 8
  // characters long, hence p + 8, and atoi stops at the first character that is not part of the
  // number. Comparing the whole list also shows that no other lockup was logged.
  std::vector<int> Lockups() const {
    std::vector<int> codes;
    std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
    for (size_t p = log.find("LOCKUP: "); p != std::string::npos; p = log.find("LOCKUP: ", p + 1))
      codes.push_back(atoi(log.c_str() + p + 8));
    return codes;
  }
};

TEST_F(DebugGl, HullSpheresTakeTheLargestScaleComponent) {
  ColVertex quad[4] = {{{200, 100, 0}, {}}, {{240, 100, 0}, {}}, {{240, 140, 0}, {}}, {{200, 140, 0}, {}}};
  ColPolygon face = {4, quad};
  ColCell cell = {};
  cell.centre[0] = 80;
  cell.centre[1] = 120;
  cell.radius = 10;
  cell.polygons = &face;
  cell.polygonCount = 1;
  Collider c(COL_KIND_RIGID, &cell, 1);
  Ortho(kW, kH);
  VidGetState()->debugCollision = VID_DEBUG_COL_FILLED;
  // The three components differ so that the pixels show which one is used. A radius of 10 becomes
  // 20 by x, 30 by y and 10 by z. The probe 24 pixels from the centre is lit only for 30, and the
  // one at 34 must stay dark. The centre itself is not scaled, or the sphere would have left x =
  // 80.
  const float scale[3] = {2, 3, 1};
  ASSERT_EQ(DrawDebugHull(&c.colr, scale), 0);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(Same(qtest::GlPixel(80 + 24, 120), kWhite));  // radius 30
  EXPECT_TRUE(Same(qtest::GlPixel(80, 120 - 24), kWhite));
  EXPECT_TRUE(Same(qtest::GlPixel(80 + 34, 120), kBlack));
  EXPECT_TRUE(Same(qtest::GlPixel(220, 120), kYellow));  // the part's face
  Clear();
  // A null scale means no scaling. The radius is 10 again, so 6 pixels out is lit and 24 is dark.
  ASSERT_EQ(DrawDebugHull(&c.colr, nullptr), 0);
  EXPECT_TRUE(Same(qtest::GlPixel(80 + 6, 120), kWhite));
  EXPECT_TRUE(Same(qtest::GlPixel(80 + 24, 120), kBlack));

  // Off, wrong kind, no data: nothing drawn, each reported, and the state restored anyway.
  Clear();
  VidGetState()->debugCollision = 0;
  EXPECT_EQ(DrawDebugHull(&c.colr, scale), DRAW_DEBUG_ERR_OFF);
  VidGetState()->debugCollision = VID_DEBUG_COL_FILLED;
  // The faults build up from here: the kind stays wrong while the data is then taken away. The
  // last call must therefore report the missing data, since the kind can no longer be read through
  // it.
  c.data.kind = COL_KIND_SKINNED;
  EXPECT_EQ(DrawDebugHull(&c.colr, scale), DRAW_DEBUG_ERR_KIND);
  c.res.data = nullptr;
  EXPECT_EQ(DrawDebugHull(&c.colr, scale), DRAW_DEBUG_ERR_NO_DATA);
  // Clear switched the depth test off before the three refused calls, so finding it on shows that
  // the refusals also set it.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(Same(qtest::GlPixel(80, 120), kBlack));
  // One code per refused call, in call order: off, wrong kind, no data. The two successful draws
  // earlier in the test logged nothing.
  EXPECT_EQ(Lockups(), (std::vector<int>{-3, -2, -1}));
}

TEST_F(DebugGl, SkinnedDrawingStopsAtAPartWhoseBoneIsMissing) {
  // Triangles in bind space, moved 20 to the right by bone 0.
  const float left[9] = {20, 20, 0, 80, 20, 0, 50, 80, 0};
  const float right[9] = {200, 20, 0, 260, 20, 0, 230, 80, 0};
  ColCell cells[3] = {};
  cells[0].joint = 0;
  cells[0].triangles = left;
  cells[0].triangleCount = 1;
  // With one bone, index 0 is the only valid one, so 1 is the smallest index out of range. The
  // third part goes back to bone 0: it could be drawn, so its absence shows that drawing stops at
  // the bad part and does not just skip it.
  cells[1].joint = 1;  // equals the bone count
  cells[1].triangles = left;
  cells[1].triangleCount = 1;
  cells[2].joint = 0;
  cells[2].triangles = right;
  cells[2].triangleCount = 1;
  Collider c(COL_KIND_SKINNED, cells, 3);
  // Each bone is 12 floats: the translation first, then a 3 by 3 matrix, here the identity.
  float skin[1][12] = {{20, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
  ObjSk sk = {};
  sk.jointCount = 1;
  sk.skin = skin;
  Ortho(kW, kH);
  VidGetState()->debugCollision = VID_DEBUG_COL_FILLED;
  // Without the skinned flag the call declines with its own result and draws nothing. The lockup
  // list at the end has a single entry, so declining is not logged as a fault.
  EXPECT_EQ(DrawDebugSkinnedCollider(nullptr, &sk, &c.colr), DRAW_DEBUG_NOT_ASKED);
  EXPECT_TRUE(Same(qtest::GlPixel(70, 40), kBlack));
  VidGetState()->debugCollision = VID_DEBUG_COL_FILLED | VID_DEBUG_COL_SKINNED;
  // The result is 0 even though drawing stops early. The missing bone shows only in the log and in
  // the missing third part.
  ASSERT_EQ(DrawDebugSkinnedCollider(nullptr, &sk, &c.colr), 0);
  // Moved by 20, the triangle covers x 50 to 90 at y = 40. At y = 22 it covers 41 to 99, where the
  // unmoved one would cover 21 to 79, so (25, 22) is lit only if the bone is ignored.
  EXPECT_TRUE(Same(qtest::GlPixel(70, 40), kWhite));   // the first part, moved by its bone
  EXPECT_TRUE(Same(qtest::GlPixel(25, 22), kBlack));   // not where it lies unmoved
  EXPECT_TRUE(Same(qtest::GlPixel(250, 40), kBlack));  // the part after the stop
  EXPECT_EQ(Lockups(), std::vector<int>{DRAW_LOCKUP_DEBUG_BONE});
}

TEST_F(DebugGl, ObjectCollidersDrawUnderTheWorldMatrixAndTheirOwnPlacement) {
  ColCell cell = {};
  cell.centre[0] = 50;
  cell.centre[1] = 50;
  cell.radius = 10;
  Collider c(COL_KIND_RIGID, &cell, 1);
  c.data.flags = COL_OWN_PLACEMENT;
  // The collider's own placement adds 50 to y and the world matrix adds 100 to x, so the sphere
  // centred on (50, 50) must appear at (150, 100). Each step moves a different axis, so losing
  // either one misses the probed pixel.
  c.data.translation[1] = 50;  // a zero scale component: no scale
  Res geometry = {};
  ObjDisp* disp = nullptr;
  ASSERT_EQ(ObjAllocT(&disp, OBJ_DISP, OBJA_KIDS | OBJA_ROOT), 0);
  disp->h.res = &geometry;
  disp->rd.matrixValid = 1;
  // Column-major, as OpenGL expects, so the translation is in elements 12 to 14.
  const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
  memcpy(disp->rd.glModel, world, sizeof world);
  ObjColr* colr = nullptr;
  // Allocated unlinked and then appended by hand to the mesh's children, where DrawDebugColliders
  // has to find it.
  ASSERT_EQ(ObjAllocT(&colr, OBJ_COLR, OBJA_UNLINKED), 0);
  colr->h.res = &c.res;
  NodeListAppend(ObjKids(&disp->h.o), &colr->h.o.lnk);
  Ortho(kW, kH);
  VidGetState()->debugCollision = VID_DEBUG_COL_FILLED;
  // A d2 mesh, and a d3 mesh without a skeleton, both draw the hull at (150, 100).
  for (uint8_t type : {uint8_t(RES_D2), uint8_t(RES_D3)}) {
    SCOPED_TRACE(int(type));
    Clear();
    geometry.lnk.sub = type;
    DrawDebugColliders(&disp->h.o);
    EXPECT_TRUE(Same(qtest::GlPixel(150, 100), kWhite));
    EXPECT_TRUE(Same(qtest::GlPixel(50, 50), kBlack));
  }
  Clear();
  colr->colrFlags |= COLRF_NOT_TESTED;  // hidden from the tests: not drawn
  DrawDebugColliders(&disp->h.o);
  EXPECT_TRUE(Same(qtest::GlPixel(150, 100), kBlack));
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);  // every push popped
}

TEST_F(DebugGl, TestCardBands) {
  struct Sample {
    float x, y;
    Rgba colour;
  };
  const Sample samples[] = {
      {4, 30, {204, 204, 204, 255}}, {13, 30, {255, 255, 0, 255}}, {23, 30, {0, 255, 255, 255}},
      {32, 30, {0, 255, 0, 255}},    {41, 30, {255, 0, 255, 255}}, {50, 30, {255, 0, 0, 255}},
      {60, 30, {0, 0, 255, 255}},    {4, 15, {0, 0, 255, 255}},    {13, 15, {19, 19, 19, 255}},
      {23, 15, {255, 0, 255, 255}},  {41, 15, {0, 255, 255, 255}}, {60, 15, {204, 204, 204, 255}},
      {5, 6, {8, 64, 89, 255}},      {16, 6, {255, 255, 255, 255}}, {28, 6, {58, 0, 126, 255}},
      {40, 6, {19, 19, 19, 255}},    {47.5f, 6, {0, 0, 0, 255}},  {53.5f, 6, {38, 38, 38, 255}},
      {60, 6, {19, 19, 19, 255}},
  };
  Ortho(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
  DrawTestColourBars();
  for (const Sample& s : samples) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    // Turns card units into pixels. At 64 by 48 units on this window a unit is 5 pixels, so x =
    // 47.5 reads column 237.
    int px = int(s.x * kW / DRAW_TEST_WIDTH), py = int(s.y * kH / DRAW_TEST_HEIGHT);
    EXPECT_TRUE(Same(qtest::GlPixel(px, py), s.colour));
  }
}

// The digit shown at (x, y) in the 64 by 48 space, read segment by segment; -1 for no digit.
int ReadDigit(float x, float y) {
  struct Probe {
    int bit;
    float dx, dy;
  };
  static const Probe kProbes[] = {{0x01, 2.5f, 10.5f}, {0x02, 4.5f, 8}, {0x04, 4.5f, 3}, {0x08, 2.5f, 0.5f},
                                  {0x10, 0.5f, 3},     {0x20, 0.5f, 8}, {0x40, 2.5f, 5.5f}};
  int bits = 0;
  for (const Probe& p : kProbes) {
    int px = int((x + p.dx) * kW / DRAW_TEST_WIDTH), py = int((y + p.dy) * kH / DRAW_TEST_HEIGHT);
    if (!Same(qtest::GlPixel(px, py), kBlack)) bits |= p.bit;
  }
  for (int d = 0; d <= 9; d++)
    if (DrawSegmentsOfDigit(d) == bits) return d;
  return -1;
}

TEST_F(DebugGl, ThreeDigitsShowTheLastThreeDecimalDigits) {
  const struct {
    int value;
    int digits[3];
  } cases[] = {{7, {0, 0, 7}}, {1234, {2, 3, 4}}, {580, {5, 8, 0}}};
  Ortho(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Clear();
    glColor3ub(255, 255, 255);
    DrawThreeDigits(10, 20, 0, c.value);
    // Digits are 6 units apart, at x = 10, 16 and 22. A fourth would start at 28, which is probed
    // below.
    for (int i = 0; i < 3; i++) EXPECT_EQ(ReadDigit(10 + 6.0f * float(i), 20), c.digits[i]);
    EXPECT_EQ(ReadDigit(28, 20), -1);  // nothing beyond the third digit
  }
}

// The graph takes plain function pointers, so the sample count has to be static. It is shared by
// all graphs here and must be set before each DrawObjGraph call. Fetch fills only the first float
// of each pair, so its buffer needs room for 2 * n floats.
struct GraphSamples {
  static int count;
  static int Count() { return count; }
  static int Fetch(void* buf, int n) {
    auto* f = static_cast<float*>(buf);
    for (int i = 0; i < n; i++) f[2 * i] = 10;  // every bar full height
    return 0;
  }
};
int GraphSamples::count = 0;

TEST_F(DebugGl, GraphBarsAreNoWiderThanTheLargestBarWidth) {
  const struct {
    int samples;
    // Both are in graph units and are doubled when a pixel is read. Ten samples would give bars 10
    // wide without the cap; capped at 2 they end at 20, so 18 is lit and 22 dark. Two hundred bars
    // of 0.5 fill the whole 100, so the edge lies between 98 and 102.
    int lastLit, firstDark;  // pixels along the graph's base
  } cases[] = {{200, 98, 102}, {10, 18, 22}};  // 0.5 wide (100 / 200), and capped at 2
  Ortho(kW / 2.0, kH / 2.0);  // two pixels a unit
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    Clear();
    GraphSamples::count = c.samples;
    DrawGraph g = {DRAW_GRAPH_BARS, 10, 2, 8, 8, 0, 1, 0, 0, 100, 50, GraphSamples::Count, GraphSamples::Fetch};
    DrawObjGraph(&g);
    EXPECT_FALSE(Same(qtest::GlPixel(c.lastLit * 2 - 1, 40), kBlack));
    EXPECT_TRUE(Same(qtest::GlPixel(c.firstDark * 2 + 1, 40), kBlack));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  }
}

TEST_F(DebugGl, SliderKnobSitsAtItsShareOfTheTrackAndIsGoneFrom800) {
  ObjTxt panel = {};
  panel.x = 10;
  panel.y = 20;
  panel.width = 300;
  panel.height = 30;
  // The track runs from x + 96 over width - 212 = 88 pixels, 8 high from y + 6.
  const int trackX = 106, midY = 30;
  const struct {
    int32_t value;
    int knobX;  // -1: no knob
  } cases[] = {{0, 106}, {400, 150}, {799, 193}, {800, -1}, {5000, -1}};
  Ortho(kW, kH, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Clear();
    DrawPanelSlider(&panel, &c.value, "vol");
    int light = 0;
    // The knob is 12 pixels wide and may overhang the track's end: at 799 it covers 193 to 204.
    // The scan therefore runs 12 pixels past the track, or the count would fall short.
    for (int x = trackX - 2; x < trackX + 88 + 12; x++)
      if (Same(qtest::GlPixel(x, kH - 1 - midY), {192, 192, 192, 255})) light++;
    if (c.knobX < 0) {
      EXPECT_EQ(light, 0);
      EXPECT_TRUE(Same(qtest::GlPixel(trackX + 44, kH - 1 - midY), {80, 80, 80, 255}));
    } else {
      EXPECT_EQ(light, 12);
      EXPECT_TRUE(Same(qtest::GlPixel(c.knobX + 6, kH - 1 - midY), {192, 192, 192, 255}));
    }
  }
}

// ---- Every drawing on one screen -------------------------------------------------------------------

void PutBE(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; i--) s += char((v >> (8 * i)) & 0xFF);
}
// A PNG chunk's length counts only the data, while its checksum covers the type and the data but
// not the length. The type must have four characters.
void Chunk(std::string& png, const char* type, const std::string& data) {
  PutBE(png, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  PutBE(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}
// An RGB PNG of the back buffer (rows bottom first, as glReadPixels gives them).
bool SavePng(const std::string& path, int w, int h) {
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
  // GL pads rows to a multiple of 4 bytes by default. At widths where w * 3 is not such a
  // multiple, that would write past the end of the buffer and skew the picture.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  std::string raw;
  for (int y = h - 1; y >= 0; y--) {
    // Every PNG row starts with a filter byte, and 0 means the row is stored unfiltered.
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(&pixels[size_t(y) * size_t(w) * 3]), size_t(w) * 3);
  }
  // compressBound gives the largest size the result can need. compress2 then replaces it with the
  // size used, and the string is cut to that.
  uLongf size = compressBound(uLong(raw.size()));
  std::string z(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 6) != Z_OK)
    return false;
  z.resize(size);
  std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
  PutBE(ihdr, uint32_t(w));
  PutBE(ihdr, uint32_t(h));
  // The explicit length keeps the zero bytes, which would otherwise end the string early.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out << png;
  return bool(out);
}

void DrawWidgets(int ox, int oy) {
  ObjTxt win = {};
  win.x = int16_t(ox + 8);
  win.y = int16_t(oy + 8);
  win.width = 150;
  win.height = 70;
  const char* status[3] = {"<c3>status one</c>", "status two", nullptr};
  DrawPanelListRec list = {10, 3, 1, {status[0], status[1], status[2]}};
  DrawPanelWindow(&win, &list, PANEL_TITLE | PANEL_SCROLL | PANEL_CLOSE | PANEL_PLUS);
  ObjTxt inner = {};
  inner.x = int16_t(ox + 16);
  inner.y = int16_t(oy + 26);
  inner.width = 100;
  inner.height = 40;
  DrawPanelList(&inner, &list);
  ObjTxt text = {};
  text.x = int16_t(ox + 170);
  text.y = int16_t(oy + 8);
  text.width = 140;
  text.height = 20;
  DrawPanelTextBox(&text, "text box");
  DrawPanelListBox box = {int16_t(ox + 170), int16_t(oy + 34), 60, 40, 2};
  DrawPanelList2(&box);
  ObjTxt frame = {};
  frame.x = int16_t(ox + 240);
  frame.y = int16_t(oy + 34);
  frame.width = 70;
  frame.height = 40;
  DrawPanelFrame(&frame, PANEL_FRAME_FILL);
  DrawPanelMarker("mark", ox + 275, oy + 52, 8, 5);
  ObjTxt slider = {};
  slider.x = int16_t(ox + 8);
  slider.y = int16_t(oy + 110);
  slider.width = 300;
  slider.height = 30;
  // Below 800, so the knob is drawn.
  int32_t value = 500;
  DrawPanelSlider(&slider, &value, "slider");
  ObjTxt table = {};
  table.x = int16_t(ox + 8);
  table.y = int16_t(oy + 140);
  table.width = 300;
  table.height = 80;
  DrawPanelRow rows[2] = {{"first", 1, 2, PANEL_ROW_STAR | PANEL_ROW_L | PANEL_ROW_DASH, 1.5f},
                          {"second", 3, 4, PANEL_ROW_S | PANEL_ROW_B, 2.25f}};
  DrawPanelTable(&table, rows, 2, 0.75f, 0);
}

void DrawCollision() {
  static ColVertex faceA[3] = {{{-4, -2, 0}, {}}, {{-1, -2, 0}, {}}, {{-2.5f, 1, 0}, {}}};
  static ColPolygon faces[1] = {{3, faceA}};
  static ColCell hull[1] = {};
  hull[0].centre[0] = -2.5f;
  hull[0].radius = 1.5f;
  hull[0].polygons = faces;
  hull[0].polygonCount = 1;
  Collider h(COL_KIND_RIGID, hull, 1);
  // The hull is drawn without the filled flag and with normals. The filled flag is added only for
  // the skinned collider further down.
  VidGetState()->debugCollision = VID_DEBUG_COL_SKINNED | VID_DEBUG_COL_NORMALS;
  DrawDebugHull(&h.colr, nullptr);
  glDisable(GL_DEPTH_TEST);
  static const float tri[9] = {0.5f, -3, 0, 3.5f, -3, 0, 2, -0.5f, 0};
  ColCell skinCell = {};
  skinCell.triangles = tri;
  skinCell.triangleCount = 1;
  Collider s(COL_KIND_SKINNED, &skinCell, 1);
  float skin[1][12] = {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
  ObjSk sk = {};
  sk.jointCount = 1;
  sk.skin = skin;
  VidGetState()->debugCollision |= VID_DEBUG_COL_FILLED;
  DrawDebugSkinnedCollider(nullptr, &sk, &s.colr);
  ObjCola probe = {};
  probe.origin[0] = -4.5f;
  probe.origin[1] = 2.2f;
  probe.direction[0] = 1;
  probe.direction[1] = 0.15f;
  probe.length = 4;
  probe.radius = 0.5f;
  DrawDebugProbe(&probe);
  const float p1[3] = {1.5f, 0.3f, 0}, p2[3] = {4, 0.3f, 0}, p3[3] = {1.5f, 2.8f, 0}, p4[3] = {4, 2.8f, 0};
  DrawDebugQuad(p1, p2, p3, p4);
  ObjLit light = {};
  // The light is built on the stack and not by ObjAllocT, so its type fields are filled in by
  // hand.
  light.h.o.lnk.type = N2_OBJ;
  light.h.o.lnk.sub = OBJ_LIT;
  light.colour[0] = 1;
  light.colour[1] = 0.5f;
  light.colour[3] = 1;
  light.position[0] = 4.2f;
  light.position[1] = -3.5f;
  light.position[3] = 1;
  DrawDebugLight(&light.h.o);
  glPointSize(1);
  VidGetState()->debugCollision = 0;
}

void DrawPatterns() {
  DrawTestGrid();
  for (int t = 0; t < 3; t++) {
    // The loop gives the markers targets 0 and 1, then DRAW_TEST_TARGET_POINT for the last.
    DrawTestMarkerRec m = {t == 2 ? DRAW_TEST_TARGET_POINT : t, t + 1, 1.5f, 500, 300};
    DrawTestMarker(&m);
    DrawTestCross(&m);
  }
  DrawTestCentreCross();
  glColor3ub(0, 255, 0);
  DrawThreeDigits(40, 33, 0, 1234);
  GraphSamples::count = 40;
  DrawGraph g = {DRAW_GRAPH_BARS, 12, 2, 8, 8, 0, 1, 4, 4, 30, 14, GraphSamples::Count, GraphSamples::Fetch};
  DrawObjGraph(&g);
}

TEST(DebugGlScreen, EveryDrawingOnOneScreen) {
  constexpr int W = 640, H = 480;
  qtest::XLock xlock;
  qtest::TempRoot root;
  QTEST_NEED_GL(W, H);
  ASSERT_EQ(ResInit(), 0);
  glClearColor(0.1f, 0.1f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // Widgets in pixels over the lower half (y down).
  glViewport(0, 0, W, H);
  Ortho(W, H, true);
  DrawWidgets(0, H / 2);
  // The test card top left, the collision drawings top right, the patterns in the lower right.
  glViewport(0, H / 2, W / 2, H / 2);
  Ortho(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
  DrawTestColourBars();
  glViewport(W / 2, H / 2, W / 2, H / 2);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // 10 by 7.5 units on a 320 by 240 viewport is 32 pixels a unit both ways, so circles stay round.
  // The origin is in the middle, which Ortho cannot give.
  glOrtho(-5, 5, -3.75, 3.75, -20, 20);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(-20, 1, 0, 0);
  DrawCollision();
  glViewport(W / 2 + 10, 0, W / 2 - 10, H / 2);
  Ortho(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
  glColor3ub(0, 0, 60);
  DrawTestFill(-1);  // the current colour
  DrawPatterns();
  glViewport(0, 0, W, H);
  // GL keeps an error until it is read, so this one check covers all the drawing above.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // Many colours: every drawing left its mark.
  std::vector<uint8_t> px(size_t(W) * H * 3);
  // A row is 640 * 3 = 1920 bytes, a multiple of 4, so the default pack alignment adds no padding
  // here.
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  std::set<uint32_t> colours;
  for (size_t i = 0; i < px.size(); i += 3) colours.insert(uint32_t(px[i]) << 16 | uint32_t(px[i + 1]) << 8 | px[i + 2]);
  EXPECT_GT(colours.size(), 40u);
  if (const char* shot = getenv("QUENDLE_DEBUG_SHOT")) {
    EXPECT_TRUE(SavePng(shot, W, H));
  }
}

}  // namespace
