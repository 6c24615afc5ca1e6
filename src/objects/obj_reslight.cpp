// Light resources made at run time, and resources renamed by name.
#include <cstring>

#include "objects/util_local.h"

namespace {

enum { RES_SEARCH_DEPTH = 4 };  // the levels of the resource tree a search descends

// The record with its payload right behind it, as one allocation of the resource tree.
struct LightRecord {
  Res res;
  LightData light;
};

}  // namespace

int ResCreateLight(Res** out, const char* name, int kind, const float* v) {
  if (out) *out = nullptr;
  if (!name || !v) return UTIL_ERR_NOT_FOUND;
  Res* r = nullptr;
  int result = gObjHooks.resAlloc(&r, RES_LIGHT, sizeof(LightRecord), 0, name);
  if (result < 0 || !r) return result < 0 ? result : UTIL_ERR_NOT_FOUND;
  LightData* l = &reinterpret_cast<LightRecord*>(r)->light;
  memset(l, 0, sizeof(*l));
  l->type = uint8_t(kind);
  memcpy(l->colour, v, sizeof(l->colour));
  memcpy(l->position, v + 3, sizeof(l->position));
  l->intensity = 1.0f;
  l->value[0] = v[6];
  l->value[1] = v[7];
  if (kind == LIGHT_TYPE_SPOT) {
    memcpy(l->direction, v + 8, sizeof(l->direction));
    l->sign = v[11];
  }
  r->data = l;
  if (out) *out = r;
  return result;
}

int ResRenameByName(const char* name, const char* newName) {
  if (!name || !newName) return UTIL_ERR_NOT_FOUND;
  if (strlen(newName) >= sizeof(Res::name)) return UTIL_ERR_BAD_NAME;
  Res* r = gObjHooks.resFindByName(nullptr, name, nullptr, RES_SEARCH_DEPTH);
  if (!r) return UTIL_ERR_NOT_FOUND;
  memset(r->name, 0, sizeof(r->name));
  memcpy(r->name, newName, strlen(newName));
  return 0;
}
