// Bitmap text: the palette and colour stack, link regions, the font tag, and the wrapped and
// clipped variants; the text panel and the flat 2-D screen state they are drawn in.
#include "render/bitmap_text.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cstring>

#include "core/text.h"
#include "core/wnd.h"
#include "objects/obj.h"
#include "render/font.h"

namespace {

const float kPalette[BITMAP_PALETTE][3] = {
    {0, 0, 0},       {0.5f, 0.5f, 0.5f}, {1, 1, 1},       {1, 1, 0},       {1, 0.8f, 0.8f},
    {0.8f, 1, 0.8f}, {0, 0, 1},          {1, 0, 1},       {0.8f, 1, 1},    {0.8f, 0.8f, 1},
    {1, 1, 0.8f},    {0.3f, 0.3f, 0.3f}, {0.6f, 0, 0},
};
constexpr float kClearGrey = 0.3f;
constexpr float kPanelAlpha = 128.0f / 255.0f;
enum { kPanelTextX = 8, kPanelTextY = 12, kDepthFar = 1000 };

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void SetPalette(int index) {
  float rgb[3];
  BitmapPaletteColour(index, rgb);
  glColor3fv(rgb);
}

void PutRect(uint8_t* entry, int offset, const int16_t r[4]) { memcpy(entry + offset, r, 4 * sizeof(int16_t)); }
void GetRect(const uint8_t* entry, int offset, int16_t r[4]) { memcpy(r, entry + offset, 4 * sizeof(int16_t)); }

struct Bitmap {
  int x, y, width, height;
  void* owner;
  int px, py;
  int stack[BITMAP_STACK];
  int depth;       // entries of the colour stack in use
  int tagDepth;
  bool closing;
  uint8_t* link;   // the open link's record, or null
};

uint8_t* OpenLink(Bitmap& B, const char* tag) {
  auto* e = static_cast<uint8_t*>(ObjBufAlloc(BITMAP_LINK_SIZE, BITMAP_LINK_KIND, nullptr));
  if (!e) return nullptr;  // a full buffer: the text is drawn without the link
  const int16_t box[4] = {int16_t(B.x), int16_t(B.y - 10), int16_t(B.x + B.width - 1),
                          int16_t(B.y + B.height - 11)};
  const int16_t empty[4] = {box[2], box[3], box[0], box[1]};
  PutRect(e, BITMAP_LINK_BOX, box);
  PutRect(e, BITMAP_LINK_FIRST, empty);
  PutRect(e, BITMAP_LINK_LAST, empty);
  const char* arg = tag + 2;
  memcpy(e + BITMAP_LINK_OWNER, &B.owner, sizeof(void*));
  memcpy(e + BITMAP_LINK_ARG, &arg, sizeof(void*));
  return e;
}

// The glyph box joins the first-line rectangle when it lies on that line (a higher line
// replaces it), and the last-line one likewise for the lowest line.
void WidenLink(Bitmap& B) {
  const int16_t g[4] = {int16_t(B.px), int16_t(B.py - 8), int16_t(B.px + 7), int16_t(B.py + 1)};
  int16_t r[4];
  GetRect(B.link, BITMAP_LINK_FIRST, r);
  if (g[1] < r[1]) memcpy(r, g, sizeof r);
  if (g[1] == r[1]) r[0] = r[0] < g[0] ? r[0] : g[0], r[2] = r[2] > g[2] ? r[2] : g[2];
  PutRect(B.link, BITMAP_LINK_FIRST, r);
  GetRect(B.link, BITMAP_LINK_LAST, r);
  if (g[3] > r[3]) memcpy(r, g, sizeof r);
  if (g[3] == r[3]) r[0] = r[0] < g[0] ? r[0] : g[0], r[2] = r[2] > g[2] ? r[2] : g[2];
  PutRect(B.link, BITMAP_LINK_LAST, r);
}

void CloseColour(Bitmap& B) {
  if (B.depth <= 1) {
    SetPalette(B.stack[0]);
    return;
  }
  B.depth--;
  SetPalette(B.stack[B.depth - 1]);
}

// "c" followed by a number: shown, and pushed while the stack has room. p at the 'c'; the
// position of the number's last character.
const char* OpenColour(Bitmap& B, const char* p) {
  int32_t n = 0;
  const char* after = StrParseNumber(p + 1, nullptr, 'i', 10, &n);
  if (n < 0 || n >= BITMAP_PALETTE) return after - 1;
  if (B.depth < BITMAP_STACK) B.stack[B.depth++] = n;
  SetPalette(n);
  return after - 1;
}

// One tag character at p; the position of the last character taken, or null to stop the text.
const char* TagChar(Bitmap& B, const char* p) {
  switch (*p) {
    case '/': B.closing = true; return p;
    case '>': B.tagDepth--; return p;
    case 'a':
      if (IsIdentChar(p[1])) return p;
      if (B.closing) B.link = nullptr;
      else B.link = OpenLink(B, p - 1);
      return p;
    case 'c':
      if (B.closing) {
        CloseColour(B);
        return p;
      }
      return (p[1] >= '0' && p[1] <= '9') ? OpenColour(B, p) : p;
    case 'f': {
      const char* name = p[1] ? p + 2 : p + 1;
      const char* gt = strchr(name, '>');
      if (!gt) return nullptr;  // the tag runs to the text's end
      FontSelect(name, gt);
      return gt - 1;
    }
    default: return p;
  }
}

// A line break; false when the next line would not fit.
bool NextLine(Bitmap& B) {
  B.py += BITMAP_LINE;
  if (B.y + B.height <= B.py + 10) return false;
  B.px = B.x;
  return true;
}

// A glyph at the pen; false when the line break it causes ends the text.
bool Glyph(Bitmap& B, char c) {
  const uint8_t* g = BitmapGlyph(static_cast<unsigned char>(c));
  if (g) {  // codes without a glyph draw as blanks
    if (B.link) WidenLink(B);
    glRasterPos2i(B.px, B.py);
    glBitmap(BITMAP_CELL_W, BITMAP_CELL_H, 0, BITMAP_BELOW, BITMAP_CELL_W, 0, g);
    glRasterPos2i(B.px + BITMAP_CELL_W, B.py);
  }
  B.px += BITMAP_ADVANCE;
  return B.px + BITMAP_CELL_W < B.x + B.width || NextLine(B);
}

void BitmapState() {
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void DrawSmallGlyph(int px, int py, char c) {
  const uint8_t* g = BitmapGlyph(static_cast<unsigned char>(c));
  if (!g) return;
  glRasterPos2i(px, py);
  glBitmap(BITMAP_CELL_W, BITMAP_CELL_H, 0, BITMAP_BELOW, BITMAP_CELL_W, 0, g);
}

int WordLength(const char* p) {
  int n = 0;
  while (p[n] && p[n] != ' ' && p[n] != '\n') n++;
  return n;
}

}  // namespace

const uint8_t* BitmapGlyph(int code) {
  if (code < BITMAP_FIRST_CODE || code >= BITMAP_FIRST_CODE + BITMAP_GLYPHS) return nullptr;
  return BitmapGlyphTable() + (code - BITMAP_FIRST_CODE) * BITMAP_ROWS;
}

void BitmapPaletteColour(int index, float* rgb) {
  if (index < 0 || index >= BITMAP_PALETTE) index = BITMAP_WHITE;
  memcpy(rgb, kPalette[index], sizeof kPalette[index]);
}

void DrawClearScreen2D() {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  glViewport(0, 0, w, h);  // a frame's cameras leave the viewport of their own picture
  glClearColor(kClearGrey, kClearGrey, kClearGrey, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_COLOR_MATERIAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_FLAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_ALWAYS, 1.0f);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, 0, kDepthFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A console line is shown at once: held to the frame pace, the dozen lines of the start-up would
// add a frame's wait each before the first page.
void VidSwap() {
  glutSwapBuffers();  // flushes: a glFlush before it only wakes the driver's threads once more
  WndReleaseDriverCode();
}

int DrawBitmapText(const char* text, int x, int y, int width, int height, int, void* owner) {
  if (!text) return 0;
  BitmapState();
  SetPalette(BITMAP_WHITE);
  Bitmap B = {};
  B.x = B.px = x;
  B.y = B.py = y;
  B.width = width;
  B.height = height;
  B.owner = owner;
  B.stack[0] = BITMAP_WHITE;
  B.depth = 1;
  for (const char* p = text; *p; p++) {
    if (*p == '\n') {
      if (!NextLine(B)) break;
    } else if (*p == '<') {
      B.tagDepth++;
      B.closing = false;
    } else if (B.tagDepth > 0) {
      p = TagChar(B, p);
      if (!p) break;
    } else if (!Glyph(B, *p)) {
      break;
    }
  }
  return 0;
}

void DrawTextPanel(Obj* panel) {
  if (!panel || panel->lnk.sub != OBJ_TXT) return;
  auto* t = reinterpret_cast<ObjTxt*>(panel);
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, kPanelAlpha);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPolygonMode(GL_FRONT, GL_FILL);
  glShadeModel(GL_FLAT);
  glBegin(GL_QUADS);
  glVertex2i(t->x, t->y);
  glVertex2i(t->x, t->y + t->height);
  glVertex2i(t->x + t->width, t->y + t->height);
  glVertex2i(t->x + t->width, t->y);
  glEnd();
  glColor4f(1, 1, 1, 1);
  DrawBitmapText(t->text, t->x + kPanelTextX, t->y + kPanelTextY, t->width, t->height, 0, panel);
}

int DrawBitmapTextWrapped(const char* text, int x, int y, int width, int height) {
  if (!text) return -1;
  BitmapState();
  const int perLine = width / BITMAP_SMALL_ADVANCE;
  int col = 0, py = y;
  bool lineStart = true;
  for (const char* p = text; *p;) {
    if (*p == '\n' || (col > 0 && col >= perLine)) {
      py += BITMAP_SMALL_LINE;
      if (py > y + height - BITMAP_SMALL_LINE) break;
      col = 0;
      lineStart = true;
      if (*p == '\n') p++;
      continue;
    }
    if (*p == ' ' && lineStart && col == 0) {
      p++;
      continue;
    }
    int word = WordLength(p);
    if (word > 0 && col > 0 && col + word > perLine && word < perLine) {
      col = perLine;  // the word moves to the next line
      continue;
    }
    lineStart = false;
    DrawSmallGlyph(x + col * BITMAP_SMALL_ADVANCE, py, *p++);
    col++;
  }
  return 0;
}

int DrawBitmapTextClipped(const char* text, int x, int y, int width, int height, int clipX,
                          int clipY, int clipWidth, int clipHeight) {
  if (!text) return -1;
  BitmapState();
  const int perLine = width / BITMAP_SMALL_ADVANCE;
  int col = 0, py = y;
  for (const char* p = text; *p; p++) {
    if (*p == '\n' || (col > 0 && col >= perLine)) {
      py += BITMAP_SMALL_LINE;
      if (py > y + height - BITMAP_SMALL_LINE) break;
      col = 0;
      if (*p == '\n') continue;
    }
    int px = x + col * BITMAP_SMALL_ADVANCE;
    col++;
    if (py > clipY + clipHeight) continue;  // lines below the clip box are skipped whole
    if (px < clipX || px > clipX + clipWidth || py < clipY) continue;
    DrawSmallGlyph(px, py, *p);
  }
  return 0;
}

int FontBitmapCellSize(int, int font, int* out) {
  if (font != 1 || !out) return -1;
  out[0] = BITMAP_CELL_W;
  out[1] = BITMAP_CELL_H;
  return 0;
}
