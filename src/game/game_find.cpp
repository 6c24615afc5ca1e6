// The look-ups by name of the game's screens and actions: a top-level object of the world, and
// the id of an object of the current scene.
#include "game/gcon.h"
#include "objects/obj.h"
#include "scene/scene.h"

Obj* GameObjFindByName(const char* name, int flags) {
  if (!name) return nullptr;
  ObjFindCtx ctx = {};
  ctx.pattern = name;
  uint32_t mask = uint32_t(flags) | OBJFIND_NAME | OBJFIND_KIND | OBJFIND_FIRST | OBJFIND_NO_DESCENT;
  return reinterpret_cast<Obj*>(ObjFind(&ctx, mask, ObjGetWorld()));
}

uint32_t SceneObjIdByName(const char* name) {
  uint32_t id = 0;
  SceneFindNamedObj(SceneGetCurrent(), name, &id);
  return id;
}
