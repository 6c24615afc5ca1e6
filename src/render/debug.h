// Debug drawings: collision probes, hulls and skinned collision meshes, outlines and light
// markers in the current camera's space; bar graphs, seven-segment numbers and test cards in a
// 64 by 48 unit 2-D space; and a small immediate-mode widget kit for panels in pixels (y down).
// Nothing in the frame calls them: they draw at once, with whatever projection is current, when
// a debug tool calls them during a pass.
#pragma once
#include <cstdint>

#include "objects/obj.h"

// ---- Collision and light drawings ----------------------------------------------------------------

// VidState::debugCollision: what the collision drawings show; any non-zero value draws hulls.
enum : uint32_t {
  VID_DEBUG_COL_SKINNED = 0x2,  // skinned collision meshes
  VID_DEBUG_COL_FILLED = 0x4,   // filled instead of wire polygons
  VID_DEBUG_COL_NORMALS = 0x10, // normals and corner ticks of skinned triangles
};

enum DrawDebugResult : int {
  DRAW_DEBUG_NOT_ASKED = 1,     // DrawDebugSkinnedCollider: VID_DEBUG_COL_SKINNED is clear
  DRAW_DEBUG_ERR_NO_DATA = -1,  // the collision object has no resource data
  DRAW_DEBUG_ERR_KIND = -2,     // the data is of the other kind
  DRAW_DEBUG_ERR_OFF = -3,      // DrawDebugHull: the debug collision flags are 0
};
// LOCKUP codes (SysLockup) of the drawings.
enum DrawDebugLockup : int {
  DRAW_LOCKUP_DEBUG_NO_DATA = -1,
  DRAW_LOCKUP_DEBUG_KIND = -2,
  DRAW_LOCKUP_DEBUG_OFF = -3,
  DRAW_LOCKUP_DEBUG_BONE = 1140,  // a skinned part names a bone the skeleton lacks
};
enum { DRAW_DEBUG_PROBE_DEFAULT_LENGTH = 16 };

// A probe's segment (green) with its end points (blue), and its swept radius as a 16-sided wire
// cylinder (cyan) along the segment.
void DrawDebugProbe(const ObjCola* probe);
// The probes of collision list 0, or of list 1 when list 0 is empty.
void DrawDebugProbes();
// A convex-hull collision resource: a white sphere per part at its radius times the largest
// component of scale (null: 1), and its faces in yellow. 0 or DRAW_DEBUG_ERR_* (also reported).
int DrawDebugHull(ObjColr* colr, const float* scale);
// DrawDebugHull under the resource's own placement when it has one.
void DrawDebugColliderXform(ObjColr* colr);
// A skinned collision mesh moved by the skeleton's skin matrices, in white; a part whose bone
// is not in the skeleton stops the drawing (DRAW_LOCKUP_DEBUG_BONE). 0, DRAW_DEBUG_NOT_ASKED, or
// DRAW_DEBUG_ERR_NO_DATA / DRAW_DEBUG_ERR_KIND (also reported).
int DrawDebugSkinnedCollider(Obj* obj, const ObjSk* sk, ObjColr* colr);
// The object's collision child under the object's world matrix.
void DrawDebugObjCollider(Obj* obj);
// The same with a skeleton (null: the object's own): the skinned mesh instead.
void DrawDebugObjCollider2(Obj* obj, const ObjSk* sk);
// The skinned colliders of every display object of a group object's group child.
void DrawDebugGroupColliders(Obj* obj);
// By the display object's kind and geometry: groups, d2 meshes, d3 skinned meshes.
void DrawDebugColliders(Obj* obj);
// A yellow outline through p1, p2, p4, p3 with the corners marked.
void DrawDebugQuad(const float* p1, const float* p2, const float* p3, const float* p4);
// A light object's position as a point of size 50 in its colour (the size stays). 0.
int DrawDebugLight(Obj* obj);

// ---- Graphs and test patterns --------------------------------------------------------------------

