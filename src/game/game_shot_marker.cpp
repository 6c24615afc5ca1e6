// The shot marker of the menus and dialogs: a marker object made where a player shot, placed in
// the game screens' units or in pixels of the screen.
#include <cstdio>

#include "cmdlang/cmdlang.h"
#include "core/wnd.h"
#include "game/difficulty.h"
#include "objects/obj.h"

namespace {

constexpr double kScreenW = 76.8, kScreenH = 136.6;  // the game screens' units
constexpr float kMarkerDepth = 2.0f;
enum { MARKER_RESULTS = 8, MARKER_SLOT_OBJ = 2 };

}  // namespace

void GameShotMarker2D(int x, int y, int player) {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  GameShotMarker(int(x * 10 * kScreenW / w), int(y * 10 * kScreenH / h), player);
}

void GameShotMarker(int a, int b, int player) {
  const char* name = player ? "p2b2d" : "p1b2d";
  if (!ResFind(nullptr, name, RES_D2, nullptr)) return;
  respExecString("mark(cam3)");
  char text[160];
  snprintf(text, sizeof text, "create(%s .f=d2 .v .s=gFlower .blend .shader=shader1 .lb)", name);
  RespCell results[MARKER_RESULTS];
  RespBlockInit(results, MARKER_RESULTS);
  respExecStringEx(nullptr, results, nullptr, text, nullptr);
  N2* made = respLiveNode(results[MARKER_SLOT_OBJ]);
  if (!made || made->type != N2_OBJ) return;
  ObjVel* vel = reinterpret_cast<ObjVel*>(ObjFindVel(reinterpret_cast<Obj*>(made)));
  if (!vel) return;
  vel->translation[0] = float(a) / 10.0f;
  vel->translation[1] = float(kScreenH * 10 - b) / 10.0f;
  vel->translation[2] = kMarkerDepth;
}
