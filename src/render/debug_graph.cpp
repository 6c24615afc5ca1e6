// Immediate-mode debug graphs and test patterns: a bar graph of sampled values, seven-segment
// numbers, the colour-bar test card, fills, a calibration grid, target markers and crosses. All
// but the graph draw in a 64 by 48 unit space under whatever projection is current.
#include <GL/gl.h>

#include <cstring>

#include "core/mem.h"
#include "render/debug.h"

namespace {

// Draws from constant tables or from a caller's sampled records and hands vertices to GL as it
// goes. DrawObjGraph asks the graph's count callback for a number of records, checks that they
// fit, has fetch fill a temporary buffer and turns that into bars. Numbers pass from
// DrawThreeDigits through the digit masks to DrawSevenSegment. The test patterns share Rect, which
// emits corners only and so needs an open glBegin, and the colours they set stay current
// afterwards.
constexpr float kGraphZ = -100.0f;
constexpr float kDigitStep = 6.0f;

// Each mask adds up bits of kSegments: 1 is 6 = 0x02 + 0x04, the two right-hand strokes, and 7
// adds 0x01, the top.
const int kDigitSegments[10] = {63, 6, 91, 79, 102, 109, 125, 7, 127, 111};

// One segment: its bit and its box relative to the digit's origin.
struct Segment {
  int bit;
  float x, y, w, h;
};
const Segment kSegments[] = {
    {0x01, 0, 10, 5, 1},  // top
    {0x40, 0, 5, 5, 1},   // middle
    {0x08, 0, 0, 5, 1},   // bottom
    {0x20, 0, 5, 1, 6},   // upper left
    {0x10, 0, 0, 1, 6},   // lower left
    {0x02, 4, 5, 1, 6},   // upper right
    {0x04, 4, 0, 1, 6},   // lower right
};

const float kTargets[3][2] = {{12.0f, 107.941666f}, {64.8f, 28.258322f}, {38.4f, 68.3f}};

// One rectangle of the test card: x range, colour.
struct Bar {
  float x0, x1;
  uint8_t r, g, b;
};
struct Band {
  float y0, y1;
  const Bar* bars;
  int count;
};
const Bar kTop[] = {{0, 9, 204, 204, 204}, {9, 18, 255, 255, 0}, {18, 28, 0, 255, 255},
                    {28, 37, 0, 255, 0},   {37, 46, 255, 0, 255}, {46, 55, 255, 0, 0},
                    {55, 64, 0, 0, 255}};
const Bar kMiddle[] = {{0, 9, 0, 0, 255},    {9, 18, 19, 19, 19},  {18, 28, 255, 0, 255},
                       {28, 37, 19, 19, 19}, {37, 46, 0, 255, 255}, {46, 55, 19, 19, 19},
                       {55, 64, 204, 204, 204}};
const Bar kBottom[] = {{0, 11, 8, 64, 89},   {11, 22, 255, 255, 255}, {22, 34, 58, 0, 126},
                       {34, 46, 19, 19, 19}, {46, 49, 0, 0, 0},       {49, 52, 19, 19, 19},
                       {52, 55, 38, 38, 38}, {55, 64, 19, 19, 19}};
// The bands stack without gaps from 0 to 48. Each count has to equal the length of its array,
// since DrawTestColourBars relies on it.
const Band kCard[] = {{17, 48, kTop, 7}, {13, 17, kMiddle, 7}, {0, 13, kBottom, 8}};

const uint8_t kFills[5][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

struct MarkerColour {
  int type;
  uint8_t r, g, b;
};
const MarkerColour kMarkerColours[] = {
    {1, 255, 175, 0}, {2, 120, 255, 120}, {3, 255, 227, 191}, {4, 255, 0, 0}, {5, 0, 0, 255}};

void Rgb(int r, int g, int b) { glColor3ub(GLubyte(r), GLubyte(g), GLubyte(b)); }

void Rect(float x0, float y0, float x1, float y1) {
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
}

void GraphState() {
  glDisable(GL_BLEND);
  glDisable(GL_COLOR_MATERIAL);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT, GL_FILL);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  // GL_ALWAYS lets every fragment through, so the enabled test rejects nothing.
  glAlphaFunc(GL_ALWAYS, 1.0f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

float SampleValue(const DrawGraph* g, const uint8_t* buf, int i) {
  const uint8_t* at = buf + size_t(i) * size_t(g->stride) + size_t(g->valueOffset);
  if (g->valueIsFloat) {
    float f;
    // Copied bytewise because stride and offset need not leave the value aligned for a direct
    // read.
    memcpy(&f, at, sizeof f);
    return f;
  }
  int32_t v;
  memcpy(&v, at, sizeof v);
  return float(v);
}

// The records must lie inside the buffer the fetch filled.
bool RecordsFit(const DrawGraph* g, int n) {
  if (g->recordSize <= 0 || g->stride < 0 || g->valueOffset < 0) return false;
  // End of the last value: with n = 3, stride 16 and offset 12 it is 32 + 12 + 4 = 48, which just
  // fits records of 16 bytes. n has to be at least 1, or n - 1 wraps.
  size_t last = size_t(n - 1) * size_t(g->stride) + size_t(g->valueOffset) + sizeof(float);
  return last <= size_t(n) * size_t(g->recordSize);
}

void GraphQuads(const DrawGraph* g, const uint8_t* buf, int n) {
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, 0.1f);
  glVertex3f(g->x, g->y + g->height, kGraphZ);
  glColor4f(0, 0, 0, 0.5f);
  glVertex3f(g->x, g->y, kGraphZ);
  glVertex3f(g->x + g->width, g->y, kGraphZ);
  glColor4f(0, 0, 0, 0.1f);
  glVertex3f(g->x + g->width, g->y + g->height, kGraphZ);
  float w = g->width / float(n);
  // Few records would give wide bars: width 200 for 10 records is 20 each, and a maxBarWidth of 8
  // keeps them in the left 80 units.
  if (w > g->maxBarWidth) w = g->maxBarWidth;
  for (int i = 0; i < n; i++) {
    float v = SampleValue(g, buf, i);
    float x0 = g->x + w * float(i), x1 = g->x + w * float(i + 1);
    // Linear in the value: 25 with a fullValue of 50 reaches half the height. Larger values are
    // not clamped and rise above the background; fullValue must not be zero.
    float top = g->y + v * g->height / g->fullValue;
    Rgb(255, 0, 0);
    glVertex3f(x0, top, kGraphZ);
    Rgb(0, 255, 0);
    glVertex3f(x0, g->y, kGraphZ);
    Rgb(0, 0, 255);
    glVertex3f(x1, g->y, kGraphZ);
    Rgb(0, 0, 0);
    glVertex3f(x1, top, kGraphZ);
  }
  glEnd();
}

void MarkerColourOf(int type) {
  for (const MarkerColour& c : kMarkerColours)
    if (c.type == type) {
      Rgb(c.r, c.g, c.b);
      return;
    }
  Rgb(0, 255, 0);
}

// Two bars of 2 pixels: across and up through the centre.
void Cross(float cx, float cy, float size) {
  GLfloat width = 1;
  glGetFloatv(GL_LINE_WIDTH, &width);
  glLineWidth(2);
  glBegin(GL_LINES);
  glVertex2f(cx - size / 2, cy);
  glVertex2f(cx + size / 2, cy);
  glVertex2f(cx, cy - size / 2);
  glVertex2f(cx, cy + size / 2);
  glEnd();
  glLineWidth(width);
}

}  // namespace

void DrawObjGraph(const DrawGraph* g) {
  if (!g || g->kind != DRAW_GRAPH_BARS || !g->count || !g->fetch) return;
  GraphState();
  int n = g->count();
  // n > 0 is tested first because RecordsFit subtracts one from it and GraphQuads divides by it.
  if (n > 0 && RecordsFit(g, n)) {
    auto* buf = static_cast<uint8_t*>(MemAlloc(size_t(n) * size_t(g->recordSize)));
    if (buf) {
      // A negative fetch result draws nothing; the buffer is freed either way.
      if (g->fetch(buf, n) >= 0) GraphQuads(g, buf, n);
      MemFree(buf);
    }
  }
  glDisable(GL_ALPHA_TEST);
}

int DrawSegmentsOfDigit(int digit) { return digit >= 0 && digit <= 9 ? kDigitSegments[digit] : 0; }

void DrawThreeDigits(float x, float y, float z, int value) {
  if (value < 0) value = -value;
  // Only the last three digits survive, with leading zeros: 1234 shows 234, and -7 shows 007.
  int digits[3] = {value / 100 % 10, value / 10 % 10, value % 10};
  for (int i = 0; i < 3; i++) DrawSevenSegment(x + kDigitStep * float(i), y, z, DrawSegmentsOfDigit(digits[i]));
}

void DrawSevenSegment(float x, float y, float z, int segments) {
  // One batch holds all strokes, so DrawQuadXYZ is called with begin and end zero.
  glBegin(GL_QUADS);
  for (const Segment& s : kSegments)
    if (segments & s.bit) DrawQuadXYZ(0, 0, x + s.x, y + s.y, z, s.w, s.h);
  glEnd();
}

void DrawQuadAt(float x, float y, float z, float width, float height) {
  glVertex3f(x, y, z);
  glVertex3f(x + width, y, z);
  glVertex3f(x + width, y + height, z);
  glVertex3f(x, y + height, z);
}

void DrawQuadXYZ(int begin, int end, float x, float y, float z, float width, float height) {
  if (begin) glBegin(GL_QUADS);
  DrawQuadAt(x, y, z, width, height);
  if (end) glEnd();
}

void DrawTestColourBars() {
  glBegin(GL_QUADS);
  for (const Band& band : kCard)
    for (int i = 0; i < band.count; i++) {
      const Bar& b = band.bars[i];
      Rgb(b.r, b.g, b.b);
      Rect(b.x0, band.y0, b.x1, band.y1);
    }
  glEnd();
}

void DrawTestFill(int which) {
  // Outside the table the fill takes whatever colour is current.
  if (which >= 0 && which < int(sizeof kFills / sizeof kFills[0]))
    Rgb(kFills[which][0], kFills[which][1], kFills[which][2]);
  glBegin(GL_QUADS);
  Rect(0, 0, DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
  glEnd();
}

void DrawTestGrid() {
  // Eight cells span 62.8 by 46.8 units from 0.5, ending at 63.3 and 47.3, inside the 64 by 48
  // space.
  constexpr float kCellW = 7.85f, kCellH = 5.85f, kOrigin = 0.5f;
  constexpr int kCells = 8;
  Rgb(255, 255, 255);
  for (int row = 0; row < kCells; row++)
    for (int col = 0; col < kCells; col++) {
      float x = kOrigin + kCellW * float(col), y = kOrigin + kCellH * float(row);
      glBegin(GL_LINE_LOOP);
      Rect(x, y, x + kCellW, y + kCellH);
      glEnd();
    }
}

void DrawTestTargetPoint(int target, float* out) {
  // A target outside the table gives (0, 0), so out is filled in both cases.
  bool inTable = target >= 0 && target < DRAW_TEST_TARGETS;
  out[0] = inTable ? kTargets[target][0] : 0.0f;
  out[1] = inTable ? kTargets[target][1] : 0.0f;
}

void DrawTestMarker(const DrawTestMarkerRec* m) {
  if (!m) return;
  float c[2] = {0, 0};
  if (m->target == 0 || m->target == 1) {
    DrawTestTargetPoint(m->target, c);
  } else if (m->target == DRAW_TEST_TARGET_POINT) {
    // Pixels with y down become units with y up: (320, 240) lands on (32, 24), the middle of the
    // space.
    c[0] = float(m->px) / 10.0f;
    c[1] = float(480 - m->py) / 10.0f;
  }
  MarkerColourOf(m->type);
  glBegin(GL_QUADS);
  Rect(c[0] - m->halfSize, c[1] - m->halfSize, c[0] + m->halfSize, c[1] + m->halfSize);
  glEnd();
}

void DrawTestCross(const DrawTestMarkerRec* m) {
  if (!m) return;
  float c[2];
  DrawTestTargetPoint(m->target, c);
  Rgb(255, 0, 0);
  Cross(c[0], c[1], 3);
}

void DrawTestCentreCross() {
  Rgb(255, 255, 255);
  Cross(float(DRAW_TEST_WIDTH) / 2.0f, float(DRAW_TEST_HEIGHT) / 2.0f, 2);
}
