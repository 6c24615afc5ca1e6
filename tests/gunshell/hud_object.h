// The HUD's function object with its data block, as the game's "create" makes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "gunshell/hud.h"
#include "objects/obj.h"

inline HUDData* MakeHudObject() {
  Obj* o = nullptr;
  EXPECT_EQ(ObjAlloc(&o, OBJ_FUNC, sizeof(ObjFunc) + sizeof(HUDData), OBJA_ROOT), 0);
  auto* f = reinterpret_cast<ObjFunc*>(o);
  snprintf(f->h.name, sizeof f->h.name, "HUDFunc");
  f->callKind = FUNC_CALL_OBJECT;
  f->fn = reinterpret_cast<ObjCallbackFn>(&HUDUpdate);
  return HUDGetData();
}
