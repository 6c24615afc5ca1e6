// The dialog buttons of the data-entry pages, their hit test, and the localized names of the
// cabinet's switches that label them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "cabinet/inp.h"
#include "cmdlang/resp.h"
#include "core/loc.h"
#include "core/wnd.h"
#include "objects/obj.h"
#include "objects/strgrp.h"
#include "objects/util.h"
#include "operator/diag_local.h"

namespace {

enum : uint32_t { kButtonObjectFlag = 0x40 };
enum { kLabelSize = 256, kNameSize = 64 };
// The button's picture is 7 x 5 units of the 64 x 48 screen; the screen's units in the 2-D camera.
constexpr float kButtonWidthUnits = 7.0f, kButtonHeightUnits = 5.0f;
// Camera units per unit of the 64 x 48 screen: 76.8 / 64 = 1.2 across and 136.6 / 48 = 2.8458 up.
constexpr float kScreenScaleX = 1.2f, kScreenScaleY = 2.845833333333333f;
constexpr float kLabelDrop = 0.01f, kLineHeight = 0.02f, kInputNameDrop = 0.09f;

struct SwitchName {
  int sw;
  const char* key;
};
const SwitchName kSwitchNames[] = {
    {INP_SW_COIN1, "COIN_1"}, {INP_SW_COIN2, "COIN_2"}, {INP_SW_START1, "START"},
    {INP_SW_VOL_DOWN, "VOL_DN"}, {INP_SW_VOL_UP, "VOL_UP"}, {INP_SW_TEST, "TEST"},
    {INP_SW_BILL, "BILL"}, {INP_SW_SERVICE, "SERVICE"},
};

// A switch without a row gives null, which the name functions below pass on as "no name".
const char* KeyOf(int sw) {
  for (const SwitchName& n : kSwitchNames)
    if (n.sw == sw) return n.key;
  return nullptr;
}

void TopText(const char* text, float x, float y, ObjGrp** group) {
  DiagTrace(text, 0, DIAG_TITLE, x, y, DIAG_ALIGN_CENTRE);
  StrGrpTopAddText(text, x, y, FONT_CREATE | uint32_t(DIAG_ALIGN_CENTRE), group);
}

// Screen fractions grow upwards, so each line after the first raises the text by 0.02: with cy at
// 0.5, one line is placed at 0.49 and three lines at 0.53.
float LabelY(const DiagButtonRect& r, int lines) { return r.cy - kLabelDrop + kLineHeight * float(lines - 1); }

// The input's name under the button, and its callback on that input.
void BindInput(const DiagButtonRect& r, ObjGrp** group, int sw, int (*callback)(int, InpState*)) {
  // The watch is set before the name is looked up, so a switch without a name still gets its
  // callback and just lacks the text.
  InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(callback), sw);
  char name[kNameSize];
  if (!DiagInputName(sw, name, sizeof name)) return;
  char text[kLabelSize];
  snprintf(text, sizeof text, "<f %s><c 0xD8A761>(%s)", kDiagFont, name);
  TopText(text, r.cx, r.cy - kInputNameDrop, group);
}

}  // namespace

// The caller must keep row inside rects, whose length is not known here. Picture and label are
// made separately: when the create fails, the label is still added to the group.
void DiagMakeButton(const char* label, int lines, const DiagButtonRect* rects, int row, ObjGrp** group) {
  if (!label || !group || !rects || row < 0) return;
  const DiagButtonRect& r = rects[row];
  respExecString("mark(cam3)");
  Obj* made = nullptr;
  if (ObjExecString("create(diabttn .f=d2 .v .lb)", nullptr, &made) >= 0 && made) {
    made->flags |= kButtonObjectFlag;
    if (auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(made))) {
      vel->velFlags |= VELF_SCALE;
      // The rectangle is in fractions of the screen while the picture has its own size, so the
      // scale is their ratio: a width of 7 / kDiagUnitsX gives exactly 1.2.
      vel->scale[0] = r.width / kButtonWidthUnits * kDiagUnitsX * kScreenScaleX;
      vel->scale[1] = r.height / kButtonHeightUnits * kDiagUnitsY * kScreenScaleY;
      vel->scale[2] = 1.0f;
      vel->translation[0] = kStrGrpScaleX * r.cx;
      vel->translation[1] = kStrGrpScaleY * r.cy;
    }
  }
  char text[kLabelSize];
  snprintf(text, sizeof text, "<f %s><c 0xD8A761>%s", kDiagFont, label);
  TopText(text, r.cx, LabelY(r, lines), group);
}

