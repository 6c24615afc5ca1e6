// The debug panels' widget kit, drawn in pixels with y down (the 2-D state of
// DrawClearScreen2D): window frames with bevels, close box and +/- marks, scroll bar, list
// boxes, text box, slider, status lines and a table. Text goes through the bitmap font with its
// palette colour tags.
#include <GL/gl.h>

#include <cstdio>

#include "render/bitmap_text.h"
#include "render/debug.h"

namespace {

// Paints each widget afresh from the records passed in and keeps nothing between calls. Fill,
// Outline and Text take whole-pixel positions and sizes, and the shapes use whatever colour was
// set last, so colour calls belong before them. DrawPanelWindow builds a window back to front:
// body, bevel, title, marks and border, then the scroll bar, the status strip and the close box.
// Since later shapes cover earlier ones, changing that order changes the picture.
enum {
  kBevel = 4,
  kTitleHeight = 10,
  kMarkBox = 12,       // "+", "-" and close box side
  kMarkBoxHigh = 15,
  // 18 pixels: the title strip with a bevel's width above and below.
  kCollapsedHeight = 2 * kBevel + kTitleHeight,
  kScrollWidth = 11,
  kScrollInset = 5,
  kArrowHeight = 12,
  kThumbHeight = 12,
  kListRow = 10,
  kStatusHeight = 30,
  kStatusLine = 10,
  kTrackStart = 96,
  kTrackMargin = 212,  // width - this: the track's length
  kKnobWidth = 12,
  kTableRow = 25,
  kTableTop = 16,
  kMarkerLabel = 80,
};

const char* const kStateNames[PANEL_STATES] = {"ACTIVE", "UNUSED", "COND1", "DELETED"};

void Grey(int v) { glColor3ub(GLubyte(v), GLubyte(v), GLubyte(v)); }
void Rgb(int r, int g, int b) { glColor3ub(GLubyte(r), GLubyte(g), GLubyte(b)); }

// The right and bottom edges are exclusive: x = 10 with w = 4 covers pixels 10 to 13.
void Fill(int x, int y, int w, int h) {
  glBegin(GL_QUADS);
  glVertex2i(x, y);
  glVertex2i(x + w, y);
  glVertex2i(x + w, y + h);
  glVertex2i(x, y + h);
  glEnd();
}

// Pixel-centred so that every edge lands on the box's own border pixels.
void Outline(int x, int y, int w, int h) {
  float x0 = float(x) + 0.5f, y0 = float(y) + 0.5f;
  float x1 = float(x + w) - 0.5f, y1 = float(y + h) - 0.5f;
  glBegin(GL_LINE_LOOP);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

void Text(const char* text, int x, int y, int w, int h) { DrawBitmapText(text, x, y, w, h, 0, nullptr); }

void Bevel(const ObjTxt* p) {
  // Light on the left and top, dark on the right and bottom makes the panel look raised. The
  // strips overlap at the corners, where the last one drawn, the top, wins.
  Grey(128);
  Fill(p->x + p->width - kBevel, p->y, kBevel, p->height);
  Grey(96);
  Fill(p->x, p->y + p->height - kBevel, p->width, kBevel);
  Grey(192);
  Fill(p->x, p->y, kBevel, p->height);
  Grey(224);
  Fill(p->x, p->y, p->width, kBevel);
}

void CloseBox(const ObjTxt* p) {
  int bx = p->x + p->width - kBevel - kMarkBox, by = p->y + kBevel;
  Rgb(224, 0, 0);
  Fill(bx, by, kMarkBox, kMarkBox);
  Rgb(255, 224, 224);
  Outline(bx, by, kMarkBox, kMarkBox);
  Text("X", bx + 2, by + 1, kMarkBox, kMarkBox);
}

bool HasStatus(const DrawPanelListRec* list) {
  if (!list) return false;
  // A pointer that is set counts, even to an empty text.
  for (const char* s : list->status)
    if (s) return true;
  return false;
}

// A list box: white, the selected row's bar in black from top + 10k + from to top + 10k + to.
void ListBox(int x, int y, int w, int h, int selected, int from, int to) {
  Grey(255);
  Fill(x, y, w, h);
  Grey(0);
  // A negative row means no selection. The row is not checked against h, so the caller has to keep
  // it inside the box.
  if (selected >= 0) Fill(x, y + kListRow * selected + from, w, to - from);
  Outline(x, y, w, h);
}

void RowFlags(uint32_t flags, int x, int ty) {
  struct Letter {
    uint32_t bit;
    int dx;
    const char* text;
  };
  // 'L' and '-' share a cell: a row with both shows them drawn over each other.
  static const Letter kLetters[] = {{PANEL_ROW_STAR, 172, "*"}, {PANEL_ROW_L, 186, "L"},
                                    {PANEL_ROW_DASH, 186, "-"}, {PANEL_ROW_S, 200, "S"},
                                    {PANEL_ROW_B, 214, "B"}};
  for (const Letter& l : kLetters)
    if (flags & l.bit) Text(l.text, x + l.dx, ty, 12, 15);
}

void TableRow(const ObjTxt* p, const DrawPanelRow& row, int top) {
  Rgb(140, 60, 60);
  Fill(p->x, top, p->width, kTableRow);
  Rgb(100, 40, 40);
  Fill(p->x + 44, top, 120, kTableRow);
  Fill(p->x + 224, top, 40, kTableRow);
  Rgb(240, 140, 140);
  Outline(p->x, top, p->width, kTableRow);
  char text[64];
  int ty = top + 15;
  // Added in 64 bits so that the sum itself cannot overflow, then narrowed to int for printing.
  snprintf(text, sizeof text, "%d", int(int64_t(row.numberA) + row.numberB));
  Text(text, p->x + 12, ty, 32, 15);
  // The precision stops the read at the size of name, so the field needs no terminating zero.
  snprintf(text, sizeof text, "%.*s", int(sizeof row.name), row.name);
  Text(text, p->x + 52, ty, 112, 15);
  RowFlags(row.flags, p->x, ty);
  snprintf(text, sizeof text, "%f", double(row.value));
  Text(text, p->x + 228, ty, 100, 15);
  Text("X", p->x + p->width - 8, ty, 8, 15);
}

}  // namespace

// Never null, so the result can go straight into a formatted string.
const char* DrawPanelStateName(int state) { return state >= 0 && state < PANEL_STATES ? kStateNames[state] : ""; }

void DrawPanelMarker(const char* label, int x, int y, int a, int k) {
  float rgb[3];
  BitmapPaletteColour(k, rgb);
  glColor3fv(rgb);
  // The side is odd so that (x, y) is the middle pixel: a = 2 gives 5 pixels, x - 2 to x + 2.
  Outline(x - a, y - a, 2 * a + 1, 2 * a + 1);
  char text[kMarkerLabel + 1];
  snprintf(text, sizeof text, "<c%d>%s</c>", k, label ? label : "");
  Text(text, x - a, y + a + 10, 128, 10);
}

void DrawPanelWindow(const ObjTxt* p, const DrawPanelListRec* list, uint32_t flags) {
  if (!p) return;
  // A collapsed window is a black bar of fixed height; of the other flags only PANEL_CLOSE still
  // counts.
  if (flags & PANEL_COLLAPSED) {
    Grey(0);
    Fill(p->x, p->y, p->width, kCollapsedHeight);
    Grey(255);
    Outline(p->x, p->y, p->width, kCollapsedHeight);
    if (flags & PANEL_CLOSE) CloseBox(p);
    return;
  }
  Grey((flags & PANEL_BLACK) ? 0 : 160);
  Fill(p->x, p->y, p->width, p->height);
  Bevel(p);
  if (flags & PANEL_TITLE) {
    Rgb(160, 160, 224);
    Fill(p->x + kBevel, p->y + kBevel, p->width - 2 * kBevel, kTitleHeight);
  }
  if (flags & PANEL_PLUS) Text("<c2>+</c>", p->x + p->width - 32, p->y + 12, kMarkBox, kMarkBoxHigh);
  if (flags & PANEL_MINUS) Text("<c2>-</c>", p->x + p->width - 32, p->y + 12, kMarkBox, kMarkBoxHigh);
  Grey(0);
  // The border comes after the bevel, which covers the same edge pixels.
  Outline(p->x, p->y, p->width, p->height);
  if (flags & PANEL_SCROLL) DrawPanelScrollBar(p, list, flags);
  if (HasStatus(list)) DrawPanelStatus(p, list);
  if (flags & PANEL_CLOSE) CloseBox(p);
}

void DrawPanelScrollBar(const ObjTxt* p, const DrawPanelListRec* list, uint32_t flags) {
  if (!p) return;
  int x = p->x + p->width - kScrollInset - kScrollWidth;
  // With a close box the bar starts at 17: bevel 4 and box 12 end at 16, which leaves one pixel
  // free.
  int top = p->y + ((flags & PANEL_CLOSE) ? 17 : kScrollInset);
  int bottom = p->y + p->height - kScrollInset;
  Grey(128);
  Fill(x, top, kScrollWidth, bottom - top);
  Grey(192);
  Outline(x, top, kScrollWidth, kArrowHeight);
  Outline(x, bottom - kArrowHeight, kScrollWidth, kArrowHeight);
  // Without rows there is no thumb, and the division below never sees zero.
  if (!list || list->count <= 0) return;
  int thumb = p->y + 23 + int(int64_t(list->position) * (p->height + 14) / list->count);
  Fill(x, thumb, kScrollWidth, kThumbHeight);
}

void DrawPanelList(const ObjTxt* p, const DrawPanelListRec* list) {
  if (!p) return;
  // Row 3 gets its bar from y + 32 to y + 43; a null list passes -1 for no selection.
  ListBox(p->x, p->y, p->width, p->height, list ? list->selected : -1, 2, 13);
}

void DrawPanelList2(const DrawPanelListBox* b) {
  if (!b) return;
  ListBox(b->x, b->y, b->width, b->height, b->selected, 4, 15);
}

void DrawPanelTextBox(const ObjTxt* p, const char* text) {
  if (!p) return;
  Rgb(255, 255, 0);
  Outline(p->x, p->y, p->width, p->height);
  Grey(0);
  Fill(p->x + 2, p->y + 2, p->width - 4, 16);
  if (text) Text(text, p->x, p->y + 10, p->width, p->height);
}

void DrawPanelSlider(const ObjTxt* p, const int32_t* value, const char* label) {
  if (!p) return;
  // What the label and buttons leave for the track: a width of 400 gives 188.
  int track = p->width - kTrackMargin;
  int x0 = p->x + kTrackStart;
  Grey(144);
  Fill(x0 - 4 - kMarkBox, p->y + 4, kMarkBox, kMarkBox);  // minus
  Fill(x0 + track + 4, p->y + 4, kMarkBox, kMarkBox);     // plus
  Grey(0);
  Fill(x0 - 4 - kMarkBox + 3, p->y + 9, kMarkBox - 6, 2);
  Fill(x0 + track + 4 + 3, p->y + 9, kMarkBox - 6, 2);
  Fill(x0 + track + 4 + 5, p->y + 7, 2, kMarkBox - 6);
  Grey(80);
  Fill(x0, p->y + 6, track, 8);
  // A value at or above the range draws no knob, as does a null pointer.
  if (value && *value < PANEL_SLIDER_RANGE) {
    Grey(192);
    // The product is taken in 64 bits; half the range puts the knob's left edge half way along the
    // track.
    Fill(x0 + int(int64_t(*value) * track / PANEL_SLIDER_RANGE), p->y + 4, kKnobWidth, kMarkBox);
  }
  char text[128];
  snprintf(text, sizeof text, "<c2>%s</c>", label ? label : "");
  Text(text, p->x + p->width - 108, p->y + 18, 108, 15);
}

void DrawPanelFrame(const ObjTxt* b, uint32_t flags) {
  if (!b) return;
  if (flags & PANEL_FRAME_FILL) {
    Grey(128);
    Fill(b->x, b->y, b->width, b->height);
  }
  Grey(255);
  Outline(b->x, b->y, b->width, b->height);
}

void DrawPanelStatus(const ObjTxt* p, const DrawPanelListRec* list) {
  if (!p) return;
  // The strip hangs below the panel, outside its height, and a null list leaves it blank.
  int y = p->y + p->height;
  Grey(144);
  Fill(p->x, y, p->width, kStatusHeight);
  if (!list) return;
  for (int i = 0; i < 2; i++)
    if (list->status[i]) Text(list->status[i], p->x + 8, y + kStatusLine * (i + 1), p->width - 8, kStatusLine);
}

void DrawPanelTable(const ObjTxt* p, const DrawPanelRow* rows, int count, float value, int state) {
  if (!p) return;
  char text[64];
  Text("<c8>RESET</c>", p->x + 124, p->y + 13, 200, 25);
  snprintf(text, sizeof text, "<c6>%0.2f</c>", double(value));
  Text(text, p->x + 172, p->y + 13, 80, 15);
  snprintf(text, sizeof text, "<c6>%s</c>", DrawPanelStateName(state));
  Text(text, p->x + 216, p->y + 13, 80, 15);
  // Rows start 16 below the top and step by 25, so row 2 is at y + 66. Null rows leave just the
  // header.
  for (int i = 0; rows && i < count; i++) TableRow(p, rows[i], p->y + kTableTop + kTableRow * i);
}