// A graph's sample count, and the fetch of count records into buf (negative: failed).
typedef int (*DrawGraphCountFn)();
typedef int (*DrawGraphFetchFn)(void* buf, int count);
enum { DRAW_GRAPH_BARS = 1 };  // DrawGraph::kind: the only kind drawn
struct DrawGraph {
  int32_t kind;
  float fullValue;     // the value that fills the height
  float maxBarWidth;
  int32_t recordSize;  // bytes of one record in the fetch buffer
  int32_t stride;
  int32_t valueOffset; // bytes into a record
  int32_t valueIsFloat;  // 0: int32
  float x, y, width, height;
  DrawGraphCountFn count;
  DrawGraphFetchFn fetch;
};
void DrawObjGraph(const DrawGraph* graph);
// The hundreds, tens and ones of value at x, x + 6 and x + 12.
void DrawThreeDigits(float x, float y, float z, int value);
// Segments: bit 0 top, 1 upper right, 2 lower right, 3 bottom, 4 lower left, 5 upper left,
// 6 middle; a digit 5 wide and 11 high from (x, y).
void DrawSevenSegment(float x, float y, float z, int segments);
int DrawSegmentsOfDigit(int digit);  // 0 outside 0 to 9
void DrawQuadAt(float x, float y, float z, float width, float height);
void DrawQuadXYZ(int begin, int end, float x, float y, float z, float width, float height);

constexpr int DRAW_TEST_WIDTH = 64, DRAW_TEST_HEIGHT = 48;  // units of the test space
enum { DRAW_FILL_BLACK, DRAW_FILL_WHITE, DRAW_FILL_RED, DRAW_FILL_GREEN, DRAW_FILL_BLUE };
void DrawTestColourBars();
void DrawTestFill(int which);
void DrawTestGrid();
// A marker of the calibration screens: target k (0, 1), the point px/10, (480 - py)/10 (k 2),
// else the origin; its type picks the colour.
struct DrawTestMarkerRec {
  int32_t target;
  int32_t type;
  float halfSize;
  int32_t px, py;
};
enum { DRAW_TEST_TARGETS = 3, DRAW_TEST_TARGET_POINT = 2 };
void DrawTestTargetPoint(int target, float* out);  // (0, 0) outside the table
void DrawTestMarker(const DrawTestMarkerRec* marker);
void DrawTestCross(const DrawTestMarkerRec* marker);
void DrawTestCentreCross();

// ---- Panel widgets -------------------------------------------------------------------------------
// A panel is a text panel object (ObjTxt): its box x, y, width, height in pixels.

enum : uint32_t {
  PANEL_COLLAPSED = 0x80000,  // a black bar with a white outline; no status lines
  PANEL_BLACK = 0x1000,
  PANEL_TITLE = 0x200,
  PANEL_SCROLL = 0x100,
  PANEL_CLOSE = 0x400,
  PANEL_PLUS = 0x100000,
  PANEL_MINUS = 0x200000,
  PANEL_FRAME_FILL = 0x40000,  // DrawPanelFrame: a grey fill
};
enum { PANEL_STATUS_TEXTS = 3, PANEL_STATES = 4, PANEL_SLIDER_RANGE = 800 };
enum : uint32_t {
  PANEL_ROW_STAR = 0x400, PANEL_ROW_L = 0x100, PANEL_ROW_DASH = 0x1000, PANEL_ROW_S = 0x200,
  PANEL_ROW_B = 0x800,
};
// What the widgets read of a list: rows and position (the scroll bar), the selected row (list
// boxes) and up to three status texts (null: none; the third is only asked whether it is there).
struct DrawPanelListRec {
  int32_t count;
  int32_t position;
  int32_t selected;
  const char* status[PANEL_STATUS_TEXTS];
};
// A list box that holds its own box.
struct DrawPanelListBox {
  int16_t x, y, width, height;
  int32_t selected;
};
struct DrawPanelRow {
  char name[32];
  int32_t numberA, numberB;  // added: the row number shown
  uint32_t flags;            // PANEL_ROW_*
  float value;
};
const char* DrawPanelStateName(int state);  // "ACTIVE", "UNUSED", "COND1", "DELETED"; "" else

void DrawPanelMarker(const char* label, int x, int y, int half, int palette);
void DrawPanelWindow(const ObjTxt* panel, const DrawPanelListRec* list, uint32_t flags);
void DrawPanelScrollBar(const ObjTxt* panel, const DrawPanelListRec* list, uint32_t flags);
void DrawPanelList(const ObjTxt* panel, const DrawPanelListRec* list);
void DrawPanelList2(const DrawPanelListBox* box);
void DrawPanelTextBox(const ObjTxt* panel, const char* text);
// A slider with its knob at value / 800 of the track; no knob from 800 on.
void DrawPanelSlider(const ObjTxt* panel, const int32_t* value, const char* label);
void DrawPanelFrame(const ObjTxt* box, uint32_t flags);
void DrawPanelStatus(const ObjTxt* panel, const DrawPanelListRec* list);
void DrawPanelTable(const ObjTxt* panel, const DrawPanelRow* rows, int count, float value, int state);