// Turns a pixel, counted from the top left, into the fractions the rectangles use, counted from
// the bottom: in a 640 x 480 frame, pixel (320, 120) becomes (0.5, 0.75).
int DiagHitTest(float px, float py, const DiagButtonRect* rect) {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  // The size is checked before the divisions below, so a frame without an area hits nothing.
  if (!rect || w <= 0 || h <= 0) return 0;
  float fy = 1.0f - py / float(h), fx = px / float(w);
  bool inY = rect->cy - rect->height / 2 <= fy && fy <= rect->cy + rect->height / 2;
  // The left edge is outside and the right edge inside, so a point on the edge shared by two
  // neighbours belongs to the left one. Vertically both edges count.
  bool inX = rect->cx - rect->width / 2 < fx && fx <= rect->cx + rect->width / 2;
  return inX && inY ? 1 : 0;
}

const wchar_t* DiagInputNameW(int sw, wchar_t* buffer, int size) {
  const char* key = KeyOf(sw);
  if (!key || !buffer || size <= 0) return nullptr;
  FontFormatLocalized(buffer, size, key);
  return buffer;
}

// Goes through the wide name and converts it to the locale's multibyte text; null means that the
// switch has no name or the buffer cannot be used.
const char* DiagInputName(int sw, char* buffer, int size) {
  wchar_t wide[DIAG_MESSAGE_SIZE];
  if (!buffer || size <= 0 || !DiagInputNameW(sw, wide, DIAG_MESSAGE_SIZE)) return nullptr;
  // wcstombs writes no terminator when it fills the space it is given, so one byte is held back
  // for the zero set below.
  size_t n = wcstombs(buffer, wide, size_t(size) - 1);
  if (n == size_t(-1)) n = 0;  // a name this locale cannot write is shown empty
  buffer[n < size_t(size) ? n : size_t(size) - 1] = 0;
  return buffer;
}

// Null means nothing was appended and the buffer is as it was. A text that does not fit is cut,
// and a buffer already full is returned with nothing added.
wchar_t* DiagAppendTextW(wchar_t* buffer, int size, const char* key) {
  if (!buffer || size <= 0 || !key || !localizationHasKey(key)) return nullptr;
  const LocRecord* rec = nullptr;
  localizationLookup(key, &rec, nullptr);
  if (!rec) return nullptr;
  size_t used = wcsnlen(buffer, size_t(size));
  if (used >= size_t(size)) used = size_t(size) - 1;  // an unterminated buffer is cut first
  // One place is kept for the terminator: with size 16 and 10 characters used, 5 more fit.
  size_t room = size_t(size) - 1 - used;
  size_t n = wcsnlen(rec->text, LOC_TEXT_MAX);
  if (n > room) n = room;
  wmemcpy(buffer + used, rec->text, n);
  buffer[used + n] = 0;
  return buffer;
}

// inputs runs parallel to rects: the same row picks the rectangle and the switch. Without inputs
// or a callback the result is a plain button.
void DiagMakeInputButton(const char* label, int lines, const DiagButtonRect* rects, int row, ObjGrp** group,
                         const int* inputs, int (*callback)(int, InpState*)) {
  DiagMakeButton(label, lines, rects, row, group);
  if (rects && row >= 0 && group && inputs && callback) BindInput(rects[row], group, inputs[row], callback);
}

void DiagMakeInputButtonW(const wchar_t* label, int lines, const DiagButtonRect* rects, int row,
                          ObjGrp** group, const int* inputs, int (*callback)(int, InpState*)) {
  if (!label) return;
  char text[kLabelSize];
  // A label the locale cannot write becomes empty, and the button is still made and bound.
  if (wcstombs(text, label, sizeof text - 1) == size_t(-1)) text[0] = 0;
  text[sizeof text - 1] = 0;
  DiagMakeInputButton(text, lines, rects, row, group, inputs, callback);
}
